/*
 * Links Lua scripts to an HTTP task whose transfer is done by a derived class. Each bound function
 * finds the task at argument 1, reads the rest from index 2 on, and then reads, changes or
 * performs the task. The one-call requests go through InitForGet or InitForPost, which reset the
 * task before setting it up, and then perform it. When a transfer ends, the implementation stores
 * the code and body and calls NotifyFinished, which runs the script's callback. The response
 * getters read those same members, so their answers are final from the callback on.
 */
#include "kgecore/data/KGEHttpTaskBase.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/data/KGEXmlParser.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "uslscore/stream/USByteStream.h"

//================================================================//
// KGEHttpTaskBase
//================================================================//

//----------------------------------------------------------------//
u32 KGEHttpTaskBase::GetData ( void* buffer, u32 size ) {

	// The stream is new on each call, so every read starts at the first response byte and a second
	// call does not continue the first. The last argument of SetBuffer marks the bytes as already
	// present; PresizeResponse passes 0 there because its room has yet to be filled.
	USByteStream stream;
	stream.SetBuffer ( this->mData.Data (), this->mData.Size (), this->mData.Size ());
	return stream.ReadBytes ( buffer, size );
}

//----------------------------------------------------------------//
void KGEHttpTaskBase::InitForGet ( const char* url, const char* userAgent, bool verbose ) {

	// Reset has to come first: in KGEHttpTaskCurl it drops the handle, and the URL, verb, agent,
	// cookie paths and verbosity go with it. Request headers, the redirect flag, the time-out and
	// the callback stay. A transfer still running is taken off the manager.
	this->Reset ();
	this->SetUrl ( url );
	this->SetVerb ( HTTP_GET );
	this->SetUserAgent ( userAgent );
	this->SetVerbose ( verbose );
}

//----------------------------------------------------------------//
void KGEHttpTaskBase::InitForPost ( const char* url, const char* userAgent, const void* bytes, u32 size, bool verbose ) {

	// The bytes must not lie in this task's own response, since Reset clears that before SetBody
	// reads them.
	this->Reset ();
	this->SetUrl ( url );
	this->SetVerb ( HTTP_POST );
	this->SetBody ( bytes, size );
	this->SetUserAgent ( userAgent );
	this->SetVerbose ( verbose );
}

//----------------------------------------------------------------//
KGEHttpTaskBase::KGEHttpTaskBase () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEHttpTaskBase::~KGEHttpTaskBase () {
}

//----------------------------------------------------------------//
void KGEHttpTaskBase::NotifyFinished () {

	// Without an open Lua runtime or a callback there is nobody to tell, and the response simply
	// stays in the task.
	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	if ( !runtime || !this->HasMemberRef ( this->mOnFinish )) return;

	// The callback gets the task and the response code and returns nothing. The code is 0 when the
	// transfer failed before any status, for example on a refused connection. The reference is
	// kept, so the same callback runs again after the next transfer.
	KGELuaStateGuard state = runtime->ScopedState ();
	if ( this->PushMemberRef ( state, this->mOnFinish )) {
		state.PushObject ( this );
		state.PushU32 ( this->mResponseCode );
		state.DebugCall ( 2, 0, "KGEHttpTask's callback" );
	}
}

//----------------------------------------------------------------//
bool KGEHttpTaskBase::WithBodyArg ( KGELuaState& state, int index, const std::function < void ( const void*, u32 ) >& setter ) {

	// The setter runs before this method returns, and the pointer it gets holds only for that
	// call: a buffer is unlocked right after it. A setter that needs the bytes later must copy
	// them, as KGEHttpTaskCurl::SetBody does.
	if ( state.IsOfType ( index, LUA_TUSERDATA )) {
		KGEDataBuffer* data = state.GetObjectArg < KGEDataBuffer >( index, true );
		if ( !data ) return false;
		void* bytes = nullptr;
		u32 size = 0;
		data->Lock ( &bytes, &size );
		setter ( bytes, size );
		data->Unlock ();
		return true;
	}
	if ( state.IsOfType ( index, LUA_TSTRING )) {
		// The length comes from Lua and not from a terminator, so a body with zero bytes inside
		// goes out whole: "a", a zero byte and "b" give size 3.
		size_t length = 0;
		const char* bytes = lua_tolstring ( state, index, &length );
		setter ( bytes, ( u32 )length );
		return true;
	}
	return false;
}

//================================================================//
// KGEHttpTaskBase: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEHttpTaskBase::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_CONSTANT ( state, HTTP_GET );
	KGE_LUA_CONSTANT ( state, HTTP_HEAD );
	KGE_LUA_CONSTANT ( state, HTTP_POST );
	KGE_LUA_CONSTANT ( state, HTTP_PUT );
	KGE_LUA_CONSTANT ( state, HTTP_DELETE );
}

