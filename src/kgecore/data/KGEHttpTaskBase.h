/*
 * Splits an HTTP request into state shared by any implementation and pure virtual calls that a
 * transfer library fills in. Settings travel two ways: headers, the redirect flag and the time-out
 * are stored here for the implementation to read when it performs, while the URL, verb, body,
 * agent and cookie paths go straight to virtual setters. InitForGet and InitForPost call those
 * setters after Reset, and the getters read back what the transfer stored.
 */
#ifndef KGE_HTTP_TASK_BASE_H
#define KGE_HTTP_TASK_BASE_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USLeanArray.h"

#include <functional>
#include <map>
#include <string>

//================================================================//
// KGEHttpTaskBase
//================================================================//
// One scriptable HTTP or HTTPS request with its response: the request
// headers, the response (code, headers, body), the script's finish callback
// and the Lua face. The transfer itself belongs to the implementation; a
// finished transfer stores its code and body and calls NotifyFinished.
// Main thread only.
class KGEHttpTaskBase :
	public virtual KGELuaObject {
public:

	// The values are also positions in VERB_METHODS of KGEHttpTaskCurl, so both lists must keep
	// the same order: HTTP_PUT is 3 and picks "PUT" there.
	enum {
		HTTP_GET,
		HTTP_HEAD,
		HTTP_POST,
		HTTP_PUT,
		HTTP_DELETE,
	};

	static constexpr u32 DEFAULT_TIMEOUT = 15;
	static constexpr const char* DEFAULT_USER_AGENT = "kavogame HTTP task";

	typedef std::map < std::string, std::string > HeaderMap;

protected:

	// Request headers by name; the map's order is the order in which they are sent. They outlast
	// KGEHttpTaskCurl's Reset.
	HeaderMap               mHeaders;
	// The response body. During a transfer KGEHttpTaskCurl may write straight into this memory
	// through a stream, so nothing else may resize it until the transfer has finished.
	USLeanArray < u8 >      mData;
	// Held as 0 or 1, since it is passed to libcurl as a number.
	u32                     mFollowRedirects = 0;
	// 0 until a transfer finishes, after a reset, and for a transfer that failed without an error
	// status.
	u32                     mResponseCode = 0;
	HeaderMap               mResponseHeaders;
	u32                     mTimeout = DEFAULT_TIMEOUT;
	KGELuaMemberRef         mOnFinish;

	//----------------------------------------------------------------//
	static int      _getResponseCode        ( lua_State* L );
	static int      _getResponseHeader      ( lua_State* L );
	static int      _getSize                ( lua_State* L );
	static int      _getString              ( lua_State* L );
	static int      _httpGet                ( lua_State* L );
	static int      _httpPost               ( lua_State* L );
	static int      _parseXml               ( lua_State* L );
	static int      _performAsync           ( lua_State* L );
	static int      _performSync            ( lua_State* L );
	static int      _setBody                ( lua_State* L );
	static int      _setCallback            ( lua_State* L );
	static int      _setCookieDst           ( lua_State* L );
	static int      _setCookieSrc           ( lua_State* L );
	static int      _setFollowRedirects     ( lua_State* L );
	static int      _setHeader              ( lua_State* L );
	static int      _setTimeout             ( lua_State* L );
	static int      _setUrl                 ( lua_State* L );
	static int      _setUserAgent           ( lua_State* L );
	static int      _setVerb                ( lua_State* L );
	static int      _setVerbose             ( lua_State* L );

	// Calls the setter with the bytes of the data buffer or string at the
	// index, the buffer locked meanwhile; false for any other value.
	static bool     WithBodyArg             ( KGELuaState& state, int index, const std::function < void ( const void*, u32 ) >& setter );

public:

	//----------------------------------------------------------------//
	// in slot order
	virtual u32     GetData                 ( void* buffer, u32 size );
	// The implementation has to call NotifyFinished once the transfer ends; this call returns
	// without the response.
	virtual void    PerformAsync            () = 0;
	virtual void    PerformSync             () = 0;
	// Must leave the task ready for the setters, because the InitFor methods call them right after
	// it.
	virtual void    Reset                   () = 0;
	// Has to copy the bytes before it returns: they may belong to a locked data buffer or a Lua
	// string that is released afterwards.
	virtual void    SetBody                 ( const void* bytes, u32 size ) = 0;
	virtual void    SetCookieFile           ( const char* path ) = 0;
	virtual void    SetCookieJar            ( const char* path ) = 0;
	virtual void    SetUrl                  ( const char* url ) = 0;
	virtual void    SetUserAgent            ( const char* text ) = 0;
	virtual void    SetVerb                 ( u32 verb ) = 0;
	virtual void    SetVerbose              ( bool verbose ) = 0;

	//----------------------------------------------------------------//
	const HeaderMap&    GetResponseHeaders  () const { return this->mResponseHeaders; }
	u32             GetResponseCode         () const { return this->mResponseCode; }
	u32             GetSize                 () const { return this->mData.Size (); }
	u32             GetTimeout              () const { return this->mTimeout; }
	void            InitForGet              ( const char* url, const char* userAgent, bool verbose );
	void            InitForPost             ( const char* url, const char* userAgent, const void* bytes, u32 size, bool verbose );
	// To be called last, after the code and body are stored, since the callback may read the
	// response or start the next request on the same task.
	void            NotifyFinished          ();
	void            SetFollowRedirects      ( bool follow ) { this->mFollowRedirects = follow ? 1 : 0; }
	void            SetHeader               ( const std::string& name, const std::string& value ) { this->mHeaders [ name ] = value; }
	void            SetTimeout              ( u32 seconds ) { this->mTimeout = seconds; }

	const char*     TypeName                () const override { return "KGEHttpTaskBase"; }
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEHttpTaskBase         ();
	                ~KGEHttpTaskBase        () override;
};

#endif
