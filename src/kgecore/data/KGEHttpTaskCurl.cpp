#include "kgecore/data/KGEHttpTaskCurl.h"
#include "kgecore/data/KGECurlMultiMgr.h"
#include "kgecore/core/KGELogMgr.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/zl_file.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {

const char* const VERB_METHODS [] = { "GET", "HEAD", "POST", "PUT", "DELETE" };
const u32 TOTAL_VERBS = sizeof ( VERB_METHODS ) / sizeof ( VERB_METHODS [ 0 ]);

const char CONTENT_LENGTH [] = "content-length";
const size_t CONTENT_LENGTH_SIZE = sizeof ( CONTENT_LENGTH ) - 1;

//----------------------------------------------------------------//
bool IsBlank ( char c ) {
	return isspace (( unsigned char )c ) != 0;
}

//----------------------------------------------------------------//
// A decimal number as atoi reads one (blanks, a sign, digits up to the first
// non-digit), from bytes that end at the end; held within [-limit, limit] so
// that no length, however long, overflows.
s64 ReadBoundedNumber ( const char* text, const char* end, s64 limit ) {

	while (( text < end ) && IsBlank ( *text )) ++text;
	bool negative = ( text < end ) && ( *text == '-' );
	if (( text < end ) && (( *text == '-' ) || ( *text == '+' ))) ++text;

	s64 value = 0;
	for ( ; ( text < end ) && isdigit (( unsigned char )*text ); ++text ) {
		value = value * 10 + ( *text - '0' );
		if ( value > limit ) {
			value = limit;
		}
	}
	return negative ? -value : value;
}

} // namespace

//================================================================//
// KGEHttpTaskCurl
//================================================================//

//----------------------------------------------------------------//
// The handle is made when a task is first set up or run, not with the task:
// the class's own prototype is one, and making it would load libcurl.
bool KGEHttpTaskCurl::AffirmHandle () {

	if ( this->mEasyHandle ) return true;
	this->mEasyHandle = curl_easy_init ();
	if ( !this->mEasyHandle ) return false;

	this->mErrorText [ 0 ] = 0;
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_HEADERFUNCTION, OnHttpHeader ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_HEADERDATA, this ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_WRITEFUNCTION, OnHttpData ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_WRITEDATA, this ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_FAILONERROR, 1L ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_NOPROGRESS, 1L ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_SSL_VERIFYPEER, 1L ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_SSL_VERIFYHOST, 2L ));
	// a URL or a redirect from a server reaches neither local files nor other protocols
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_PROTOCOLS_STR, "http,https" ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https" ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_MAXREDIRS, MAX_REDIRECTS ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_ERRORBUFFER, this->mErrorText ));
	return true;
}

//----------------------------------------------------------------//
// One line per request header in ascending order of names; a line that would
// not fit MAX_HEADER_LENGTH, or that would smuggle in a line of its own, is
// left out. An empty value is written "Name;": libcurl reads "Name:" as
// "remove this header" and sends "Name;" as the name and a bare colon.
void KGEHttpTaskCurl::BuildHeaderList () {

	if ( this->mHeaderList ) {
		curl_slist_free_all ( this->mHeaderList );
		this->mHeaderList = nullptr;
	}

	for ( const HeaderMap::value_type& header : this->mHeaders ) {

		std::string line = header.first + ( header.second.empty () ? ";" : ": " ) + header.second;
		if (( header.first.size () + header.second.size () + 3 ) >= MAX_HEADER_LENGTH ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEHttpTaskCurl: the request header '%.32s' is %u bytes long, at most %u fit; it is not sent",
				header.first.c_str (), ( u32 )line.size (), MAX_HEADER_LENGTH - 3 );
			continue;
		}
		if ( line.find_first_of ( std::string ( "\r\n\0", 3 )) != std::string::npos ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEHttpTaskCurl: the request header '%.32s' holds a line break or a null byte; it is not sent", header.first.c_str ());
			continue;
		}
		curl_slist* list = curl_slist_append ( this->mHeaderList, line.c_str ());
		if ( list ) {
			this->mHeaderList = list;
		}
	}
}

