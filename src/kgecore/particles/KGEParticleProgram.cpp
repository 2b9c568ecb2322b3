/*
 * Turns byte programs into decoded steps and runs them over a particle's registers, handing
 * finished sprites to a sink. The decoder resolves each operand to a slot in one flat array, so
 * the machine executes steps by plain indexing, without checking operand kinds again. A run loads
 * the registers, executes the steps, then stores the registers and hands over the last sprite. The
 * signature table drives the decoding, and the encoding helpers write the same operand layout, so
 * a change to one needs the other.
 */
#include "kgecore/particles/KGEParticleProgram.h"
#include "uslscore/math/USEase.h"
#include "uslscore/math/USFloat.h"
#include "uslscore/math/USRand.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;
const double RADIANS_TO_DEGREES = 57.29577951308232;

const char* const sSignatures [ KGEParticleProgram::TOTAL_OPCODES ] = {
	"",         // end
	"RVV",      // add
	"RRV",      // angleVec
	"RV",       // cos
	"RVVV",     // cycle
	"RVV",      // div
	"RVVI",     // ease
	"RVVI",     // easeDelta
	"RVV",      // mul
	"RRVV",     // norm
	"RVV",      // rand
	"RRVV",     // randVec
	"RV",       // set
	"RV",       // sin
	"",         // sprite
	"RVV",      // sub
	"RV",       // tan
	"R",        // time
	"RVV",      // vecAngle
	"RVVV",     // wrap
};

//----------------------------------------------------------------//
u32 ReadWord ( const u8* bytes ) {
	// Assembled low byte first, as Encode writes it, whatever the machine's byte order: 00 00 80
	// 3F reads as 0x3F800000, the bits of 1.0f.
	return ( u32 )bytes [ 0 ] | (( u32 )bytes [ 1 ] << 8 ) | (( u32 )bytes [ 2 ] << 16 ) | (( u32 )bytes [ 3 ] << 24 );
}

//----------------------------------------------------------------//
float BitsToFloat ( u32 bits ) {
	float value;
	memcpy ( &value, &bits, sizeof ( value ));
	return value;
}

//----------------------------------------------------------------//
// A folded back and forth between b and c. Equal bounds give b; the fold
// is taken from floor (t) without converting it to an integer, so values
// of any size stay defined.
float Cycle ( float a, float b, float c ) {
	float range = std::fabs ( c - b );
	if ( range == 0.0f ) return b;
	// With a = 7, b = 0 and c = 5, t is 1.4, so n is 1 and f is 0.4; the odd n flips f to 0.6 and
	// the result is 3.
	float t = ( a - b ) / range;
	float n = std::floor ( t );
	float f = t - n;
	// Compared with 0 and not 1, because fmod keeps the sign of n: an odd negative n gives -1.
	if ( std::fmod ( n, 2.0f ) != 0.0f ) {
		f = 1.0f - f;
	}
	return ( f * range ) + b;
}

//----------------------------------------------------------------//
// A wrapped into [b, c). A value a few ranges outside moves range by range;
// one further out takes the remainder at once, so the loop is bounded
// whatever the size of a. An empty range (c <= b, or not a number) gives b.
float Wrap ( float a, float b, float c ) {
	const u32 STEPS = 16;
	float range = c - b;
	// Written as a negated test so that a NaN range is caught too; range <= 0 would let it
	// through.
	if ( !( range > 0.0f )) return b;
	for ( u32 i = 0; ( i < STEPS ) && ( a < b ); ++i ) a = a + range;
	for ( u32 i = 0; ( i < STEPS ) && ( a >= c ); ++i ) a = a - range;
	// For a = 10000 in [0, 360), sixteen steps leave 4240 and the remainder gives 280. A NaN a
	// fails these comparisons and is returned as it came.
	if (( a < b ) || ( a >= c )) {
		a = b + std::fmod ( a - b, range );
		// The remainder has the sign of a - b, so a value from below b needs one more range: -280
		// becomes 80.
		if ( a < b ) a = a + range;
		// Adding range to a tiny negative remainder can round up to c itself, which lies outside
		// the half-open range.
		if ( a >= c ) a = b;
	}
	return a;
}

//================================================================//
// Decoder
//================================================================//
// Reads a byte program instruction by instruction into steps.
class Decoder {
private:

	using Program = KGEParticleProgram;

