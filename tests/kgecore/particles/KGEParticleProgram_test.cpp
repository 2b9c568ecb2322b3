#include "ParticleFixture.h"
#include "kgecore/particles/KGEParticleProgram.h"

#include <vector>

namespace {

// The sprites a program hands over.
class SpriteRecorder : public KGEParticleSpriteSink {
public:
	std::vector < KGEParticleSprite > mSprites;
	bool PushSprite ( const KGEParticleSprite& sprite ) override {
		mSprites.push_back ( sprite );
		return true;
	}
};

//----------------------------------------------------------------//
// Each instruction takes 1 byte for its opcode, 4 per integer, 2 per
// destination, 5 per constant value and 2 per other value; the program
// ends with one byte 0. A state compiles the script once.
TEST_F ( ParticleFixture, AScriptCompilesOnceToItsEncodedSize ) {

	struct Case { const char* mInstructions; u32 mSize; };
	const Case cases [] = {
		{ "", 1 },
		{ "s:sprite ()", 2 },
		{ "s:time ( reg ( 1 ))", 4 },
		{ "s:add ( reg ( 1 ), const ( 1 ), reg ( 2 ))", 11 },
		{ "s:add ( reg ( 1 ), 7, S.SPRITE_ROT )", 11 },
		{ "s:ease ( reg ( 1 ), const ( 0 ), const ( 1 ), 3 )", 18 },
		{ "s:norm ( reg ( 1 ), reg ( 2 ), reg ( 3 ), reg ( 4 )) s:sprite ()", 11 },
	};
	for ( const Case& c : cases ) {
		Script ( std::string ( "s = S.new () " ) + c.mInstructions );
		KGEParticleScript* script = Global < KGEParticleScript >( "s" );
		ASSERT_TRUE ( script );
		const u8* first = script->Compile ().Data ();
		EXPECT_EQ ( script->Compile ().Size (), c.mSize ) << c.mInstructions;
		EXPECT_EQ ( script->Compile ().Data (), first );
		EXPECT_TRUE ( script->IsCompiled ());
		EXPECT_EQ ( script->CountInstructions (), 0u );
		EXPECT_EQ ( script->Compile ()[ c.mSize - 1 ], 0 );
	}
}

//----------------------------------------------------------------//
TEST_F ( ParticleFixture, OperandsEncodeAsKindThenIndexOrFloat ) {

	Script ( "s = S.new () s:add ( reg ( 1 ), const ( 1.5 ), S.SPRITE_ROT ) s:ease ( S.PARTICLE_X, 9, reg ( 0 ), 0x04030201 )" );
	const USLeanArray < u8 >& program = Global < KGEParticleScript >( "s" )->Compile ();
	const std::vector < u8 > expected = {
		KGEParticleProgram::OP_ADD, 2, 4, 1, 0x00, 0x00, 0xc0, 0x3f, 4, 2,
		KGEParticleProgram::OP_EASE, 2, 0, 1, 0, 0, 0, 0, 2, 3, 1, 2, 3, 4,
		KGEParticleProgram::OP_END,
	};
	EXPECT_EQ ( std::vector < u8 >( program.Data (), program.Data () + program.Size ()), expected );
}

//----------------------------------------------------------------//
// A byte program is outside data: an unknown opcode, an operand cut short
// or a missing end stops the run, which leaves the registers as they were;
// a sprite still being built is dropped, one handed over stays.
TEST ( KGEParticleProgram, MalformedProgramsStopWithTheRegistersUnchanged ) {

	struct Case { std::vector < u8 > mBytes; bool mValid; u32 mSprites; };
	const Case cases [] = {
		{ { 0 }, true, 0 },
		{ { 14, 0 }, true, 1 },
		{ { 14, 14, 0 }, true, 2 },
		{ { 12, 2, 0, 1, 0, 0, 0x80, 0x3f, 0 }, true, 0 },
		{ {}, false, 0 },
		{ { 14 }, false, 0 },
		{ { 99, 0 }, false, 0 },
		{ { 20, 0 }, false, 0 },
		{ { 12, 2 }, false, 0 },
		{ { 12, 2, 0, 1, 0, 0 }, false, 0 },
		{ { 6, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0x80, 0x3f, 3, 0 }, false, 0 },
		{ { 14, 12, 2, 0, 1, 0, 0, 0x80, 0x3f }, false, 0 },
		{ { 14, 14, 99 }, false, 1 },
	};
	for ( const Case& c : cases ) {
		float registers [ 5 ] = { 7.0f, 7.0f, 7.0f, 7.0f, 7.0f };
		SpriteRecorder sink;
		EXPECT_EQ ( KGEParticleProgram::Run ( c.mBytes.data (), c.mBytes.size (), registers, 4, 0.0f, 0.0f, sink ), c.mValid ) << c.mBytes.size ();
		EXPECT_EQ ( sink.mSprites.size (), c.mSprites ) << c.mBytes.size ();
		EXPECT_EQ ( registers [ 0 ], c.mValid && ( c.mBytes [ 0 ] == 12 ) ? 1.0f : 7.0f );
		EXPECT_EQ ( registers [ 4 ], 7.0f );
	}
}

//----------------------------------------------------------------//
// Registers beyond the machine's file are neither read nor written; sprite
// fields beyond the sprite address nothing; deck indexes that have no
// integer value are 0.
TEST ( KGEParticleProgram, ItStaysWithinItsRegistersAndFields ) {

	std::vector < float > registers ( 300, 7.0f );
	const std::vector < u8 > program = {
		12, 2, 255, 1, 0, 0, 0x80, 0x3f,        // set r255 = 1
		12, 4, 11, 1, 0, 0, 0x80, 0x3f,         // set field 11: nothing
		12, 2, 254, 4, 200,                     // set r254 = field 200: 0
		14,
		12, 4, 10, 1, 0, 0, 0xc0, 0x7f,         // deck index not a number
		0,
	};
	SpriteRecorder sink;
	ASSERT_TRUE ( KGEParticleProgram::Run ( program.data (), program.size (), registers.data (), ( u32 )registers.size (), 0.0f, 0.0f, sink ));
	EXPECT_EQ ( registers [ 255 ], 1.0f );
	EXPECT_EQ ( registers [ 254 ], 0.0f );
	EXPECT_EQ ( registers [ 256 ], 7.0f );
	ASSERT_EQ ( sink.mSprites.size (), 1u );
	EXPECT_EQ ( sink.mSprites [ 0 ].mGfxID, 0 );
}

//----------------------------------------------------------------//
// Scratch registers (past the particle's) are 0 at the start of every run,
// whatever an earlier run of the same program left in them.
TEST ( KGEParticleProgram, ScratchRegistersStartAtZeroEveryRun ) {

	const std::vector < u8 > bytes = {
		1, 2, 200, 2, 200, 1, 0, 0, 0x80, 0x3f, // add r200 = r200 + 1
		12, 2, 0, 2, 200,                       // set r0 = r200
		0,
	};
	KGEParticleProgram::Decoded program;
	KGEParticleProgram::Decode ( bytes.data (), bytes.size (), program );
	for ( u32 run = 0; run < 2; ++run ) {
		float registers [ 4 ] = { 7.0f, 7.0f, 7.0f, 7.0f };
		SpriteRecorder sink;
		ASSERT_TRUE ( KGEParticleProgram::Run ( program, registers, 4, 0.0f, 0.0f, sink ));
		EXPECT_EQ ( registers [ 0 ], 1.0f ) << run;
	}
}

} // namespace
