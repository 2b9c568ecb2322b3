/*
 * Runs a libevent loop on its own thread that accepts debugger front ends on loopback, cuts their
 * bytes into requests for the owner and announces the port by multicast. Bytes travel from
 * OnConnectionRead through ReadFrames to the owner's queue, while answers come back through Send
 * and Append. The list lock guards the connection list, the fields and reference counts of its
 * records, and the owner pointer. A connection closes in steps: BeginClose marks it and sends a
 * zero frame, FreeBuffer drops the buffer, and pruning removes the record. Stop must have joined
 * the thread before the destructor may free what the loop uses.
 */
#include "debugger/Src/DebugServer.h"
#include "debugger/Src/DebugFrame.h"
#include "debugger/Src/DebugPlatform.h"
#include "debugger/Src/ScriptDebugger.h"

#include "broadcast.pb.h"
#include "zlcore/ZLMemoryReserve.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/listener.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {

const char* const   BROADCAST_GROUP     = "225.0.0.3";
const uint16_t      BROADCAST_PORT      = 42085;
const timeval       BROADCAST_PERIOD    = { 0, 250000 };
// Stop may wait this long twice, so a thread that won't end holds the caller for up to 3 seconds.
const double        JOIN_SECONDS        = 1.5;
const int           LISTEN_BACKLOG      = 128;
// Freeing a buffer also closes its socket. Deferred callbacks run from the loop and not inside a
// call such as bufferevent_write, and they run without the buffer's own lock. Both matter because
// Append writes while holding the list lock and the callbacks take that same lock: run inline, or
// with the buffer locked, they could deadlock.
const int           BUFFER_OPTIONS      = BEV_OPT_CLOSE_ON_FREE | BEV_OPT_THREADSAFE | BEV_OPT_DEFER_CALLBACKS | BEV_OPT_UNLOCK_CALLBACKS;

//----------------------------------------------------------------//
sockaddr_in LoopbackAddress ( uint16_t port ) {
	// Port 0 lets the system choose a free port at bind time, which is what both sockets below ask
	// for.
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl ( INADDR_LOOPBACK );
	address.sin_port = htons ( port );
	return address;
}

//----------------------------------------------------------------//
// The network thread's callbacks come from the event loop, where nothing may
// throw: one that finds no memory drops its work (a datagram, a front end's
// frames read again with the next bytes), memory is said to have run out,
// and the loop goes on.
template < typename WORK >
void OnLoop ( WORK&& work ) {
	try {
		work ();
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
	}
}

} // namespace

//----------------------------------------------------------------//
evutil_socket_t CreateBroadcastSocket () {

	evutil_socket_t fd = socket ( AF_INET, SOCK_DGRAM, 0 );
	if ( fd < 0 ) return -1;

	// The announcement stays on this machine: sent from the loopback address,
	// on the loopback interface, looped back, one hop.
	in_addr loopback;
	loopback.s_addr = htonl ( INADDR_LOOPBACK );
	sockaddr_in source = LoopbackAddress ( 0 );
	unsigned char loop = 1;
	unsigned char ttl = 1;
	// The chain stops at the first call that fails, so one cleanup path closes the descriptor for
	// every case.
	bool ready =
		( bind ( fd, ( sockaddr* )&source, sizeof ( source )) == 0 ) &&
		( setsockopt ( fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof ( loopback )) == 0 ) &&
		( setsockopt ( fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof ( loop )) == 0 ) &&
		( setsockopt ( fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ( ttl )) == 0 ) &&
		( evutil_make_socket_nonblocking ( fd ) == 0 );
	if ( !ready ) {
		evutil_closesocket ( fd );
		return -1;
	}
	return fd;
}

//----------------------------------------------------------------//
evconnlistener* CreateDebugListener ( event_base* base ) {

	evutil_socket_t fd = socket ( AF_INET, SOCK_STREAM, 0 );
	if ( fd < 0 ) return nullptr;

	int on = 1;
	sockaddr_in address = LoopbackAddress ( 0 );
	bool ready =
		( evutil_make_socket_nonblocking ( fd ) == 0 ) &&
		( setsockopt ( fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof ( on )) == 0 ) &&
		( bind ( fd, ( sockaddr* )&address, sizeof ( address )) == 0 );

	// On success the listener owns the descriptor and closes it when freed; on failure it is still
	// ours to close. The callback is null here, so nothing is accepted until Run sets one, though
	// the socket already listens and the backlog can fill.
	evconnlistener* listener = ready ? evconnlistener_new ( base, nullptr, nullptr, LEV_OPT_CLOSE_ON_FREE | LEV_OPT_THREADSAFE, LISTEN_BACKLOG, fd ) : nullptr;
	if ( !listener ) {
		evutil_closesocket ( fd );
	}
	return listener;
}

