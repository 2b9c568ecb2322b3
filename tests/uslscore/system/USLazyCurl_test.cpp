// libcurl reached through the engine's forwarders: the variadic calls carry
// every kind of value through to the library opened on first use.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include "uslscore/system/USSharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

//----------------------------------------------------------------//
size_t AppendTo ( void* text, const char* bytes, size_t length ) {
	static_cast < std::string* >( text )->append ( bytes, length );
	// curl_formget takes any count other than the length it passed as an error and stops there.
	return length;
}

//----------------------------------------------------------------//
std::string FormText ( curl_httppost* form ) {
	std::string text;
	EXPECT_EQ ( curl_formget ( form, &text, AppendTo ), 0 );
	return text;
}

} // namespace

//----------------------------------------------------------------//
// Names, contents, lengths (long and curl_off_t), buffers, types and
// arrays each reach the form as libcurl's own variadic call would give them.
TEST ( USLazyCurl, FormPartsKeepEveryKindOfValue ) {

	// Both start null for an empty form; curl_formadd moves them as parts are added, so the same
	// pair must go to every call.
	curl_httppost* first = nullptr;
	curl_httppost* last = nullptr;
	// CURLFORM_BUFFERPTR keeps the pointer and copies nothing, so these bytes must stay valid
	// until the form has been read and freed.
	static const char buffer [] = "buffered bytes";
	curl_forms array [] = {
		{ CURLFORM_COPYNAME, "listed" },
		{ CURLFORM_COPYCONTENTS, "from an array" },
		{ CURLFORM_END, nullptr },
	};

	ASSERT_EQ ( curl_formadd ( &first, &last, CURLFORM_COPYNAME, "plain", CURLFORM_COPYCONTENTS, "plain value", CURLFORM_END ), CURL_FORMADD_OK );
	// CURLFORM_CONTENTSLENGTH is read as a long, hence 4L: the first four characters of 123456789
	// go out as 1234.
	ASSERT_EQ ( curl_formadd ( &first, &last, CURLFORM_COPYNAME, "cut", CURLFORM_COPYCONTENTS, "123456789", CURLFORM_CONTENTSLENGTH, 4L, CURLFORM_END ), CURL_FORMADD_OK );
	// The two lengths differ in type: the name length is a long and cuts namedXYZ to named, while
	// CURLFORM_CONTENTLEN is read as a curl_off_t and cuts abcdefgh to abc. An argument of the
	// wrong width would be misread, as variadic calls convert nothing to the expected type.
	ASSERT_EQ ( curl_formadd ( &first, &last, CURLFORM_PTRNAME, "namedXYZ", CURLFORM_NAMELENGTH, 5L, CURLFORM_PTRCONTENTS, "abcdefgh", CURLFORM_CONTENTLEN, ( curl_off_t )3, CURLFORM_END ), CURL_FORMADD_OK );
	// Eight of the buffer's bytes are sent, which gives "buffered"; data.bin is only the file name
	// shown in the part, and no file is opened.
	ASSERT_EQ ( curl_formadd ( &first, &last, CURLFORM_COPYNAME, "file", CURLFORM_BUFFER, "data.bin", CURLFORM_BUFFERPTR, buffer, CURLFORM_BUFFERLENGTH, 8L, CURLFORM_CONTENTTYPE, "application/x-test", CURLFORM_END ), CURL_FORMADD_OK );
	ASSERT_EQ ( curl_formadd ( &first, &last, CURLFORM_ARRAY, array, CURLFORM_END ), CURL_FORMADD_OK );
	// A part without a name is refused and adds nothing to the form, so the five parts before it
	// can still be read.
	EXPECT_EQ ( curl_formadd ( &first, &last, CURLFORM_COPYCONTENTS, "no name", CURLFORM_END ), CURL_FORMADD_INCOMPLETE );

	std::string text = FormText ( first );
	EXPECT_NE ( text.find ( "name=\"plain\"\r\n\r\nplain value\r\n" ), std::string::npos ) << text;
	EXPECT_NE ( text.find ( "name=\"cut\"\r\n\r\n1234\r\n" ), std::string::npos ) << text;
	EXPECT_NE ( text.find ( "name=\"named\"\r\n\r\nabc\r\n" ), std::string::npos ) << text;
	EXPECT_NE ( text.find ( "name=\"file\"; filename=\"data.bin\"\r\nContent-Type: application/x-test\r\n\r\nbuffered\r\n" ), std::string::npos ) << text;
	EXPECT_NE ( text.find ( "name=\"listed\"\r\n\r\nfrom an array\r\n" ), std::string::npos ) << text;
	// Frees the whole chain from its first part; the text was copied out before, so nothing still
	// points into it.
	curl_formfree ( first );
}

