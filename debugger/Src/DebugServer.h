#ifndef DEBUG_SERVER_H
#define DEBUG_SERVER_H

#include <event2/util.h>

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ScriptDebugger;
class DebugServer;
struct DebugLock;
struct DebugThread;
struct bufferevent;
struct event;
struct event_base;
struct evconnlistener;

namespace debug { class DebugRequestMessage; }

//================================================================//
// DebugConnection
//================================================================//
// One front end. The record is owned by the server's list; its buffered
// connection is freed by the network thread, after which mBuffer is null.
// Both fields change only under the server's list lock.
// Queued requests hold a reference, so a record outlives its list entry
// until the last request that came through it has been answered.
struct DebugConnection {
	bool            mClosed = false;
	DebugServer*    mServer = nullptr;
	bufferevent*    mBuffer = nullptr;
	int             mRefs = 1;              // the list's own
};

//================================================================//
// DebugServer
//================================================================//
// The network half of the debugger: a thread running libevent's loop that
// accepts front ends, cuts their bytes into requests for the owner's queue,
// writes the frames the main thread appends, and announces the game by
// multicast every 250 ms.
class DebugServer {
private:

	ScriptDebugger*                 mOwner;         // null once the owner stopped listening
	int                             mProcessID;
	std::string                     mExecutablePath;
	std::string                     mInstanceName;
	bool                            mHasInstanceName;
	event_base*                     mEventBase;
	evconnlistener*                 mListener;
	event*                          mBroadcastTimer = nullptr;
	event*                          mStopEvent = nullptr;
	evutil_socket_t                 mBroadcastSocket;
	DebugThread*                    mThread = nullptr;
	bool                            mThreadStuck = false;
	std::atomic < uint16_t >        mPort { 0 };
	DebugLock*                      mListLock;
	std::vector < DebugConnection* > mConnections;

	//----------------------------------------------------------------//
	static void     OnAccept                ( evconnlistener* listener, evutil_socket_t socket, sockaddr* address, int length, void* arg );
	static void     OnBroadcastTimer        ( evutil_socket_t, short, void* arg );
	static void     OnConnectionEvent       ( bufferevent* buffer, short events, void* arg );
	static void     OnConnectionRead        ( bufferevent* buffer, void* arg );
	static void     OnFreeOnEvent           ( bufferevent* buffer, short events, void* arg );
	static void     OnFreeOnWrite           ( bufferevent* buffer, void* arg );
	static void     OnStop                  ( evutil_socket_t, short, void* arg );
	static void     ThreadMain              ( void* arg );

	void            Append                  ( DebugConnection* connection, const uint8_t* frame, size_t length );
	void            BeginClose              ( DebugConnection* connection );
	void            Broadcast               ();
	void            CloseAll                ();
	void            FreeBuffer              ( DebugConnection* connection );
	void            PruneLocked             ();
	void            ReadFrames              ( DebugConnection* connection );
	void            Run                     ();

public:

	static constexpr size_t MAX_PENDING_OUTPUT = 64u << 20;

	// Takes the base, listener and socket over and starts the network thread.
	                DebugServer             ( ScriptDebugger* owner, event_base* base, evconnlistener* listener, evutil_socket_t broadcastSocket, const char* instanceName );
	                ~DebugServer            ();

	// 0 until the network thread has read it.
	uint16_t        GetPort                 () const { return this->mPort; }
	// Front ends still connected; one that went away no longer counts.
	bool            HasConnections          ();
	// Drops the records of front ends that went away.
	void            Prune                   ();
	void            Release                 ( DebugConnection* connection );
	// To one front end, or to all with a null target.
	void            Send                    ( DebugConnection* target, const uint8_t* frame, size_t length );
	// Closes every front end, each with a zero frame, and ends the network thread;
	// no request is queued after it.
	void            Stop                    ();
};

// The debugger evaluates Lua for any peer that reaches it, so it listens on
// the loopback address only; its announcements are sent from there too.
evconnlistener*     CreateDebugListener     ( event_base* base );
evutil_socket_t     CreateBroadcastSocket   ();

#endif