//================================================================//
// DebugServer
//================================================================//

//----------------------------------------------------------------//
// Under the list lock. Refused frames and a front end that stopped reading
// both end here.
void DebugServer::Append ( DebugConnection* connection, const uint8_t* frame, size_t length ) {

	// A closing connection has its zero frame queued already, and nothing may follow that.
	if ( connection->mClosed || !connection->mBuffer ) return;

	// Counts bytes accepted by earlier writes but not yet taken by the socket. The limit is 64 <<
	// 20 = 67108864: with 67108860 pending, a frame of 4 bytes still fits, while one of 5 closes
	// the connection.
	size_t pending = evbuffer_get_length ( bufferevent_get_output ( connection->mBuffer ));
	if ( pending + length > MAX_PENDING_OUTPUT ) {
		DebugOutputLine ( "QN2trel: front end stopped reading, closing it" );
		this->BeginClose ( connection );
		return;
	}
	bufferevent_write ( connection->mBuffer, frame, length );
}

//----------------------------------------------------------------//
// Under the list lock: the zero frame goes out, then the buffer frees itself
// once written or at its next event.
void DebugServer::BeginClose ( DebugConnection* connection ) {

	// Read before the flag is set, so a second call finds the connection closed and sends no
	// second zero frame.
	bool open = !connection->mClosed && connection->mBuffer;
	connection->mClosed = true;
	if ( !open ) return;

	static const uint8_t zeroFrame [ DEBUG_FRAME_HEADER ] = { 0, 0, 0, 0 };
	bufferevent* buffer = connection->mBuffer;
	// With reading off, no further request is cut from this connection while its output drains.
	bufferevent_disable ( buffer, EV_READ );
	// The callbacks are swapped before the write, so that the write's completion reaches
	// OnFreeOnWrite. The zero frame queues behind any output still pending, which is therefore
	// sent first.
	bufferevent_setcb ( buffer, nullptr, OnFreeOnWrite, OnFreeOnEvent, connection );
	bufferevent_write ( buffer, zeroFrame, sizeof ( zeroFrame ));
	bufferevent_enable ( buffer, EV_WRITE );
}

//----------------------------------------------------------------//
void DebugServer::Broadcast () {

	broadcast::status_update update;
	update.set_port ( this->mPort );
	update.set_pid ( this->mProcessID );
	update.set_exe_path ( this->mExecutablePath );
	// A null name leaves the field unset, while an empty name is still sent as a name.
	if ( this->mHasInstanceName ) {
		update.set_instance_name ( this->mInstanceName );
	}
	std::string datagram = update.SerializeAsString ();

	sockaddr_in group = {};
	group.sin_family = AF_INET;
	group.sin_port = htons ( BROADCAST_PORT );
	inet_pton ( AF_INET, BROADCAST_GROUP, &group.sin_addr );
	// a lost datagram is followed by the next one
	( void )sendto ( this->mBroadcastSocket, datagram.data (), datagram.size (), 0, ( sockaddr* )&group, sizeof ( group ));
}

//----------------------------------------------------------------//
// Network thread, from the stop event.
void DebugServer::CloseAll () {

	// The loop runs for as long as it has events pending. Removing the timer and disabling the
	// listener leaves just the connections, so dispatch returns by itself once their buffers have
	// been freed.
	if ( this->mBroadcastTimer ) {
		event_del ( this->mBroadcastTimer );
	}
	evconnlistener_disable ( this->mListener );

	ScopedLock lock ( this->mListLock );
	for ( DebugConnection* connection : this->mConnections ) {
		this->BeginClose ( connection );
	}
}