	const u8*       mCursor;
	const u8*       mEnd;
	Program::Decoded& mDecoded;

	//----------------------------------------------------------------//
	bool Has ( size_t count ) const {
		// Compares the bytes left instead of advancing the pointer, which must not be formed
		// beyond the end. Each read is preceded by this test, so the cursor never passes mEnd.
		return ( size_t )( this->mEnd - this->mCursor ) >= count;
	}

	//----------------------------------------------------------------//
	// A register or sprite field; false for any other kind, or a field
	// beyond the sprite.
	bool Slot ( u8 kind, u8 index, u16& slot ) {
		// An exact sprite kind is tested first, because the mask below accepts its bit as well and
		// would treat it as a register.
		if ( kind == Program::KIND_SPRITE ) {
			slot = ( u16 )( Program::FIELD_SLOTS + index );
			return index < Program::TOTAL_SPRITE_FIELDS;
		}
		if ( kind & ( Program::KIND_REGISTER | Program::KIND_SPRITE )) {
			slot = index;
			// One past the highest register named, whether read or written: register 9 makes it
			// 10. LoadRegisters clears scratch registers up to here.
			this->mDecoded.mRegisterTop = std::max < u32 >( this->mDecoded.mRegisterTop, index + 1u );
			return true;
		}
		return false;
	}

	//----------------------------------------------------------------//
	// A destination that is no slot writes nowhere (its flag cleared); a
	// value that is none reads 0.
	bool DecodeOperand ( char letter, Program::Step& step, u32& dests, u32& values, bool& destsFound ) {
		switch ( letter ) {
			case 'I':
				if ( !this->Has ( 4 )) return false;
				step.mInteger = ReadWord ( this->mCursor );
				this->mCursor += 4;
				return true;
			case 'R': {
				if ( !this->Has ( 2 )) return false;
				u16& dest = step.mDest [ dests++ ];
				if ( !this->Slot ( this->mCursor [ 0 ], this->mCursor [ 1 ], dest )) {
					// The step can still execute with its write going to a spare slot. Clearing
					// the flag lets Decode drop the opcodes that must not run this way.
					dest = Program::NOWHERE_SLOT;
					destsFound = false;
				}
				this->mCursor += 2;
				return true;
			}
			case 'V': {
				if ( !this->Has ( 1 )) return false;
				u8 kind = *this->mCursor++;
				// A kind that is not a constant still takes one index byte, even if it names no
				// slot, so the next operand starts in the right place.
				size_t size = kind == Program::KIND_CONST ? 4 : 1;
				if ( !this->Has ( size )) return false;
				u16& source = step.mSource [ values ];
				if ( kind == Program::KIND_CONST ) {
					source = Program::CONSTANT_SOURCE;
					step.mConstant [ values ] = BitsToFloat ( ReadWord ( this->mCursor ));
				}
				else if ( !this->Slot ( kind, this->mCursor [ 0 ], source )) {
					source = Program::ZERO_SLOT;
				}
				++values;
				this->mCursor += size;
				return true;
			}
		}
		return false;
	}

	//----------------------------------------------------------------//
	// What an instruction missing a destination does: nothing, for those
	// that write only when they have them all.
	static bool NeedsEveryDest ( u8 opcode ) {
		// A dropped rand also draws no random number. easeDelta reads its destination before
		// adding to it, so it cannot run on the spare slot. The opcodes left out, such as randVec,
		// still write the destinations they have.
		switch ( opcode ) {
			case Program::OP_ANGLE_VEC:
			case Program::OP_EASE_DELTA:
			case Program::OP_NORM:
			case Program::OP_RAND:
				return true;
		}
		return false;
	}

public:

	//----------------------------------------------------------------//
	// False where the bytes break.
	bool Decode () {
		// Only an end opcode finishes a program properly; running out of bytes, even at once in an
		// empty program, counts as broken. Steps decoded before the break stay in the list.
		while ( this->Has ( 1 )) {
			Program::Step step;
			step.mOpcode = *this->mCursor++;
			if ( step.mOpcode == Program::OP_END ) return true;
			const char* signature = Program::Signature ( step.mOpcode );
			// Without a signature the operand length is unknown, so the next instruction cannot be
			// found.
			if ( !signature ) return false;

			u32 dests = 0;
			u32 values = 0;
			bool destsFound = true;
			for ( const char* letter = signature; *letter; ++letter ) {
				if ( !this->DecodeOperand ( *letter, step, dests, values, destsFound )) return false;
			}
			// Execute loads three values whatever the opcode, so the unused ones must point at a
			// readable slot.
			for ( ; values < 3; ++values ) {
				step.mSource [ values ] = Program::ZERO_SLOT;
			}
			// The operand bytes are already consumed, so dropping the step does not disturb the
			// ones after it.
			if ( destsFound || !NeedsEveryDest ( step.mOpcode )) {
				this->mDecoded.mSteps.push_back ( step );
			}
		}
		return false;
	}

