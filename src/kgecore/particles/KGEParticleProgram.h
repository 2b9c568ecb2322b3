#ifndef KGE_PARTICLE_PROGRAM_H
#define KGE_PARTICLE_PROGRAM_H

#include "kgecore/particles/KGEParticleSprite.h"

#include <cstddef>
#include <vector>

//================================================================//
// KGEParticleProgram
//================================================================//
// The byte form of a particle script, its decoded form and the machine that
// runs that over one particle's registers. An instruction is its opcode byte, then its operands
// in the order of the opcode's signature: 'I' four bytes (unsigned, little-
// endian), 'R' a kind byte and an index byte, 'V' a kind byte and then a
// float (four bytes, little-endian) for a constant or an index byte for
// anything else. A byte 0 ends the program.
//
// The bytes are read as outside data: an unknown opcode or an operand that
// runs past the end stops the run, which then reports false. Nothing loops
// over data, so every run ends.
class KGEParticleProgram {
public:

	enum : u8 {
		OP_END,
		OP_ADD,
		OP_ANGLE_VEC,
		OP_COS,
		OP_CYCLE,
		OP_DIV,
		OP_EASE,
		OP_EASE_DELTA,
		OP_MUL,
		OP_NORM,
		OP_RAND,
		OP_RAND_VEC,
		OP_SET,
		OP_SIN,
		OP_SPRITE,
		OP_SUB,
		OP_TAN,
		OP_TIME,
		OP_VEC_ANGLE,
		OP_WRAP,
		TOTAL_OPCODES,
	};

	// Operand kinds: a register or sprite-field index, or a constant's bits.
	enum : u8 {
		KIND_NONE       = 0,
		KIND_CONST      = 1,
		KIND_REGISTER   = 2,
		KIND_SPRITE     = 4,
	};

	// The fields of the sprite a program is working on.
	enum : u8 {
		SPRITE_X_LOC,
		SPRITE_Y_LOC,
		SPRITE_ROT,
		SPRITE_X_SCL,
		SPRITE_Y_SCL,
		SPRITE_RED,
		SPRITE_GREEN,
		SPRITE_BLUE,
		SPRITE_OPACITY,
		SPRITE_GLOW,
		SPRITE_IDX,
		TOTAL_SPRITE_FIELDS,
	};

	// A register index is one byte; indexes beyond the particle's registers
	// are scratch slots of one run, 0 when it starts.
	static constexpr u32    TOTAL_REGISTERS = 256;

	// One instruction of a decoded program: its operands resolved to slots
	// of a run's file (the registers, then the sprite's fields, then a slot
	// that reads 0 and one that takes what goes nowhere), or to constants.
	struct Step {
		u8          mOpcode = OP_END;
		u16         mDest [ 2 ] = {};
		u16         mSource [ 3 ] = {};     // CONSTANT_SOURCE: the constant
		float       mConstant [ 3 ] = {};
		u32         mInteger = 0;
	};

	// A byte program decoded once: the instructions a run executes, the
	// registers past which none is read or written, and whether the bytes
	// break (an unknown opcode, an operand cut short or no end) after them.
	struct Decoded {
		std::vector < Step >    mSteps;
		u32                     mRegisterTop = 0;
		bool                    mBroken = false;
	};

	static constexpr u16    FIELD_SLOTS     = TOTAL_REGISTERS;
	static constexpr u16    ZERO_SLOT       = FIELD_SLOTS + TOTAL_SPRITE_FIELDS;
	static constexpr u16    NOWHERE_SLOT    = ZERO_SLOT + 1;
	static constexpr u16    TOTAL_SLOTS     = NOWHERE_SLOT + 1;
	static constexpr u16    CONSTANT_SOURCE = 0xffff;

	//----------------------------------------------------------------//
	// The instructions up to the end byte or to where the bytes break. An
	// instruction that does nothing for want of a destination (angleVec,
	// easeDelta, norm, rand) is left out.
	static void         Decode              ( const u8* program, size_t size, Decoded& decoded );
	// The bytes an operand takes, and its encoding at the cursor (which moves on).
	static u32          EncodedSize         ( char letter, u8 kind );
	static void         Encode              ( u8*& cursor, char letter, u8 kind, u32 value );
	// A value between a and b from the engine's generator; a when they are equal.
	static float        RandomRange         ( float a, float b );
	// The program over registerCount registers (at most TOTAL_REGISTERS are
	// read); sprites go to the sink. On false (the bytes break) the
	// registers are as they were and the sprite still being built is
	// dropped; the instructions before the break have run.
	static bool         Run                 ( const Decoded& program, float* registers, u32 registerCount, float t0, float t1, KGEParticleSpriteSink& sink );
	// Decoded, then run.
	static bool         Run                 ( const u8* program, size_t size, float* registers, u32 registerCount, float t0, float t1, KGEParticleSpriteSink& sink );
	// The operand letters of an opcode; null for one that does not exist.
	static const char*  Signature           ( u8 opcode );
};

#endif