//----------------------------------------------------------------//
DebugServer::DebugServer ( ScriptDebugger* owner, event_base* base, evconnlistener* listener, evutil_socket_t broadcastSocket, const char* instanceName ) :
	mOwner ( owner ),
	mProcessID (( int )getpid ()),
	mExecutablePath ( GetExecutablePath ()),
	mInstanceName ( instanceName ? instanceName : "" ),
	mHasInstanceName ( instanceName != nullptr ),
	mEventBase ( base ),
	mListener ( listener ),
	mBroadcastSocket ( broadcastSocket ),
	mListLock ( CreateLock ()) {

	this->mConnections.reserve ( 8 );
	// The event has no descriptor and is never added, so it does not keep the loop alive; it fires
	// solely when Stop activates it.
	this->mStopEvent = event_new ( base, -1, 0, OnStop, this );
	// Started last, because Run uses the fields set above. If it fails, mThread stays null, Stop
	// returns early and the destructor still frees everything.
	this->mThread = StartThread ( ThreadMain, this );
	if ( !this->mThread ) {
		DebugOutputLine ( "QN2trel: could not start the network thread" );
	}
}

//----------------------------------------------------------------//
DebugServer::~DebugServer () {

	this->Stop ();
	if ( this->mThreadStuck ) return;    // the loop may still use all of it

	// The thread has ended: what is left is ours alone.
	for ( DebugConnection* connection : this->mConnections ) {
		// Buffers remain here when the loop was broken off before their zero frames were written.
		if ( connection->mBuffer ) {
			bufferevent_free ( connection->mBuffer );
		}
		delete connection;
	}
	this->mConnections.clear ();

	// Events and the listener belong to the base, so they are freed before it.
	event_free ( this->mStopEvent );
	evutil_closesocket ( this->mBroadcastSocket );
	evconnlistener_free ( this->mListener );
	event_base_free ( this->mEventBase );
	DestroyLock ( this->mListLock );
}

//----------------------------------------------------------------//
void DebugServer::FreeBuffer ( DebugConnection* connection ) {

	ScopedLock lock ( this->mListLock );
	connection->mClosed = true;
	// The null test lets this run again for a connection already released. Clearing the pointer
	// under the lock keeps Append on the main thread from writing to a freed buffer, and makes the
	// record ready for pruning.
	if ( connection->mBuffer ) {
		bufferevent_free ( connection->mBuffer );
		connection->mBuffer = nullptr;
	}
}

//----------------------------------------------------------------//
bool DebugServer::HasConnections () {

	ScopedLock lock ( this->mListLock );
	for ( DebugConnection* connection : this->mConnections ) {
		// The flag is set as soon as closing begins, so a connection still flushing its zero frame
		// is not counted.
		if ( !connection->mClosed ) return true;
	}
	return false;
}

//----------------------------------------------------------------//
void DebugServer::OnAccept ( evconnlistener* listener, evutil_socket_t socket, sockaddr* address, int length, void* arg ) {

	DebugServer* server = ( DebugServer* )arg;

	// From here the buffer owns the socket, so the failure path below frees the buffer alone; only
	// when no buffer was made is the socket closed directly.
	bufferevent* buffer = bufferevent_socket_new ( server->mEventBase, socket, BUFFER_OPTIONS );
	if ( !buffer ) {
		evutil_closesocket ( socket );
		return;
	}

	linger lingering = { 1, 1 };
	setsockopt ( socket, SOL_SOCKET, SO_LINGER, &lingering, sizeof ( lingering ));

	bool listed = false;
	OnLoop ([ server, buffer, &listed ]() {
		// The unique_ptr holds the record until push_back has succeeded. If either allocation
		// throws, the record is deleted, listed stays false and the buffer is freed, which closes
		// the socket.
		std::unique_ptr < DebugConnection > connection ( new DebugConnection ());
		connection->mServer = server;
		connection->mBuffer = buffer;
		ScopedLock lock ( server->mListLock );
		server->mConnections.push_back ( connection.get ());
		// Ownership passes to the list at this point; nothing after it allocates through code that
		// throws, so the record can't be both listed and deleted.
		bufferevent_setcb ( buffer, OnConnectionRead, nullptr, OnConnectionEvent, connection.release ());
		bufferevent_enable ( buffer, EV_READ | EV_WRITE );
		listed = true;
	});
	if ( !listed ) {
		bufferevent_free ( buffer );
	}
}