	//----------------------------------------------------------------//
	Decoder ( const u8* program, size_t size, Program::Decoded& decoded ) :
		mCursor ( program ),
		mEnd ( program + size ),
		mDecoded ( decoded ) {
	}
};

//================================================================//
// Machine
//================================================================//
// One run: the file of registers, sprite fields and the two fixed slots.
class Machine {
private:

	using Program = KGEParticleProgram;

	// Registers start at index 0 and sprite fields at FIELD_SLOTS. The constructor leaves the
	// array unset, so LoadRegisters has to come before Run.
	float           mFile [ Program::TOTAL_SLOTS ];
	// True from a sprite instruction until that sprite is handed to the sink.
	bool            mPending = false;
	float           mT0;
	float           mT1;
	KGEParticleSpriteSink& mSink;

	//----------------------------------------------------------------//
	float* Field () {
		return this->mFile + Program::FIELD_SLOTS;
	}

	//----------------------------------------------------------------//
	void StartSprite () {
		// The previous sprite must leave first, since the defaults overwrite its fields.
		this->HandOverSprite ();
		// Listed in field index order. The position is copied from registers 0 and 1 as they stand
		// now; moving the particle later in the program does not move this sprite.
		const float defaults [ Program::TOTAL_SPRITE_FIELDS ] = {
			this->mFile [ 0 ], this->mFile [ 1 ], 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f,
		};
		std::copy_n ( defaults, Program::TOTAL_SPRITE_FIELDS, this->Field ());
		this->mPending = true;
	}

	//----------------------------------------------------------------//
	void Execute ( const Program::Step& step );

public:

	//----------------------------------------------------------------//
	// Glow keeps the colour while it lowers the alpha: with premultiplied
	// blending the sprite turns additive.
	void HandOverSprite () {
		// Makes the call harmless before the first sprite and at the end of a program that draws
		// none.
		if ( !this->mPending ) return;
		const float* f = this->Field ();
		float opacity = f [ Program::SPRITE_OPACITY ];
		KGEParticleSprite sprite;
		sprite.mXLoc = f [ Program::SPRITE_X_LOC ];
		sprite.mYLoc = f [ Program::SPRITE_Y_LOC ];
		sprite.mZRot = f [ Program::SPRITE_ROT ];
		sprite.mXScl = f [ Program::SPRITE_X_SCL ];
		sprite.mYScl = f [ Program::SPRITE_Y_SCL ];
		// Colours are premultiplied: red 0.8 at opacity 0.5 becomes 0.4. Alpha is then 0.5 with
		// glow 0, and 0 with glow 1.
		sprite.mRed = f [ Program::SPRITE_RED ] * opacity;
		sprite.mGreen = f [ Program::SPRITE_GREEN ] * opacity;
		sprite.mBlue = f [ Program::SPRITE_BLUE ] * opacity;
		sprite.mAlpha = opacity * ( 1.0f - f [ Program::SPRITE_GLOW ]);
		sprite.mGfxID = USFloat::TruncateToS32 ( f [ Program::SPRITE_IDX ]);
		this->mPending = false;
		this->mSink.PushSprite ( sprite );
	}

	//----------------------------------------------------------------//
	// The registers the program reaches: the particle's, then scratch ones
	// at 0; the sprite's fields 0 until a sprite starts.
	void LoadRegisters ( const float* registers, u32 count, u32 top ) {
		std::copy_n ( registers, count, this->mFile );
		// With 4 particle registers and a program that names register 9, registers 4 to 9 start at
		// 0.
		if ( top > count ) {
			std::fill ( this->mFile + count, this->mFile + top, 0.0f );
		}
		std::fill_n ( this->Field (), Program::TOTAL_SPRITE_FIELDS, 0.0f );
		this->mFile [ Program::ZERO_SLOT ] = 0.0f;
	}