//----------------------------------------------------------------//
void KGEHttpTaskBase::RegisterInterfaceTable ( KGELuaState& state ) {

	// A script can call only what has a row here. The null pair ends the list and has to stay
	// last.
	static const luaL_Reg methods [] = {
		{ "getResponseCode",        _getResponseCode },
		{ "getResponseHeader",      _getResponseHeader },
		{ "getSize",                _getSize },
		{ "getString",              _getString },
		{ "httpGet",                _httpGet },
		{ "httpPost",               _httpPost },
		{ "parseXml",               _parseXml },
		{ "performAsync",           _performAsync },
		{ "performSync",            _performSync },
		{ "setBody",                _setBody },
		{ "setCallback",            _setCallback },
		{ "setCookieDst",           _setCookieDst },
		{ "setCookieSrc",           _setCookieSrc },
		{ "setFollowRedirects",     _setFollowRedirects },
		{ "setHeader",              _setHeader },
		{ "setTimeout",             _setTimeout },
		{ "setUrl",                 _setUrl },
		{ "setUserAgent",           _setUserAgent },
		{ "setVerb",                _setVerb },
		{ "setVerbose",             _setVerbose },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: code = task:getResponseCode ()
int KGEHttpTaskBase::_getResponseCode ( lua_State* L ) {
	// With KGEHttpTaskCurl, a transfer that breaks off after status 200 answers 0, so a partial
	// body does not pass for a whole one, while a 404 stays 404.
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )
	state.PushU32 ( self->mResponseCode );
	return 1;
}

//----------------------------------------------------------------//
// lua: value = task:getResponseHeader ( [ name ])
int KGEHttpTaskBase::_getResponseHeader ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "US" )

	HeaderMap::const_iterator found = self->mResponseHeaders.find ( state.ValueOr < std::string >( 2, "" ));
	// Names match exactly, letter case included: a header the server sent as "Content-Type" is not
	// found as "content-type". A header that came with an empty value gives an empty string, not
	// nil.
	if ( found == self->mResponseHeaders.end ()) {
		state.PushNil ();
	}
	else {
		state.PushBytes ( found->second.data (), found->second.size ());
	}
	return 1;
}

//----------------------------------------------------------------//
// lua: size = task:getSize ()
int KGEHttpTaskBase::_getSize ( lua_State* L ) {
	// While a transfer runs, this can be the announced size and not the count of bytes received: a
	// "content-length: 1000" line makes KGEHttpTaskCurl size the data to 1000 zero bytes, and
	// Finish later cuts it to what arrived.
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )
	state.PushU32 ( self->mData.Size ());
	return 1;
}

//----------------------------------------------------------------//
// lua: text = task:getString ()
// No value at all without response bytes.
int KGEHttpTaskBase::_getString ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )

	if ( !self->mData.Size ()) return 0;
	state.PushBytes ( self->mData.Data (), self->mData.Size ());
	return 1;
}

//----------------------------------------------------------------//
// lua: task:httpGet ( [ url, userAgent, verbose, blocking ])
int KGEHttpTaskBase::_httpGet ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "US" )

	std::string url = state.ValueOr < std::string >( 2, "" );
	std::string userAgent = state.ValueOr < std::string >( 3, DEFAULT_USER_AGENT );
	self->InitForGet ( url.c_str (), userAgent.c_str (), state.ValueOr < bool >( 4, false ));

	// A blocking call has already run the callback when it returns; otherwise the task goes to the
	// transfer manager and the script learns of the end through the callback.
	if ( state.ValueOr < bool >( 5, false )) {
		self->PerformSync ();
	}
	else {
		self->PerformAsync ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: task:httpPost ( [ url ], data, [ userAgent, verbose, blocking ])
// Data that is neither a data buffer nor a string changes nothing, but the
// task is performed with its settings all the same.
int KGEHttpTaskBase::_httpPost ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "US" )

	std::string url = state.ValueOr < std::string >( 2, "" );
	// The body takes index 3, so the agent, verbose and blocking arguments each sit one place
	// later than in httpGet.
	std::string userAgent = state.ValueOr < std::string >( 4, DEFAULT_USER_AGENT );
	bool verbose = state.ValueOr < bool >( 5, false );
	// InitForPost runs inside the setter, so the reset happens only once a usable body is at hand.
	// Capturing the locals by reference is fine because the setter is not kept beyond this call.
	WithBodyArg ( state, 3, [ & ]( const void* bytes, u32 size ) {
		self->InitForPost ( url.c_str (), userAgent.c_str (), bytes, size, verbose );
	});

	if ( state.ValueOr < bool >( 6, false )) {
		self->PerformSync ();
	}
	else {
		self->PerformAsync ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: root = task:parseXml ()
// No value without response bytes; nil when they hold no root element.
int KGEHttpTaskBase::_parseXml ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )

	if ( !self->mData.Size ()) return 0;
	// The response bytes carry no terminator; the copy adds one for the parser, which takes a C
	// string and so sees nothing past a zero byte.
	std::string text (( const char* )self->mData.Data (), self->mData.Size ());
	return KGEXmlParser::PushDocument ( state, text.c_str ());
}

