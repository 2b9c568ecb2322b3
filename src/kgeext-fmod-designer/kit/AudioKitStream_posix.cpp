/*
 * Carries decoded sample frames from a background thread to the mixer through a ring of 16-bit
 * samples. Run wakes on a notification or a timeout, copies the list of streams under the lock and
 * calls Fill on each; Fill decodes until the ring is full or the source is done, and Read takes
 * the frames out on the mixer's side. The running totals m_written and m_read are each stored by
 * one side alone, which lets the two threads share a ring without a lock.
 */
#include "kgeext-fmod-designer/kit/AudioKitStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audiokit {

//================================================================//
// Stream
//================================================================//

//----------------------------------------------------------------//
// Decodes into the free part of the ring after the last write; false once
// the file (or the sound's length) is done. A looping stream starts over.
bool Stream::Decode ( u32 frames ) {
	u64 written = m_written.load ();
	size_t at = ( size_t )( written % m_capacity );
	// A call stops at the ring's physical end and the next goes on at its start: at 48000 Hz the
	// ring holds 24000 frames, so from place 23500 it decodes at most 500. Without looping,
	// reaching m_limit makes this 0.
	u32 want = ( u32 )std::min < u64 >({ frames, m_capacity - at, m_loop ? frames : m_limit - m_decoded });
	if ( want == 0 ) return false;
	u32 got = m_file.Read ( &m_ring [ at * m_channels ], want );
	m_decoded += got;
	// Stored after the samples are in place, so a reader that sees the new total finds the frames
	// behind it.
	m_written.store ( written + got );
	if ( got == want ) return true;
	// A file that gives nothing after a rewind would loop for ever.
	if ( !m_loop || ( m_decoded == 0 ) || !m_file.Rewind ()) return false;
	// Counting anew lets the check above notice a pass that yields nothing.
	m_decoded = 0;
	return true;
}

//----------------------------------------------------------------//
void Stream::Fill () {
	if ( m_ended ) return;
	if ( !m_opened ) {
		m_opened = true;
		Result result = m_file.Open ( m_files, m_name );
		// The ring was laid out for the channel count given at construction; another count would
		// put frames in the wrong places.
		if (( result == RESULT_OK ) && ( m_file.Format ().mChannels != m_channels )) result = RESULT_FORMAT;
		if ( result != RESULT_OK ) {
			m_openResult = result;
			m_ended = true;
			return;
		}
	}
	for (;;) {
		// Meanwhile the mixer can only raise m_read, so this room may grow but not shrink.
		u64 free = m_capacity - ( m_written.load () - m_read.load ());
		if ( free == 0 ) return;
		// A full ring returns and leaves the stream open for the next Fill, while this break marks
		// it ended for good.
		if ( !this->Decode (( u32 )std::min < u64 >( free, DECODE_FRAMES ))) break;
	}
	m_ended = true;
}

//----------------------------------------------------------------//
void Stream::ReportFailure () const {
	Result result = m_openResult.load ();
	if ( result != RESULT_OK ) Report ( "Sample file %s can't be streamed: %s", m_name.c_str (), ErrorString ( result ));
}

//----------------------------------------------------------------//
u32 Stream::Read ( s16* samples, u32 frames ) {
	u64 read = m_read.load ();
	u32 count = ( u32 )std::min < u64 >( frames, m_written.load () - read );
	// Takes at most two runs: with 24000 frames of room, 1024 frames from place 23500 are copied
	// as 500 and then 524.
	for ( u32 done = 0; done < count; ) {
		size_t at = ( size_t )(( read + done ) % m_capacity );
		u32 run = ( u32 )std::min < u64 >( count - done, m_capacity - at );
		memcpy ( samples + ( size_t )done * m_channels, &m_ring [ at * m_channels ], ( size_t )run * m_channels * sizeof ( s16 ));
		done += run;
	}
	// Hands the room back to Decode, so it must follow the copying.
	m_read.store ( read + count );
	return count;
}

//----------------------------------------------------------------//
Stream::Stream ( const FileAccess& files, const std::string& name, const SampleFormat& format, bool loop, u64 limit ) :
	m_files ( files ),
	m_name ( name ),
	m_channels ( format.mChannels ),
	m_loop ( loop ),
	m_limit ( limit ),
	m_capacity (( size_t )format.mRate * RING_MS / 1000 ) {
	m_ring.assign ( m_capacity * m_channels, 0 );
}

//================================================================//
// Streamer
//================================================================//

//----------------------------------------------------------------//
void Streamer::Add ( const std::shared_ptr < Stream >& stream ) {
	{
		std::lock_guard < std::mutex > lock ( m_mutex );
		m_streams.push_back ( stream );
	}
	m_wake.notify_one ();
}

//----------------------------------------------------------------//
void Streamer::Remove ( const Stream* stream ) {
	std::lock_guard < std::mutex > lock ( m_mutex );
	m_streams.erase ( std::remove_if ( m_streams.begin (), m_streams.end (), [ stream ]( const std::shared_ptr < Stream >& held ) { return held.get () == stream; }), m_streams.end ());
}

//----------------------------------------------------------------//
// The streams are filled outside the lock: a stream removed meanwhile lives
// on in this thread's copy until its fill is done.
void Streamer::Run () {
	std::vector < std::shared_ptr < Stream >> streams;
	for (;;) {
		{
			std::unique_lock < std::mutex > lock ( m_mutex );
			// A notification sent during a fill is lost, but the timeout picks up the new stream
			// or the stop within WAKE_MS.
			m_wake.wait_for ( lock, std::chrono::milliseconds ( WAKE_MS ));
			if ( m_stop ) return;
			streams = m_streams;
		}
		for ( const std::shared_ptr < Stream >& stream : streams ) {
			stream->Fill ();
		}
		streams.clear ();
	}
}

//----------------------------------------------------------------//
void Streamer::Stop () {
	{
		std::lock_guard < std::mutex > lock ( m_mutex );
		m_stop = true;
	}
	m_wake.notify_one ();
	if ( m_thread.joinable ()) m_thread.join ();
}

//----------------------------------------------------------------//
Streamer::Streamer () :
	m_thread ( &Streamer::Run, this ) {
	this->Watch ();
}

//----------------------------------------------------------------//
Streamer::~Streamer () {
	this->Unwatch ();
	// The thread uses the members, so it has to be joined before they are destroyed; a second Stop
	// finds nothing to join.
	this->Stop ();
}

} // namespace audiokit
