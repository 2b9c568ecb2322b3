// A particle program's byte form run over a particle's registers: every
// input ends (no data-driven loop), reads nothing outside its bytes and
// writes no register beyond the count it was given or the machine's file.

#include "FuzzInput.h"
#include "kgecore/particles/KGEParticleProgram.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

const float GUARD = 12345.0f;

class CountingSink : public KGEParticleSpriteSink {
public:
	size_t mCount = 0;
	bool PushSprite ( const KGEParticleSprite& ) override {
		++this->mCount;
		return true;
	}
};

} // namespace

//----------------------------------------------------------------//
// The first byte is the register count (up to 255, more than the 4 a
// particle always has), the second picks t1; the rest is the program.
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	u32 count = input.Byte ();
	float t1 = input.Byte () / 255.0f;
	std::string program = input.Rest ();

	float registers [ 260 ];
	for ( u32 i = 0; i < 260; ++i ) registers [ i ] = i < count ? ( float )i : GUARD;

	CountingSink sink;
	bool valid = KGEParticleProgram::Run (( const u8* )program.data (), program.size (), registers, count, 0.0f, t1, sink );

	for ( u32 i = count; i < 260; ++i ) {
		FUZZ_CHECK ( registers [ i ] == GUARD );
	}
	// a program ends at its end byte: without one in the data it can't be valid
	FUZZ_CHECK ( !valid || memchr ( program.data (), 0, program.size ()));
	// each sprite is started by one opcode byte
	FUZZ_CHECK ( sink.mCount <= program.size ());
	return 0;
}