//----------------------------------------------------------------//
// lua: task:performAsync ()
int KGEHttpTaskBase::_performAsync ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )
	self->PerformAsync ();
	return 0;
}

//----------------------------------------------------------------//
// lua: task:performSync ()
int KGEHttpTaskBase::_performSync ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )
	self->PerformSync ();
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setBody ( data )
int KGEHttpTaskBase::_setBody ( lua_State* L ) {
	// The result is not needed: for any other kind of value the setter is not called and the body
	// set before stays.
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )

	WithBodyArg ( state, 2, [ self ]( const void* bytes, u32 size ) {
		self->SetBody ( bytes, size );
	});
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setCallback ( onFinish )
int KGEHttpTaskBase::_setCallback ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "UF" )
	if ( !state.IsOfType ( 2, LUA_TFUNCTION )) return 0;

	// Only a function gets this far, so passing nil does not remove a callback set earlier.
	self->SetMemberRef ( state, 2, self->mOnFinish );
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setCookieDst ( [ path ])
// The file the cookies are read from.
int KGEHttpTaskBase::_setCookieDst ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "US" )
	self->SetCookieFile ( state.ValueOr < std::string >( 2, "" ).c_str ());
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setCookieSrc ( [ path ])
// The file the cookies are written to.
int KGEHttpTaskBase::_setCookieSrc ( lua_State* L ) {
	// libcurl writes the jar when its handle is cleaned up. KGEHttpTaskCurl does that on a reset
	// or when the task is destroyed, so the file need not be there yet when the callback runs.
	KGE_LUA_SETUP ( KGEHttpTaskBase, "US" )
	self->SetCookieJar ( state.ValueOr < std::string >( 2, "" ).c_str ());
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setFollowRedirects ( [ follow ])
int KGEHttpTaskBase::_setFollowRedirects ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "UB" )
	self->SetFollowRedirects ( state.ValueOr < bool >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setHeader ( [ name, value ])
int KGEHttpTaskBase::_setHeader ( lua_State* L ) {
	// Setting a name again replaces its value, but names differing in letter case are separate
	// entries. KGEHttpTaskCurl checks length and line breaks only when the request is performed,
	// so a header it leaves out shows up in the log then, not here.
	KGE_LUA_SETUP ( KGEHttpTaskBase, "US" )
	self->SetHeader ( state.ValueOr < std::string >( 2, "" ), state.ValueOr < std::string >( 3, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setTimeout ( [ seconds ])
int KGEHttpTaskBase::_setTimeout ( lua_State* L ) {
	// A number that is not finite has no defined conversion to an integer, so it is turned away
	// and the old time-out stays. The value is handed over at the next perform; libcurl takes 0 as
	// no limit.
	KGE_LUA_SETUP ( KGEHttpTaskBase, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;
	self->SetTimeout ( state.ValueOr < u32 >( 2, DEFAULT_TIMEOUT ));
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setUrl ( [ url ])
int KGEHttpTaskBase::_setUrl ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "US" )
	self->SetUrl ( state.ValueOr < std::string >( 2, "" ).c_str ());
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setUserAgent ( [ text ])
int KGEHttpTaskBase::_setUserAgent ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )
	self->SetUserAgent ( state.ValueOr < std::string >( 2, DEFAULT_USER_AGENT ).c_str ());
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setVerb ( [ verb ])
int KGEHttpTaskBase::_setVerb ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;
	// The range is not checked here; the implementation decides what an unknown verb does.
	self->SetVerb ( state.ValueOr < u32 >( 2, HTTP_GET ));
	return 0;
}

//----------------------------------------------------------------//
// lua: task:setVerbose ( [ verbose ])
int KGEHttpTaskBase::_setVerbose ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEHttpTaskBase, "U" )
	self->SetVerbose ( state.ValueOr < bool >( 2, false ));
	return 0;
}
