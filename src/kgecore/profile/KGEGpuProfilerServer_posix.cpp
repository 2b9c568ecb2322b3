/*
 * Serves one local TCP client from the frame loop without waiting on the network. Poll drives it:
 * without a client it accepts one, otherwise it sends queued text, checks the idle limit and reads
 * at most one message. Send appends to the same queue and starts sending at once; what the socket
 * does not take leaves on later Poll or Send calls. Either path can end in Disconnect, so the
 * client is checked again after each SendQueued inside Poll.
 */
#include "kgecore/profile/KGEGpuProfilerServer.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/system/USClock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

//----------------------------------------------------------------//
bool IsReadable ( int socket ) {

	// The zero timeout makes poll return at once. Hang-ups and errors count as readable so that
	// the following recv runs and discovers the closed connection.
	pollfd entry = { socket, POLLIN, 0 };
	return ( poll ( &entry, 1, 0 ) > 0 ) && ( entry.revents & ( POLLIN | POLLHUP | POLLERR ));
}

//----------------------------------------------------------------//
// A message as one short line: cut, and its control bytes shown as '?'.
std::string LoggedText ( const std::string& message ) {

	std::string text = message.substr ( 0, KGEGpuProfilerServer::LOGGED_MESSAGE_LENGTH );
	for ( char& c : text ) {
		// The cast keeps bytes from 0x80 up out of the control range where char is signed.
		if (( unsigned char )c < 0x20 || c == 0x7f ) c = '?';
	}
	return message.size () > text.size () ? text + "..." : text;
}

//----------------------------------------------------------------//
void CloseSocket ( int& socket ) {

	if ( socket >= 0 ) {
		close ( socket );
		// The -1 is what HasClient and IsListening test, and it makes a second close do nothing.
		socket = -1;
	}
}

} // namespace

//================================================================//
// KGEGpuProfilerServer
//================================================================//

//----------------------------------------------------------------//
// The client socket does not block: receives and sends take what is there.
void KGEGpuProfilerServer::Accept () {

	// The listening socket is left in blocking mode, so accept without this check would stall the
	// frame until someone connects.
	if ( !IsReadable ( this->mListenSocket )) return;

	sockaddr_in address = {};
	socklen_t size = sizeof ( address );
	int client = accept ( this->mListenSocket, ( sockaddr* )&address, &size );
	if ( client < 0 ) return;

	fcntl ( client, F_SETFL, fcntl ( client, F_GETFL, 0 ) | O_NONBLOCK );
	char text [ INET_ADDRSTRLEN ] = "";
	inet_ntop ( AF_INET, &address.sin_addr, text, sizeof ( text ));

	this->mClientSocket = client;
	this->mClientAddress = text;
	// The idle time counts from the connection; a value left by an earlier client could drop the
	// new one on the next Poll.
	this->mLastActivity = USClock::GetSeconds ();
	KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "KGEGpuProfiler connected to: %s\n", text );
}

//----------------------------------------------------------------//
void KGEGpuProfilerServer::Disconnect () {

	KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "KGEGpuProfiler diconnected from: %s\n", this->mClientAddress.c_str ());
	CloseSocket ( this->mClientSocket );
	this->mClientAddress.clear ();
	// Unsent text is discarded so that the next client does not start with the rest of a reply
	// meant for this one.
	this->mOutgoing.clear ();
	this->mOutgoingSent = 0;
}

//----------------------------------------------------------------//
bool KGEGpuProfilerServer::Listen ( u16 port ) {

	this->Stop ();

	int server = socket ( AF_INET, SOCK_STREAM, 0 );
	if ( server < 0 ) return false;

	int reuse = 1;
	setsockopt ( server, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof ( reuse ));

	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl ( INADDR_LOOPBACK );
	address.sin_port = htons ( port );

	socklen_t size = sizeof ( address );
	// getsockname overwrites the address with the bound one, which gives the real port when 0 was
	// asked for.
	if (( bind ( server, ( sockaddr* )&address, sizeof ( address )) != 0 ) || ( listen ( server, 1 ) != 0 ) || ( getsockname ( server, ( sockaddr* )&address, &size ) != 0 )) {
		close ( server );
		return false;
	}
	this->mListenSocket = server;
	this->mPort = ntohs ( address.sin_port );
	return true;
}

