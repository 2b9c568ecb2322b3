// Values from scripts given to QNParticleSystemData:setValue: the input
// builds an id and a Lua value (numbers, strings, booleans, nested tables
// with holes, materials, textures) and the harness checks that a call
// writes at most the field of its parameter, that enumerations stay within
// their lists, and that curves are stored exactly when a plain reading of
// the table finds them well formed, with the coefficients it reads. Only
// native functions run, so one context serves every input.

#include "FuzzContext.h"
#include "FuzzInput.h"
#include "QNEffects/Inc/QNParticleSystemData.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

typedef QNParticleSystemData Data;

const double kSpecialNumbers [] = { NAN, INFINITY, -INFINITY, 1e39, -1e39, 65535.9, -1.0, 1e10, 83.0, -0.5, 16256.0 };

//----------------------------------------------------------------//
// Pushes one value; tables nest at most four deep.
void PushValue ( lua_State* L, FuzzInput& input, int depth ) {

	switch ( input.Byte () % 9 ) {
		case 0:
			lua_pushnil ( L );
			break;
		case 1: {
			uint64_t bits = (( uint64_t )input.U32 () << 32 ) | input.U32 ();
			double value;
			memcpy ( &value, &bits, sizeof ( value ));
			lua_pushnumber ( L, value );
			break;
		}
		case 2:
			lua_pushnumber ( L, ( int8_t )input.Byte ());
			break;
		case 3: {
			std::string text = input.Take ( input.Byte () % 16 );
			lua_pushlstring ( L, text.data (), text.size ());
			break;
		}
		case 4:
			lua_pushboolean ( L, input.Byte () & 1 );
			break;
		case 5: {
			int count = input.Byte () % 20;
			lua_createtable ( L, count, 0 );
			for ( int i = 1; ( i <= count ) && ( depth < 4 ); ++i ) {
				PushValue ( L, input, depth + 1 );
				lua_rawseti ( L, -2, i );
			}
			break;
		}
		case 6:
			lua_pushnumber ( L, kSpecialNumbers [ input.Byte () % ( sizeof ( kSpecialNumbers ) / sizeof ( kSpecialNumbers [ 0 ]))]);
			break;
		default: {
			lua_getglobal ( L, ( input.Byte () & 1 ) ? "KGEMaterial" : "KGETexture" );
			lua_getfield ( L, -1, "new" );
			lua_remove ( L, -2 );
			if ( lua_pcall ( L, 0, 1, 0 ) != 0 ) {
				lua_pop ( L, 1 );
				lua_pushnil ( L );
			}
			break;
		}
	}
}

//----------------------------------------------------------------//
bool IsFloat ( lua_State* L, int index ) {
	if ( lua_type ( L, index ) != LUA_TNUMBER ) return false;
	double value = lua_tonumber ( L, index );
	return std::isfinite ( value ) && ( std::fabs ( value ) <= FLT_MAX );
}

//----------------------------------------------------------------//
// Entry i of the table at the index, when it is a table of count entries.
bool PushTableOf ( lua_State* L, int index, int i, size_t count ) {
	lua_rawgeti ( L, index, i );
	if ( lua_istable ( L, -1 ) && ( lua_objlen ( L, -1 ) == count )) return true;
	lua_pop ( L, 1 );
	return false;
}

//----------------------------------------------------------------//
// The reference reading of a curve: { 5 rows of 4 numbers, 16 numbers }.
bool ReadCurve ( lua_State* L, int index, AttributeCurve::Rows& rows, AttributeCurve::Spread& spread ) {

	if ( !lua_istable ( L, index ) || ( lua_objlen ( L, index ) != 2 )) return false;
	int top = lua_gettop ( L );
	bool good = PushTableOf ( L, index, 1, 5 );
	for ( int k = 0; good && ( k < 5 ); ++k ) {
		good = PushTableOf ( L, top + 1, k + 1, 4 );
		for ( int column = 0; good && ( column < 4 ); ++column ) {
			lua_rawgeti ( L, top + 2, column + 1 );
			good = IsFloat ( L, -1 );
			rows [ k ][ column ] = ( float )lua_tonumber ( L, -1 );
			lua_pop ( L, 1 );
		}
		lua_settop ( L, top + 1 );
	}
	lua_settop ( L, top );
	good = good && PushTableOf ( L, index, 2, 16 );
	for ( int i = 0; good && ( i < 16 ); ++i ) {
		lua_rawgeti ( L, top + 1, i + 1 );
		good = IsFloat ( L, -1 );
		// the integer part, saturated to 64 bits, then its low 16 bits
		double value = good ? std::trunc ( lua_tonumber ( L, -1 )) : 0.0;
		int64_t whole = value >= 0x1p63 ? INT64_MAX : ( value < -0x1p63 ? INT64_MIN : ( int64_t )value );
		spread [ i ] = ( uint16_t )( whole & 0xFFFF );
		lua_pop ( L, 1 );
	}
	lua_settop ( L, top );
	return good;
}

