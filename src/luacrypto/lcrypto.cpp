/*
 * Gives Lua message digests, HMACs and random bytes through OpenSSL. Each digest or HMAC object is
 * a userdata that owns one OpenSSL context and points to a Kind, whose function pointers let
 * shared code work on either sort of context. Objects take data through update and give a result
 * through final, which finishes a copy; the one-shot forms make an object, feed it once and finish
 * it the same way. luaopen_crypto registers both metatables before it builds the library table, as
 * new objects look theirs up by name.
 */
#include "luacrypto/lcrypto.h"

#include "kgecore/lua/KGELuaClass.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>

namespace {

//================================================================//
// contexts
//================================================================//
// Digest and HMAC objects share one Lua face; a Kind holds what differs.
struct Kind {
	// Finds the metatable in Lua's registry, tells the two object types apart in CheckBox and
	// opens the error messages.
	const char*     mMetaName;
	void*           ( *mDup )( void* ctx );
	void            ( *mFree )( void* ctx );
	bool            ( *mUpdate )( void* ctx, const void* bytes, size_t size );
	bool            ( *mFinal )( void* ctx, unsigned char* out, size_t* size );
	bool            ( *mReset )( void* ctx );
};

// The userdata: the context, null until made and after collection.
struct Box {
	void*           mCtx;
	const Kind*     mKind;
};

//----------------------------------------------------------------//
void* DigestDup ( void* ctx ) {
	EVP_MD_CTX* copy = EVP_MD_CTX_new ();
	if ( copy && !EVP_MD_CTX_copy_ex ( copy, ( EVP_MD_CTX* )ctx )) {
		EVP_MD_CTX_free ( copy );
		return nullptr;
	}
	return copy;
}

void DigestFree ( void* ctx ) {
	EVP_MD_CTX_free (( EVP_MD_CTX* )ctx );
}

bool DigestUpdate ( void* ctx, const void* bytes, size_t size ) {
	return EVP_DigestUpdate (( EVP_MD_CTX* )ctx, bytes, size ) == 1;
}

bool DigestFinal ( void* ctx, unsigned char* out, size_t* size ) {
	// EVP_DigestFinal_ex writes an unsigned int, so the length goes through a local one to fit the
	// size_t that both Kinds share.
	unsigned int written = 0;
	bool result = EVP_DigestFinal_ex (( EVP_MD_CTX* )ctx, out, &written ) == 1;
	*size = written;
	return result;
}

bool DigestReset ( void* ctx ) {
	EVP_MD_CTX* digest = ( EVP_MD_CTX* )ctx;
	// The context remembers its digest type, so that type is read back and used to start afresh.
	return EVP_DigestInit_ex ( digest, EVP_MD_CTX_get0_md ( digest ), nullptr ) == 1;
}

const Kind sDigestKind = { "crypto.digest", DigestDup, DigestFree, DigestUpdate, DigestFinal, DigestReset };

//----------------------------------------------------------------//
void* HmacDup ( void* ctx ) {
	return EVP_MAC_CTX_dup (( EVP_MAC_CTX* )ctx );
}

void HmacFree ( void* ctx ) {
	EVP_MAC_CTX_free (( EVP_MAC_CTX* )ctx );
}

bool HmacUpdate ( void* ctx, const void* bytes, size_t size ) {
	return EVP_MAC_update (( EVP_MAC_CTX* )ctx, ( const unsigned char* )bytes, size ) == 1;
}

bool HmacFinal ( void* ctx, unsigned char* out, size_t* size ) {
	return EVP_MAC_final (( EVP_MAC_CTX* )ctx, out, size, EVP_MAX_MD_SIZE ) == 1;
}

// A null key restarts with the key already set.
bool HmacReset ( void* ctx ) {
	return EVP_MAC_init (( EVP_MAC_CTX* )ctx, nullptr, 0, nullptr ) == 1;
}

const Kind sHmacKind = { "crypto.hmac", HmacDup, HmacFree, HmacUpdate, HmacFinal, HmacReset };

//----------------------------------------------------------------//
EVP_MAC_CTX* HmacNew ( const EVP_MD* md, const char* key, size_t keySize ) {

	EVP_MAC* mac = EVP_MAC_fetch ( nullptr, OSSL_MAC_NAME_HMAC, nullptr );
	if ( !mac ) return nullptr;
	EVP_MAC_CTX* ctx = EVP_MAC_CTX_new ( mac );
	// The context holds its own reference to the algorithm, so this one can go whether or not the
	// context was made.
	EVP_MAC_free ( mac );
	if ( !ctx ) return nullptr;

	// The size 0 has OpenSSL measure the name itself. The cast is there because the parameter type
	// wants a plain char pointer; the name is only read.
	OSSL_PARAM params [] = {
		OSSL_PARAM_construct_utf8_string ( OSSL_MAC_PARAM_DIGEST, const_cast < char* >( EVP_MD_get0_name ( md )), 0 ),
		OSSL_PARAM_construct_end (),
	};
	if ( EVP_MAC_init ( ctx, ( const unsigned char* )key, keySize, params ) != 1 ) {
		EVP_MAC_CTX_free ( ctx );
		return nullptr;
	}
	return ctx;
}

//================================================================//
// Lua helpers
//================================================================//

//----------------------------------------------------------------//
const EVP_MD* CheckDigestType ( lua_State* L, int index ) {
	const EVP_MD* md = EVP_get_digestbyname ( luaL_checkstring ( L, index ));
	// luaL_argerror doesn't return, so callers get a digest type that is not null.
	if ( !md ) luaL_argerror ( L, index, "invalid digest type" );
	return md;
}

//----------------------------------------------------------------//
// Pushes an empty box first so that a context made after it is always collected.
Box* PushBox ( lua_State* L, const Kind& kind ) {
	Box* box = ( Box* )lua_newuserdata ( L, sizeof ( Box ));
	// Must be null before the metatable goes on: from then on the collector can call _gc, which
	// would free whatever stood here.
	box->mCtx = nullptr;
	box->mKind = &kind;
	luaL_getmetatable ( L, kind.mMetaName );
	lua_setmetatable ( L, -2 );
	return box;
}

//----------------------------------------------------------------//
Box* CheckBox ( lua_State* L, int index, const Kind& kind ) {
	// Raises an error for any other type, so a digest method can't run on an HMAC object.
	Box* box = ( Box* )luaL_checkudata ( L, index, kind.mMetaName );
	if ( !box->mCtx ) luaL_argerror ( L, index, "context is closed" );
	return box;
}

//----------------------------------------------------------------//
void PushResult ( lua_State* L, const unsigned char* bytes, size_t size, bool raw ) {
	if ( raw ) {
		lua_pushlstring ( L, ( const char* )bytes, size );
		return;
	}
	static const char sHexDigits [] = "0123456789abcdef";
	// Two characters a byte, so even the longest digest fits. There is no closing zero, as the
	// length is passed along.
	char hex [ EVP_MAX_MD_SIZE * 2 ];
	for ( size_t i = 0; i < size; ++i ) {
		// The high half goes first: the byte 0xaf becomes a, then f.
		hex [ i * 2 ] = sHexDigits [ bytes [ i ] >> 4 ];
		hex [ i * 2 + 1 ] = sHexDigits [ bytes [ i ] & 0x0f ];
	}
	lua_pushlstring ( L, hex, size * 2 );
}

//----------------------------------------------------------------//
// Finishes a copy, so the object can go on taking data.
int FinishInto ( lua_State* L, Box* box, bool raw ) {
	unsigned char out [ EVP_MAX_MD_SIZE ];
	size_t size = 0;
	void* copy = box->mKind->mDup ( box->mCtx );
	bool done = copy && box->mKind->mFinal ( copy, out, &size );
	// The copy is freed before an error can be raised, because luaL_error leaves the function at
	// once and nothing else owns the copy.
	if ( copy ) box->mKind->mFree ( copy );
	if ( !done ) return luaL_error ( L, "%s: final failed", box->mKind->mMetaName );
	PushResult ( L, out, size, raw );
	return 1;
}

//----------------------------------------------------------------//
void Feed ( lua_State* L, Box* box, int index ) {
	size_t size = 0;
	// The length comes from Lua, so text with zero bytes in it is taken whole. A number is
	// accepted too and turned into a string.
	const char* text = luaL_checklstring ( L, index, &size );
	if ( !box->mKind->mUpdate ( box->mCtx, text, size )) {
		luaL_error ( L, "%s: update failed", box->mKind->mMetaName );
	}
}

//================================================================//
// methods of digest and hmac objects, a set for each Kind
//================================================================//

//----------------------------------------------------------------//
// lua: object:clone ()
template < const Kind& KIND >
int _clone ( lua_State* L ) {
	Box* box = CheckBox ( L, 1, KIND );
	Box* copy = PushBox ( L, KIND );
	copy->mCtx = KIND.mDup ( box->mCtx );
	if ( !copy->mCtx ) return luaL_error ( L, "%s: clone failed", KIND.mMetaName );
	return 1;
}

//----------------------------------------------------------------//
// lua: object:final ([ text [, raw ]])
template < const Kind& KIND >
int _final ( lua_State* L ) {
	Box* box = CheckBox ( L, 1, KIND );
	// The text goes into the object itself, not into the copy: after an update with "a", final
	// with "b" gives the result for "ab", and so does a later final without text. An argument of
	// another type, even a number, is passed over.
	if ( lua_type ( L, 2 ) == LUA_TSTRING ) Feed ( L, box, 2 );
	return FinishInto ( L, box, lua_toboolean ( L, 3 ) != 0 );
}

//----------------------------------------------------------------//
template < const Kind& KIND >
int _gc ( lua_State* L ) {
	// CheckBox would raise an error here for a null context, which a box has when its constructor
	// or clone failed. Such a box must still be collected quietly.
	Box* box = ( Box* )luaL_checkudata ( L, 1, KIND.mMetaName );
	if ( box->mCtx ) KIND.mFree ( box->mCtx );
	// Cleared so that a second call frees nothing and the other methods report a closed context.
	box->mCtx = nullptr;
	return 0;
}

//----------------------------------------------------------------//
// lua: object:reset ()
template < const Kind& KIND >
int _reset ( lua_State* L ) {
	Box* box = CheckBox ( L, 1, KIND );
	if ( !KIND.mReset ( box->mCtx )) return luaL_error ( L, "%s: reset failed", KIND.mMetaName );
	// Leaves just the object on the stack and returns it, so that calls can be chained.
	lua_settop ( L, 1 );
	return 1;
}

//----------------------------------------------------------------//
template < const Kind& KIND >
int _tostring ( lua_State* L ) {
	Box* box = CheckBox ( L, 1, KIND );
	lua_pushfstring ( L, "%s: %p", KIND.mMetaName, box );
	return 1;
}

//----------------------------------------------------------------//
// lua: object:update ( text )
template < const Kind& KIND >
int _update ( lua_State* L ) {
	Box* box = CheckBox ( L, 1, KIND );
	Feed ( L, box, 2 );
	lua_settop ( L, 1 );
	return 1;
}

//================================================================//
// constructors and one-shot forms
//================================================================//

//----------------------------------------------------------------//
// lua: crypto.digest.new ( type )
int _digestNew ( lua_State* L ) {
	const EVP_MD* md = CheckDigestType ( L, 1 );
	Box* box = PushBox ( L, sDigestKind );
	EVP_MD_CTX* ctx = EVP_MD_CTX_new ();
	// Stored before the init is tried, so that _gc frees the context if the error below is raised.
	box->mCtx = ctx;
	if ( !ctx || EVP_DigestInit_ex ( ctx, md, nullptr ) != 1 ) return luaL_error ( L, "crypto.digest: init failed" );
	return 1;
}

//----------------------------------------------------------------//
// lua: crypto.digest ( type, text [, raw ]) and crypto.digest.digest ( ... )
int _digestOnce ( lua_State* L ) {
	int first = lua_istable ( L, 1 ) ? 2 : 1;    // called through the table
	// Fills missing arguments with nil and drops extra ones, so that the object made below lands
	// past the slot for raw. For a call through the table with type and text, first is 2, slot 4
	// is nil and the object takes slot 5. Without this the object would sit in slot 4 and be read
	// as a true raw.
	lua_settop ( L, first + 2 );
	lua_pushcfunction ( L, _digestNew );
	lua_pushvalue ( L, first );
	lua_call ( L, 1, 1 );
	Box* box = ( Box* )lua_touserdata ( L, -1 );
	Feed ( L, box, first + 1 );
	return FinishInto ( L, box, lua_toboolean ( L, first + 2 ) != 0 );
}

//----------------------------------------------------------------//
// lua: crypto.hmac.new ( type, key )
int _hmacNew ( lua_State* L ) {
	const EVP_MD* md = CheckDigestType ( L, 1 );
	size_t keySize = 0;
	const char* key = luaL_checklstring ( L, 2, &keySize );
	Box* box = PushBox ( L, sHmacKind );
	// The key pointer stays valid during this call, as its string is still on the Lua stack.
	box->mCtx = HmacNew ( md, key, keySize );
	if ( !box->mCtx ) return luaL_error ( L, "crypto.hmac: init failed" );
	return 1;
}

//----------------------------------------------------------------//
// lua: crypto.hmac ( type, text, key [, raw ]) and crypto.hmac.digest ( ... )
int _hmacOnce ( lua_State* L ) {
	int first = lua_istable ( L, 1 ) ? 2 : 1;
	lua_settop ( L, first + 3 );
	lua_pushcfunction ( L, _hmacNew );
	lua_pushvalue ( L, first );
	// The one-shot form takes the text before the key, while _hmacNew wants type and key, so the
	// argument after the text is passed on.
	lua_pushvalue ( L, first + 2 );
	lua_call ( L, 2, 1 );
	Box* box = ( Box* )lua_touserdata ( L, -1 );
	Feed ( L, box, first + 1 );
	return FinishInto ( L, box, lua_toboolean ( L, first + 3 ) != 0 );
}

//----------------------------------------------------------------//
// lua: crypto.rand.bytes ( count ) -> string, or nil and a message
int _randBytes ( lua_State* L ) {
	lua_Integer count = luaL_checkinteger ( L, 1 );
	// The upper limit keeps the count within the int that RAND_bytes takes. 0 is allowed and gives
	// an empty string.
	luaL_argcheck ( L, count >= 0 && count <= INT_MAX, 1, "count out of range" );
	// The buffer belongs to Lua, so it is collected even if lua_pushlstring raises an error for
	// want of memory.
	unsigned char* buffer = ( unsigned char* )lua_newuserdata ( L, ( size_t )count );
	if ( RAND_bytes ( buffer, ( int )count ) != 1 ) {
		lua_pushnil ( L );
		lua_pushstring ( L, "random generator not seeded" );
		return 2;
	}
	lua_pushlstring ( L, ( const char* )buffer, ( size_t )count );
	return 1;
}

//================================================================//
// registration
//================================================================//

//----------------------------------------------------------------//
// The Kind's metatable, its methods in the __index table.
template < const Kind& KIND >
void RegisterMetatable ( KGELuaState& state ) {
	static const luaL_Reg sMeta [] = {
		{ "__gc",       _gc < KIND >},
		{ "__tostring", _tostring < KIND >},
		{ nullptr,      nullptr },
	};
	static const luaL_Reg sMethods [] = {
		{ "clone",      _clone < KIND >},
		{ "final",      _final < KIND >},
		{ "reset",      _reset < KIND >},
		{ "update",     _update < KIND >},
		{ nullptr,      nullptr },
	};
	luaL_newmetatable ( state, KIND.mMetaName );
	KGELuaClass::SetFunctions ( state, sMeta );
	// The methods get a table of their own, so a lookup on an object finds them but not __gc or
	// __tostring.
	lua_newtable ( state );
	KGELuaClass::SetFunctions ( state, sMethods );
	lua_setfield ( state, -2, "__index" );
	lua_pop ( state, 1 );
}

//----------------------------------------------------------------//
// A table with "new" and "digest" that can also be called as the one-shot
// form, set into the table below it.
void SetCallableTable ( KGELuaState& state, const char* name, const luaL_Reg* functions ) {
	lua_newtable ( state );
	KGELuaClass::SetFunctions ( state, functions );
	lua_newtable ( state );
	// The table's own "digest" entry becomes its __call, so the function list must hold one. Lua
	// passes the called table as the first argument, which is why the one-shot functions look for
	// a table at index 1.
	lua_getfield ( state, -2, "digest" );
	lua_setfield ( state, -2, "__call" );
	lua_setmetatable ( state, -2 );
	lua_setfield ( state, -2, name );
}

} // namespace

