#include "kgecore/core/KGELogMgr.h"
#include "kgecore/particles/KGEParticleScript.h"
#include "kgecore/particles/KGEParticleSystem.h"

#include <cstring>

namespace {

//----------------------------------------------------------------//
u32 FloatBits ( float value ) {
	u32 bits;
	memcpy ( &bits, &value, sizeof ( bits ));
	return bits;
}

} // namespace

//================================================================//
// KGEParticleScript
//================================================================//

//----------------------------------------------------------------//
const USLeanArray < u8 >& KGEParticleScript::Compile () {

	if ( this->mCompiled ) return this->mProgram;

	this->mProgram.Init ( this->mProgramSize );
	u8* cursor = this->mProgram.Data ();
	for ( const Instruction& instruction : this->mInstructions ) {
		*cursor++ = instruction.mOpcode;
		for ( u32 i = 0; instruction.mSignature [ i ]; ++i ) {
			const Operand& operand = instruction.mOperands [ i ];
			KGEParticleProgram::Encode ( cursor, instruction.mSignature [ i ], operand.mKind, operand.mValue );
		}
	}
	*cursor++ = KGEParticleProgram::OP_END;
	const u8* top = this->mProgram.Data () + this->mProgram.Size ();
	KGE_ASSERT ( cursor == top );

	KGEParticleProgram::Decode ( this->mProgram.Data (), this->mProgram.Size (), this->mDecoded );
	this->mInstructions.clear ();
	this->mInstructions.shrink_to_fit ();
	this->mCompiled = true;
	return this->mProgram;
}

//----------------------------------------------------------------//
KGEParticleScript::KGEParticleScript () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// One operand from its Lua number: the kind is in bits 32 to 34, the value
// below. A destination that is no register or sprite field writes nothing
// (a constant 0); a value that is neither, nor a constant, is the constant
// 0. False for a sprite field beyond the sprite.
bool KGEParticleScript::ReadOperand ( KGELuaState& state, int index, char letter, Operand& operand, u32& size ) {

	if ( letter == 'I' ) {
		operand = { KGEParticleProgram::KIND_NONE, state.ValueOr < u32 >( index, 0 )};
	}
	else {
		u64 packed = state.ValueOr < u64 >( index, 0 );
		u8 kind = ( u8 )(( packed >> 32 ) & 7 );
		u32 value = ( u32 )packed;
		if ( kind & ( KGEParticleProgram::KIND_REGISTER | KGEParticleProgram::KIND_SPRITE )) {
			operand = { kind, value & 0xff };
		}
		else {
			operand = { KGEParticleProgram::KIND_CONST, (( letter == 'V' ) && ( kind == KGEParticleProgram::KIND_CONST )) ? value : FloatBits ( 0.0f )};
		}
	}
	size += KGEParticleProgram::EncodedSize ( letter, operand.mKind );
	return ( operand.mKind != KGEParticleProgram::KIND_SPRITE ) || ( operand.mValue < KGEParticleProgram::TOTAL_SPRITE_FIELDS );
}

//----------------------------------------------------------------//
// A malformed program is reported once; its particles stay as they were.
void KGEParticleScript::Run ( KGEParticleSystem& system, float* registers, float t0, float t1 ) {

	const USLeanArray < u8 >& program = this->mProgram;
	if ( !program.Size ()) return;

	if ( !KGEParticleProgram::Run ( this->mDecoded, registers, system.GetParticleSize (), t0, t1, system ) && !this->mReportedBadProgram ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEParticleScript: malformed byte program of %u bytes; its runs stop where it breaks", program.Size ());
		this->mReportedBadProgram = true;
	}
}

//================================================================//
// KGEParticleScript: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParticleScript::RegisterClassTable ( KGELuaState& state ) {

	KGELuaObject::RegisterClassTable ( state );

	KGE_LUA_CONSTANT ( state, PARTICLE_X );
	KGE_LUA_CONSTANT ( state, PARTICLE_Y );
	KGE_LUA_CONSTANT ( state, PARTICLE_DX );
	KGE_LUA_CONSTANT ( state, PARTICLE_DY );

	KGE_LUA_CONSTANT ( state, SPRITE_X_LOC );
	KGE_LUA_CONSTANT ( state, SPRITE_Y_LOC );
	KGE_LUA_CONSTANT ( state, SPRITE_ROT );
	KGE_LUA_CONSTANT ( state, SPRITE_X_SCL );
	KGE_LUA_CONSTANT ( state, SPRITE_Y_SCL );
	KGE_LUA_CONSTANT ( state, SPRITE_RED );
	KGE_LUA_CONSTANT ( state, SPRITE_GREEN );
	KGE_LUA_CONSTANT ( state, SPRITE_BLUE );
	KGE_LUA_CONSTANT ( state, SPRITE_OPACITY );
	KGE_LUA_CONSTANT ( state, SPRITE_GLOW );
	KGE_LUA_CONSTANT ( state, SPRITE_IDX );

	static const luaL_Reg functions [] = {
		{ "packConst",          _packConst },
		{ "packReg",            _packReg },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGEParticleScript::RegisterInterfaceTable ( KGELuaState& state ) {

	KGELuaObject::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "add",                _add },
		{ "angleVec",           _angleVec },
		{ "cos",                _cos },
		{ "cycle",              _cycle },
		{ "div",                _div },
		{ "ease",               _ease },
		{ "easeDelta",          _easeDelta },
		{ "mul",                _mul },
		{ "norm",               _norm },
		{ "rand",               _rand },
		{ "randVec",            _randVec },
		{ "set",                _set },
		{ "sin",                _sin },
		{ "sprite",             _sprite },
		{ "sub",                _sub },
		{ "tan",                _tan },
		{ "time",               _time },
		{ "vecAngle",           _vecAngle },
		{ "wrap",               _wrap },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// The instruction of the opcode with its operands from argument 2 on, one
// argument per signature letter. Operands that are no finite number, a
// sprite field beyond the sprite, a program grown beyond its limit and a
// script already compiled are logged and append nothing.
int KGEParticleScript::AppendInstruction ( lua_State* L, u8 opcode, const char* name ) {
	KGE_LUA_SETUP ( KGEParticleScript, "U" )

	Instruction instruction;
	instruction.mOpcode = opcode;
	instruction.mSignature = KGEParticleProgram::Signature ( opcode );
	int count = ( int )strlen ( instruction.mSignature );
	if ( !KGENumberArgs::AreFinite ( state, 2, 1 + count )) return 0;

	if ( self->mCompiled ) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEParticleScript:%s: the script is compiled already; instruction ignored", name );
		return 0;
	}
	for ( int i = 0; i < count; ++i ) {
		Operand& operand = instruction.mOperands [ i ];
		if ( !ReadOperand ( state, 2 + i, instruction.mSignature [ i ], operand, instruction.mSize )) {
			KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEParticleScript:%s: sprite field %u is beyond the %u fields; instruction refused",
				name, operand.mValue, ( u32 )KGEParticleProgram::TOTAL_SPRITE_FIELDS );
			return 0;
		}
	}
	if ( self->mProgramSize + instruction.mSize > MAX_PROGRAM_SIZE ) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEParticleScript:%s: the program would grow beyond %u bytes; instruction refused", name, MAX_PROGRAM_SIZE );
		return 0;
	}
	self->mInstructions.push_back ( instruction );
	self->mProgramSize += instruction.mSize;
	return 0;
}

