#ifndef KGE_GPU_PROFILER_SERVER_H
#define KGE_GPU_PROFILER_SERVER_H

#include "zlcore/zl_types.h"

#include <string>

//================================================================//
// KGEGpuProfilerServer
//================================================================//
// The GPU profiler's TCP server: one client at a time on 127.0.0.1, looked at
// once a frame without ever blocking. Messages are what one receive of at
// most RECEIVE_SIZE bytes brings; each is logged in one short line. Outgoing
// text waits in a bounded queue and leaves as fast as the client takes it, so
// a slow client never stalls the frame; text that would overfill the queue is
// refused. A client that sends nothing and takes nothing for CLIENT_TIMEOUT
// seconds is dropped, so that no one holds the server.
class KGEGpuProfilerServer {
public:

	static constexpr u32 RECEIVE_SIZE = 256;
	static constexpr u32 SEND_PIECE = 2048;
	static constexpr u32 MAX_QUEUED_BYTES = 16 * 1024 * 1024;
	static constexpr double CLIENT_TIMEOUT = 60.0;
	static constexpr u32 LOGGED_MESSAGE_LENGTH = 40;

private:

	int                 mListenSocket = -1;
	int                 mClientSocket = -1;
	u16                 mPort = 0;
	std::string         mClientAddress;
	std::string         mOutgoing;
	size_t              mOutgoingSent = 0;
	double              mLastActivity = 0.0;        // when the client last sent or took bytes

	void                Accept              ();
	void                Disconnect          ();
	void                SendQueued          ();

public:

	const std::string&  GetClientAddress    () const { return this->mClientAddress; }
	u16                 GetPort             () const { return this->mPort; }
	size_t              GetQueuedBytes      () const { return this->mOutgoing.size () - this->mOutgoingSent; }
	bool                HasClient           () const { return this->mClientSocket >= 0; }
	bool                IsListening         () const { return this->mListenSocket >= 0; }
	// Starts listening on 127.0.0.1 at the port (0: one the system picks);
	// false, and no server, when the port cannot be had.
	bool                Listen              ( u16 port );
	// Accepts a waiting client, moves queued text on, and receives at most
	// once: true with the text when a message arrived.
	bool                Poll                ( std::string& message );
	// Queues text for the client; false when there is none or the queue
	// would overfill.
	bool                Send                ( const std::string& text );
	void                Stop                ();

	KGEGpuProfilerServer () = default;
	KGEGpuProfilerServer ( const KGEGpuProfilerServer& ) = delete;
	KGEGpuProfilerServer& operator = ( const KGEGpuProfilerServer& ) = delete;
	~KGEGpuProfilerServer ();
};

#endif
