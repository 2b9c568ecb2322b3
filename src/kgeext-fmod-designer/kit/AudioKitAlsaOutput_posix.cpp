/*
 * Plays the mixed stereo frames on an ALSA device through a ring buffer, so that the mixer's
 * thread never blocks on the device itself. Open prepares the device and the ring and starts the
 * thread; Write converts frames to 16 bits and appends them, while Run pulls a period at a time
 * with Take and passes it to WriteDevice. The mutex guards the ring and the state flags, and no
 * device write happens under it. A fatal device error ends the thread and stays recorded, so the
 * next Write reports it.
 */
#include "kgeext-fmod-designer/kit/AudioKitAlsaOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audiokit {

namespace {

constexpr int kCHANNELS = 2;

//----------------------------------------------------------------//
// ALSA prints its own diagnostics (a missing card, a device it can't
// parse); the kit says once what became of the output instead.
void QuietAlsa ( const char* file, int line, const char* function, int error, const char* format, ... ) {
}

} // namespace

//================================================================//
// AlsaOutput
//================================================================//

//----------------------------------------------------------------//
bool AlsaOutput::Open ( const std::string& device, int rate, std::string& problem ) {

	snd_lib_error_set_handler ( QuietAlsa );
	m_device = device;
	int error = snd_pcm_open ( &m_pcm, device.c_str (), SND_PCM_STREAM_PLAYBACK, 0 );
	if ( error >= 0 ) {
		// The 1 lets ALSA resample in software when the hardware can't run at this rate.
		error = snd_pcm_set_params ( m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kCHANNELS, ( unsigned int )rate, 1, DEVICE_LATENCY_US );
	}
	if ( error < 0 ) {
		problem = "the sound device '" + device + "' can't be opened (" + snd_strerror ( error ) + ")";
		// After a failed setup the device is still open; closing and clearing it here keeps the
		// destructor from closing it again.
		if ( m_pcm ) snd_pcm_close ( m_pcm );
		m_pcm = nullptr;
		return false;
	}

	// At 48000 Hz this gives a period of 480 frames, a lead of 3360 and a ring of 12000 frames.
	// All of it must be set before the thread starts, because Run reads m_period without the lock.
	m_periodMs = PERIOD_MS;
	m_period = ( u32 )rate * PERIOD_MS / 1000;
	m_lead = ( u32 )rate * LEAD_MS / 1000;
	m_ring.assign (( size_t )rate * RING_MS / 1000 * kCHANNELS, 0 );
	m_thread = std::thread ( &AlsaOutput::Run, this );
	this->Watch ();
	return true;
}

//----------------------------------------------------------------//
void AlsaOutput::Run () {
	std::vector < s16 > period (( size_t )m_period * kCHANNELS );
	std::string problem;
	for ( ;; ) {
		{
			std::unique_lock < std::mutex > lock ( m_mutex );
			// The wait gives up after one period even when too few frames are there; Take then
			// supplies silence, so the device keeps being fed.
			m_ready.wait_for ( lock, std::chrono::milliseconds ( m_periodMs ), [ this ] {
				return m_stop || ( m_count >= ( m_buffering ? m_lead : m_period ));
			});
			if ( m_stop ) return;
			this->Take ( period.data ());
		}
		Result fault = CheckFault ( "AlsaOutput::write" );
		if ( fault != RESULT_OK ) problem = ErrorString ( fault );
		if (( fault != RESULT_OK ) || !this->WriteDevice ( period.data (), problem )) {
			std::lock_guard < std::mutex > lock ( m_mutex );
			m_lost = true;
			m_problem = "the sound device '" + m_device + "' went away (" + problem + ")";
			return;
		}
	}
}

//----------------------------------------------------------------//
// One period from the ring, padded with silence: a full one while playing;
// whatever is left when the ring runs dry, after which it gathers a lead
// again.
void AlsaOutput::Take ( s16* period ) {
	u32 take = 0;
	if ( m_count >= ( m_buffering ? m_lead : m_period )) {
		m_buffering = false;
		take = m_period;
	}
	else if ( !m_buffering ) {
		// With 200 frames left of a 480-frame period, those 200 play, 280 of silence follow, and
		// nothing more is taken until the lead is back.
		m_buffering = true;
		take = ( u32 )m_count;
	}
	size_t frames = m_ring.size () / kCHANNELS;
	for ( u32 i = 0; i < take; ++i ) {
		size_t at = (( m_read + i ) % frames ) * kCHANNELS;
		period [ 2 * i ] = m_ring [ at ];
		period [ 2 * i + 1 ] = m_ring [ at + 1 ];
	}
	std::fill ( period + 2 * take, period + 2 * m_period, ( s16 )0 );
	m_read = ( m_read + take ) % frames;
	m_count -= take;
}

//----------------------------------------------------------------//
// Under-runs and suspends are recovered from; anything else ends the device.
bool AlsaOutput::WriteDevice ( const s16* period, std::string& problem ) {
	for ( u32 done = 0; done < m_period; ) {
		snd_pcm_sframes_t written = snd_pcm_writei ( m_pcm, period + 2 * done, m_period - done );
		// A successful recovery returns 0, so done stays put and the loop writes the same frames
		// again. A short write likewise continues from where it stopped.
		if ( written < 0 ) written = snd_pcm_recover ( m_pcm, ( int )written, 1 );
		if ( written < 0 ) {
			problem = snd_strerror (( int )written );
			return false;
		}
		done += ( u32 )written;
	}
	return true;
}

//----------------------------------------------------------------//
// A caller far ahead of the device (a stall, a fast clock) loses its oldest frames.
bool AlsaOutput::Write ( const float* frames, u32 count, std::string& problem ) {
	// Converted before locking, to hold the mutex only for the copy.
	std::vector < s16 > pcm (( size_t )count * kCHANNELS );
	ToPcm16 ( frames, pcm.data (), pcm.size ());
	{
		std::lock_guard < std::mutex > lock ( m_mutex );
		if ( m_lost ) {
			problem = m_problem;
			return false;
		}
		size_t capacity = m_ring.size () / kCHANNELS;
		for ( u32 i = 0; i < count; ++i ) {
			// In a full ring the next write position is also the oldest frame, so the read index
			// has to move on first.
			if ( m_count == capacity ) {
				m_read = ( m_read + 1 ) % capacity;
				--m_count;
			}
			size_t at = (( m_read + m_count ) % capacity ) * kCHANNELS;
			m_ring [ at ] = pcm [ 2 * i ];
			m_ring [ at + 1 ] = pcm [ 2 * i + 1 ];
			++m_count;
		}
	}
	m_ready.notify_one ();
	return true;
}

//----------------------------------------------------------------//
void AlsaOutput::Stop () {
	{
		std::lock_guard < std::mutex > lock ( m_mutex );
		m_stop = true;
	}
	m_ready.notify_one ();
	// Waits for a device write in progress; frames still in the ring are not played. The check
	// allows repeated calls and a thread that never started.
	if ( m_thread.joinable ()) m_thread.join ();
}

//----------------------------------------------------------------//
AlsaOutput::~AlsaOutput () {
	this->Unwatch ();
	// The thread must have ended before the device it writes to is closed.
	this->Stop ();
	if ( m_pcm ) snd_pcm_close ( m_pcm );
}

} // namespace audiokit
