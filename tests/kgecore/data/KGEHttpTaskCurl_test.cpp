/*
 * Checks the curl-based HTTP task end to end against a small HTTP server running in the same
 * process. A test describes a request on a task, performs it, and compares the response code,
 * headers, body and log with what the server was told to answer and what it recorded. Blocking
 * transfers finish inside the perform call, while background ones advance only when the transfer
 * manager or the simulation is pumped. Some tests skip the network and feed lines or bytes
 * straight to the task's callbacks, and others drive the same task from Lua scripts.
 */
#include "kgecore/data/KGECurlMultiMgr.h"
#include "kgecore/data/KGEHttpTaskCurl.h"
#include "kgecore/sim/KGESim.h"
#include "support/StartupFixture.h"
#include "support/TempDir.h"
#include "support/TestArchiveWriter.h"
#include "support/TestHttpServer.h"
#include "zlcore/zl_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

typedef TestHttpServer::Reply Reply;
typedef TestHttpServer::Request Request;

//----------------------------------------------------------------//
// The answers of the test peer, by request target.
Reply Answer ( const Request& request ) {

	const std::string& target = request.mTarget;
	// Headers and body are passed on as given, so a target states its own length or chunk framing.
	// That lets a target announce one thing and send another.
	auto respond = []( int status, std::vector < std::pair < std::string, std::string >> headers, const std::string& body ) {
		return Reply { TestHttpServer::Response ( status, headers, body )};
	};

	// A repeated name, padded values and a blank value exercise the header reading: the tests
	// expect "one" and " two " to become "one,two", and the two blanks to become an empty value
	// that is still present.
	if ( target == "/hello" ) return respond ( 200, {{ "X-Twice", "one" }, { "X-Twice", " two " }, { "X-Blank", "  " }, { "content-length", "11" }}, "hello world" );
	if ( target == "/capital" ) return Reply { TestHttpServer::Plain ( 200, "capital letters" )};
	// The framing is written by hand: a chunk of 5 bytes, "chunk", one of 3 bytes, "ed!", then the
	// closing zero chunk, which together decode to "chunked!".
	if ( target == "/chunked" ) return respond ( 200, {{ "Transfer-Encoding", "chunked" }}, "5\r\nchunk\r\n3\r\ned!\r\n0\r\n\r\n" );
	// Sends back the request's method and body, so a test can see from the answer alone what the
	// task sent.
	if ( target == "/echo" ) return respond ( 200, {{ "X-Method", request.mMethod }, { "Content-Length", std::to_string ( request.mBody.size ())}}, request.mBody );
	if ( target == "/missing" ) return respond ( 404, {{ "content-length", "9" }}, "not found" );
	if ( target == "/empty" ) return respond ( 204, {}, "" );
	if ( target == "/xml" ) return Reply { TestHttpServer::Plain ( 200, "<list n=\"2\"><item>a</item><item>b</item></list>" )};
	if ( target == "/cookie" ) return respond ( 200, {{ "Set-Cookie", "session=abc123; Path=/" }, { "Content-Length", "2" }}, "ok" );
	// Has to arrive later than the 1 second timeout of SlowPeerTimesOutWithCodeZero, and late
	// enough that tests can drop or abandon the transfer while it is still running.
	if ( target == "/slow" ) return Reply { TestHttpServer::Plain ( 200, "late" ), 5000 };
	// A reply with no response in it: the client gets no status line and must end with code 0.
	if ( target == "/close" ) return Reply {};
	// Redirects to itself without end, so the redirect limit is what stops the client.
	if ( target == "/loop" ) return respond ( 302, {{ "Location", "/loop" }, { "Content-Length", "0" }}, "" );
	// a redirect whose own announced length is shorter, and one whose is longer, than the final body
	if ( target == "/to-chunked" ) return respond ( 302, {{ "Location", "/chunked" }, { "content-length", "3" }}, "abc" );
	// The 40 filler bytes match the announced 40, so the redirect itself is well formed. Room kept
	// for them by mistake would show as a size of 40 on the final, empty 204.
	if ( target == "/to-empty" ) return respond ( 302, {{ "Location", "/empty" }, { "content-length", "40" }}, std::string ( 40, 'r' ));
	return Reply { TestHttpServer::Plain ( 404, "" )};
}

//================================================================//
// HttpTaskTest
//================================================================//
// A whole engine context and a plain HTTP peer on 127.0.0.1. Tasks made here
// are held by the test; background transfers are pumped as the frames do.
class HttpTaskTest : public StartupFixture {
protected:

	// A member is built before the test body and destroyed after TearDown, so the peer still
	// listens while tasks are released and the engine context closes.
	TestHttpServer                  mServer { Answer };
	// Holds one retain for each task made by NewTask, given back in TearDown.
	std::vector < KGEHttpTaskCurl* > mTasks;

	void TearDown () override {
		// The test's retains go first, while the context still exists. A task still in flight is
		// also held by its transfer, so this release alone does not end it.
		for ( KGEHttpTaskCurl* task : mTasks ) {
			task->Release ();
		}
		StartupFixture::TearDown ();
	}

	KGEHttpTaskCurl* NewTask () {
		// The retain taken here is the test's own, so a task at rest has a reference count of 1
		// and one in flight has 2. The tests of background transfers count on these numbers.
		KGEHttpTaskCurl* task = new KGEHttpTaskCurl ();
		task->Retain ();
		mTasks.push_back ( task );
		return task;
	}

	// A blocking GET of the peer's target.
	KGEHttpTaskCurl* Get ( const std::string& target, u32 timeout = 5 ) {
		// InitForGet resets the task, so the timeout and redirect settings are applied after it
		// and before the transfer starts.
		KGEHttpTaskCurl* task = NewTask ();
		task->InitForGet ( mServer.Url ( target ).c_str (), KGEHttpTaskBase::DEFAULT_USER_AGENT, false );
		task->SetTimeout ( timeout );
		// Without this a redirect is delivered as the final answer, as the unfollowed task in
		// RedirectsAreFollowedToTheFinalBody shows.
		task->SetFollowRedirects ( true );
		task->PerformSync ();
		return task;
	}

	// Pumps the background transfers as each frame does, until the test's
	// condition holds or ten seconds have gone by.
	bool PumpUntil ( const std::function < bool ()>& done ) {
		KGECurlMultiMgr* transfers = KGEGlobals::Get < KGECurlMultiMgr >();
		std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now () + std::chrono::seconds ( 10 );
		// The condition is tested before the first pump, so one that already holds costs no pump
		// at all. The steady clock keeps the deadline independent of changes to the system time.
		while ( !done () && ( std::chrono::steady_clock::now () < deadline )) {
			transfers->Process ();
			usleep ( 1000 );
		}
		// Asks once more after the loop, so a condition met by the last pump still counts as
		// success after the deadline. A condition with side effects therefore runs one time more
		// than the loop needs.
		return done ();
	}

