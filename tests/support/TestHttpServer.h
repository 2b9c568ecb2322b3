/*
 * Gives tests an HTTP or HTTPS peer inside their own process. TestTlsIdentity makes the
 * certificate and the server context; TestHttpServer listens, and its callbacks run on one thread:
 * OnAccept, OnRead until a request is complete, the handler, Send at once or from OnTimer, and
 * OnWritten to close. Tests read the requests and the accept count from their own thread under a
 * mutex. A context passed in must outlive the server, and destroying the server stops the loop and
 * joins its thread before freeing anything.
 */
#ifndef TESTS_TEST_HTTP_SERVER_H
#define TESTS_TEST_HTTP_SERVER_H

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/bufferevent_ssl.h>
#include <event2/event.h>
#include <event2/listener.h>
#include <event2/thread.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

//================================================================//
// TestTlsIdentity
//================================================================//
// A key and a self-signed certificate for "localhost" and 127.0.0.1, made
// fresh by each test that needs an HTTPS peer; no authority vouches for it.
class TestTlsIdentity {
private:

	EVP_PKEY*   mKey = nullptr;
	X509*       mCert = nullptr;

public:

	//----------------------------------------------------------------//
	// The certificate in PEM form, for a client told to trust it.
	std::string CertificatePem () const {
		BIO* bio = BIO_new ( BIO_s_mem ());
		PEM_write_bio_X509 ( bio, this->mCert );
		char* text = nullptr;
		// text points into the BIO's own buffer, so the bytes are copied out before BIO_free.
		long length = BIO_get_mem_data ( bio, &text );
		std::string pem ( text, ( size_t )length );
		BIO_free ( bio );
		return pem;
	}

	//----------------------------------------------------------------//
	// A server context presenting the certificate; the caller frees it.
	SSL_CTX* MakeServerContext () const {
		SSL_CTX* context = SSL_CTX_new ( TLS_server_method ());
		// The context takes its own references to the certificate and key, so it may outlive this
		// identity.
		SSL_CTX_use_certificate ( context, this->mCert );
		SSL_CTX_use_PrivateKey ( context, this->mKey );
		return context;
	}

	//----------------------------------------------------------------//
	TestTlsIdentity () {
		this->mKey = EVP_EC_gen ( "P-256" );
		this->mCert = X509_new ();
		// The version field counts from zero: 2 means X.509 v3, which the extensions below need.
		X509_set_version ( this->mCert, 2 );
		ASN1_INTEGER_set ( X509_get_serialNumber ( this->mCert ), 1 );
		X509_gmtime_adj ( X509_getm_notBefore ( this->mCert ), -3600 );
		X509_gmtime_adj ( X509_getm_notAfter ( this->mCert ), 3600 );
		X509_set_pubkey ( this->mCert, this->mKey );

		X509_NAME* name = X509_get_subject_name ( this->mCert );
		X509_NAME_add_entry_by_txt ( name, "CN", MBSTRING_ASC, ( const unsigned char* )"localhost", -1, -1, 0 );
		X509_set_issuer_name ( this->mCert, name );

		X509V3_CTX v3;
		X509V3_set_ctx ( &v3, this->mCert, this->mCert, nullptr, nullptr, 0 );
		const char* const extensions [][ 2 ] = {
			{ "subjectAltName", "DNS:localhost,IP:127.0.0.1" },
			{ "basicConstraints", "critical,CA:TRUE" },
		};
		for ( const auto& extension : extensions ) {
			X509_EXTENSION* made = X509V3_EXT_conf ( nullptr, &v3, extension [ 0 ], extension [ 1 ]);
			X509_add_ext ( this->mCert, made, -1 );
			X509_EXTENSION_free ( made );
		}
		// Signing comes last, as the signature covers the fields set above.
		X509_sign ( this->mCert, this->mKey, EVP_sha256 ());
	}

	~TestTlsIdentity () {
		X509_free ( this->mCert );
		EVP_PKEY_free ( this->mKey );
	}
};

//================================================================//
// TestHttpServer
//================================================================//
// An HTTP/1.1 peer on 127.0.0.1 at a port the system picks, run by libevent
// on its own thread, plain or over TLS. Each connection carries one request:
// the handler (on the server thread) answers with the raw bytes to send, so
// tests can send what no proper server would; the connection closes once
// they are out. A reply may wait before it goes, to stand for a slow peer.
class TestHttpServer {
public:

	struct Request {
		std::string     mMethod;
		std::string     mTarget;
		std::vector < std::pair < std::string, std::string >> mHeaders;   // in the order sent
		std::string     mBody;

		// The first value of a header, by name without regard to case; empty when absent.
		std::string Header ( const std::string& name ) const {
			for ( const auto& header : this->mHeaders ) {
				if ( strcasecmp ( header.first.c_str (), name.c_str ()) == 0 ) return header.second;
			}
			return "";
		}
	};

	struct Reply {
		std::string     mBytes;             // nothing: the connection closes at once
		int             mDelayMs = 0;
	};

