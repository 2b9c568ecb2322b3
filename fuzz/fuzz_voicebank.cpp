// Voice banks from outside: parsed with and without the key, and opened
// through the kit with an inclusion list from the first byte, so every
// sub-sound that parses is asked for its length and name.

#include "FuzzInput.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"
#include "kgeext-fmod-designer/kit/AudioKitVoiceBank.h"
#include "support/AudioKitTestSupport.h"

using namespace audiokit;

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	int included = input.Byte ();
	std::string bytes = input.Rest ();

	std::string copy = bytes;
	std::vector < VoiceBankEntry > entries;
	ParseVoiceBank ( copy, "fuzzkey", entries );

	MemoryFiles::Reset ();
	MemoryFiles::Files ()[ "bank.fsb" ] = bytes;
	System system;
	system.setFileSystem ( MemoryFiles::OpenFile, MemoryFiles::CloseFile, MemoryFiles::ReadFile, MemoryFiles::SeekFile, 512 );

	CreateSoundInfo info;
	info.mInclusionList = &included;
	info.mInclusionListNum = ( included & 1 ) ? 1 : 0;
	info.mEncryptionKey = "fuzzkey";
	Sound* sound = nullptr;
	if ( system.createSound ( "bank.fsb", 0, &info, &sound ) != RESULT_OK ) return 0;
	int count = 0;
	sound->getNumSubSounds ( &count );
	for ( int i = 0; i < count; ++i ) {
		Sound* line = nullptr;
		u32 length = 0;
		char name [ 32 ];
		if ( sound->getSubSound ( i, &line ) != RESULT_OK ) continue;
		line->getLength ( &length, TIMEUNIT_MS );
		line->getName ( name, sizeof ( name ));
	}
	sound->release ();
	return 0;
}
