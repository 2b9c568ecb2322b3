// Light probe attribute tables as scripts hand them over: any Lua value,
// nested tables of any length with numbers (NaN, infinities, huge ones),
// strings, booleans and holes, given to setState or to setAnimState with
// any mode; then the probe is animated and sampled in the light environment.
// Whatever a table holds, the probe's base state keeps finite components.

#include "FuzzContext.h"
#include "FuzzInput.h"
#include "kgecore/lua/KGELuaClass.h"
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNLightEnvironment.h"
#include "natives/Src/QNLightProbe.h"

#include <cmath>
#include <cstring>

namespace {

// Tables open only at depths 0, 1 and 2; at depth 3 a table op turns into nil.
constexpr int MAX_DEPTH = 3;
constexpr int MAX_VALUES = 256;

//----------------------------------------------------------------//
double Double ( FuzzInput& input ) {
	uint64_t bits = ( uint64_t )input.U32 () << 32 | input.U32 ();
	double value;
	memcpy ( &value, &bits, sizeof ( value ));
	return value;
}

//----------------------------------------------------------------//
// Pushes one value made from the input; budget bounds the values in all.
void PushValue ( lua_State* L, FuzzInput& input, int depth, int& budget ) {

	// The budget is shared by reference across the recursion, so nested values count too. It can
	// fall below zero, because tables already open still fill their remaining slots, though no
	// longer with tables.
	--budget;
	uint8_t op = input.Byte () % 8;
	if ( op >= 6 && ( depth >= MAX_DEPTH || budget <= 0 )) op = 0;

	switch ( op ) {
		case 0:     lua_pushnil ( L ); break;
		case 1:     lua_pushboolean ( L, 0 ); break;
		case 2:     lua_pushnumber ( L, Double ( input )); break;
		// Small numbers in steps of a sixteenth, from -8 to 7.9375: the byte 24 gives 1.5.
		case 3:     lua_pushnumber ( L, ( int8_t )input.Byte () / 16.0 ); break;
		case 4: {
			std::string text = input.Take ( input.Byte () % 8 );
			lua_pushlstring ( L, text.data (), text.size ());
			break;
		}
		case 5:     lua_pushboolean ( L, 1 ); break;
		// An array of up to 13 slots. A nil value leaves a hole in it.
		case 6: {
			int count = input.Byte () % 14;
			lua_createtable ( L, count, 0 );
			for ( int i = 1; i <= count; ++i ) {
				PushValue ( L, input, depth + 1, budget );
				lua_rawseti ( L, -2, i );
			}
			break;
		}
		default: {
			int count = input.Byte () % 6;
			lua_newtable ( L );
			for ( int i = 0; i < count; ++i ) {
				// Keys are whole numbers from -128 to 127, possibly repeated, in which case the
				// later value wins. They must never be NaN or nil: lua_rawset raises an error on
				// those, and no protected call surrounds this code.
				lua_pushnumber ( L, ( int8_t )input.Byte ());
				PushValue ( L, input, depth + 1, budget );
				lua_rawset ( L, -3 );
			}
			break;
		}
	}
}

//----------------------------------------------------------------//
QNLightProbe* ProbeOf ( lua_State* L, const char* global ) {
	lua_getglobal ( L, global );
	KGELuaState state ( L );
	QNLightProbe* probe = state.GetObjectArg < QNLightProbe >( -1, false );
	lua_pop ( L, 1 );
	return probe;
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzContext context;
	AKUQNKavoInit ();
	lua_State* L = context.State ();
	AKURunString (
		"transform = KGETransform.new () transform:setScl ( 2, 2, 2 ) transform:forceUpdate ()\n"
		"probe = QNLightProbe.new () probe:setTransform ( transform ) probe:addToEnvironment ( 'room', true )\n"
		"ambient = QNLightProbe.new () ambient:addToEnvironment ( 'room' )\n" );
	QNLightProbe* probe = ProbeOf ( L, "probe" );
	QNLightEnvironment* environment = KGEGlobals::Find < QNLightEnvironment >();
	if ( !probe || !environment ) abort ();

	FuzzInput input ( data, size );
	while ( !input.Empty ()) {
		// One byte steers the whole round: bit 0 picks the probe, bit 1 the method, and the high
		// four bits the sampling position further down.
		uint8_t call = input.Byte ();
		int budget = MAX_VALUES;
		lua_getglobal ( L, call & 1 ? "ambient" : "probe" );
		lua_getfield ( L, -1, call & 2 ? "setAnimState" : "setState" );
		// Moves the function below the object, so that the probe becomes the self argument of the
		// call.
		lua_insert ( L, -2 );
		int argCount = 1;
		if ( call & 2 ) {
			// The mode runs from -1 to 3.
			lua_pushnumber ( L, ( int )( input.Byte () % 5 ) - 1 );
			lua_pushnumber ( L, ( int8_t )input.Byte () / 8.0 );
			lua_pushnumber ( L, ( int8_t )input.Byte () / 8.0 );
			argCount += 3;
		}
		PushValue ( L, input, 0, budget );
		// The call is protected because a rejected table may raise a Lua error. The extra argument
		// is the pushed value, and clearing the stack afterwards drops any error message.
		lua_pcall ( L, argCount + 1, 0, 0 );
		lua_settop ( L, 0 );

		// Checked after every call, even one made on "ambient", and only for "probe".
		for ( const USMetaVec4D < float >& attr : probe->GetBaseState ().mAttrs ) {
			FUZZ_CHECK ( std::isfinite ( attr.mX ) && std::isfinite ( attr.mY ) && std::isfinite ( attr.mZ ) && std::isfinite ( attr.mW ));
		}
		environment->Update ( 1.0f / 60.0f );
		QNLightState sample;
		// The x position goes from 0 to 1.875 in steps of an eighth: a call byte of 0x80 samples
		// at 1.0.
		environment->SampleLightProbes ( "room", {( float )( call >> 4 ) / 8.0f, 0.5f, 0.0f }, sample );
	}
	return 0;
}