	// Runs on the server thread with no lock held, so it may call Requests; blocking in it stalls
	// every connection, which mDelayMs avoids.
	typedef std::function < Reply ( const Request& )> Handler;

	//----------------------------------------------------------------//
	// A whole response: status line, the headers as given, a body.
	static std::string Response ( int status, const std::vector < std::pair < std::string, std::string >>& headers, const std::string& body ) {
		// Nothing is added or corrected, so a test can state a false length or repeat a header.
		// Plain ( 404, "no" ) gives the status line, "Content-Length: 2", an empty line and "no".
		std::string bytes = "HTTP/1.1 " + std::to_string ( status ) + " Status\r\n";
		for ( const auto& header : headers ) {
			bytes += header.first + ": " + header.second + "\r\n";
		}
		return bytes + "\r\n" + body;
	}

	// A response with a "Content-Length" that tells the truth.
	static std::string Plain ( int status, const std::string& body ) {
		return Response ( status, {{ "Content-Length", std::to_string ( body.size ())}}, body );
	}

private:

	struct Connection {
		TestHttpServer*     mServer;
		bufferevent*        mEvent;
		event*              mTimer = nullptr;
		std::string         mPending;
	};

	Handler                     mHandler;
	SSL_CTX*                    mTls;
	event_base*                 mBase = nullptr;
	evconnlistener*             mListener = nullptr;
	event*                      mStop = nullptr;
	// Touched only by the server thread until the destructor has joined it, hence no lock.
	std::set < Connection* >    mConnections;
	unsigned short              mPort = 0;
	std::thread                 mThread;

	mutable std::mutex          mMutex;
	std::vector < Request >     mRequests;
	unsigned                    mAccepted = 0;

	//----------------------------------------------------------------//
	void Close ( Connection* connection ) {
		// The timer and the bufferevent go first because their callbacks carry this pointer. It is
		// dangling on return, so callers must not use it again.
		if ( connection->mTimer ) event_free ( connection->mTimer );
		bufferevent_free ( connection->mEvent );
		this->mConnections.erase ( connection );
		delete connection;
	}

	//----------------------------------------------------------------//
	// Parses the request once its head and announced body are in.
	static bool ReadRequest ( evbuffer* input, Request& request ) {

		// The input is copied, not drained, so an incomplete request stays buffered and the next
		// read parses it again from the start.
		size_t length = evbuffer_get_length ( input );
		std::string bytes ( length, '\0' );
		evbuffer_copyout ( input, &bytes [ 0 ], length );
		size_t headEnd = bytes.find ( "\r\n\r\n" );
		if ( headEnd == std::string::npos ) return false;

		size_t lineEnd = bytes.find ( "\r\n" );
		std::string line = bytes.substr ( 0, lineEnd );
		size_t space = line.find ( ' ' );
		request.mMethod = line.substr ( 0, space );
		// The target lies between the first and last space: in "GET /a HTTP/1.1" they are at 3 and
		// 6, so two characters from 4 give "/a".
		request.mTarget = line.substr ( space + 1, line.rfind ( ' ' ) - space - 1 );

		for ( size_t at = lineEnd + 2; at < headEnd; ) {
			size_t end = bytes.find ( "\r\n", at );
			std::string header = bytes.substr ( at, end - at );
			size_t colon = header.find ( ':' );
			size_t value = header.find_first_not_of ( ' ', colon + 1 );
			request.mHeaders.emplace_back ( header.substr ( 0, colon ), value == std::string::npos ? "" : header.substr ( value ));
			at = end + 2;
		}
		std::string announced = request.Header ( "Content-Length" );
		size_t bodySize = announced.empty () ? 0 : std::stoul ( announced );
		// The 4 skips the line ends that close the head: with headEnd at 34 and an announced
		// length of 3, at least 41 bytes must be in.
		if ( length < headEnd + 4 + bodySize ) return false;
		request.mBody = bytes.substr ( headEnd + 4, bodySize );
		return true;
	}

	//----------------------------------------------------------------//
	static void Send ( Connection* connection ) {
		// An empty reply writes nothing, so OnWritten would not run; the connection is closed here
		// instead.
		if ( connection->mPending.empty ()) {
			connection->mServer->Close ( connection );
			return;
		}
		bufferevent_write ( connection->mEvent, connection->mPending.data (), connection->mPending.size ());
	}

	//----------------------------------------------------------------//
	static void OnAccept ( evconnlistener*, evutil_socket_t socket, sockaddr*, int, void* server ) {
		TestHttpServer* self = ( TestHttpServer* )server;
		// BEV_OPT_CLOSE_ON_FREE hands the socket, and over TLS the SSL object, to the bufferevent,
		// so Close need not free them.
		bufferevent* made = self->mTls ?
			bufferevent_openssl_socket_new ( self->mBase, socket, SSL_new ( self->mTls ), BUFFEREVENT_SSL_ACCEPTING, BEV_OPT_CLOSE_ON_FREE ) :
			bufferevent_socket_new ( self->mBase, socket, BEV_OPT_CLOSE_ON_FREE );
		Connection* connection = new Connection { self, made, nullptr, "" };
		self->mConnections.insert ( connection );
		{
			std::lock_guard < std::mutex > lock ( self->mMutex );
			++self->mAccepted;
		}
		bufferevent_setcb ( made, OnRead, nullptr, OnEvent, connection );
		bufferevent_enable ( made, EV_READ | EV_WRITE );
	}