	//----------------------------------------------------------------//
	void Run ( const std::vector < Program::Step >& steps ) {
		for ( const Program::Step& step : steps ) {
			this->Execute ( step );
		}
	}

	//----------------------------------------------------------------//
	void StoreRegisters ( float* registers, u32 count ) const {
		// Scratch registers past count are not copied back, so their values last for one run only.
		std::copy_n ( this->mFile, count, registers );
	}

	//----------------------------------------------------------------//
	Machine ( float t0, float t1, KGEParticleSpriteSink& sink ) :
		mT0 ( t0 ),
		mT1 ( t1 ),
		mSink ( sink ) {
	}
};

//----------------------------------------------------------------//
// Every value is read before anything is written.
void Machine::Execute ( const Program::Step& step ) {

	// Local copies let a step use the same register as source and destination: norm can overwrite
	// x and still divide the old y.
	float v [ 3 ];
	for ( u32 i = 0; i < 3; ++i ) {
		v [ i ] = step.mSource [ i ] == Program::CONSTANT_SOURCE ? step.mConstant [ i ] : this->mFile [ step.mSource [ i ]];
	}
	// Both references are bound for every opcode, so mDest has to hold valid slots even where an
	// instruction has fewer destinations.
	float& dest0 = this->mFile [ step.mDest [ 0 ]];
	float& dest1 = this->mFile [ step.mDest [ 1 ]];

	switch ( step.mOpcode ) {

		case Program::OP_ADD:       dest0 = v [ 0 ] + v [ 1 ]; break;
		case Program::OP_SUB:       dest0 = v [ 0 ] - v [ 1 ]; break;
		case Program::OP_MUL:       dest0 = v [ 0 ] * v [ 1 ]; break;
		case Program::OP_DIV:       dest0 = v [ 0 ] / v [ 1 ]; break;
		case Program::OP_SET:       dest0 = v [ 0 ]; break;
		// These three take radians, while angleVec takes degrees and vecAngle returns them.
		case Program::OP_COS:       dest0 = std::cos ( v [ 0 ]); break;
		case Program::OP_SIN:       dest0 = std::sin ( v [ 0 ]); break;
		case Program::OP_TAN:       dest0 = std::tan ( v [ 0 ]); break;
		case Program::OP_CYCLE:     dest0 = Cycle ( v [ 0 ], v [ 1 ], v [ 2 ]); break;
		case Program::OP_WRAP:      dest0 = Wrap ( v [ 0 ], v [ 1 ], v [ 2 ]); break;
		case Program::OP_TIME:      dest0 = this->mT1; break;
		case Program::OP_SPRITE:    this->StartSprite (); break;

		case Program::OP_ANGLE_VEC: {
			float theta = v [ 0 ] * DEGREES_TO_RADIANS;
			dest0 = USFloat::Cos ( theta );
			dest1 = USFloat::Sin ( theta );
			break;
		}

		case Program::OP_EASE:
			dest0 = USEase::Interpolate ( step.mInteger, v [ 0 ], v [ 1 ], this->mT1 );
			break;

		case Program::OP_EASE_DELTA:
			// Adds only the curve's change over this step, so other changes to the register
			// survive. On a linear curve from 0 to 10, going from time 0.2 to 0.5 adds 3. Steps
			// that join end to start add up to the whole curve.
			dest0 = dest0 + ( USEase::Interpolate ( step.mInteger, v [ 0 ], v [ 1 ], this->mT1 ) - USEase::Interpolate ( step.mInteger, v [ 0 ], v [ 1 ], this->mT0 ));
			break;

		case Program::OP_NORM: {
			// (3, 4) gives (0.6, 0.8); a zero vector stays zero instead of dividing by 0.
			float length = USFloat::Sqrt (( v [ 0 ] * v [ 0 ]) + ( v [ 1 ] * v [ 1 ]));
			dest0 = length == 0.0f ? 0.0f : v [ 0 ] / length;
			dest1 = length == 0.0f ? 0.0f : v [ 1 ] / length;
			break;
		}

		case Program::OP_RAND:
			dest0 = Program::RandomRange ( v [ 0 ], v [ 1 ]);
			break;

		// both draws happen whatever the destinations
		case Program::OP_RAND_VEC: {
			float theta = Program::RandomRange ( 0.0f, 360.0f ) * DEGREES_TO_RADIANS;
			float length = Program::RandomRange ( v [ 0 ], v [ 1 ]);
			dest0 = USFloat::Cos ( theta ) * length;
			// The sine is negated here but not in angleVec: an angle of 90 degrees with length 2
			// gives about (0, -2).
			dest1 = -USFloat::Sin ( theta ) * length;
			break;
		}

		// the first value is y, the second x
		case Program::OP_VEC_ANGLE:
			// Values 1 and 0 give 90 degrees. The product is taken in double and rounded to float
			// once.
			dest0 = ( float )( std::atan2 ( v [ 0 ], v [ 1 ]) * RADIANS_TO_DEGREES );
			break;
	}
}

} // namespace