//----------------------------------------------------------------//
// lua: script:add ( r, a, b )
int KGEParticleScript::_add ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_ADD, "add" ); }

//----------------------------------------------------------------//
// lua: script:angleVec ( r0, r1, degrees )
int KGEParticleScript::_angleVec ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_ANGLE_VEC, "angleVec" ); }

//----------------------------------------------------------------//
// lua: script:cos ( r, radians )
int KGEParticleScript::_cos ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_COS, "cos" ); }

//----------------------------------------------------------------//
// lua: script:cycle ( r, a, b, c )
int KGEParticleScript::_cycle ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_CYCLE, "cycle" ); }

//----------------------------------------------------------------//
// lua: script:div ( r, a, b )
int KGEParticleScript::_div ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_DIV, "div" ); }

//----------------------------------------------------------------//
// lua: script:ease ( r, a, b, easeType )
int KGEParticleScript::_ease ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_EASE, "ease" ); }

//----------------------------------------------------------------//
// lua: script:easeDelta ( r, a, b, easeType )
int KGEParticleScript::_easeDelta ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_EASE_DELTA, "easeDelta" ); }

//----------------------------------------------------------------//
// lua: script:mul ( r, a, b )
int KGEParticleScript::_mul ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_MUL, "mul" ); }

//----------------------------------------------------------------//
// lua: script:norm ( r0, r1, a, b )
int KGEParticleScript::_norm ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_NORM, "norm" ); }

//----------------------------------------------------------------//
// lua: script:rand ( r, a, b )
int KGEParticleScript::_rand ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_RAND, "rand" ); }

//----------------------------------------------------------------//
// lua: script:randVec ( r0, r1, a, b )
int KGEParticleScript::_randVec ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_RAND_VEC, "randVec" ); }

//----------------------------------------------------------------//
// lua: script:set ( r, a )
int KGEParticleScript::_set ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_SET, "set" ); }

//----------------------------------------------------------------//
// lua: script:sin ( r, radians )
int KGEParticleScript::_sin ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_SIN, "sin" ); }

//----------------------------------------------------------------//
// lua: script:sprite ( )
int KGEParticleScript::_sprite ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_SPRITE, "sprite" ); }

//----------------------------------------------------------------//
// lua: script:sub ( r, a, b )
int KGEParticleScript::_sub ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_SUB, "sub" ); }

//----------------------------------------------------------------//
// lua: script:tan ( r, radians )
int KGEParticleScript::_tan ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_TAN, "tan" ); }

//----------------------------------------------------------------//
// lua: script:time ( r )
int KGEParticleScript::_time ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_TIME, "time" ); }

//----------------------------------------------------------------//
// lua: script:vecAngle ( r, y, x )
int KGEParticleScript::_vecAngle ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_VEC_ANGLE, "vecAngle" ); }

//----------------------------------------------------------------//
// lua: script:wrap ( r, a, b, c )
int KGEParticleScript::_wrap ( lua_State* L ) { return AppendInstruction ( L, KGEParticleProgram::OP_WRAP, "wrap" ); }

//----------------------------------------------------------------//
// lua: operand = KGEParticleScript.packConst ( [ value ])
int KGEParticleScript::_packConst ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	if ( !KGENumberArgs::AreFinite ( state, 1, 1 )) return 0;

	state.PushU64 ( KGEPackParticleOperand ( KGEParticleProgram::KIND_CONST, FloatBits ( state.ValueOr < float >( 1, 0.0f ))));
	return 1;
}

//----------------------------------------------------------------//
// lua: operand = KGEParticleScript.packReg ( [ register ])
// User register n is register n + 3, wrapping at 256: register 1 is the
// first after x, y, dx and dy.
int KGEParticleScript::_packReg ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	if ( !KGENumberArgs::AreFinite ( state, 1, 1 )) return 0;

	u8 index = ( u8 )( state.ValueOr < u8 >( 1, 0 ) + 3 );
	state.PushU64 ( KGEPackParticleOperand ( KGEParticleProgram::KIND_REGISTER, index ));
	return 1;
}
