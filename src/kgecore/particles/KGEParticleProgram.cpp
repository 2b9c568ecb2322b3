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
	float t = ( a - b ) / range;
	float n = std::floor ( t );
	float f = t - n;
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
	if ( !( range > 0.0f )) return b;
	for ( u32 i = 0; ( i < STEPS ) && ( a < b ); ++i ) a = a + range;
	for ( u32 i = 0; ( i < STEPS ) && ( a >= c ); ++i ) a = a - range;
	if (( a < b ) || ( a >= c )) {
		a = b + std::fmod ( a - b, range );
		if ( a < b ) a = a + range;
		if ( a >= c ) a = b;
	}
	return a;
}

//================================================================//
// Machine
//================================================================//
// One run: the register file, the working sprite and the cursor.
class Machine {
private:

	static const u32 MAX_OPERANDS = 4;

	float           mRegisters [ KGEParticleProgram::TOTAL_REGISTERS ];
	float           mSprite [ KGEParticleProgram::TOTAL_SPRITE_FIELDS ];
	bool            mPending = false;
	const u8*       mCursor;
	const u8*       mEnd;
	float           mT0;
	float           mT1;
	KGEParticleSpriteSink& mSink;

	// the decoded operands of the current instruction, in signature order
	float*          mDest [ MAX_OPERANDS ];
	float           mValue [ MAX_OPERANDS ];
	u32             mInteger = 0;

	//----------------------------------------------------------------//
	bool Has ( size_t count ) const {
		return ( size_t )( this->mEnd - this->mCursor ) >= count;
	}

	//----------------------------------------------------------------//
	// A register or sprite field; null for any other kind, or a field
	// beyond the sprite.
	float* Slot ( u8 kind, u8 index ) {
		if ( kind == KGEParticleProgram::KIND_SPRITE ) {
			return index < KGEParticleProgram::TOTAL_SPRITE_FIELDS ? &this->mSprite [ index ] : nullptr;
		}
		if ( kind & ( KGEParticleProgram::KIND_REGISTER | KGEParticleProgram::KIND_SPRITE )) {
			return &this->mRegisters [ index ];
		}
		return nullptr;
	}

	//----------------------------------------------------------------//
	bool DecodeOperand ( char letter, u32& dests, u32& values ) {
		switch ( letter ) {
			case 'I':
				if ( !this->Has ( 4 )) return false;
				this->mInteger = ReadWord ( this->mCursor );
				this->mCursor += 4;
				return true;
			case 'R':
				if ( !this->Has ( 2 )) return false;
				this->mDest [ dests++ ] = this->Slot ( this->mCursor [ 0 ], this->mCursor [ 1 ]);
				this->mCursor += 2;
				return true;
			case 'V': {
				if ( !this->Has ( 1 )) return false;
				u8 kind = *this->mCursor++;
				size_t size = kind == KGEParticleProgram::KIND_CONST ? 4 : 1;
				if ( !this->Has ( size )) return false;
				if ( kind == KGEParticleProgram::KIND_CONST ) {
					this->mValue [ values++ ] = BitsToFloat ( ReadWord ( this->mCursor ));
				}
				else {
					const float* slot = this->Slot ( kind, this->mCursor [ 0 ]);
					this->mValue [ values++ ] = slot ? *slot : 0.0f;
				}
				this->mCursor += size;
				return true;
			}
		}
		return false;
	}

	//----------------------------------------------------------------//
	bool DecodeOperands ( const char* signature ) {
		u32 dests = 0;
		u32 values = 0;
		for ( const char* letter = signature; *letter; ++letter ) {
			if ( !this->DecodeOperand ( *letter, dests, values )) return false;
		}
		return true;
	}

	//----------------------------------------------------------------//
	void Store ( u32 dest, float value ) {
		if ( this->mDest [ dest ]) {
			*this->mDest [ dest ] = value;
		}
	}

	//----------------------------------------------------------------//
	void StartSprite () {
		this->HandOverSprite ();
		const float defaults [ KGEParticleProgram::TOTAL_SPRITE_FIELDS ] = {
			this->mRegisters [ 0 ], this->mRegisters [ 1 ], 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f,
		};
		std::copy_n ( defaults, KGEParticleProgram::TOTAL_SPRITE_FIELDS, this->mSprite );
		this->mPending = true;
	}