//----------------------------------------------------------------//
extern "C" int luaopen_crypto ( lua_State* L ) {

	static const luaL_Reg sDigest [] = {
		{ "new",            _digestNew },
		{ "digest",         _digestOnce },
		{ nullptr,          nullptr },
	};
	static const luaL_Reg sHmac [] = {
		{ "new",            _hmacNew },
		{ "digest",         _hmacOnce },
		{ nullptr,          nullptr },
	};
	// Both names run the same function, with the same range check and the same nil and message on
	// failure.
	static const luaL_Reg sRand [] = {
		{ "bytes",          _randBytes },
		{ "pseudo_bytes",   _randBytes },
		{ nullptr,          nullptr },
	};

	KGELuaState state ( L );
	RegisterMetatable < sDigestKind >( state );
	RegisterMetatable < sHmacKind >( state );

	lua_newtable ( state );
	SetCallableTable ( state, "digest", sDigest );
	SetCallableTable ( state, "hmac", sHmac );
	// A plain table without a metatable, so unlike digest and hmac it can't be called itself.
	lua_newtable ( state );
	KGELuaClass::SetFunctions ( state, sRand );
	lua_setfield ( state, -2, "rand" );
	KGELuaClass::PublishLibrary ( state, "crypto" );
	return 1;
}