//----------------------------------------------------------------//
// The per-transfer state; the request headers, the follow-redirects flag,
// the time-outs and the callback stay.
void KGEHttpTaskCurl::Clear () {

	if ( this->mInFlight ) {
		KGECurlMultiMgr* manager = KGEGlobals::Find < KGECurlMultiMgr >();
		if ( manager ) {
			manager->RemoveTask ( *this );
		}
		this->mInFlight = false;
	}

	this->mUrl.clear ();
	this->mBody.Clear ();
	this->mResponseStream.Clear ();
	this->mData.Clear ();
	this->mResponseHeaders.clear ();
	this->mResponseCode = 0;
	this->mStatusCode = 0;
	this->mWriteTarget = nullptr;

	if ( this->mEasyHandle ) {
		curl_easy_cleanup ( this->mEasyHandle );
		this->mEasyHandle = nullptr;
	}
	if ( this->mHeaderList ) {
		curl_slist_free_all ( this->mHeaderList );
		this->mHeaderList = nullptr;
	}
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::Finish ( CURLcode result ) {

	if ( this->mEasyHandle ) {
		long code = 0;
		curl_easy_getinfo ( this->mEasyHandle, CURLINFO_RESPONSE_CODE, &code );
		this->mResponseCode = ( u32 )code;
	}

	// an error after the status line leaves a part of a response: say why;
	// a success code would pass the part off as the whole, so the answer is
	// 0, as for a transfer that never got a response (a redirect loop keeps
	// the last redirect's code)
	bool failed = ( result != CURLE_OK ) && ( result != CURLE_HTTP_RETURNED_ERROR );
	const char* reason = this->mErrorText [ 0 ] ? this->mErrorText : curl_easy_strerror ( result );
	if ( failed && this->mStatusCode ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEHttpTaskCurl: the transfer from '%s' failed after status %u: %s", this->mUrl.c_str (),
			this->mStatusCode, reason );
	}
	else if ( failed ) {
		// refused, timed out, or an answer that is no HTTP: no status to go by
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEHttpTaskCurl: the transfer from '%.200s' failed before any status: %s", this->mUrl.c_str (), reason );
	}
	if ( failed && ( this->mResponseCode < 300 )) {
		this->mResponseCode = 0;
	}

	if ( this->mWriteTarget == &this->mResponseStream ) {
		u32 length = this->mResponseStream.GetLength ();
		if ( length ) {
			this->mData.Clear ();
			this->mData.Resize ( length );
			this->mResponseStream.SetCursor ( 0 );
			this->mResponseStream.ReadBytes ( this->mData.Data (), length );
		}
		this->mResponseStream.Clear ();
	}
	else if ( this->mWriteTarget == &this->mDirectStream ) {
		// the body of an error response is never delivered: keep no room for
		// it; of any other only the bytes that arrived
		u32 arrived = ( this->mResponseCode >= 400 ) ? 0 : this->mDirectStream.GetLength ();
		if ( arrived < this->mData.Size ()) {
			this->mData.Resize ( arrived );
		}
	}
	this->mWriteTarget = nullptr;

	this->NotifyFinished ();
}

//----------------------------------------------------------------//
bool KGEHttpTaskCurl::IsBusy ( const char* what ) {

	if ( !this->mInFlight ) return false;
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEHttpTaskCurl: %s refused, the transfer from '%s' is still running", what, this->mUrl.c_str ());
	return true;
}

//----------------------------------------------------------------//
KGEHttpTaskCurl::KGEHttpTaskCurl () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEHttpTaskBase )
	RTTI_END

	this->mErrorText [ 0 ] = 0;
	this->Clear ();
}

//----------------------------------------------------------------//
KGEHttpTaskCurl::~KGEHttpTaskCurl () {
	this->Clear ();
}

//----------------------------------------------------------------//
// A count short of the bytes given fails the transfer. No exception may
// cross libcurl's frames: memory running out fails the transfer, and the
// frame point decides on the memory.
size_t KGEHttpTaskCurl::OnHttpData ( char* data, size_t size, size_t count, void* task ) {

	size_t total = size * count;
	KGEHttpTaskCurl* self = ( KGEHttpTaskCurl* )task;
	try {
		return self->TakeBody ( data, total ) ? total : 0;
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
		return 0;
	}
}

//----------------------------------------------------------------//
size_t KGEHttpTaskCurl::OnHttpHeader ( char* data, size_t size, size_t count, void* task ) {

	size_t total = size * count;
	KGEHttpTaskCurl* self = ( KGEHttpTaskCurl* )task;
	try {
		if ( data && total ) {
			self->OnHeaderLine ( data, total );
		}
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
		return 0;
	}
	return total;
}