	static std::string Body ( KGEHttpTaskCurl* task ) {
		// The string gets its full length first because GetData writes into it. With a size of 0,
		// taking the address of element 0 is still valid for a std::string.
		std::string body ( task->GetSize (), '\0' );
		// The count returned must equal the size, so a partial copy fails the calling test instead
		// of passing as a body padded with zero bytes.
		EXPECT_EQ ( task->GetData ( &body [ 0 ], task->GetSize ()), task->GetSize ());
		return body;
	}

	static std::string Header ( KGEHttpTaskCurl* task, const std::string& name ) {
		auto found = task->GetResponseHeaders ().find ( name );
		return found == task->GetResponseHeaders ().end () ? "<none>" : found->second;
	}

	// Runs a script with BASE set to the peer's address.
	void HttpScript ( const std::string& source ) {
		// Url is asked for an empty target, so scripts append their own, as in BASE .. "/hello".
		// Setting the global pops the pushed string and leaves the stack as it was.
		mState.PushString ( mServer.Url ( "" ).c_str ());
		lua_setglobal ( mState, "BASE" );
		// Goes before the script because scripts may call logged and clearLog.
		RegisterLogFunctions ();
		Script ( source );
	}
};

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, GetDeliversStatusHeadersAndBody ) {

	KGEHttpTaskCurl* task = Get ( "/hello" );
	EXPECT_EQ ( task->GetResponseCode (), 200u );
	EXPECT_EQ ( Body ( task ), "hello world" );
	EXPECT_EQ ( Header ( task, "X-Twice" ), "one,two" );
	EXPECT_EQ ( Header ( task, "X-Blank" ), "" );
	// Response header names are looked up with their case as the peer sent it.
	EXPECT_EQ ( Header ( task, "x-twice" ), "<none>" );
	EXPECT_EQ ( Header ( task, "content-length" ), "11" );

	// One blocking perform makes exactly one request.
	ASSERT_EQ ( mServer.Requests ().size (), 1u );
	Request request = mServer.Requests ()[ 0 ];
	EXPECT_EQ ( request.mMethod, "GET" );
	EXPECT_EQ ( request.Header ( "User-Agent" ), KGEHttpTaskBase::DEFAULT_USER_AGENT );
}

//----------------------------------------------------------------//
// Whether or not the length is announced in lower case, the body is whole.
TEST_F ( HttpTaskTest, BodiesArriveWholeHoweverTheirLengthIsTold ) {

	// The three cases take different paths to the same result: a lower-case length makes the task
	// reserve room up front, while the other two let the body grow as bytes arrive.
	const struct { const char* mTarget; const char* mBody; } cases [] = {
		{ "/hello", "hello world" },
		{ "/capital", "capital letters" },
		{ "/chunked", "chunked!" },
	};
	for ( const auto& each : cases ) {
		KGEHttpTaskCurl* task = Get ( each.mTarget );
		EXPECT_EQ ( task->GetResponseCode (), 200u ) << each.mTarget;
		EXPECT_EQ ( Body ( task ), each.mBody ) << each.mTarget;
	}
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, VerbsSendTheirMethodAndBody ) {

	const struct { u32 mVerb; const char* mMethod; bool mBody; } cases [] = {
		{ KGEHttpTaskBase::HTTP_POST, "POST", true },
		{ KGEHttpTaskBase::HTTP_PUT, "PUT", true },
		{ KGEHttpTaskBase::HTTP_DELETE, "DELETE", false },
		{ KGEHttpTaskBase::HTTP_GET, "GET", false },
	};
	// The length of 15 counts the 14 written bytes and the literal's closing zero. With a zero
	// byte inside and a byte above 127, the payload comes back whole only if its length, not a
	// terminator, decides what is sent.
	std::string payload ( "a\0binary\xff body", 15 );
	for ( const auto& each : cases ) {
		KGEHttpTaskCurl* task = NewTask ();
		task->SetUrl ( mServer.Url ( "/echo" ).c_str ());
		task->SetVerb ( each.mVerb );
		// DELETE and GET are sent without a body, so the echo announces length 0 and the expected
		// body is empty.
		if ( each.mBody ) {
			task->SetBody ( payload.data (), ( u32 )payload.size ());
		}
		task->PerformSync ();
		EXPECT_EQ ( task->GetResponseCode (), 200u ) << each.mMethod;
		EXPECT_EQ ( Header ( task, "X-Method" ), each.mMethod );
		EXPECT_EQ ( Body ( task ), each.mBody ? payload : "" ) << each.mMethod;
	}
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, HeadBringsHeadersAndNoBytes ) {

	KGEHttpTaskCurl* task = NewTask ();
	task->SetUrl ( mServer.Url ( "/hello" ).c_str ());
	task->SetVerb ( KGEHttpTaskBase::HTTP_HEAD );
	task->PerformSync ();
	EXPECT_EQ ( task->GetResponseCode (), 200u );
	// The length is reported as 11 although no bytes follow. A HEAD answer must keep the header
	// without reserving 11 bytes, which GetSize would otherwise show.
	EXPECT_EQ ( Header ( task, "content-length" ), "11" );
	EXPECT_EQ ( task->GetSize (), 0u );
	EXPECT_EQ ( mServer.Requests ()[ 0 ].mMethod, "HEAD" );
}

//----------------------------------------------------------------//
// An error answer ends without its body, and the length it announced
// reserves nothing.
TEST_F ( HttpTaskTest, ErrorAnswerHasItsCodeAndNoBytes ) {

	KGEHttpTaskCurl* task = Get ( "/missing" );
	EXPECT_EQ ( task->GetResponseCode (), 404u );
	EXPECT_EQ ( task->GetSize (), 0u );
	// A 404 is a completed answer, not a failed transfer, so no failure line may appear.
	EXPECT_FALSE ( Logged ( "failed after status" ));
}