	//----------------------------------------------------------------//
	static void OnEvent ( bufferevent*, short what, void* context ) {
		// A finished TLS handshake also arrives here, as BEV_EVENT_CONNECTED, and must leave the
		// connection open. A client that closes during a delay ends the connection early, and
		// Close frees the timer with it.
		if ( what & ( BEV_EVENT_EOF | BEV_EVENT_ERROR )) {
			Connection* connection = ( Connection* )context;
			connection->mServer->Close ( connection );
		}
	}

	//----------------------------------------------------------------//
	static void OnRead ( bufferevent* made, void* context ) {
		Connection* connection = ( Connection* )context;
		TestHttpServer* self = connection->mServer;
		// Once a reply is chosen, later input is ignored. Both tests are needed, as a delayed
		// empty reply has only the timer to show for it.
		if ( connection->mTimer || !connection->mPending.empty ()) return;

		Request request;
		if ( !ReadRequest ( bufferevent_get_input ( made ), request )) return;
		{
			std::lock_guard < std::mutex > lock ( self->mMutex );
			// Recorded before the handler runs, so a client holding a reply finds its request in
			// Requests.
			self->mRequests.push_back ( request );
		}
		Reply reply = self->mHandler ( request );
		connection->mPending = reply.mBytes;
		bufferevent_setcb ( made, OnRead, OnWritten, OnEvent, connection );
		if ( reply.mDelayMs > 0 ) {
			timeval delay = { reply.mDelayMs / 1000, ( reply.mDelayMs % 1000 ) * 1000 };
			connection->mTimer = evtimer_new ( self->mBase, OnTimer, connection );
			evtimer_add ( connection->mTimer, &delay );
			return;
		}
		// May delete the connection, so nothing that uses it can follow.
		Send ( connection );
	}

	//----------------------------------------------------------------//
	static void OnTimer ( evutil_socket_t, short, void* context ) {
		Send (( Connection* )context );
	}

	//----------------------------------------------------------------//
	static void OnWritten ( bufferevent*, void* context ) {
		Connection* connection = ( Connection* )context;
		connection->mServer->Close ( connection );
	}

public:

	//----------------------------------------------------------------//
	unsigned Accepted () const {
		std::lock_guard < std::mutex > lock ( this->mMutex );
		return this->mAccepted;
	}

	unsigned short Port () const { return this->mPort; }

	std::vector < Request > Requests () const {
		std::lock_guard < std::mutex > lock ( this->mMutex );
		return this->mRequests;
	}

	std::string Url ( const std::string& target ) const {
		return std::string ( this->mTls ? "https" : "http" ) + "://127.0.0.1:" + std::to_string ( this->mPort ) + target;
	}

	//----------------------------------------------------------------//
	// With a TLS context (kept by the caller) the peer speaks HTTPS.
	explicit TestHttpServer ( Handler handler, SSL_CTX* tls = nullptr ) :
		mHandler ( std::move ( handler )),
		mTls ( tls ) {

		// Must come before event_base_new, so that the base gets the locks that event_active from
		// the destructor's thread relies on; the static runs it once a process.
		static const int threads = evthread_use_pthreads ();
		( void )threads;
		this->mBase = event_base_new ();

		// The port stays 0, which lets the system choose a free one; getsockname reads it back.
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl ( INADDR_LOOPBACK );
		this->mListener = evconnlistener_new_bind ( this->mBase, OnAccept, this, LEV_OPT_CLOSE_ON_FREE | LEV_OPT_REUSEABLE, 16, ( sockaddr* )&address, sizeof ( address ));

		socklen_t size = sizeof ( address );
		getsockname ( evconnlistener_get_fd ( this->mListener ), ( sockaddr* )&address, &size );
		this->mPort = ntohs ( address.sin_port );
		// an event, not a bare loop break, so that a stop before the loop starts still counts
		this->mStop = event_new ( this->mBase, -1, 0, []( evutil_socket_t, short, void* base ) { event_base_loopbreak (( event_base* )base ); }, this->mBase );
		this->mThread = std::thread ([ this ]() { event_base_dispatch ( this->mBase ); });
	}

	~TestHttpServer () {
		// Wakes the loop from this thread; mStop has no socket or timeout, so nothing else
		// triggers it.
		event_active ( this->mStop, 0, 0 );
		this->mThread.join ();
		event_free ( this->mStop );
		// The loop no longer runs, so this thread may close what is left; unsent replies are
		// dropped. Connections and listener must go before the base they are registered with.
		while ( !this->mConnections.empty ()) {
			this->Close ( *this->mConnections.begin ());
		}
		evconnlistener_free ( this->mListener );
		event_base_free ( this->mBase );
	}
};

#endif
