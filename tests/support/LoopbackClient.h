#ifndef TESTS_LOOPBACK_CLIENT_H
#define TESTS_LOOPBACK_CLIENT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// A TCP client of a server on 127.0.0.1, for tests. Reads never block;
// the test drives the server between them.
class LoopbackClient {
	int     mSocket = -1;

public:

	explicit LoopbackClient ( unsigned short port ) {
		mSocket = socket ( AF_INET, SOCK_STREAM, 0 );
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl ( INADDR_LOOPBACK );
		address.sin_port = htons ( port );
		if ( connect ( mSocket, ( sockaddr* )&address, sizeof ( address )) != 0 ) {
			this->Close ();
		}
	}

	~LoopbackClient () { this->Close (); }
	LoopbackClient ( const LoopbackClient& ) = delete;
	LoopbackClient& operator = ( const LoopbackClient& ) = delete;

	bool IsConnected () const { return mSocket >= 0; }

	void Close () {
		if ( mSocket >= 0 ) close ( mSocket );
		mSocket = -1;
	}

	bool Send ( const std::string& text ) {
		return send ( mSocket, text.data (), text.size (), MSG_NOSIGNAL ) == ( ssize_t )text.size ();
	}

	// What has arrived so far; false when the server closed the connection.
	bool Receive ( std::string& text ) {
		char buffer [ 4096 ];
		pollfd entry = { mSocket, POLLIN, 0 };
		while ( poll ( &entry, 1, 0 ) > 0 ) {
			ssize_t size = recv ( mSocket, buffer, sizeof ( buffer ), 0 );
			if ( size <= 0 ) return false;
			text.append ( buffer, ( size_t )size );
		}
		return true;
	}

	// A socket bound and listening on an ephemeral 127.0.0.1 port, to make
	// that port taken.
	static int ListenAnywhere ( unsigned short& port ) {
		int server = socket ( AF_INET, SOCK_STREAM, 0 );
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl ( INADDR_LOOPBACK );
		socklen_t size = sizeof ( address );
		bind ( server, ( sockaddr* )&address, sizeof ( address ));
		listen ( server, 1 );
		getsockname ( server, ( sockaddr* )&address, &size );
		port = ntohs ( address.sin_port );
		return server;
	}
};

#endif