	//----------------------------------------------------------------//
	void Execute ( u8 opcode );

public:

	//----------------------------------------------------------------//
	// Glow keeps the colour while it lowers the alpha: with premultiplied
	// blending the sprite turns additive.
	void HandOverSprite () {
		if ( !this->mPending ) return;
		const float* f = this->mSprite;
		float opacity = f [ KGEParticleProgram::SPRITE_OPACITY ];
		KGEParticleSprite sprite;
		sprite.mXLoc = f [ KGEParticleProgram::SPRITE_X_LOC ];
		sprite.mYLoc = f [ KGEParticleProgram::SPRITE_Y_LOC ];
		sprite.mZRot = f [ KGEParticleProgram::SPRITE_ROT ];
		sprite.mXScl = f [ KGEParticleProgram::SPRITE_X_SCL ];
		sprite.mYScl = f [ KGEParticleProgram::SPRITE_Y_SCL ];
		sprite.mRed = f [ KGEParticleProgram::SPRITE_RED ] * opacity;
		sprite.mGreen = f [ KGEParticleProgram::SPRITE_GREEN ] * opacity;
		sprite.mBlue = f [ KGEParticleProgram::SPRITE_BLUE ] * opacity;
		sprite.mAlpha = opacity * ( 1.0f - f [ KGEParticleProgram::SPRITE_GLOW ]);
		sprite.mGfxID = USFloat::TruncateToS32 ( f [ KGEParticleProgram::SPRITE_IDX ]);
		this->mPending = false;
		this->mSink.PushSprite ( sprite );
	}

	//----------------------------------------------------------------//
	// False at an unknown opcode or an operand past the end.
	bool Run () {
		while ( this->Has ( 1 )) {
			u8 opcode = *this->mCursor++;
			if ( opcode == KGEParticleProgram::OP_END ) return true;
			const char* signature = KGEParticleProgram::Signature ( opcode );
			if ( !signature || !this->DecodeOperands ( signature )) return false;
			this->Execute ( opcode );
		}
		return false;
	}

	//----------------------------------------------------------------//
	void LoadRegisters ( const float* registers, u32 count ) {
		std::copy_n ( registers, count, this->mRegisters );
		std::fill ( this->mRegisters + count, this->mRegisters + KGEParticleProgram::TOTAL_REGISTERS, 0.0f );
	}

	//----------------------------------------------------------------//
	void StoreRegisters ( float* registers, u32 count ) const {
		std::copy_n ( this->mRegisters, count, registers );
	}

	//----------------------------------------------------------------//
	Machine ( const u8* program, size_t size, float t0, float t1, KGEParticleSpriteSink& sink ) :
		mCursor ( program ),
		mEnd ( program + size ),
		mT0 ( t0 ),
		mT1 ( t1 ),
		mSink ( sink ) {
	}
};

