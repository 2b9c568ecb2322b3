// libcurl's entry points as the engine and its Lua modules call them,
// forwarded to the library opened on the first call that needs it (see
// USSharedLibrary). Initialisations asked for before then are counted and
// made when the library opens, before anything else reaches it. Without the
// library every call fails as libcurl fails when it can't start.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include "uslscore/system/USSharedLibrary.h"

#include <cstdarg>
#include <vector>

// curl_easy_setopt and curl_easy_getinfo are declared by libcurl with an enum
// before their "...": clang calls va_start over an enum undefined, but these
// enums hold ints and are passed as ints on every ABI libcurl runs on.
#ifdef __clang__
	#pragma clang diagnostic ignored "-Wvarargs"
#endif

namespace {

// Guards the three values below. It is also held across the library's own init and cleanup, so the
// calls made from here run one at a time.
std::mutex  gInitMutex;
// Turns true when the open callback has run, even if it found no curl_global_init. It stays false
// when the library can't be opened, and inits then go on being counted.
bool        gLoaded = false;
int         gInitsPending = 0;
// The flags of the early inits, ORed together.
long        gInitFlags = 0;

//----------------------------------------------------------------//
void MakePendingInits ( USSharedLibrary& library ) {
	// Lookup, not Symbol: this runs inside the library's call_once, and Symbol would enter the
	// same call_once again and never return.
	auto init = reinterpret_cast < decltype ( &::curl_global_init )>( library.Lookup ( "curl_global_init" ));
	std::lock_guard < std::mutex > lock ( gInitMutex );
	for ( ; init && ( gInitsPending > 0 ); --gInitsPending ) {
		// Each counted init is made, so that later cleanups balance, but with the combined flags:
		// early calls with 1 and 2 become two calls with 3.
		init ( gInitFlags );
	}
	gLoaded = true;
}

//----------------------------------------------------------------//
USSharedLibrary& Curl () {
	// Constructing this opens nothing; the first Symbol call does. As a local static it is ready
	// even if another file's static initialiser makes the first call.
	static USSharedLibrary library ( "libcurl.so.4", MakePendingInits );
	return library;
}

//----------------------------------------------------------------//
// libcurl's own rule for the type of an option's value
CURLcode SetOption ( decltype ( &::curl_easy_setopt ) real, CURL* handle, CURLoption option, va_list args ) {
	// Option numbers are grouped by value type in steps of 10000, and va_arg must name the type
	// the caller passed. CURLOPT_TIMEOUT (13) reads a long, CURLOPT_URL (10002) a pointer and
	// CURLOPT_POSTFIELDSIZE_LARGE (30120) a curl_off_t.
	if ( option < CURLOPTTYPE_OBJECTPOINT ) return real ( handle, option, va_arg ( args, long ));
	// Callbacks (from 20000) fall in this range too and travel as void*, which holds a function
	// pointer on the POSIX systems that have dlsym.
	if ( option < CURLOPTTYPE_OFF_T ) return real ( handle, option, va_arg ( args, void* ));
	if ( option < CURLOPTTYPE_BLOB ) return real ( handle, option, va_arg ( args, curl_off_t ));
	return real ( handle, option, va_arg ( args, void* ));
}

//----------------------------------------------------------------//
// A form part's options, copied into the array form libcurl takes in one
// call: lengths travel in the value as libcurl's array form expects.
void AppendFormOptions ( std::vector < curl_forms >& forms, va_list args ) {
	for ( ;; ) {
		// An enum goes through "..." as an int, so it is read as one and cast back.
		CURLformoption option = ( CURLformoption )va_arg ( args, int );
		if ( option == CURLFORM_END ) return;
		char* value;
		switch ( option ) {
			case CURLFORM_NAMELENGTH:
			case CURLFORM_CONTENTSLENGTH:
			case CURLFORM_BUFFERLENGTH:
				// The length itself is stored in the pointer field: a length of 5 becomes the
				// pointer value 5, which is not to be dereferenced.
				value = reinterpret_cast < char* >( static_cast < intptr_t >( va_arg ( args, long )));
				break;
			case CURLFORM_CONTENTLEN:
				// Read apart from the lengths above because this option takes a curl_off_t, which
				// is wider than long on 32-bit systems.
				value = reinterpret_cast < char* >( static_cast < intptr_t >( va_arg ( args, curl_off_t )));
				break;
			case CURLFORM_ARRAY:
				// A caller's array is flattened into the list, since the list is itself passed as
				// a CURLFORM_ARRAY and libcurl refuses an array within an array. The array must
				// end with CURLFORM_END.
				for ( const curl_forms* form = va_arg ( args, const curl_forms* ); form->option != CURLFORM_END; ++form ) {
					forms.push_back ( *form );
				}
				// Continues the outer loop: the entries are already added, and value was not set
				// on this path.
				continue;
			default:
				value = va_arg ( args, char* );
				break;
		}
		forms.push_back ({ option, value });
	}
}

//----------------------------------------------------------------//
// what a script reading the version sees without the library
curl_version_info_data* NoVersion () {
	// The protocol list ends with a null, so a reader walking it stops at once instead of
	// following a null list.
	static const char* const noProtocols [] = { nullptr };
	static curl_version_info_data data = [] {
		curl_version_info_data none {};
		// The age tells readers which fields exist, so all of them count as present; those not set
		// here stay zero or null.
		none.age = CURLVERSION_NOW;
		none.version = "none";
		none.host = "";
		none.protocols = noProtocols;
		return none;
	}();
	return &data;
}

} // namespace