//----------------------------------------------------------------//
// Options of each value type arrive as the values given: libcurl refuses
// the out-of-range ones and takes the others.
TEST ( USLazyCurl, OptionsOfEveryTypeReachTheHandle ) {

	CURL* handle = curl_easy_init ();
	ASSERT_NE ( handle, nullptr );
	EXPECT_EQ ( curl_easy_setopt ( handle, CURLOPT_MAXREDIRS, 3L ), CURLE_OK );
	// -1 is libcurl's value for no limit, so -2 is the first one out of range. The refusal shows
	// that the sign survived the forwarder.
	EXPECT_EQ ( curl_easy_setopt ( handle, CURLOPT_MAXREDIRS, -2L ), CURLE_BAD_FUNCTION_ARGUMENT );
	// The cast binds before the shift, so the shift is done in 64 bits; 1 << 40 would overflow an
	// int.
	EXPECT_EQ ( curl_easy_setopt ( handle, CURLOPT_MAXFILESIZE_LARGE, ( curl_off_t )1 << 40 ), CURLE_OK );
	EXPECT_EQ ( curl_easy_setopt ( handle, CURLOPT_MAXFILESIZE_LARGE, ( curl_off_t )-1 ), CURLE_BAD_FUNCTION_ARGUMENT );
	EXPECT_EQ ( curl_easy_setopt ( handle, CURLOPT_URL, "http://127.0.0.1:1/" ), CURLE_OK );
	// No transfer is performed on this handle, so the function pointer is only stored and not
	// called.
	EXPECT_EQ ( curl_easy_setopt ( handle, CURLOPT_WRITEFUNCTION, AppendTo ), CURLE_OK );

	// The text returned here belongs to the handle: it is not freed by the caller and must be read
	// before curl_easy_cleanup.
	char* url = nullptr;
	EXPECT_EQ ( curl_easy_getinfo ( handle, CURLINFO_EFFECTIVE_URL, &url ), CURLE_OK );
	ASSERT_NE ( url, nullptr );
	EXPECT_STREQ ( url, "http://127.0.0.1:1/" );
	curl_easy_cleanup ( handle );
}

//----------------------------------------------------------------//
TEST ( USSharedLibrary, AMissingLibraryOrSymbolAnswersNull ) {

	USSharedLibrary missing ( "libkavo-no-such-library.so.9" );
	// Capturing starts after the constructor, so the message is found only if the load is tried
	// when the symbol is asked for.
	testing::internal::CaptureStderr ();
	EXPECT_EQ ( missing.Symbol ( "anything" ), nullptr );
	EXPECT_FALSE ( missing.IsOpen ());
	EXPECT_NE ( testing::internal::GetCapturedStderr ().find ( "Unable to load libkavo-no-such-library.so.9" ), std::string::npos );

	USSharedLibrary c ( "libc.so.6" );
	// A symbol that exists comes first, so the library is known to be open and the null below can
	// only mean the symbol is missing.
	EXPECT_NE ( c.Symbol ( "strlen" ), nullptr );
	testing::internal::CaptureStderr ();
	EXPECT_EQ ( c.Symbol ( "kavo_no_such_function" ), nullptr );
	EXPECT_NE ( testing::internal::GetCapturedStderr ().find ( "Unable to find kavo_no_such_function in libc.so.6" ), std::string::npos );
}

//----------------------------------------------------------------//
// The open callback runs once, before the first symbol is answered.
TEST ( USSharedLibrary, TheOpenCallbackRunsOnceBeforeTheFirstSymbol ) {

	// Static, so that the lambda can count in it without capturing anything.
	static int opened = 0;
	USSharedLibrary library ( "libc.so.6", []( USSharedLibrary& self ) {
		++opened;
		// Lookup must already find symbols here, so the library is open by the time the callback
		// runs.
		EXPECT_NE ( self.Lookup ( "strlen" ), nullptr );
	});
	// Constructing the object alone does not run the callback; the first Symbol call does.
	EXPECT_EQ ( opened, 0 );
	EXPECT_NE ( library.Symbol ( "strlen" ), nullptr );
	EXPECT_NE ( library.Symbol ( "memcpy" ), nullptr );
	EXPECT_EQ ( opened, 1 );
}
