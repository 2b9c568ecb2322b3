/*
 * Turns voice bank bytes into playable sounds and back. System::createSound hands user and
 * in-memory modes to CreatePcmSound, and otherwise makes a parent Sound and fills it through
 * LoadBank, either inline or on the sound's loader thread. LoadBank reads the whole file, has
 * ParseVoiceBank check the table and work out where each entry's samples lie, then has MakeLine
 * copy those samples into one sub-sound per chosen entry. WriteVoiceBank builds the same layout,
 * and both directions share Scramble because applying the same XOR twice restores the bytes.
 */
#include "kgeext-fmod-designer/kit/AudioKitVoiceBank.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"

#include <cstring>

namespace audiokit {

namespace {

constexpr char      kMagic [] = "FSB";
constexpr u8        kVersion = 1;
// Three magic bytes, the version byte and the four-byte count.
constexpr size_t    kHeaderSize = 8;
// The name, then four bytes each for rate and sample count: 40 in all.
constexpr size_t    kEntrySize = VoiceBankEntry::NAME_SIZE + 8;

//----------------------------------------------------------------//
bool HasMagic ( const std::string& bytes ) {
	return ( bytes.size () >= 3 ) && ( memcmp ( bytes.data (), kMagic, 3 ) == 0 );
}

//----------------------------------------------------------------//
u32 ReadU32 ( const std::string& bytes, size_t at ) {
	// Unsigned bytes keep values of 0x80 and up from sign-extending into the higher bits. The
	// caller must make sure four bytes exist at 'at'.
	const u8* p = ( const u8* )bytes.data () + at;
	return ( u32 )p [ 0 ] | (( u32 )p [ 1 ] << 8 ) | (( u32 )p [ 2 ] << 16 ) | (( u32 )p [ 3 ] << 24 );
}

//----------------------------------------------------------------//
void WriteU32 ( std::string& bytes, u32 value ) {
	for ( int i = 0; i < 4; ++i ) bytes.push_back (( char )(( value >> ( 8 * i )) & 0xFF ));
}

//----------------------------------------------------------------//
void Scramble ( std::string& bytes, const char* key ) {
	size_t keyLength = key ? strlen ( key ) : 0;
	if ( keyLength == 0 ) return;
	// The key position counts from the first byte of the bank, so the whole bank has to be passed
	// at once, not in pieces.
	for ( size_t i = 0; i < bytes.size (); ++i ) bytes [ i ] ^= key [ i % keyLength ];
}

//----------------------------------------------------------------//
// A line as a sound of its samples; a line without samples only keeps time.
// Rates the mixer can't take refuse the bank before anything is allocated.
Result MakeLine ( const std::string& bytes, const VoiceBankEntry& entry, std::unique_ptr < Sound >& line ) {
	if (( entry.mSamples > 0 ) && (( entry.mRate < ( u32 )SampleFile::MIN_RATE ) || ( entry.mRate > ( u32 )SampleFile::MAX_RATE ))) return RESULT_FORMAT;
	line.reset ( new Sound ( entry.mName, entry.LengthMs (), {}));
	if ( !line ) return RESULT_MEMORY;
	if ( entry.mSamples == 0 ) return RESULT_OK;
	Result result = line->AllocatePcm ( entry.mSamples, 1, ( int )entry.mRate );
	const u8* data = ( const u8* )bytes.data () + entry.mDataOffset;
	for ( u32 i = 0; ( result == RESULT_OK ) && ( i < entry.mSamples ); ++i ) {
		// Low byte first, so FF FF becomes -1. ParseVoiceBank has already checked that the entry's
		// samples lie inside 'bytes', so no bounds test is needed here.
		line->Samples ()[ i ] = ( s16 )( data [ 2 * i ] | ( data [ 2 * i + 1 ] << 8 ));
	}
	return result;
}

//----------------------------------------------------------------//
// Loads a bank's file and its lines as sub-sounds: the entries the inclusion
// list names, in its order, or every entry without one. An index outside the
// bank fails the load.
Result LoadBank ( const FileAccess& files, const std::string& path, std::vector < int > included, std::string key, std::vector < std::unique_ptr < Sound >>& lines ) {

	std::string bytes;
	std::vector < VoiceBankEntry > entries;
	Result result = files.ReadAll ( path, bytes );
	if ( result == RESULT_OK ) result = ParseVoiceBank ( bytes, key.empty () ? nullptr : key.c_str (), entries );
	if ( result != RESULT_OK ) return result;

	if ( included.empty ()) {
		for ( size_t i = 0; i < entries.size (); ++i ) included.push_back (( int )i );
	}
	// An index listed twice gives two separate sounds.
	for ( int index : included ) {
		if (( index < 0 ) || (( size_t )index >= entries.size ())) return RESULT_INVALID_PARAM;
		lines.emplace_back ();
		result = MakeLine ( bytes, entries [ index ], lines.back ());
		if ( result != RESULT_OK ) return result;
	}
	return RESULT_OK;
}

} // namespace

//----------------------------------------------------------------//
u32 VoiceBankEntry::LengthMs () const {
	// The product needs 64 bits: 5,000,000 samples at 48,000 Hz pass through 5,000,000,000 on the
	// way to 104,166 ms. A zero rate gives 0 instead of a division by zero.
	return this->mRate ? ( u32 )(( u64 )this->mSamples * 1000 / this->mRate ) : 0;
}

//----------------------------------------------------------------//
Result ParseVoiceBank ( std::string& bytes, const char* key, std::vector < VoiceBankEntry >& entries ) {

	entries.clear ();
	// Only bytes without the magic are unscrambled, so a plain bank still loads when a key is
	// given.
	if ( !HasMagic ( bytes )) Scramble ( bytes, key );
	if ( !HasMagic ( bytes ) || ( bytes.size () < kHeaderSize ) || (( u8 )bytes [ 3 ] != kVersion )) return RESULT_FILE_DAMAGED;

	u64 count = ReadU32 ( bytes, 4 );
	// Dividing the room left, rather than multiplying the count, bounds the table before it is
	// read: an 88-byte bank has room for (88 - 8) / 40 = 2 entries, so a count of 3 is refused.
	if ( count > ( bytes.size () - kHeaderSize ) / kEntrySize ) return RESULT_FILE_DAMAGED;

	// Samples start right after the table and the offset runs on from entry to entry: with two
	// entries the first starts at 88, and if it has 100 samples the second starts at 288.
	u64 dataOffset = kHeaderSize + count * kEntrySize;
	for ( size_t i = 0; i < count; ++i ) {
		size_t at = kHeaderSize + i * kEntrySize;
		VoiceBankEntry entry;
		// A name that fills all 32 bytes has no NUL, so the length search must stop at the field's
		// end.
		entry.mName.assign ( bytes.data () + at, strnlen ( bytes.data () + at, VoiceBankEntry::NAME_SIZE ));
		entry.mRate = ReadU32 ( bytes, at + VoiceBankEntry::NAME_SIZE );
		entry.mSamples = ReadU32 ( bytes, at + VoiceBankEntry::NAME_SIZE + 4 );
		entry.mDataOffset = ( size_t )dataOffset;
		dataOffset += ( u64 )entry.mSamples * 2;
		if ( dataOffset > bytes.size ()) {
			entries.clear ();
			return RESULT_FILE_DAMAGED;
		}
		entries.push_back ( entry );
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
std::string WriteVoiceBank ( const std::vector < VoiceBankEntry >& entries, const char* key ) {

	std::string bytes ( kMagic, 3 );
	bytes.push_back (( char )kVersion );
	WriteU32 ( bytes, ( u32 )entries.size ());
	for ( const VoiceBankEntry& entry : entries ) {
		std::string name = entry.mName.substr ( 0, VoiceBankEntry::NAME_SIZE );
		name.resize ( VoiceBankEntry::NAME_SIZE, '\0' );
		bytes += name;
		WriteU32 ( bytes, entry.mRate );
		WriteU32 ( bytes, entry.mSamples );
	}
	for ( const VoiceBankEntry& entry : entries ) {
		// mSamples, not the size of mPcm, sets how much is written, so the data matches the table;
		// surplus samples in mPcm are dropped.
		for ( u32 i = 0; i < entry.mSamples; ++i ) {
			u16 sample = i < entry.mPcm.size () ? ( u16 )entry.mPcm [ i ] : 0;
			bytes.push_back (( char )( sample & 0xFF ));
			bytes.push_back (( char )( sample >> 8 ));
		}
	}
	// Comes last, since the key covers the header and table as well as the samples.
	Scramble ( bytes, key );
	return bytes;
}

//----------------------------------------------------------------//
Result System::createSound ( const char* path, u32 mode, const CreateSoundInfo* info, Sound** sound ) {

	if ( !sound ) return RESULT_INVALID_PARAM;
	*sound = nullptr;
	if ( mode & ( MODE_OPENUSER | MODE_OPENMEMORY )) return this->CreatePcmSound ( path, mode, info, sound );
	if ( !path ) return RESULT_INVALID_PARAM;

	std::vector < int > included;
	std::string key;
	if ( info ) {
		if (( info->mSuggestedSoundType != 0 ) && ( info->mSuggestedSoundType != SOUND_TYPE_FSB )) return RESULT_UNSUPPORTED;
		if ( info->mInclusionList && ( info->mInclusionListNum > 0 )) included.assign ( info->mInclusionList, info->mInclusionList + info->mInclusionListNum );
		if ( info->mEncryptionKey ) key = info->mEncryptionKey;
	}

	Sound* bank = new Sound ( path, 0, {});
	if ( !bank ) return RESULT_MEMORY;

	// The loader works on the sound's own line list and publishes it with the
	// open state, so readers see the lines only once the state says ready.
	FileAccess files = this->Files ();
	// Captures copies of the path, list and key, because the loader thread can outlive this call
	// and the caller's pointers.
	auto load = [ bank, files, p = std::string ( path ), included, key ] () {
		std::vector < std::unique_ptr < Sound >> lines;
		Result result = LoadBank ( files, p, included, key, lines );
		bank->m_subSounds = std::move ( lines );
		bank->m_openState = result == RESULT_OK ? OPENSTATE_READY : OPENSTATE_ERROR;
		return result;
	};

	if ( mode & MODE_NONBLOCKING ) {
		// Set before the thread starts; afterwards it could overwrite the loader's final state.
		bank->m_openState = OPENSTATE_LOADING;
		bank->m_loader = std::thread ( load );
		*sound = bank;
		return RESULT_OK;
	}

	// A blocking load reports failure through the result and leaves *sound null, whereas a
	// non-blocking one has already returned RESULT_OK and shows failure as OPENSTATE_ERROR.
	Result result = load ();
	if ( result != RESULT_OK ) {
		delete bank;
		return result;
	}
	*sound = bank;
	return RESULT_OK;
}

} // namespace audiokit