//================================================================//
// KGEParticleProgram
//================================================================//

//----------------------------------------------------------------//
void KGEParticleProgram::Encode ( u8*& cursor, char letter, u8 kind, u32 value ) {

	// An integer has no kind byte, so kind is ignored. The caller provides room for EncodedSize
	// bytes; the cursor is left just after what was written.
	if ( letter == 'I' ) {
		for ( u32 i = 0; i < 4; ++i ) *cursor++ = ( u8 )( value >> ( 8 * i ));
		return;
	}
	*cursor++ = kind;
	// Here value holds the float's bits, which BitsToFloat restores. Otherwise only its low byte
	// is kept, as a register or field index.
	if (( letter == 'V' ) && ( kind == KIND_CONST )) {
		for ( u32 i = 0; i < 4; ++i ) *cursor++ = ( u8 )( value >> ( 8 * i ));
		return;
	}
	*cursor++ = ( u8 )value;
}

//----------------------------------------------------------------//
u32 KGEParticleProgram::EncodedSize ( char letter, u8 kind ) {
	// Kind bytes are counted but the opcode is not: add with a register and a constant takes 2 + 2
	// + 5 = 9 bytes after its opcode.
	switch ( letter ) {
		case 'I': return 4;
		case 'R': return 2;
		case 'V': return kind == KIND_CONST ? 5 : 2;
	}
	return 0;
}

//----------------------------------------------------------------//
// k / 32767 of the way from a to b: both ends can come out.
float KGEParticleProgram::RandomRange ( float a, float b ) {
	// Equal bounds return without drawing, so the random sequence does not advance.
	if ( a == b ) return a;
	return a + (( b - a ) * (( float )USRand::Next () / ( float )USRand::MAX ));
}

//----------------------------------------------------------------//
void KGEParticleProgram::Decode ( const u8* program, size_t size, Decoded& decoded ) {

	// Clears steps and register top left from an earlier decode, so the same object can be reused.
	decoded = Decoded ();
	decoded.mBroken = !Decoder ( program, size, decoded ).Decode ();
}

//----------------------------------------------------------------//
bool KGEParticleProgram::Run ( const Decoded& program, float* registers, u32 registerCount, float t0, float t1, KGEParticleSpriteSink& sink ) {

	// Registers beyond the machine's capacity are neither loaded nor stored and keep their values.
	u32 count = std::min ( registerCount, TOTAL_REGISTERS );
	Machine machine ( t0, t1, sink );
	machine.LoadRegisters ( registers, count, program.mRegisterTop );
	machine.Run ( program.mSteps );
	// The steps before the break have run by now, and sprites followed by another sprite
	// instruction have reached the sink. Returning here leaves the caller's registers unchanged
	// and drops the sprite still pending.
	if ( program.mBroken ) return false;
	machine.StoreRegisters ( registers, count );
	machine.HandOverSprite ();
	return true;
}

//----------------------------------------------------------------//
bool KGEParticleProgram::Run ( const u8* program, size_t size, float* registers, u32 registerCount, float t0, float t1, KGEParticleSpriteSink& sink ) {

	// Decodes afresh on each call; a caller that repeats a program can keep the Decoded and use
	// the other overload.
	Decoded decoded;
	Decode ( program, size, decoded );
	return Run ( decoded, registers, registerCount, t0, t1, sink );
}

//----------------------------------------------------------------//
const char* KGEParticleProgram::Signature ( u8 opcode ) {
	// Null marks an unknown opcode, as distinct from the empty signature of one without operands.
	return opcode < TOTAL_OPCODES ? sSignatures [ opcode ] : nullptr;
}