//----------------------------------------------------------------//
// A status line starts a response; a "name: value" line joins the response
// headers (values of one name collect, comma-separated); a lower-case
// "content-length" line may size the response bytes.
void KGEHttpTaskCurl::OnHeaderLine ( const char* line, size_t length ) {

	if (( length >= 5 ) && ( memcmp ( line, "HTTP/", 5 ) == 0 )) {
		this->OnStatusLine ( line, length );
		return;
	}

	const char* end = line + length;
	const char* colon = ( const char* )memchr ( line, ':', length );
	if ( !colon ) return;

	const char* value = colon + 1;
	const char* valueEnd = end;
	while (( value < valueEnd ) && IsBlank ( *value )) ++value;
	while (( valueEnd > value ) && IsBlank ( valueEnd [ -1 ])) --valueEnd;

	std::string name ( line, colon );
	std::pair < HeaderMap::iterator, bool > entry = this->mResponseHeaders.emplace ( name, std::string ( value, valueEnd ));
	if ( !entry.second ) {
		entry.first->second.append ( "," ).append ( value, valueEnd );
	}

	if (( size_t )( colon - line ) == CONTENT_LENGTH_SIZE && ( memcmp ( line, CONTENT_LENGTH, CONTENT_LENGTH_SIZE ) == 0 )) {
		this->PresizeResponse ( ReadBoundedNumber ( colon + 1, end, ( s64 )MAX_PRESIZE + 1 ));
	}
}

//----------------------------------------------------------------//
// Each response (a redirect, an interim answer, the final one) starts a new
// body: bytes sized for an earlier response must neither cut this one short
// nor stand in for it.
void KGEHttpTaskCurl::OnStatusLine ( const char* line, size_t length ) {

	const char* end = line + length;
	const char* code = ( const char* )memchr ( line, ' ', length );
	s64 status = code ? ReadBoundedNumber ( code, end, 999 ) : 0;
	this->mStatusCode = status > 0 ? ( u32 )status : 0;
	this->mBodyLength = 0;

	if ( this->mWriteTarget == &this->mDirectStream ) {
		this->mData.Clear ();
	}
	if ( this->mWriteTarget ) {
		this->mWriteTarget = &this->mResponseStream;
		this->mResponseStream.Clear ();
	}
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::PerformAsync () {

	if ( !this->AffirmHandle () || this->IsBusy ( "performAsync" )) return;

	KGECurlMultiMgr* manager = KGEGlobals::Find < KGECurlMultiMgr >();
	if ( !manager ) return;

	this->Prepare ();
	manager->AddTask ( *this );
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::PerformSync () {

	if ( !this->AffirmHandle () || this->IsBusy ( "performSync" )) return;

	this->Prepare ();
	this->Finish ( curl_easy_perform ( this->mEasyHandle ));
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::Prepare () {

	this->mResponseStream.Clear ();
	this->mWriteTarget = &this->mResponseStream;
	this->mStatusCode = 0;
	this->mBodyLength = 0;
	this->mErrorText [ 0 ] = 0;

	this->BuildHeaderList ();
	if ( this->mHeaderList ) {
		this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_HTTPHEADER, this->mHeaderList ));
	}
	curl_easy_setopt ( this->mEasyHandle, CURLOPT_CONNECTTIMEOUT, ( long )this->mConnectTimeout );
	curl_easy_setopt ( this->mEasyHandle, CURLOPT_FOLLOWLOCATION, ( long )this->mFollowRedirects );
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_TIMEOUT, ( long )this->mTimeout ));
}

//----------------------------------------------------------------//
// The announced length sizes the response bytes only where a body will come
// and the length is sane; the room is zero-filled, since a script may read
// the bytes before the body is in (Finish keeps only those that came).
void KGEHttpTaskCurl::PresizeResponse ( s64 length ) {

	if (( length <= 0 ) || ( length > ( s64 )MAX_PRESIZE )) return;
	if (( this->mVerb == HTTP_HEAD ) || ( this->mStatusCode >= 400 )) return;
	if ( !this->mWriteTarget ) return;

	this->mData.Clear ();
	this->mData.Resize (( u32 )length );
	memset ( this->mData.Data (), 0, ( size_t )length );
	this->mDirectStream.SetBuffer ( this->mData.Data (), ( u32 )length, 0 );
	this->mDirectStream.SetCursor ( 0 );
	this->mWriteTarget = &this->mDirectStream;
}

