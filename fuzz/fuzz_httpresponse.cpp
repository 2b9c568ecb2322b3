// A response from an HTTP peer, fed to a task's header and body callbacks as
// the library would hand them over, without a network: status and header
// lines one by one up to the blank line, then the body in chunks.

#include "FuzzContext.h"
#include "FuzzInput.h"

#include "kgecore/data/KGEHttpTaskCurl.h"

#include <string>

//----------------------------------------------------------------//
// The harness takes a verb byte (from 6 on: the transfer ends failed) and a
// body chunk size byte, then the response.
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	static FuzzContext context;

	FuzzInput input ( data, size );
	u32 choice = input.Byte ();
	u32 verb = choice % 6;
	CURLcode result = (( choice / 6 ) % 2 ) ? CURLE_PARTIAL_FILE : CURLE_OK;
	size_t chunk = ( size_t )input.Byte () + 1;
	std::string response = input.Rest ();

	KGEHttpTaskCurl* task = new KGEHttpTaskCurl ();
	task->Retain ();
	task->SetVerb ( verb );
	task->Prepare ();

	size_t at = 0;
	while ( at < response.size ()) {
		size_t end = response.find ( '\n', at );
		end = end == std::string::npos ? response.size () : end + 1;
		std::string line = response.substr ( at, end - at );
		KGEHttpTaskCurl::OnHttpHeader ( &line [ 0 ], 1, line.size (), task );
		at = end;
		if (( line == "\n" ) || ( line == "\r\n" )) break;
	}
	for ( ; at < response.size (); at += chunk ) {
		std::string bytes = response.substr ( at, chunk );
		KGEHttpTaskCurl::OnHttpData ( &bytes [ 0 ], bytes.size (), 1, task );
	}
	task->Finish ( result );

	std::string body ( task->GetSize (), '\0' );
	task->GetData ( &body [ 0 ], task->GetSize ());
	task->Release ();
	return 0;
}