//----------------------------------------------------------------//
void DebugServer::OnBroadcastTimer ( evutil_socket_t, short, void* arg ) {
	OnLoop ([ arg ]() { (( DebugServer* )arg )->Broadcast (); });
}

//----------------------------------------------------------------//
// The front end went away: its socket is released at once, its record when
// the main thread next prunes.
void DebugServer::OnConnectionEvent ( bufferevent* buffer, short events, void* arg ) {
	// Other events, such as a timeout, leave the connection open.
	if ( events & ( BEV_EVENT_EOF | BEV_EVENT_ERROR )) {
		DebugConnection* connection = ( DebugConnection* )arg;
		connection->mServer->FreeBuffer ( connection );
	}
}

//----------------------------------------------------------------//
void DebugServer::OnConnectionRead ( bufferevent* buffer, void* arg ) {
	DebugConnection* connection = ( DebugConnection* )arg;
	OnLoop ([ connection ]() { connection->mServer->ReadFrames ( connection ); });
}

//----------------------------------------------------------------//
void DebugServer::OnFreeOnEvent ( bufferevent* buffer, short events, void* arg ) {
	DebugConnection* connection = ( DebugConnection* )arg;
	connection->mServer->FreeBuffer ( connection );
}

//----------------------------------------------------------------//
void DebugServer::OnFreeOnWrite ( bufferevent* buffer, void* arg ) {
	// Called once the output buffer has drained, so the zero frame has been handed to the socket
	// before it is closed.
	DebugConnection* connection = ( DebugConnection* )arg;
	connection->mServer->FreeBuffer ( connection );
}

//----------------------------------------------------------------//
void DebugServer::OnStop ( evutil_socket_t, short, void* arg ) {
	(( DebugServer* )arg )->CloseAll ();
}

//----------------------------------------------------------------//
void DebugServer::Prune () {
	ScopedLock lock ( this->mListLock );
	this->PruneLocked ();
}

//----------------------------------------------------------------//
// A record goes once its buffer is gone; requests still queued keep it alive.
void DebugServer::PruneLocked () {

	// The predicate has side effects, which works because remove_if applies it exactly once to
	// each element: the list's reference is dropped a single time.
	auto gone = [] ( DebugConnection* connection ) {
		if ( !connection->mClosed || connection->mBuffer ) return false;
		// With two requests queued mRefs is 3: pruning lowers it to 2 and unlists the record, and
		// the second Release deletes it.
		if ( --connection->mRefs == 0 ) {
			delete connection;
		}
		return true;
	};
	this->mConnections.erase ( std::remove_if ( this->mConnections.begin (), this->mConnections.end (), gone ), this->mConnections.end ());
}

//----------------------------------------------------------------//
// Network thread.
void DebugServer::ReadFrames ( DebugConnection* connection ) {

	evbuffer* input = bufferevent_get_input ( connection->mBuffer );

	for ( ;; ) {

		size_t available = evbuffer_get_length ( input );
		uint8_t head [ DEBUG_FRAME_HEADER ];
		// Copies without consuming. With fewer bytes than a header, only part of head is filled,
		// which is why the true count goes to PeekDebugFrame as well.
		evbuffer_copyout ( input, head, std::min ( available, sizeof ( head )));

		uint32_t length = 0;
		DebugFrameState state = PeekDebugFrame ( head, available, length );
		if ( state == DEBUG_FRAME_INCOMPLETE ) return;

		if ( state == DEBUG_FRAME_BAD_LENGTH ) {
			char text [ 64 ];
			snprintf ( text, sizeof ( text ), "QN2trel: Bad message len 0x%x", length );
			DebugOutputLine ( text );
			// After a bad length the start of the next frame can't be found, so all buffered input
			// is discarded.
			evbuffer_drain ( input, available );
			ScopedLock lock ( this->mListLock );
			this->BeginClose ( connection );
			return;
		}

		size_t frameLength = DEBUG_FRAME_HEADER + length;
		// Makes the whole frame contiguous for the parser. The pointer holds until the buffer
		// changes, so parsing has to come before the drain.
		const uint8_t* frame = evbuffer_pullup ( input, ( ssize_t )frameLength );
		std::unique_ptr < debug::DebugRequestMessage > request = ParseDebugRequest ( frame + DEBUG_FRAME_HEADER, length );
		evbuffer_drain ( input, frameLength );

		if ( !request ) {
			// the frames behind it are read when more bytes arrive
			char text [ 64 ];
			snprintf ( text, sizeof ( text ), "QN2trel: Bad message len 0x%x", length );
			DebugOutputLine ( text );
			return;
		}

		// The owner is read under the lock: Stop clears it from the main
		// thread at any moment, but keeps the owner alive until this thread
		// has been joined.
		ScriptDebugger* owner = nullptr;
		{
			ScopedLock lock ( this->mListLock );
			owner = this->mOwner;
			if ( !owner ) return;
			// Taken under the same lock as the owner test, so pruning can't delete the record
			// before its request is queued. Release gives this reference back.
			++connection->mRefs;
		}
		// Called after the list lock has been let go.
		owner->QueueDebugRequest ( connection, std::move ( request ));
	}
}