//----------------------------------------------------------------//
// Each response of a redirect chain starts its own body, whatever the
// redirect announced.
TEST_F ( HttpTaskTest, RedirectsAreFollowedToTheFinalBody ) {

	// In the first case the redirect announces 3 bytes and the final body has 8, so room kept from
	// the redirect would make "chunked!" overflow. In the second it announces 40 and the final
	// body has none, so leftover room would show as 40 bytes.
	const struct { const char* mTarget; u32 mCode; const char* mBody; } cases [] = {
		{ "/to-chunked", 200, "chunked!" },
		{ "/to-empty", 204, "" },
	};
	for ( const auto& each : cases ) {
		KGEHttpTaskCurl* task = Get ( each.mTarget );
		EXPECT_EQ ( task->GetResponseCode (), each.mCode ) << each.mTarget;
		EXPECT_EQ ( Body ( task ), each.mBody ) << each.mTarget;
	}

	// Redirects are not followed unless asked for, and the 302 then counts as the answer, with its
	// own 3 byte body.
	KGEHttpTaskCurl* unfollowed = NewTask ();
	unfollowed->SetUrl ( mServer.Url ( "/to-chunked" ).c_str ());
	unfollowed->PerformSync ();
	EXPECT_EQ ( unfollowed->GetResponseCode (), 302u );
	EXPECT_EQ ( Body ( unfollowed ), "abc" );
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, RedirectLoopEndsWithALogLine ) {

	KGEHttpTaskCurl* task = Get ( "/loop" );
	// The last status is kept here although the transfer failed, unlike a body cut short, which
	// ends with code 0.
	EXPECT_EQ ( task->GetResponseCode (), 302u );
	EXPECT_TRUE ( Logged ( "failed after status 302" ));
	// The first request plus one for each redirect followed gives the upper bound of MAX_REDIRECTS
	// + 1.
	EXPECT_LE ( mServer.Requests ().size (), ( size_t )KGEHttpTaskCurl::MAX_REDIRECTS + 1 );
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, SlowPeerTimesOutWithCodeZero ) {

	std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now ();
	KGEHttpTaskCurl* task = Get ( "/slow", 1 );
	EXPECT_EQ ( task->GetResponseCode (), 0u );
	EXPECT_EQ ( task->GetSize (), 0u );
	// The bound leaves slack over the 1 second timeout on a busy machine, yet still tells a
	// timeout from waiting for the late answer.
	EXPECT_LT ( std::chrono::steady_clock::now () - start, std::chrono::seconds ( 4 ));
}

//----------------------------------------------------------------//
// No answer at all, or no usable address: the task still finishes, with 0.
TEST_F ( HttpTaskTest, FailedConnectionsFinishWithCodeZero ) {

	unsigned short closedPort = 0;
	{
		TestHttpServer gone ( Answer );
		// The port is read while the server lives. The server is destroyed at the end of the
		// block, so the number then belongs to a port where nothing listens.
		closedPort = gone.Port ();
	}
	// The list covers a peer that hangs up, addresses that cannot be parsed, a port without a
	// listener, and schemes other than HTTP. The last one points at the test peer's own port, so a
	// request sent there would be counted below.
	const std::string urls [] = {
		mServer.Url ( "/close" ),
		"",
		"not a url at all",
		"http://",
		"http://127.0.0.1:" + std::to_string ( closedPort ) + "/",
		"file:///etc/hostname",
		"ftp://127.0.0.1:" + std::to_string ( mServer.Port ()) + "/",
	};
	for ( const std::string& url : urls ) {
		KGEHttpTaskCurl* task = NewTask ();
		task->InitForGet ( url.c_str (), "agent", false );
		// Clears the lines of the previous address, so the check below can be met only by this
		// one.
		LuaReports::Lines ().clear ();
		task->PerformSync ();
		EXPECT_EQ ( task->GetResponseCode (), 0u ) << url;
		EXPECT_EQ ( task->GetSize (), 0u ) << url;
		EXPECT_TRUE ( Logged ( "failed before any status" )) << url;   // said once, with its reason
	}
	// Just the "/close" address reaches the peer with a request.
	EXPECT_EQ ( mServer.Requests ().size (), 1u );
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, RequestHeadersGoOutInNameOrderEmptyValuesIncluded ) {

	KGEHttpTaskCurl* task = NewTask ();
	// Setting a name again replaces its value, but names differing in case are separate entries:
	// "X-Alpha" ends as "replaced" and "x-alpha" is sent beside it.
	task->SetHeader ( "X-Zed", "last" );
	task->SetHeader ( "X-Alpha", "first" );
	task->SetHeader ( "X-Empty", "" );
	task->SetHeader ( "X-Alpha", "replaced" );
	task->SetHeader ( "x-alpha", "lower" );
	task->SetHeader ( "Accept", "" );         // one libcurl adds itself, sent empty all the same
	task->SetUrl ( mServer.Url ( "/hello" ).c_str ());
	task->PerformSync ();
	// The second perform has no reset between, so it shows that the request headers survive a
	// transfer and are sent again unchanged.
	task->PerformSync ();

	std::vector < Request > requests = mServer.Requests ();
	ASSERT_EQ ( requests.size (), 2u );
	for ( const Request& request : requests ) {
		std::vector < std::string > ours;
		for ( const auto& header : request.mHeaders ) {
			// Keeps the test's own headers, leaving out those that libcurl adds, such as Host.
			if (( header.first [ 0 ] == 'X' ) || ( header.first [ 0 ] == 'x' )) {
				ours.push_back ( header.first + "=" + header.second );
			}
		}
		// The order is by byte value, so capitals come before small letters and "x-alpha" follows
		// "X-Zed".
		EXPECT_EQ ( ours, ( std::vector < std::string > { "X-Alpha=replaced", "X-Empty=", "X-Zed=last", "x-alpha=lower" }));
		// Expects exactly one empty Accept. libcurl takes a custom line with a colon and no value
		// as an order to drop the header, so an empty value has to be handed over in another form
		// to reach the peer.
		EXPECT_EQ ( std::count_if ( request.mHeaders.begin (), request.mHeaders.end (), []( const auto& header ) {
			return header.first == "Accept" && header.second.empty ();
		}), 1 );
	}
	// a second transfer without reset adds its headers to the first one's
	EXPECT_EQ ( Header ( task, "X-Twice" ), "one,two,one,two" );
	// Headers gather across transfers but the body does not: the second response starts a new
	// body, so the text is not doubled.
	EXPECT_EQ ( Body ( task ), "hello world" );
}