//----------------------------------------------------------------//
void Machine::Execute ( u8 opcode ) {

	const float* v = this->mValue;
	float** dest = this->mDest;

	switch ( opcode ) {

		case KGEParticleProgram::OP_ADD:        this->Store ( 0, v [ 0 ] + v [ 1 ]); break;
		case KGEParticleProgram::OP_SUB:        this->Store ( 0, v [ 0 ] - v [ 1 ]); break;
		case KGEParticleProgram::OP_MUL:        this->Store ( 0, v [ 0 ] * v [ 1 ]); break;
		case KGEParticleProgram::OP_DIV:        this->Store ( 0, v [ 0 ] / v [ 1 ]); break;
		case KGEParticleProgram::OP_SET:        this->Store ( 0, v [ 0 ]); break;
		case KGEParticleProgram::OP_COS:        this->Store ( 0, std::cos ( v [ 0 ])); break;
		case KGEParticleProgram::OP_SIN:        this->Store ( 0, std::sin ( v [ 0 ])); break;
		case KGEParticleProgram::OP_TAN:        this->Store ( 0, std::tan ( v [ 0 ])); break;
		case KGEParticleProgram::OP_CYCLE:      this->Store ( 0, Cycle ( v [ 0 ], v [ 1 ], v [ 2 ])); break;
		case KGEParticleProgram::OP_WRAP:       this->Store ( 0, Wrap ( v [ 0 ], v [ 1 ], v [ 2 ])); break;
		case KGEParticleProgram::OP_TIME:       this->Store ( 0, this->mT1 ); break;
		case KGEParticleProgram::OP_SPRITE:     this->StartSprite (); break;

		case KGEParticleProgram::OP_ANGLE_VEC:
			if ( dest [ 0 ] && dest [ 1 ]) {
				float theta = v [ 0 ] * DEGREES_TO_RADIANS;
				*dest [ 0 ] = USFloat::Cos ( theta );
				*dest [ 1 ] = USFloat::Sin ( theta );
			}
			break;

		case KGEParticleProgram::OP_EASE:
			this->Store ( 0, USEase::Interpolate ( this->mInteger, v [ 0 ], v [ 1 ], this->mT1 ));
			break;

		case KGEParticleProgram::OP_EASE_DELTA:
			if ( dest [ 0 ]) {
				float delta = USEase::Interpolate ( this->mInteger, v [ 0 ], v [ 1 ], this->mT1 ) - USEase::Interpolate ( this->mInteger, v [ 0 ], v [ 1 ], this->mT0 );
				*dest [ 0 ] = *dest [ 0 ] + delta;
			}
			break;

		case KGEParticleProgram::OP_NORM:
			if ( dest [ 0 ] && dest [ 1 ]) {
				float length = USFloat::Sqrt (( v [ 0 ] * v [ 0 ]) + ( v [ 1 ] * v [ 1 ]));
				*dest [ 0 ] = length == 0.0f ? 0.0f : v [ 0 ] / length;
				*dest [ 1 ] = length == 0.0f ? 0.0f : v [ 1 ] / length;
			}
			break;

		case KGEParticleProgram::OP_RAND:
			if ( dest [ 0 ]) {
				*dest [ 0 ] = KGEParticleProgram::RandomRange ( v [ 0 ], v [ 1 ]);
			}
			break;

		// both draws happen whatever the destinations
		case KGEParticleProgram::OP_RAND_VEC: {
			float theta = KGEParticleProgram::RandomRange ( 0.0f, 360.0f ) * DEGREES_TO_RADIANS;
			float length = KGEParticleProgram::RandomRange ( v [ 0 ], v [ 1 ]);
			this->Store ( 0, USFloat::Cos ( theta ) * length );
			this->Store ( 1, -USFloat::Sin ( theta ) * length );
			break;
		}

		// the first value is y, the second x
		case KGEParticleProgram::OP_VEC_ANGLE:
			this->Store ( 0, ( float )( std::atan2 ( v [ 0 ], v [ 1 ]) * RADIANS_TO_DEGREES ));
			break;
	}
}

} // namespace

//================================================================//
// KGEParticleProgram
//================================================================//

//----------------------------------------------------------------//
void KGEParticleProgram::Encode ( u8*& cursor, char letter, u8 kind, u32 value ) {

	if ( letter == 'I' ) {
		for ( u32 i = 0; i < 4; ++i ) *cursor++ = ( u8 )( value >> ( 8 * i ));
		return;
	}
	*cursor++ = kind;
	if (( letter == 'V' ) && ( kind == KIND_CONST )) {
		for ( u32 i = 0; i < 4; ++i ) *cursor++ = ( u8 )( value >> ( 8 * i ));
		return;
	}
	*cursor++ = ( u8 )value;
}

//----------------------------------------------------------------//
u32 KGEParticleProgram::EncodedSize ( char letter, u8 kind ) {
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
	if ( a == b ) return a;
	return a + (( b - a ) * (( float )USRand::Next () / ( float )USRand::MAX ));
}

//----------------------------------------------------------------//
bool KGEParticleProgram::Run ( const u8* program, size_t size, float* registers, u32 registerCount, float t0, float t1, KGEParticleSpriteSink& sink ) {

	u32 count = std::min ( registerCount, TOTAL_REGISTERS );
	Machine machine ( program, size, t0, t1, sink );
	machine.LoadRegisters ( registers, count );
	if ( !machine.Run ()) return false;
	machine.StoreRegisters ( registers, count );
	machine.HandOverSprite ();
	return true;
}

//----------------------------------------------------------------//
const char* KGEParticleProgram::Signature ( u8 opcode ) {
	return opcode < TOTAL_OPCODES ? sSignatures [ opcode ] : nullptr;
}