//----------------------------------------------------------------//
size_t SizeOf ( u32 type ) {
	switch ( type ) {
		case Data::TYPE_BOOL:   return 1;
		case Data::TYPE_VEC2:   return 8;
		case Data::TYPE_VEC3:   return 12;
		case Data::TYPE_VEC4:   return 16;
		case Data::TYPE_CURVE:  return sizeof ( AttributeCurve );
		case Data::TYPE_MATERIAL:
		case Data::TYPE_TEXTURE: return 0;
	}
	return 4;
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	static FuzzContext context;
	static Data* object = [] {
		KGERegisterLuaClass < Data >();
		AKURunString ( "data = QNParticleSystemData.new ()" );
		KGELuaState state ( AKUGetLuaState ());
		lua_getglobal ( state, "data" );
		Data* found = state.GetObjectArg < Data >( -1, false );
		lua_pop ( state, 1 );
		return found;
	}();
	FUZZ_CHECK ( object );

	lua_State* L = context.State ();
	int top = lua_gettop ( L );
	FuzzInput input ( data, size );

	// the id: mostly one near the known range, sometimes any value at all
	u8 choice = input.Byte ();
	if ( choice < 224 ) {
		lua_pushnumber ( L, choice % 90 );
	}
	else {
		PushValue ( L, input, 3 );
	}
	int idIndex = lua_gettop ( L );
	PushValue ( L, input, 0 );
	int valueIndex = lua_gettop ( L );

	u32 type;
	const USHashedString* enumNames;
	u32 enumCount;
	const char* block = static_cast < const char* >( object->GetParamInfo ( Data::LIFETIME, type, enumNames, enumCount ));
	char before [ sizeof ( ParticleSystemParams )];
	memcpy ( before, block, sizeof ( before ));

	lua_getglobal ( L, "data" );
	lua_getfield ( L, -1, "setValue" );
	lua_insert ( L, -2 );
	lua_pushvalue ( L, idIndex );
	lua_pushvalue ( L, valueIndex );
	FUZZ_CHECK ( lua_pcall ( L, 3, 0, 0 ) == 0 );

	// the field the call may write: none for an id it refuses
	size_t offset = 0;
	size_t length = 0;
	u32 id = Data::TOTAL_PARAMS;
	if ( lua_type ( L, idIndex ) == LUA_TNUMBER ) {
		double number = lua_tonumber ( L, idIndex );
		if (( number > -1.0 ) && ( number < Data::TOTAL_PARAMS )) {
			id = ( u32 )number;
			const char* field = static_cast < const char* >( object->GetParamInfo ( id, type, enumNames, enumCount ));
			length = SizeOf ( type );
			offset = length ? ( size_t )( field - block ) : 0;
		}
	}
	FUZZ_CHECK ( memcmp ( before, block, offset ) == 0 );
	FUZZ_CHECK ( memcmp ( before + offset + length, block + offset + length, sizeof ( before ) - offset - length ) == 0 );

	if (( id < Data::TOTAL_PARAMS ) && ( type == Data::TYPE_ENUM )) {
		u32 value;
		memcpy ( &value, block + offset, sizeof ( value ));
		// the emitter type picks a shape, more shapes than it has names
		FUZZ_CHECK ( value < ( id == Data::EMITTER_TYPE ? ( u32 )Data::kTOTAL_EMITTER_SHAPES : enumCount ));
	}
	if (( id < Data::TOTAL_PARAMS ) && ( type == Data::TYPE_CURVE )) {
		AttributeCurve::Rows rows;
		AttributeCurve::Spread spread;
		if ( ReadCurve ( L, valueIndex, rows, spread )) {
			AttributeCurve expected ( rows, spread );
			FUZZ_CHECK ( memcmp ( &expected, block + offset, sizeof ( expected )) == 0 );
		}
		else {
			FUZZ_CHECK ( memcmp ( before + offset, block + offset, length ) == 0 );
		}
	}

	lua_settop ( L, top );
	lua_gc ( L, LUA_GCCOLLECT, 0 );
	return 0;
}