// Each use declares a static pointer named real in the calling function. The first call fills it,
// under the language's lock for local statics, and later calls reuse it, null included, so a
// missing function is not looked up again.
#define US_CURL_REAL( name ) US_SHARED_FUNCTION ( real, Curl (), name )

//================================================================//
// global
//================================================================//

//----------------------------------------------------------------//
CURLcode curl_global_init ( long flags ) {
	std::lock_guard < std::mutex > lock ( gInitMutex );
	// This test has to come before the lookup. A lookup that opened the library here would run
	// MakePendingInits, which takes the mutex this thread already holds.
	if ( gLoaded ) {
		US_CURL_REAL ( curl_global_init );
		return real ? real ( flags ) : CURLE_FAILED_INIT;
	}
	// CURLE_OK only says that the init was counted; the real call is made by MakePendingInits,
	// which drops its result.
	++gInitsPending;
	gInitFlags |= flags;
	return CURLE_OK;
}

//----------------------------------------------------------------//
void curl_global_cleanup () {
	std::lock_guard < std::mutex > lock ( gInitMutex );
	if ( gLoaded ) {
		US_CURL_REAL ( curl_global_cleanup );
		if ( real ) real ();
	}
	else if ( gInitsPending > 0 ) {
		// Before the library opens, a cleanup just takes back one counted init: two inits and one
		// cleanup leave one to make. A cleanup without an init changes nothing.
		--gInitsPending;
	}
}

//----------------------------------------------------------------//
char* curl_version () {
	US_CURL_REAL ( curl_version );
	// The cast only fits libcurl's signature; the text is a literal and must not be written to.
	return real ? real () : const_cast < char* >( "libcurl (not loaded)" );
}

//----------------------------------------------------------------//
curl_version_info_data* curl_version_info ( CURLversion age ) {
	US_CURL_REAL ( curl_version_info );
	return real ? real ( age ) : NoVersion ();
}

//================================================================//
// easy
//================================================================//

//----------------------------------------------------------------//
void curl_easy_cleanup ( CURL* handle ) {
	US_CURL_REAL ( curl_easy_cleanup );
	// Without the library there is nothing to release, because curl_easy_init gave out null.
	if ( real ) real ( handle );
}

//----------------------------------------------------------------//
CURLcode curl_easy_getinfo ( CURL* handle, CURLINFO info, ... ) {
	US_CURL_REAL ( curl_easy_getinfo );
	if ( !real ) return CURLE_FAILED_INIT;
	va_list args;
	va_start ( args, info );
	// Whatever the info asked for, the caller passes a pointer to where the answer goes, so one
	// void* serves them all.
	CURLcode result = real ( handle, info, va_arg ( args, void* ));
	va_end ( args );
	return result;
}

//----------------------------------------------------------------//
CURL* curl_easy_init () {
	US_CURL_REAL ( curl_easy_init );
	return real ? real () : nullptr;
}

//----------------------------------------------------------------//
CURLcode curl_easy_perform ( CURL* handle ) {
	US_CURL_REAL ( curl_easy_perform );
	return real ? real ( handle ) : CURLE_FAILED_INIT;
}

//----------------------------------------------------------------//
CURLcode curl_easy_setopt ( CURL* handle, CURLoption option, ... ) {
	US_CURL_REAL ( curl_easy_setopt );
	if ( !real ) return CURLE_FAILED_INIT;
	va_list args;
	va_start ( args, option );
	// Once SetOption has read from args, the list may only be ended, not read again.
	CURLcode result = SetOption ( real, handle, option, args );
	va_end ( args );
	return result;
}