//----------------------------------------------------------------//
// Prints the library's text for a failed option; the task goes on.
bool KGEHttpTaskCurl::Report ( CURLcode result ) {

	if ( result == CURLE_OK ) return true;
	zl_printf ( "%s", curl_easy_strerror ( result ));
	return false;
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::Reset () {

	this->Clear ();
	this->AffirmHandle ();
}

//----------------------------------------------------------------//
// Cookie files are named in the engine's file layer: relative to its working
// folder, never inside a mounted archive (the library can't reach those) and
// never standard input or output ("-"); a jar needs a name.
bool KGEHttpTaskCurl::ResolveCookiePath ( const char* path, bool forWriting, std::string& resolved ) {

	const char* what = forWriting ? "cookie jar" : "cookie file";
	if ( !path || ( forWriting && !path [ 0 ]) || ( strcmp ( path, "-" ) == 0 )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEHttpTaskCurl: '%s' is no %s; refused", path ? path : "", what );
		return false;
	}
	if ( !path [ 0 ]) {
		resolved.clear ();
		return true;
	}

	ZLFileSystem& files = ZLFileSystem::Get ();
	resolved = files.GetAbsoluteFilePath ( path );
	if ( files.IsVirtualPath ( resolved.c_str ())) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEHttpTaskCurl: the %s '%s' is inside a mounted archive; refused", what, path );
		return false;
	}
	return true;
}

//----------------------------------------------------------------//
// The library does not copy the body, so the task keeps its own.
void KGEHttpTaskCurl::SetBody ( const void* bytes, u32 size ) {

	if ( !this->AffirmHandle () || this->IsBusy ( "setBody" )) return;

	this->mBody.Clear ();
	if ( size && bytes ) {
		this->mBody.Resize ( size );
		memcpy ( this->mBody.Data (), bytes, size );
	}
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_POSTFIELDS, this->mBody.Size () ? ( const char* )this->mBody.Data () : "" ));
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_POSTFIELDSIZE, ( long )this->mBody.Size ()));
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::SetCookieFile ( const char* path ) {

	std::string resolved;
	if ( !this->AffirmHandle () || !this->ResolveCookiePath ( path, false, resolved )) return;
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_COOKIEFILE, resolved.c_str ()));
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::SetCookieJar ( const char* path ) {

	std::string resolved;
	if ( !this->AffirmHandle () || !this->ResolveCookiePath ( path, true, resolved )) return;
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_COOKIEJAR, resolved.c_str ()));
}

//----------------------------------------------------------------//
// Body bytes of the response; false, failing the transfer, for a body longer
// than any response may be, or for bytes its stream refused (a body longer
// than it announced, or memory running out).
bool KGEHttpTaskCurl::TakeBody ( const char* bytes, size_t length ) {

	if ( !this->mWriteTarget || !length ) return true;

	if ( length > MAX_RESPONSE_SIZE - this->mBodyLength ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEHttpTaskCurl: the response from '%s' is longer than %u bytes, the most a response may hold; the transfer fails",
			this->mUrl.c_str (), MAX_RESPONSE_SIZE );
		return false;
	}
	this->mBodyLength += ( u32 )length;
	return this->mWriteTarget->WriteBytes ( bytes, ( u32 )length ) == length;
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::SetUrl ( const char* url ) {

	if ( !this->AffirmHandle ()) return;
	url = url ? url : "";
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_URL, url ));
	this->mUrl = url;
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::SetUserAgent ( const char* text ) {

	if ( !this->AffirmHandle ()) return;
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_USERAGENT, text ? text : "" ));
}

//----------------------------------------------------------------//
// An unknown verb keeps the method set before and only asks for the body.
void KGEHttpTaskCurl::SetVerb ( u32 verb ) {

	if ( !this->AffirmHandle ()) return;
	if ( verb < TOTAL_VERBS ) {
		this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_CUSTOMREQUEST, VERB_METHODS [ verb ]));
		this->mVerb = verb;
	}
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_NOBODY, ( verb == HTTP_HEAD ) ? 1L : 0L ));
}

//----------------------------------------------------------------//
void KGEHttpTaskCurl::SetVerbose ( bool verbose ) {

	if ( !this->AffirmHandle ()) return;
	this->Report ( curl_easy_setopt ( this->mEasyHandle, CURLOPT_VERBOSE, verbose ? 1L : 0L ));
}
