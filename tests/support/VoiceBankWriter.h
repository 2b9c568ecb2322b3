#ifndef TESTS_VOICE_BANK_WRITER_H
#define TESTS_VOICE_BANK_WRITER_H

#include "kgeext-fmod-designer/Source/LineCode.h"
#include "kgeext-fmod-designer/kit/AudioKitVoiceBank.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

typedef std::vector < std::pair < std::string, float >> VoiceBankLines;   // (name, seconds)

// The bytes of a voice bank of 16 kHz lines of these lengths.
inline std::string VoiceBankBytes ( const VoiceBankLines& lines, const char* key = nullptr ) {
	std::vector < audiokit::VoiceBankEntry > entries;
	for ( const auto& line : lines ) {
		audiokit::VoiceBankEntry entry;
		entry.mName = line.first;
		entry.mRate = 16000;
		entry.mSamples = ( u32 )( line.second * 16000 );
		entries.push_back ( entry );
	}
	return audiokit::WriteVoiceBank ( entries, key );
}

// A bank whose lines stand at their line codes' indices (the sub-sound opened
// for a line is its code's index); the other places hold the codes already
// known there, so loading it adds no codes.
inline std::string OrderedVoiceBankBytes ( const VoiceBankLines& lines ) {
	std::map < s32, std::pair < std::string, float >> byIndex;
	for ( const auto& line : lines ) byIndex [ LineCode::GetIndex ( line.first.c_str ())] = line;
	VoiceBankLines ordered;
	for ( s32 i = 0; i <= byIndex.rbegin ()->first; ++i ) {
		ordered.push_back ( byIndex.count ( i ) ? byIndex [ i ] : std::make_pair ( *LineCode::GetText ( i ), 0.01f ));
	}
	return VoiceBankBytes ( ordered );
}

// A project whose 3-second line event (a programmer sound) may play four times at once.
inline const char* VoiceProjectJson () {
	return R"({ "name": "voicetest", "groups": [ { "name": "main", "events": [
		{ "name": "line", "length_ms": 3000, "max_playbacks": 4, "sounds": [ { "name": "slot", "programmer": true } ] } ] } ] })";
}

#endif