//----------------------------------------------------------------//
const char* curl_easy_strerror ( CURLcode code ) {
	US_CURL_REAL ( curl_easy_strerror );
	return real ? real ( code ) : "libcurl could not be loaded";
}

//================================================================//
// multi
//================================================================//

//----------------------------------------------------------------//
CURLMcode curl_multi_add_handle ( CURLM* multi, CURL* handle ) {
	US_CURL_REAL ( curl_multi_add_handle );
	return real ? real ( multi, handle ) : CURLM_BAD_HANDLE;
}

//----------------------------------------------------------------//
CURLMcode curl_multi_cleanup ( CURLM* multi ) {
	US_CURL_REAL ( curl_multi_cleanup );
	return real ? real ( multi ) : CURLM_BAD_HANDLE;
}

//----------------------------------------------------------------//
CURLMsg* curl_multi_info_read ( CURLM* multi, int* queued ) {
	US_CURL_REAL ( curl_multi_info_read );
	// Null reads as "no more messages", so a loop draining the queue ends. The count in queued is
	// not written without the library.
	return real ? real ( multi, queued ) : nullptr;
}

//----------------------------------------------------------------//
CURLM* curl_multi_init () {
	US_CURL_REAL ( curl_multi_init );
	return real ? real () : nullptr;
}

//----------------------------------------------------------------//
CURLMcode curl_multi_perform ( CURLM* multi, int* running ) {
	US_CURL_REAL ( curl_multi_perform );
	return real ? real ( multi, running ) : CURLM_BAD_HANDLE;
}

//----------------------------------------------------------------//
CURLMcode curl_multi_remove_handle ( CURLM* multi, CURL* handle ) {
	US_CURL_REAL ( curl_multi_remove_handle );
	return real ? real ( multi, handle ) : CURLM_BAD_HANDLE;
}

//================================================================//
// strings, lists and forms
//================================================================//

//----------------------------------------------------------------//
char* curl_escape ( const char* text, int length ) {
	US_CURL_REAL ( curl_escape );
	return real ? real ( text, length ) : nullptr;
}

//----------------------------------------------------------------//
void curl_free ( void* pointer ) {
	US_CURL_REAL ( curl_free );
	// Strings from curl_escape and curl_unescape come from libcurl's allocator, so they have to go
	// back through the library rather than to free.
	if ( real ) real ( pointer );
}

//----------------------------------------------------------------//
CURLFORMcode curl_formadd ( curl_httppost** first, curl_httppost** last, ... ) {
	US_CURL_REAL ( curl_formadd );
	if ( !real ) return CURL_FORMADD_MEMORY;
	// C has no way to pass a variable argument list on to another variadic function, so the
	// options are gathered into an array first.
	std::vector < curl_forms > forms;
	va_list args;
	va_start ( args, last );
	AppendFormOptions ( forms, args );
	va_end ( args );
	// Ends the array; the CURLFORM_END in the call below ends the argument list, and libcurl needs
	// both.
	forms.push_back ({ CURLFORM_END, nullptr });
	return real ( first, last, CURLFORM_ARRAY, forms.data (), CURLFORM_END );
}

//----------------------------------------------------------------//
void curl_formfree ( curl_httppost* form ) {
	US_CURL_REAL ( curl_formfree );
	if ( real ) real ( form );
}

//----------------------------------------------------------------//
int curl_formget ( curl_httppost* form, void* arg, curl_formget_callback append ) {
	US_CURL_REAL ( curl_formget );
	// Any value but zero means failure to the caller; append is then not called.
	return real ? real ( form, arg, append ) : -1;
}

//----------------------------------------------------------------//
curl_slist* curl_slist_append ( curl_slist* list, const char* text ) {
	US_CURL_REAL ( curl_slist_append );
	// Null means failure, as when libcurl runs out of memory: the list passed in is unchanged and
	// still the caller's to free.
	return real ? real ( list, text ) : nullptr;
}

//----------------------------------------------------------------//
void curl_slist_free_all ( curl_slist* list ) {
	US_CURL_REAL ( curl_slist_free_all );
	if ( real ) real ( list );
}

//----------------------------------------------------------------//
char* curl_unescape ( const char* text, int length ) {
	US_CURL_REAL ( curl_unescape );
	return real ? real ( text, length ) : nullptr;
}
