#ifndef KGE_PARTICLE_SCRIPT_H
#define KGE_PARTICLE_SCRIPT_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/particles/KGEParticleProgram.h"
#include "uslscore/util/USLeanArray.h"

#include <vector>

class KGEParticleSystem;

// An operand as scripts pass it: kind x 2^32 + value.
constexpr u64 KGEPackParticleOperand ( u8 kind, u32 value ) {
	return (( u64 )kind << 32 ) | value;
}

//================================================================//
// KGEParticleScript
//================================================================//
// A tiny register machine's program of what particles do, built from Lua
// one instruction per method call. The first particle state that takes it
// compiles it into its byte form (KGEParticleProgram); from then on it is
// fixed and runs once per particle: as init script when a particle enters
// the state, as render script on every step.
//
// Operands travel through Lua as numbers holding kind x 2^32 + value: a
// register n is 2 x 2^32 + n, a sprite field f is 4 x 2^32 + f, and a
// constant c is 2^32 + the bits of c as a float (packConst, packReg).
class KGEParticleScript :
	public virtual KGELuaObject {
public:

	// The largest byte program: instructions beyond it are refused.
	static constexpr u32 MAX_PROGRAM_SIZE = 0x100000;

	static constexpr u64 PARTICLE_X         = KGEPackParticleOperand ( KGEParticleProgram::KIND_REGISTER, 0 );
	static constexpr u64 PARTICLE_Y         = KGEPackParticleOperand ( KGEParticleProgram::KIND_REGISTER, 1 );
	static constexpr u64 PARTICLE_DX        = KGEPackParticleOperand ( KGEParticleProgram::KIND_REGISTER, 2 );
	static constexpr u64 PARTICLE_DY        = KGEPackParticleOperand ( KGEParticleProgram::KIND_REGISTER, 3 );
	static constexpr u64 SPRITE_X_LOC       = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_X_LOC );
	static constexpr u64 SPRITE_Y_LOC       = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_Y_LOC );
	static constexpr u64 SPRITE_ROT         = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_ROT );
	static constexpr u64 SPRITE_X_SCL       = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_X_SCL );
	static constexpr u64 SPRITE_Y_SCL       = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_Y_SCL );
	static constexpr u64 SPRITE_RED         = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_RED );
	static constexpr u64 SPRITE_GREEN       = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_GREEN );
	static constexpr u64 SPRITE_BLUE        = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_BLUE );
	static constexpr u64 SPRITE_OPACITY     = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_OPACITY );
	static constexpr u64 SPRITE_GLOW        = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_GLOW );
	static constexpr u64 SPRITE_IDX         = KGEPackParticleOperand ( KGEParticleProgram::KIND_SPRITE, KGEParticleProgram::SPRITE_IDX );

private:

	static constexpr u32 MAX_OPERANDS = 8;

	struct Operand {
		u8          mKind = KGEParticleProgram::KIND_NONE;
		u32         mValue = 0;
	};

	// One method call: its opcode, its operands in signature order and the
	// bytes they take.
	struct Instruction {
		u8          mOpcode = KGEParticleProgram::OP_END;
		const char* mSignature = "";
		Operand     mOperands [ MAX_OPERANDS ];
		u32         mSize = 1;
	};

	std::vector < Instruction > mInstructions;
	USLeanArray < u8 >  mProgram;
	KGEParticleProgram::Decoded mDecoded;  // the program as its runs take it
	u32                 mProgramSize = 1;   // what the list compiles to, with the end byte
	bool                mCompiled = false;
	bool                mReportedBadProgram = false;

	//----------------------------------------------------------------//
	static bool     ReadOperand             ( KGELuaState& state, int index, char letter, Operand& operand, u32& size );

	//----------------------------------------------------------------//
	static int      AppendInstruction       ( lua_State* L, u8 opcode, const char* name );
	static int      _add                    ( lua_State* L );
	static int      _angleVec               ( lua_State* L );
	static int      _cos                    ( lua_State* L );
	static int      _cycle                  ( lua_State* L );
	static int      _div                    ( lua_State* L );
	static int      _ease                   ( lua_State* L );
	static int      _easeDelta              ( lua_State* L );
	static int      _mul                    ( lua_State* L );
	static int      _norm                   ( lua_State* L );
	static int      _packConst              ( lua_State* L );
	static int      _packReg                ( lua_State* L );
	static int      _rand                   ( lua_State* L );
	static int      _randVec                ( lua_State* L );
	static int      _set                    ( lua_State* L );
	static int      _sin                    ( lua_State* L );
	static int      _sprite                 ( lua_State* L );
	static int      _sub                    ( lua_State* L );
	static int      _tan                    ( lua_State* L );
	static int      _time                   ( lua_State* L );
	static int      _vecAngle               ( lua_State* L );
	static int      _wrap                   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleScript )

	//----------------------------------------------------------------//
	// The byte program, compiled from the instruction list on the first call
	// and decoded then for the runs.
	const USLeanArray < u8 >& Compile       ();
	u32             CountInstructions       () const { return ( u32 )this->mInstructions.size (); }
	bool            IsCompiled              () const { return this->mCompiled; }
	// Over the particle's registers and the system's sprites; t0 and t1 are
	// the particle's normalised ages before and after the step.
	void            Run                     ( KGEParticleSystem& system, float* registers, float t0, float t1 );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticleScript       ();
};

#endif
