#ifndef KGE_HTTP_TASK_CURL_H
#define KGE_HTTP_TASK_CURL_H

#include "kgecore/data/KGEHttpTaskBase.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USMemStream.h"

#include <curl/curl.h>

//================================================================//
// KGEHttpTaskCurl
//================================================================//
// The HTTP task over one libcurl easy handle, set up in three layers: fixed
// options when the handle is made, request options as the script describes
// the request, per-transfer options at each perform. A blocking transfer runs
// the handle itself; a background one is driven by KGECurlMultiMgr. Body bytes
// go straight into the response bytes when the response announces a sane
// length in a lower-case "content-length" header, else into a memory stream
// copied once at the end. Only HTTP and HTTPS are spoken, also on redirects,
// and an HTTPS peer must present a certificate that verifies and names the
// host. Main thread only.
class KGEHttpTaskCurl :
	public KGEHttpTaskBase {
public:

	// A request header line with its terminator holds at most this many bytes.
	static constexpr u32 MAX_HEADER_LENGTH = 1024;
	static constexpr u32 CONNECT_TIMEOUT = 10;
	// Announced lengths above this are not trusted with an allocation; such a
	// body is collected as it arrives.
	static constexpr u32 MAX_PRESIZE = 16 * 1024 * 1024;
	// A redirect loop ends with the last redirect's code after this many.
	static constexpr long MAX_REDIRECTS = 30;
	// A response body longer than this fails the transfer: an endless body
	// would otherwise take all memory, and freeze the frame while it is copied.
	static constexpr u32 MAX_RESPONSE_SIZE = 256 * 1024 * 1024;

private:

	friend class KGECurlMultiMgr;

	std::string             mUrl;
	u32                     mConnectTimeout = CONNECT_TIMEOUT;
	CURL*                   mEasyHandle = nullptr;
	curl_slist*             mHeaderList = nullptr;
	USLeanArray < u8 >      mBody;
	USMemStream             mResponseStream;
	USByteStream            mDirectStream;
	USStream*               mWriteTarget = nullptr;

	u32                     mVerb = HTTP_GET;
	u32                     mStatusCode = 0;        // of the status line last received
	u32                     mBodyLength = 0;        // body bytes of the response since that line
	bool                    mInFlight = false;      // held by the transfer manager
	char                    mErrorText [ CURL_ERROR_SIZE ];

	//----------------------------------------------------------------//
	bool            AffirmHandle            ();
	void            BuildHeaderList         ();
	void            Clear                   ();
	bool            IsBusy                  ( const char* what );
	void            OnHeaderLine            ( const char* line, size_t length );
	void            OnStatusLine            ( const char* line, size_t length );
	void            PresizeResponse         ( s64 length );
	bool            Report                  ( CURLcode result );
	bool            ResolveCookiePath       ( const char* path, bool forWriting, std::string& resolved );
	bool            TakeBody                ( const char* bytes, size_t length );

public:

	KGE_LUA_FACTORY_CLASS ( KGEHttpTaskCurl )

	//----------------------------------------------------------------//
	// the library's callbacks, public for the harness that feeds them
	static size_t   OnHttpData              ( char* data, size_t size, size_t count, void* task );
	static size_t   OnHttpHeader            ( char* data, size_t size, size_t count, void* task );

	// Ends a transfer: response code, body, a log line for a transfer that
	// failed after its status line, the script's callback.
	void            Finish                  ( CURLcode result );
	CURL*           GetEasyHandle           () const { return this->mEasyHandle; }
	const std::string& GetUrl               () const { return this->mUrl; }
	bool            IsInFlight              () const { return this->mInFlight; }
	// Starts a transfer: write target, request header lines, time-outs. A
	// header line too long or holding a line break is left out, with a log line.
	void            Prepare                 ();

	void            PerformAsync            () override;
	void            PerformSync             () override;
	void            Reset                   () override;
	void            SetBody                 ( const void* bytes, u32 size ) override;
	void            SetCookieFile           ( const char* path ) override;
	void            SetCookieJar            ( const char* path ) override;
	void            SetUrl                  ( const char* url ) override;
	void            SetUserAgent            ( const char* text ) override;
	void            SetVerb                 ( u32 verb ) override;
	void            SetVerbose              ( bool verbose ) override;

	                KGEHttpTaskCurl         ();
	                ~KGEHttpTaskCurl        () override;
};

#endif
