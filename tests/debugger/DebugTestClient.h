#ifndef DEBUG_TEST_CLIENT_H
#define DEBUG_TEST_CLIENT_H

// A front end for tests: plain blocking sockets on loopback, the generated
// message classes, and a listener for the status broadcast.

#include "debug.pb.h"
#include "broadcast.pb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

//================================================================//
// DebugTestClient
//================================================================//
class DebugTestClient {
public:

	int mSocket = -1;

	//----------------------------------------------------------------//
	bool Connect ( uint16_t port, double timeoutSeconds = 10.0 ) {
		this->mSocket = socket ( AF_INET, SOCK_STREAM, 0 );
		timeval timeout = { ( time_t )timeoutSeconds, ( suseconds_t )(( timeoutSeconds - ( time_t )timeoutSeconds ) * 1e6 )};
		setsockopt ( this->mSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof ( timeout ));
		setsockopt ( this->mSocket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof ( timeout ));
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl ( INADDR_LOOPBACK );
		address.sin_port = htons ( port );
		return connect ( this->mSocket, ( sockaddr* )&address, sizeof ( address )) == 0;
	}

	//----------------------------------------------------------------//
	void Close () {
		if ( this->mSocket >= 0 ) {
			close ( this->mSocket );
			this->mSocket = -1;
		}
	}

	//----------------------------------------------------------------//
	static std::string Frame ( const std::string& body ) {
		uint32_t length = ( uint32_t )body.size ();
		std::string frame = { ( char )( length >> 24 ), ( char )( length >> 16 ), ( char )( length >> 8 ), ( char )length };
		return frame + body;
	}

	//----------------------------------------------------------------//
	static std::string Frame ( const debug::DebugRequestMessage& request ) {
		return Frame ( request.SerializeAsString ());
	}

	//----------------------------------------------------------------//
	// Exactly n bytes, or false at a time-out or the end of the stream.
	bool ReadBytes ( void* buffer, size_t n ) {
		size_t done = 0;
		while ( done < n ) {
			ssize_t got = recv ( this->mSocket, ( char* )buffer + done, n - done, 0 );
			if ( got <= 0 ) return false;
			done += ( size_t )got;
		}
		return true;
	}

	//----------------------------------------------------------------//
	// The next frame's body; false at a time-out, the end, or the zero frame
	// (then zeroFrame is set).
	bool ReadFrame ( std::string& body, bool* zeroFrame = nullptr ) {
		uint8_t header [ 4 ];
		if ( !this->ReadBytes ( header, 4 )) return false;
		uint32_t length = (( uint32_t )header [ 0 ] << 24 ) | (( uint32_t )header [ 1 ] << 16 ) | (( uint32_t )header [ 2 ] << 8 ) | header [ 3 ];
		if ( zeroFrame ) *zeroFrame = ( length == 0 );
		if ( length == 0 ) return false;
		body.resize ( length );
		return this->ReadBytes ( &body [ 0 ], length );
	}

	//----------------------------------------------------------------//
	bool ReadResponse ( debug::DebugResponseMessage& response ) {
		std::string body;
		return this->ReadFrame ( body ) && response.ParsePartialFromString ( body );
	}

	//----------------------------------------------------------------//
	// Skips log lines and other kinds until a response carrying the extension.
	template < typename ID >
	bool ReadUntil ( const ID& extension, debug::DebugResponseMessage& response ) {
		for ( int i = 0; i < 1000; ++i ) {
			if ( !this->ReadResponse ( response )) return false;
			if ( response.HasExtension ( extension )) return true;
		}
		return false;
	}

	//----------------------------------------------------------------//
	// Reads until the peer closes: true when the last frame was the zero frame.
	bool ReadsZeroFrameThenEnd () {
		std::string body;
		bool zero = false;
		while ( this->ReadFrame ( body, &zero )) {}
		if ( !zero ) return false;
		char byte;
		return recv ( this->mSocket, &byte, 1, 0 ) == 0;
	}

	//----------------------------------------------------------------//
	bool SendBytes ( const std::string& bytes ) {
		return send ( this->mSocket, bytes.data (), bytes.size (), MSG_NOSIGNAL ) == ( ssize_t )bytes.size ();
	}

	//----------------------------------------------------------------//
	bool Send ( const debug::DebugRequestMessage& request ) {
		return this->SendBytes ( Frame ( request ));
	}

	//----------------------------------------------------------------//
	template < typename ID >
	bool SendEmpty ( const ID& extension ) {
		debug::DebugRequestMessage request;
		request.MutableExtension ( extension );
		return this->Send ( request );
	}

	//----------------------------------------------------------------//
	~DebugTestClient () {
		this->Close ();
	}
};

//================================================================//
// BroadcastListener
//================================================================//
// Joins the announcement group on the loopback interface.
class BroadcastListener {
public:

	int mSocket = -1;

	//----------------------------------------------------------------//
	BroadcastListener () {
		this->mSocket = socket ( AF_INET, SOCK_DGRAM, 0 );
		int on = 1;
		setsockopt ( this->mSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof ( on ));
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_port = htons ( 42085 );
		inet_pton ( AF_INET, "225.0.0.3", &address.sin_addr );
		bind ( this->mSocket, ( sockaddr* )&address, sizeof ( address ));
		ip_mreq membership = {};
		inet_pton ( AF_INET, "225.0.0.3", &membership.imr_multiaddr );
		membership.imr_interface.s_addr = htonl ( INADDR_LOOPBACK );
		setsockopt ( this->mSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof ( membership ));
		timeval timeout = { 1, 0 };
		setsockopt ( this->mSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof ( timeout ));
	}

	//----------------------------------------------------------------//
	// The next announcement of the given process. Other games on the machine
	// may announce any number of times meanwhile, and a program started on a
	// loaded machine may take long to announce: only a test that fails waits
	// out the minute.
	bool Receive ( int pid, broadcast::status_update& update ) {
		char buffer [ 4096 ];
		auto deadline = std::chrono::steady_clock::now () + std::chrono::minutes ( 1 );
		while ( std::chrono::steady_clock::now () < deadline ) {
			ssize_t got = recv ( this->mSocket, buffer, sizeof ( buffer ), 0 );
			if (( got < 0 ) && ( errno != EAGAIN ) && ( errno != EWOULDBLOCK ) && ( errno != EINTR )) return false;
			if (( got >= 0 ) && update.ParseFromArray ( buffer, ( int )got ) && ( update.pid () == pid )) return true;
		}
		return false;
	}

	//----------------------------------------------------------------//
	~BroadcastListener () {
		close ( this->mSocket );
	}
};

#endif