//----------------------------------------------------------------//
void DebugServer::Release ( DebugConnection* connection ) {
	ScopedLock lock ( this->mListLock );
	if ( --connection->mRefs == 0 ) {
		delete connection;
	}
}

//----------------------------------------------------------------//
void DebugServer::Run () {

	// Setting the callback enables accepting; front ends that connected earlier have waited in the
	// backlog.
	evconnlistener_set_cb ( this->mListener, OnAccept, this );

	sockaddr_in address = {};
	socklen_t length = sizeof ( address );
	// The socket was bound to port 0, so the real port has to be asked for, and before the first
	// Broadcast, which sends it. If the call fails, mPort stays 0.
	if ( getsockname ( evconnlistener_get_fd ( this->mListener ), ( sockaddr* )&address, &length ) == 0 ) {
		this->mPort = ntohs ( address.sin_port );
	}

	// Sent at once, so a waiting front end need not sit out the first period.
	this->Broadcast ();
	this->mBroadcastTimer = event_new ( this->mEventBase, -1, EV_PERSIST, OnBroadcastTimer, this );
	event_add ( this->mBroadcastTimer, &BROADCAST_PERIOD );

	// Returns when no events are left after CloseAll, or when Stop breaks the loop.
	event_base_dispatch ( this->mEventBase );

	event_free ( this->mBroadcastTimer );
	this->mBroadcastTimer = nullptr;
}

//----------------------------------------------------------------//
void DebugServer::Send ( DebugConnection* target, const uint8_t* frame, size_t length ) {

	if ( !frame ) return;

	ScopedLock lock ( this->mListLock );
	if ( target ) {
		this->Append ( target, frame, length );
		return;
	}
	// Dead records go first. Append may start closing a connection during the loop below, but that
	// never changes the list, so the iteration stays valid.
	this->PruneLocked ();
	for ( DebugConnection* connection : this->mConnections ) {
		this->Append ( connection, frame, length );
	}
}

//----------------------------------------------------------------//
void DebugServer::Stop () {

	{
		// Cleared before the thread is woken: from here on ReadFrames finds no owner and drops
		// what it has parsed.
		ScopedLock lock ( this->mListLock );
		this->mOwner = nullptr;
	}
	// Makes repeated calls harmless, as when the destructor follows an explicit Stop.
	if ( !this->mThread || this->mThreadStuck ) return;

	event_active ( this->mStopEvent, EV_READ, 0 );
	if ( !JoinThread ( this->mThread, JOIN_SECONDS )) {
		DebugOutputLine ( "Timed out shutting down network thread (1)" );
		// The orderly end waits for each front end to take its output. One that doesn't read can
		// hold it up, so the loop is broken off and the remaining buffers are left to the
		// destructor.
		event_base_loopbreak ( this->mEventBase );
		if ( !JoinThread ( this->mThread, JOIN_SECONDS )) {
			DebugOutputLine ( "Timed out shutting down network thread (2)" );
			// mThread stays set, and the destructor then leaves the base, lock and records
			// allocated, since the thread may still touch them.
			this->mThreadStuck = true;
			return;
		}
	}
	this->mThread = nullptr;
}

//----------------------------------------------------------------//
void DebugServer::ThreadMain ( void* arg ) {
	(( DebugServer* )arg )->Run ();
}
