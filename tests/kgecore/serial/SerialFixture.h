#ifndef TESTS_SERIAL_FIXTURE_H
#define TESTS_SERIAL_FIXTURE_H

#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/core/KGEFoo.h"
#include "kgecore/core/KGEFooMgr.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/serial/KGESerializer.h"
#include "support/TempFolderScriptFixture.h"

#include <string>

//================================================================//
// SerialProbe
//================================================================//
// A scriptable class with serialized fields of every kind a native class
// writes: a number, a string, a table written in place and a reference to
// another object.
class SerialProbe :
	public KGELuaObject {
private:

	double                      mValue = 0.0;
	std::string                 mName;
	KGEWeakPtr < SerialProbe >  mPartner;
	bool                        mListRead = false;

	//----------------------------------------------------------------//
	// lua: probe:setValues ( value, name, [partner] )
	static int _setValues ( lua_State* L ) {
		KGE_LUA_SETUP ( SerialProbe, "UNS" )
		self->mValue = state.ValueOr < double >( 2, 0.0 );
		self->mName = state.ValueOr < std::string >( 3, "" );
		self->mPartner.Set ( state.GetObjectArg < SerialProbe >( 4, false ));
		return 0;
	}

	//----------------------------------------------------------------//
	// lua: probe:getValues () -> value, name, partner, whether the list was read back
	static int _getValues ( lua_State* L ) {
		KGE_LUA_SETUP ( SerialProbe, "U" )
		state.PushDouble ( self->mValue );
		state.PushString ( self->mName.c_str ());
		state.PushObject ( self->mPartner.Get ());
		state.PushBool ( self->mListRead );
		return 4;
	}

public:

	KGE_LUA_FACTORY_CLASS ( SerialProbe )

	//----------------------------------------------------------------//
	void RegisterInterfaceTable ( KGELuaState& state ) override {
		static const luaL_Reg functions [] = {
			{ "getValues", _getValues },
			{ "setValues", _setValues },
			{ nullptr, nullptr },
		};
		luaL_register ( state, nullptr, functions );
	}

	//----------------------------------------------------------------//
	void WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) override {
		state.PushDouble ( this->mValue );
		lua_setfield ( state, -2, "value" );
		state.PushString ( this->mName.c_str ());
		lua_setfield ( state, -2, "name" );
		if ( this->mPartner.Get ()) {
			state.PushLightUserdata (( void* )( uintptr_t )serializer.AffirmObjectID ( this->mPartner.Get ()));
			lua_setfield ( state, -2, "partner" );
		}
		luaL_dostring ( state, "return { 1, 2, { deep = true }}" );
		lua_setfield ( state, -2, "list" );
	}

	//----------------------------------------------------------------//
	void ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) override {
		KGELuaStateGuard guard ( state );
		int fields = state.StackTop ();
		state.PushField ( fields, "value" );
		this->mValue = state.ValueOr < double >( -1, -1.0 );
		this->mName = state.FieldAsStringOr ( fields, "name", "<none>" );
		state.PushField ( fields, "partner" );
		this->mPartner.Set ( RTTITypeRecord::AsTypeOf < SerialProbe >( deserializer.ObjectForID ( KGEDeserializer::IDAt ( state, -1 ))));
		state.PushField ( fields, "list" );
		int list = state.StackTop ();
		state.PushFieldAt ( list, 1 );
		state.PushFieldAt ( list, 3 );
		state.PushField ( -1, "deep" );
		this->mListRead = state.ValueOr < double >( list + 1, 0.0 ) == 1.0 && state.ValueOr < bool >( -1, false );
	}

	SerialProbe () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGELuaObject )
		RTTI_END
	}
};

//================================================================//
// SerialFixture
//================================================================//
// Scripts run with the serializer classes, the sample classes and the probe
// published, and the file layer's working path in a fresh temporary folder.
class SerialFixture : public TempFolderScriptFixture {
protected:

	void SetUp () override {
		TempFolderScriptFixture::SetUp ();
		if ( HasFatalFailure ()) return;
		RegisterClass < KGESerializer >();
		RegisterClass < KGEDeserializer >();
		RegisterClass < KGEFoo >();
		RegisterClass < KGEFooMgr >();
		RegisterClass < SerialProbe >();
		Script ( sHelpers );
	}

	// Globals the test scripts share: a round trip through the text, and a
	// comparison of two values that follows tables, cycles included.
	static constexpr const char* sHelpers = R"(
		function roundTrip ( value )
			local text = assert ( KGESerializer.serializeToString ( value ))
			assert ( text:sub ( 1, 6 ) == '--KGE\n', text )
			return assert ( loadstring ( text )) (), text
		end

		function same ( a, b, seen )
			if type ( a ) ~= type ( b ) then return false end
			if type ( a ) == 'number' and a ~= a then return b ~= b end
			if type ( a ) ~= 'table' then return a == b end
			seen = seen or {}
			if seen [ a ] then return seen [ a ] == b end
			seen [ a ] = b
			for k, v in pairs ( a ) do
				if not same ( v, b [ k ], seen ) then return false end
			end
			for k in pairs ( b ) do
				if a [ k ] == nil then return false end
			end
			return true
		end
	)";
};

#endif