//----------------------------------------------------------------//
// Lines that would break the limit, or carry a line of their own, are left
// out with a log line; the rest of the request goes.
TEST_F ( HttpTaskTest, OverlongAndBrokenRequestHeadersAreRefused ) {

	// The first two cases sit on either side of the limit. "X-Fits" has 6 letters and a value of
	// 1014, which with 3 more makes 1023 and is sent; one more letter in "X-Long" makes 1024 and
	// is left out.
	const struct { std::string mName; std::string mValue; bool mSent; } cases [] = {
		{ "X-Fits", std::string ( 1024 - 3 - 6 - 1, 'v' ), true },
		{ "X-Long", std::string ( 1024 - 3 - 6, 'v' ), false },
		{ "X-Huge", std::string ( 100000, 'v' ), false },
		{ "X-Split", "one\r\nX-Injected: two", false },
		{ std::string ( 2000, 'N' ), "v", false },
	};
	for ( const auto& each : cases ) {
		LuaReports::Lines ().clear ();
		KGEHttpTaskCurl* task = NewTask ();
		task->SetHeader ( each.mName, each.mValue );
		task->SetUrl ( mServer.Url ( "/hello" ).c_str ());
		task->PerformSync ();
		EXPECT_EQ ( task->GetResponseCode (), 200u );
		// The newest request belongs to this case, because the blocking perform has already
		// returned.
		Request request = mServer.Requests ().back ();
		// For a header that was left out the lookup must not give its value. The name is cut to 16
		// letters so that the 2000-letter one does not flood a failure message.
		EXPECT_EQ ( request.Header ( each.mName ) == each.mValue, each.mSent ) << each.mName.substr ( 0, 16 );
		EXPECT_EQ ( request.Header ( "X-Injected" ), "" );
		// Either message will do, since an overlong line and one with a line break are reported
		// differently. A header that was sent must cause neither.
		EXPECT_EQ ( Logged ( "is not sent" ) || Logged ( "holds a line break" ), !each.mSent ) << each.mName.substr ( 0, 16 );
	}
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, CookieJarIsWrittenAtResetAndCookieFileIsSent ) {

	TempDir temp;
	KGEHttpTaskCurl* task = NewTask ();
	task->SetCookieJar ( temp.Path ( "jar.txt" ).c_str ());
	task->SetUrl ( mServer.Url ( "/cookie" ).c_str ());
	task->PerformSync ();
	EXPECT_EQ ( task->GetResponseCode (), 200u );
	// libcurl writes its cookie jar when the handle is closed, not when the transfer ends, so
	// nothing can be read from the file before the reset.
	EXPECT_EQ ( temp.Read ( "jar.txt" ), "" );
	task->Reset ();
	// The jar is in the Netscape format, whose fields are separated by tabs with the name just
	// before the value.
	EXPECT_NE ( temp.Read ( "jar.txt" ).find ( "session\tabc123" ), std::string::npos ) << temp.Read ( "jar.txt" );

	// One Netscape cookie line: domain, whether subdomains match, path, whether HTTPS is required,
	// expiry (0 for a session cookie), name and value.
	ASSERT_TRUE ( temp.Write ( "sent.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tflavour\tmint\n" ));
	task->SetCookieFile ( temp.Path ( "sent.txt" ).c_str ());
	task->SetUrl ( mServer.Url ( "/hello" ).c_str ());
	task->PerformSync ();
	// The header holds the file's cookie alone. The session cookie from the earlier transfer is
	// not sent, so the reset left no cookies behind in the task.
	EXPECT_EQ ( mServer.Requests ().back ().Header ( "Cookie" ), "flavour=mint" );
}

//----------------------------------------------------------------//
// Relative names are the file layer's: against the engine's working folder.
TEST_F ( HttpTaskTest, CookiePathsGoThroughTheFileLayer ) {

	TempDir temp;
	// Remembers the working folder so that it can be put back at the end, since the tests that
	// follow run in the same process.
	char working [ PATH_MAX ];
	ASSERT_TRUE ( zl_getcwd ( working, sizeof ( working )));
	TestArchiveWriter archive;
	archive.AddFile ( "cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tpacked\tyes\n" );
	ASSERT_TRUE ( temp.Write ( "pack.zip", archive.Build ()));
	ASSERT_EQ ( zl_chdir ( temp.Path ().c_str ()), 0 );
	// The archive is named relative to the folder, so the mount has to come after the change of
	// folder above.
	ASSERT_EQ ( zl_mount_virtual ( "packed", "pack.zip" ), 0 );

	KGEHttpTaskCurl* task = NewTask ();
	task->SetCookieJar ( "relative-jar.txt" );
	task->SetUrl ( mServer.Url ( "/cookie" ).c_str ());
	task->PerformSync ();
	task->Reset ();
	EXPECT_NE ( temp.Read ( "relative-jar.txt" ).find ( "abc123" ), std::string::npos );

	// libcurl reads "-" as standard output for a jar and standard input for a cookie file, so that
	// name must not reach it. The packed paths lie inside an archive and are no files on disk that
	// libcurl could open itself.
	const struct { const char* mPath; bool mJar; } refused [] = {
		{ "", true },
		{ "-", true },
		{ "-", false },
		{ "packed/jar.txt", true },
		{ "packed/cookies.txt", false },
	};
	for ( const auto& each : refused ) {
		LuaReports::Lines ().clear ();
		KGEHttpTaskCurl* other = NewTask ();
		if ( each.mJar ) {
			other->SetCookieJar ( each.mPath );
		}
		else {
			other->SetCookieFile ( each.mPath );
		}
		// The log line must be there as soon as the path is set, before any transfer runs.
		EXPECT_TRUE ( Logged ( "refused" )) << each.mPath;
		other->SetUrl ( mServer.Url ( "/hello" ).c_str ());
		other->PerformSync ();
		// The archive's cookie matches the peer's address, so it would be sent here if the packed
		// file had been accepted. The request itself still goes out.
		EXPECT_EQ ( mServer.Requests ().back ().Header ( "Cookie" ), "" );
		other->Reset ();
	}
	// The mount and the working folder are undone while the temporary folder still exists, as it
	// is removed only when the test's scope ends.
	EXPECT_EQ ( zl_mount_virtual ( "packed", nullptr ), 0 );
	EXPECT_EQ ( zl_chdir ( working ), 0 );
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, SelfSignedHttpsPeerIsRefusedWithCodeZero ) {

	TestTlsIdentity identity;
	SSL_CTX* context = identity.MakeServerContext ();
	{
		TestHttpServer secure ( Answer, context );

		// the peer works for a client told to trust its certificate...
		std::string pem = identity.CertificatePem ();
		// The certificate is handed over from memory, and the copy flag makes libcurl keep its own
		// copy of the text.
		curl_blob authority = { &pem [ 0 ], pem.size (), CURL_BLOB_COPY };
		CURL* trusting = curl_easy_init ();
		curl_easy_setopt ( trusting, CURLOPT_URL, secure.Url ( "/empty" ).c_str ());
		curl_easy_setopt ( trusting, CURLOPT_CAINFO_BLOB, &authority );
		EXPECT_EQ ( curl_easy_perform ( trusting ), CURLE_OK );
		curl_easy_cleanup ( trusting );
		ASSERT_EQ ( secure.Requests ().size (), 1u );

		// ...while a task, which trusts only the system's authorities, is refused before it asks
		KGEHttpTaskCurl* task = NewTask ();
		task->InitForGet ( secure.Url ( "/hello" ).c_str (), "agent", false );
		task->PerformSync ();
		EXPECT_EQ ( task->GetResponseCode (), 0u );
		EXPECT_EQ ( task->GetSize (), 0u );
		// The peer accepted both connections but read one request: the task's connection ends in
		// the handshake, before a request line is sent. This also tells a certificate refusal from
		// a failure to connect.
		EXPECT_EQ ( secure.Accepted (), 2u );
		EXPECT_EQ ( secure.Requests ().size (), 1u );
	}
	// Freed after the inner block, whose end destroys the server that uses the context.
	SSL_CTX_free ( context );
}

