#ifndef AUDIO_KIT_VOICE_BANK_H
#define AUDIO_KIT_VOICE_BANK_H

#include "kgeext-fmod-designer/kit/AudioKit.h"

#include <string>
#include <vector>

namespace audiokit {

//================================================================//
// VoiceBankEntry
//================================================================//
// One named line of a voice bank: mono 16-bit PCM at its own rate.
struct VoiceBankEntry {
	static constexpr size_t NAME_SIZE = 32;

	std::string     mName;
	u32             mRate = 0;
	u32             mSamples = 0;
	size_t          mDataOffset = 0;    // of its samples, in the bank's bytes
	std::vector < s16 > mPcm;           // writing: the samples (silence when fewer)

	u32             LengthMs        () const;
};

//----------------------------------------------------------------//
// The bank layout (little-endian): "FSB", a version byte (1), the entry
// count (u32), then per entry a 32-byte name (NUL-padded), the rate and the
// sample count (u32 each); then every entry's samples in entry order. A
// scrambled bank is the same bytes XORed with the key, repeated.
// Unscrambles 'bytes' in place when needed; RESULT_FILE_DAMAGED for a bank
// without the magic (even after the key), a wrong version, or one shorter
// than its table and samples claim.
Result          ParseVoiceBank      ( std::string& bytes, const char* key, std::vector < VoiceBankEntry >& entries );
// The bytes of a bank holding these entries and their samples.
std::string     WriteVoiceBank      ( const std::vector < VoiceBankEntry >& entries, const char* key );

} // namespace audiokit

#endif