//----------------------------------------------------------------//
bool KGEGpuProfilerServer::Poll ( std::string& message ) {

	if ( !this->IsListening ()) return false;

	if ( !this->HasClient ()) {
		this->Accept ();
		return false;
	}

	this->SendQueued ();
	// Checked after sending, so bytes the client has just taken count as activity.
	if ( this->HasClient () && ( USClock::GetSeconds () - this->mLastActivity > CLIENT_TIMEOUT )) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGEGpuProfiler: the client %s was idle for %g seconds\n", this->mClientAddress.c_str (), CLIENT_TIMEOUT );
		this->Disconnect ();
	}
	if ( !this->HasClient () || !IsReadable ( this->mClientSocket )) return false;

	// The extra zeroed byte terminates a message that fills all 256 bytes.
	char buffer [ RECEIVE_SIZE + 1 ] = {};
	ssize_t received = recv ( this->mClientSocket, buffer, RECEIVE_SIZE, 0 );
	if ( received < 0 && ( errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR )) return false;
	// Zero means the client closed its end; a negative result here is a real error, as the
	// harmless ones returned above.
	if ( received <= 0 ) {
		this->Disconnect ();
		return false;
	}
	// The message is the text up to the first zero byte, as a C string reads it.
	message = buffer;
	this->mLastActivity = USClock::GetSeconds ();
	KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "KGEGpuProfiler received a message from %s: %s\n", this->mClientAddress.c_str (), LoggedText ( message ).c_str ());
	return true;
}

//----------------------------------------------------------------//
bool KGEGpuProfilerServer::Send ( const std::string& text ) {

	if ( !this->HasClient ()) return false;
	// Only unsent bytes count. The subtraction cannot wrap, because this check keeps them within
	// the limit: with 16777000 queued, 216 more bytes fit and 217 are refused.
	if ( text.size () > MAX_QUEUED_BYTES - this->GetQueuedBytes ()) return false;

	this->mOutgoing.erase ( 0, this->mOutgoingSent );
	this->mOutgoingSent = 0;
	this->mOutgoing += text;
	this->SendQueued ();
	// True means the text was accepted, not delivered; SendQueued may already have dropped the
	// client.
	return true;
}

//----------------------------------------------------------------//
// Pieces of at most SEND_PIECE bytes until the client's buffer is full; a
// broken connection ends the client.
void KGEGpuProfilerServer::SendQueued () {

	while ( this->HasClient () && ( this->mOutgoingSent < this->mOutgoing.size ())) {

		size_t size = this->mOutgoing.size () - this->mOutgoingSent;
		// A queue of 5000 bytes goes out as 2048, 2048 and 904.
		size = size < SEND_PIECE ? size : SEND_PIECE;
		// MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE, which
		// by default ends the process.
		ssize_t sent = send ( this->mClientSocket, this->mOutgoing.data () + this->mOutgoingSent, size, MSG_NOSIGNAL | MSG_DONTWAIT );
		if ( sent < 0 ) {
			if ( errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ) return;
			this->Disconnect ();
			return;
		}
		this->mOutgoingSent += ( size_t )sent;
		this->mLastActivity = USClock::GetSeconds ();
	}
	if ( this->mOutgoingSent == this->mOutgoing.size ()) {
		this->mOutgoing.clear ();
		this->mOutgoingSent = 0;
	}
}

//----------------------------------------------------------------//
void KGEGpuProfilerServer::Stop () {

	CloseSocket ( this->mClientSocket );
	CloseSocket ( this->mListenSocket );
	this->mClientAddress.clear ();
	this->mOutgoing.clear ();
	this->mOutgoingSent = 0;
	this->mPort = 0;
}

//----------------------------------------------------------------//
KGEGpuProfilerServer::~KGEGpuProfilerServer () {
	this->Stop ();
}