//----------------------------------------------------------------//
// The header callback on its own: what the peer's lines make of the
// response headers and the room kept for the body.
TEST_F ( HttpTaskTest, ResponseLinesAreReadSafely ) {

	// Each row gives a header line, the verb and status it arrives under, the room expected for
	// the body, and the header expected afterwards. Room is reserved only for a lower-case length
	// that is a plain number in range, on a 200 answer that is not to HEAD. 4294967297 is 2 to the
	// 32nd plus 1, so cut to 32 bits it would wrongly reserve 1 byte. A value splits at the first
	// colon, giving "a:b", and a line with no colon is not stored.
	const struct { const char* mLine; u32 mVerb; const char* mStatus; u32 mPresized; const char* mName; const char* mValue; } cases [] = {
		{ "content-length: 5\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 5, "content-length", "5" },
		{ "content-length:12\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 12, "content-length", "12" },
		{ "content-length: \t 7 \r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 7, "content-length", "7" },
		{ "Content-Length: 5\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 0, "Content-Length", "5" },
		{ "content-length: -5\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 0, "content-length", "-5" },
		{ "content-length: abc\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 0, "content-length", "abc" },
		{ "content-length: 99999999999999999999999\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 0, "content-length", "99999999999999999999999" },
		{ "content-length: 4294967297\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 0, "content-length", "4294967297" },
		{ "content-length: 5\r\n", KGEHttpTaskBase::HTTP_HEAD, "HTTP/1.1 200 OK\r\n", 0, "content-length", "5" },
		{ "content-length: 5\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 404 Not Found\r\n", 0, "content-length", "5" },
		{ "content-lengthy: 5\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 0, "content-lengthy", "5" },
		{ "no colon here\r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 0, "no colon here\r\n", "<none>" },
		{ ":\r\n", KGEHttpTaskBase::HTTP_GET, "garbage\r\n", 0, "", "" },
		{ "X: a:b \r\n", KGEHttpTaskBase::HTTP_GET, "HTTP/1.1 200 OK\r\n", 0, "X", "a:b" },
	};
	for ( const auto& each : cases ) {
		KGEHttpTaskCurl* task = NewTask ();
		task->SetVerb ( each.mVerb );
		// Prepare makes the task ready for the callbacks without starting a transfer, so the lines
		// below can be fed in by hand.
		task->Prepare ();
		// The same order in which libcurl hands over a response: status line, header, then the
		// blank line that ends the headers. The status has to come first because it decides
		// whether a length reserves room.
		for ( const char* line : { each.mStatus, each.mLine, "\r\n" }) {
			std::string bytes ( line );
			// libcurl aborts a transfer when the header callback returns another count than it was
			// given, so even a malformed line must be reported as taken in full.
			EXPECT_EQ ( KGEHttpTaskCurl::OnHttpHeader ( &bytes [ 0 ], 1, bytes.size (), task ), bytes.size ());
		}
		// Before a byte has arrived GetSize gives the reserved room, which is how the test sees
		// the reservation.
		EXPECT_EQ ( task->GetSize (), each.mPresized ) << each.mLine;
		EXPECT_EQ ( Header ( task, each.mName ), each.mValue ) << each.mLine;

		// more than announced: the room takes what fits and fails the transfer
		std::string body = "hello, more than announced";
		// With 5 bytes reserved, the 26 byte body overflows: the callback keeps "hello" and
		// returns 0, which libcurl treats as a write error. With nothing reserved it takes the
		// whole body, also in the 404 and HEAD rows.
		EXPECT_EQ ( KGEHttpTaskCurl::OnHttpData ( &body [ 0 ], 1, body.size (), task ), each.mPresized ? 0u : body.size ()) << each.mLine;
		task->Finish ( CURLE_OK );
		// Finishing does not change what was kept: the bytes that fitted in the reserved room, or
		// the entire body where there was none.
		EXPECT_EQ ( Body ( task ), each.mPresized ? body.substr ( 0, each.mPresized ) : body ) << each.mLine;
	}
}

//----------------------------------------------------------------//
// Mended: a body that ends short, of its announced length or inside a chunk,
// is a failed transfer (code 0, logged with the library's text) that keeps
// only the bytes that came.
TEST_F ( HttpTaskTest, ABodyCutShortFailsWithTheBytesThatCame ) {

	// The second case announces 16 MiB for 3 bytes, so a size still showing the reserved room
	// would stand out. In the third the chunk promises 5 bytes and the connection ends after 3.
	const struct { const char* mName; const char* mValue; const char* mBody; } cases [] = {
		{ "content-length", "10", "abc" },
		{ "content-length", "16777216", "abc" },
		{ "Transfer-Encoding", "chunked", "5\r\nabc" },
	};
	for ( const auto& each : cases ) {
		TestHttpServer peer ([ & ]( const Request& ) {
			return Reply { TestHttpServer::Response ( 200, {{ each.mName, each.mValue }, { "Connection", "close" }}, each.mBody )};
		});
		LuaReports::Lines ().clear ();
		KGEHttpTaskCurl* task = NewTask ();
		task->SetUrl ( peer.Url ( "/" ).c_str ());
		task->PerformSync ();
		// The peer did send status 200, and the log says so, but the reported code is 0 so that
		// callers do not take the part for the whole.
		EXPECT_EQ ( task->GetResponseCode (), 0u ) << each.mValue;
		// Finishing must shrink the body from the announced length to the 3 bytes received.
		EXPECT_EQ ( Body ( task ), "abc" ) << each.mValue;
		EXPECT_TRUE ( Logged ( "failed after status 200" )) << each.mValue;
	}
}

//----------------------------------------------------------------//
// A body that would pass the most a response may hold fails the transfer
// (the body callback takes no more) with a log line; the bytes up to the
// limit are kept. An endless body from a peer, through the library's calls.
TEST_F ( HttpTaskTest, AnEndlessBodyFailsAtTheLargestResponse ) {

	KGEHttpTaskCurl* task = NewTask ();
	task->Prepare ();
	// A status line and no length, so the body has no reserved room and grows with each call up to
	// the general limit.
	std::string status = "HTTP/1.1 200 OK\r\n";
	KGEHttpTaskCurl::OnHttpHeader ( &status [ 0 ], 1, status.size (), task );

	// Chunks of 1 MiB divide the limit of 268435456 bytes exactly: 256 of them fill it, and the
	// next one has no room at all.
	std::string chunk ( 1 << 20, 'x' );
	u32 taken = 0;
	// The loop goes on when the total equals the limit, because the call after that is the one
	// that must be refused. If nothing were refused, the first test would still end the loop one
	// chunk past the limit.
	while (( taken <= KGEHttpTaskCurl::MAX_RESPONSE_SIZE ) && ( KGEHttpTaskCurl::OnHttpData ( &chunk [ 0 ], 1, chunk.size (), task ) == chunk.size ())) {
		taken += ( u32 )chunk.size ();
	}
	EXPECT_EQ ( taken, KGEHttpTaskCurl::MAX_RESPONSE_SIZE );
	EXPECT_TRUE ( Logged ( "is longer than 268435456 bytes, the most a response may hold; the transfer fails" ));

	// The code libcurl gives when the body callback takes fewer bytes than offered, passed in by
	// hand as no transfer is running.
	task->Finish ( CURLE_WRITE_ERROR );
	EXPECT_EQ ( task->GetResponseCode (), 0u );
	EXPECT_EQ ( task->GetSize (), KGEHttpTaskCurl::MAX_RESPONSE_SIZE );
}

//----------------------------------------------------------------//
// Bytes the response cannot take fail the transfer: a chunked body longer
// than the length it also announced.
TEST_F ( HttpTaskTest, BytesTheResponseRefusesFailTheTransfer ) {

	// With chunked encoding libcurl follows the chunks and ignores the length, yet the header
	// callback still sees the length and reserves 3 bytes. The 6 byte chunk then does not fit, so
	// the task, not the library, is what fails the transfer.
	TestHttpServer peer ([]( const Request& ) {
		return Reply { TestHttpServer::Response ( 200, {{ "content-length", "3" }, { "Transfer-Encoding", "chunked" }}, "6\r\nabcdef\r\n0\r\n\r\n" )};
	});
	KGEHttpTaskCurl* task = NewTask ();
	task->SetUrl ( peer.Url ( "/" ).c_str ());
	task->PerformSync ();
	EXPECT_EQ ( task->GetResponseCode (), 0u );
	EXPECT_EQ ( Body ( task ), "abc" );
	EXPECT_TRUE ( Logged ( "failed after status 200" ));
}

//----------------------------------------------------------------//
// The library reads no more than was announced.
TEST_F ( HttpTaskTest, LongBodyIsCutAtItsAnnouncedLength ) {

	// Without chunked encoding libcurl itself stops after 3 bytes. The callback is never offered
	// the rest, so this is a success with code 200, unlike the case above.
	TestHttpServer peer ([]( const Request& ) {
		return Reply { TestHttpServer::Response ( 200, {{ "content-length", "3" }, { "Connection", "close" }}, "abcdef" )};
	});
	KGEHttpTaskCurl* task = NewTask ();
	task->SetUrl ( peer.Url ( "/" ).c_str ());
	task->PerformSync ();
	EXPECT_EQ ( task->GetResponseCode (), 200u );
	EXPECT_EQ ( Body ( task ), "abc" );
}

//----------------------------------------------------------------//
// Lengths the library won't take, and a length far beyond the body, fail
// the transfer after the status line; one too long to read at all is
// ignored and the body ends with the connection.
TEST_F ( HttpTaskTest, UnusableLengthsFromThePeerAreSurvived ) {

	// 4294967297 is a valid length for libcurl, so that transfer fails because the connection
	// closes after 4 bytes. The 23-digit number fits no integer type the library uses, and the
	// body then runs until the connection closes, giving 200.
	const struct { const char* mLength; u32 mCode; } cases [] = {
		{ "-5", 0 },
		{ "abc", 0 },
		{ "99999999999999999999999", 200 },
		{ "4294967297", 0 },
	};
	for ( const auto& each : cases ) {
		const char* length = each.mLength;
		TestHttpServer peer ([ length ]( const Request& ) {
			return Reply { TestHttpServer::Response ( 200, {{ "content-length", length }, { "Connection", "close" }}, "tiny" )};
		});
		KGEHttpTaskCurl* task = NewTask ();
		task->SetUrl ( peer.Url ( "/" ).c_str ());
		task->PerformSync ();
		EXPECT_EQ ( task->GetResponseCode (), each.mCode ) << length;
		// Whatever length was announced, the size may not exceed the 4 bytes of "tiny". Fewer are
		// allowed, since a transfer failed at its headers brings none.
		EXPECT_LE ( task->GetSize (), 4u ) << length;
	}
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, AsyncTransferFinishesInALaterFrame ) {

	u32 calls = 0;
	KGEHttpTaskCurl* task = NewTask ();
	task->InitForGet ( mServer.Url ( "/hello" ).c_str (), "agent", false );
	task->PerformAsync ();
	KGECurlMultiMgr* transfers = KGEGlobals::Get < KGECurlMultiMgr >();
	EXPECT_TRUE ( task->IsInFlight ());
	// One retain is the test's and one is the transfer's, which keeps the task alive while it runs
	// even if its owner lets go.
	EXPECT_EQ ( task->GetRefCount (), 2u );

	// a second start while it runs is refused
	task->PerformAsync ();
	EXPECT_TRUE ( Logged ( "performAsync refused" ));
	// A blocking perform is refused too while the background transfer runs, and the count below
	// shows that neither refusal added a second entry.
	task->PerformSync ();
	EXPECT_TRUE ( Logged ( "performSync refused" ));
	EXPECT_EQ ( transfers->CountTasks (), 1u );

	EXPECT_TRUE ( PumpUntil ([ & ]() { calls += task->GetResponseCode () ? 1 : 0; return !task->IsInFlight (); }));
	EXPECT_EQ ( task->GetResponseCode (), 200u );
	EXPECT_EQ ( Body ( task ), "hello world" );
	// Finishing gives back the transfer's retain and takes the task off the manager's list.
	EXPECT_EQ ( task->GetRefCount (), 1u );
	EXPECT_EQ ( transfers->CountTasks (), 0u );
	// The two refused starts sent nothing to the peer.
	EXPECT_EQ ( mServer.Requests ().size (), 1u );

	// again, without reset
	task->PerformAsync ();
	EXPECT_TRUE ( PumpUntil ([ & ]() { return !task->IsInFlight (); }));
	EXPECT_EQ ( mServer.Requests ().size (), 2u );
	// With the second transfer finished too, the manager has nothing left to pump.
	EXPECT_FALSE ( transfers->HasMoreWork ());
}

//----------------------------------------------------------------//
// A reset while the transfer runs drops it: no finish, no retain left.
TEST_F ( HttpTaskTest, ResetInFlightDropsTheTransfer ) {

	KGEHttpTaskCurl* task = NewTask ();
	task->InitForGet ( mServer.Url ( "/slow" ).c_str (), "agent", false );
	task->PerformAsync ();
	// One pump gets the transfer going, so the reset below meets a running transfer and not merely
	// a queued one.
	KGEGlobals::Get < KGECurlMultiMgr >()->Process ();
	// InitForGet resets the task, which takes it out of the manager and gives back the transfer's
	// retain at once, without waiting for the slow answer.
	task->InitForGet ( mServer.Url ( "/hello" ).c_str (), "agent", false );
	EXPECT_FALSE ( task->IsInFlight ());
	EXPECT_EQ ( task->GetRefCount (), 1u );
	EXPECT_EQ ( KGEGlobals::Get < KGECurlMultiMgr >()->CountTasks (), 0u );
	// The task can be used again straight away: this perform is not refused, and the body is that
	// of the new request.
	task->PerformSync ();
	EXPECT_EQ ( Body ( task ), "hello world" );
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, TwoAsyncTransfersFinishTogether ) {

	KGEHttpTaskCurl* first = NewTask ();
	KGEHttpTaskCurl* second = NewTask ();
	first->InitForGet ( mServer.Url ( "/hello" ).c_str (), "agent", false );
	second->InitForGet ( mServer.Url ( "/chunked" ).c_str (), "agent", false );
	// Both are started before the first pump, so the manager has to carry two transfers at a time
	// and hand each answer to its own task.
	first->PerformAsync ();
	second->PerformAsync ();
	EXPECT_TRUE ( PumpUntil ([ & ]() { return !first->IsInFlight () && !second->IsInFlight (); }));
	EXPECT_EQ ( Body ( first ), "hello world" );
	EXPECT_EQ ( Body ( second ), "chunked!" );
}

//----------------------------------------------------------------//
// The simulation pumps the transfers each frame, also while paused.
TEST_F ( HttpTaskTest, PausedSimulationStillPumpsTransfers ) {

	Script ( "KGESim.pauseTimer ( true )" );
	KGEHttpTaskCurl* task = NewTask ();
	task->InitForGet ( mServer.Url ( "/hello" ).c_str (), "agent", false );
	task->PerformAsync ();
	KGESim* sim = KGEGlobals::Get < KGESim >();
	std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now () + std::chrono::seconds ( 10 );
	// Has its own loop because PumpUntil calls the transfer manager directly, which would hide
	// whether the simulation pumps it. Only the simulation's update runs here.
	while ( task->IsInFlight () && ( std::chrono::steady_clock::now () < deadline )) {
		sim->Update ();
		usleep ( 1000 );
	}
	EXPECT_EQ ( task->GetResponseCode (), 200u );
}

//================================================================//
// the Lua face
//================================================================//

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, ScriptsDescribePerformAndRead ) {

	// Counting with select tells a call that returns nothing from one that returns nil. The fourth
	// argument of httpGet makes it block, so the callback has run by the next line. The callback
	// fires once per transfer: /hello, /xml, /hello and /missing make the fourth entry the 404. A
	// body that is not XML parses to nil.
	HttpScript ( R"(
		local count = function ( ... ) return select ( '#', ... ) end
		assert ( KGEHttpTaskCurl.HTTP_GET == 0 and KGEHttpTaskCurl.HTTP_HEAD == 1 and KGEHttpTaskCurl.HTTP_POST == 2 )
		assert ( KGEHttpTaskCurl.HTTP_PUT == 3 and KGEHttpTaskCurl.HTTP_DELETE == 4 )

		local task = KGEHttpTaskCurl.new ()
		assert ( task:getResponseCode () == 0 and task:getSize () == 0 )
		assert ( count ( task:getString ()) == 0 and count ( task:parseXml ()) == 0 )
		assert ( task:getResponseHeader ( "X-Twice" ) == nil )

		-- the callback runs before a blocking perform returns
		local seen = {}
		task:setCallback ( function ( t, code ) seen [ #seen + 1 ] = { t, code } end )
		task:httpGet ( BASE .. "/hello", nil, false, true )
		assert ( #seen == 1 and seen [ 1 ][ 1 ] == task and seen [ 1 ][ 2 ] == 200 )
		assert ( task:getString () == "hello world" and task:getSize () == 11 )
		assert ( task:getResponseHeader ( "X-Twice" ) == "one,two" and task:getResponseHeader ( "x-twice" ) == nil )

		task:httpGet ( BASE .. "/xml", "agent", false, true )
		local root = task:parseXml ()
		assert ( root.type == "list" and root.attributes.n == "2" and #root.children.item == 2 )
		task:httpGet ( BASE .. "/hello", "agent", false, true )
		assert ( task:parseXml () == nil )

		task:httpGet ( BASE .. "/missing", "agent", false, true )
		assert ( task:getResponseCode () == 404 and task:getSize () == 0 and count ( task:getString ()) == 0 )
		assert ( #seen == 4 and seen [ 4 ][ 2 ] == 404 )

		-- an error in the callback is reported and goes no further
		task:setCallback ( function () error ( "the callback fails" ) end )
		task:httpGet ( BASE .. "/hello", nil, false, true )
		assert ( task:getResponseCode () == 200 )
	)" );
	// The script ran to its end, so the callback's error did not reach it and is found in the log
	// instead.
	EXPECT_TRUE ( Logged ( "the callback fails" ));
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, ScriptsPostBuffersAndStrings ) {

	// Both kinds of body may hold zero bytes. After the post with 42 the task keeps its old
	// address and body, so "string bytes" is echoed again and, with no reset, the method header
	// gathers to "POST,POST". For the same reason later checks look only at the last three letters
	// of that header. The final two calls pass a bad argument and an object of the wrong class,
	// and count zero results.
	HttpScript ( R"(
		local task = KGEHttpTaskCurl.new ()
		local buffer = KGEDataBuffer.new ()
		buffer:setString ( "buffer\0bytes" )
		task:httpPost ( BASE .. "/echo", buffer, nil, false, true )
		assert ( task:getResponseCode () == 200 and task:getString () == "buffer\0bytes" )
		task:httpPost ( BASE .. "/echo", "string bytes", nil, false, true )
		assert ( task:getString () == "string bytes" )

		-- data of another kind: no reset, no new settings, but performed all the same
		task:httpPost ( BASE .. "/hello", 42, nil, false, true )
		assert ( task:getString () == "string bytes" and task:getResponseHeader ( "X-Method" ) == "POST,POST" )
		clearLog ()
		task:httpPost ( BASE .. "/hello", KGEMemStream.new (), nil, false, true )
		assert ( logged ( "Bad cast" ))

		task:setUrl ( BASE .. "/echo" )
		task:setVerb ( KGEHttpTaskCurl.HTTP_PUT )
		task:setBody ( "put body" )
		task:performSync ()
		assert ( task:getString () == "put body" and task:getResponseHeader ( "X-Method" ):sub ( -3 ) == "PUT" )
		-- an unknown verb keeps the method
		task:setVerb ( 9 )
		task:performSync ()
		assert ( task:getResponseHeader ( "X-Method" ):sub ( -3 ) == "PUT" )

		-- wrong arguments change nothing and return nothing
		assert ( select ( '#', task:setTimeout ( "x" )) == 0 )
		assert ( select ( '#', task.getSize ( KGEDataBuffer.new ())) == 0 )
	)" );
}

//----------------------------------------------------------------//
// Without type checks, missing arguments take their defaults.
TEST_F ( HttpTaskTest, ScriptSettersFallBackToTheirDefaults ) {

	// The task is stored in a global so that the C++ side can fetch it and the second script can
	// go on using it. Values other than the defaults are set first, so falling back to the
	// defaults can be seen.
	HttpScript ( R"(
		probe = KGEHttpTaskCurl.new ()
		probe:setTimeout ( 3 )
		probe:setFollowRedirects ( true )
	)" );
	lua_getglobal ( mState, "probe" );
	KGEHttpTaskCurl* probe = mState.GetObjectArg < KGEHttpTaskCurl >( -1, false );
	ASSERT_TRUE ( probe );
	// Clearing the stack does not endanger the pointer, because the global still refers to the
	// task.
	mState.SetStackTop ( 0 );
	EXPECT_EQ ( probe->GetTimeout (), 3u );

	// Type checks are off just for the calls with missing arguments and are turned on again in the
	// same script. The 302 shows that the missing redirect argument means not following.
	HttpScript ( R"(
		KGELogMgr.setTypeCheckLuaParams ( false )
		probe:setTimeout ()
		probe:setFollowRedirects ()
		probe:setUrl ( BASE .. "/to-chunked" )
		probe:performSync ()
		KGELogMgr.setTypeCheckLuaParams ( true )
		assert ( probe:getResponseCode () == 302 )
	)" );
	EXPECT_EQ ( probe->GetTimeout (), KGEHttpTaskBase::DEFAULT_TIMEOUT );
}

//----------------------------------------------------------------//
TEST_F ( HttpTaskTest, VerboseModeTracesTheTransfer ) {

	// Both settings run, so the test also shows that nothing is traced when verbose is off.
	for ( bool verbose : { true, false }) {
		KGEHttpTaskCurl* task = NewTask ();
		task->InitForGet ( mServer.Url ( "/hello" ).c_str (), "custom agent", verbose );
		// libcurl writes its verbose trace to standard error. The capture surrounds only the
		// perform, so output from elsewhere does not mix in.
		testing::internal::CaptureStderr ();
		task->PerformSync ();
		std::string trace = testing::internal::GetCapturedStderr ();
		EXPECT_EQ ( trace.find ( "GET /hello" ) != std::string::npos, verbose ) << trace;
		EXPECT_EQ ( mServer.Requests ().back ().Header ( "User-Agent" ), "custom agent" );
	}
}

//----------------------------------------------------------------//
// A task that a script lets go of still calls back, and is collected once
// nothing holds it.
TEST_F ( HttpTaskTest, DroppedAsyncTaskStillCallsBack ) {

	// httpGet with just an address runs in the background, so no code has been recorded yet. The
	// weak table does not keep the task alive, and the local is cleared before collecting, so what
	// still holds the task is its running transfer.
	HttpScript ( R"(
		weak = setmetatable ( {}, { __mode = "v" } )
		codes = {}
		local task = KGEHttpTaskCurl.new ()
		task:setCallback ( function ( t, code ) codes [ #codes + 1 ] = code end )
		task:httpGet ( BASE .. "/hello" )
		assert ( #codes == 0 )
		weak [ 1 ] = task
		task = nil
		collectgarbage ()
		assert ( weak [ 1 ] ~= nil )
	)" );
	// The callback runs during a pump, so the script's own list is polled until one code has
	// arrived.
	EXPECT_TRUE ( PumpUntil ([ this ]() { return Text ( "#codes" ) == "1"; }));
	EXPECT_EQ ( Text ( "codes [ 1 ]" ), "200" );
	// With the transfer finished nothing refers to the task any longer, so collecting must empty
	// the weak entry.
	Script ( "collectgarbage () collectgarbage () assert ( weak [ 1 ] == nil )" );
}

//----------------------------------------------------------------//
// The context may close with transfers in flight: nothing finishes, and
// nothing is left behind (the leak checker watches).
TEST_F ( HttpTaskTest, ContextClosesWithTransfersInFlight ) {

	// One task is dropped by the script and one is kept in a global, so the context closes over
	// both kinds of ownership.
	HttpScript ( R"(
		called = false
		local task = KGEHttpTaskCurl.new ()
		task:setCallback ( function () called = true end )
		task:httpGet ( BASE .. "/slow" )
		held = KGEHttpTaskCurl.new ()
		held:httpGet ( BASE .. "/slow" )
	)" );
	// A third task is held from C++. TearDown releases it while its transfer still holds it, and
	// the context closes after that.
	KGEHttpTaskCurl* task = NewTask ();
	task->InitForGet ( mServer.Url ( "/slow" ).c_str (), "agent", false );
	task->PerformAsync ();
	// Starts the transfers for real, so that connections are open when the context closes.
	KGEGlobals::Get < KGECurlMultiMgr >()->Process ();
	EXPECT_EQ ( KGEGlobals::Get < KGECurlMultiMgr >()->CountTasks (), 3u );
	// Checks that the callback has not run so far. The rest of the test is the tear-down, which
	// has to let go of the three tasks listed above.
	EXPECT_EQ ( Text ( "called" ), "false" );
}

} // namespace
