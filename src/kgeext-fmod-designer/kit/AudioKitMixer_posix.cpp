/*
 * Turns sounds into output frames and drives recordings, all paced by the kit's millisecond clock.
 * System::update first writes the recording tones that are due, then mixes in blocks until the
 * count of rendered frames reaches the clock. For a block, a playing channel works out which
 * frames it covers, pulls source frames through its units into a resampling window, and adds the
 * resampled result to the shared stereo bus, which goes to the output. Channel state such as the
 * window, phase, gains and history carries over from block to block, so blocks must be rendered in
 * order and without gaps.
 */
#include "kgeext-fmod-designer/kit/AudioKitDSP.h"
#include "kgeext-fmod-designer/kit/AudioKitGeometry.h"
#include "kgeext-fmod-designer/kit/AudioKitOutput.h"
#include "kgeext-fmod-designer/kit/AudioKitSpectrum.h"
#include "kgeext-fmod-designer/kit/AudioKitStream.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The PCM side of the kit: sounds with samples, playing them through
// channels with DSP units into the output, the recording drivers' tones,
// and spectra.
namespace audiokit {

namespace {

// Also the size of the stack buffers in Process, ReadSource and Channel::Render, so none of them
// may be asked for more frames than this in one call. System::Render and Resample split their work
// to stay within it.
constexpr u32 kMIX_BLOCK = System::MIX_BLOCK;   // frames run through the units, and mixed, at a time
constexpr double kTWO_PI = 6.28318530717958647692;
constexpr float kNEAR = 1e-6f;              // closer than this a 3D sound sits on the listener

//----------------------------------------------------------------//
Vector Cross ( const Vector& a, const Vector& b ) {
	return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

//----------------------------------------------------------------//
float Dot ( const Vector& a, const Vector& b ) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

//----------------------------------------------------------------//
u64 MsToFrames ( u64 ms, int rate ) {
	return ms * ( u64 )rate / 1000;
}

//----------------------------------------------------------------//
u64 TicksToMs ( u32 high, u32 low, int rate ) {
	// Rounds down to whole milliseconds, so a tick count doesn't survive the round trip: 100 ticks
	// at 48000 become 2 ms, which MsToFrames turns back into 96.
	u64 ticks = (( u64 )high << 32 ) | low;
	return ticks * 1000 / ( u64 )rate;
}

} // namespace

//================================================================//
// Sound
//================================================================//

//----------------------------------------------------------------//
Result Sound::AllocatePcm ( u32 frames, int channels, int rate ) {
	if (( frames == 0 ) || ( channels < 1 ) || ( channels > SampleFile::MAX_CHANNELS ) || ( rate <= 0 )) return RESULT_INVALID_PARAM;
	// The old block goes before the new one is requested, so the arena needn't hold both. The old
	// samples are therefore lost even when the allocation fails, and pointers handed out by lock
	// stop being valid.
	ArenaFree ( m_pcm );
	size_t bytes = ( size_t )frames * channels * sizeof ( s16 );
	m_pcm = ( s16* )ArenaAlloc ( bytes );
	// Zero frames go with a null block, so the two fields agree after a failure. The channel count
	// and rate keep their old values in that case.
	m_pcmFrames = m_pcm ? frames : 0;
	if ( !m_pcm ) return RESULT_MEMORY;
	memset ( m_pcm, 0, bytes );
	m_channels = channels;
	m_rate = rate;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Sound::CreatePcm ( const std::string& name, u32 frames, int rate, const void* samples, Sound** sound ) {
	if ( !sound || ( frames == 0 ) || ( rate <= 0 )) return RESULT_INVALID_PARAM;
	*sound = nullptr;
	// The length in milliseconds is rounded down: 22050 frames at 44100 give 500. The 64-bit
	// constant keeps the product from overflowing 32 bits on long sounds.
	Sound* pcm = new Sound ( name, ( u32 )( frames * 1000ull / ( u64 )rate ), {});
	if ( !pcm ) return RESULT_MEMORY;
	Result result = pcm->AllocatePcm ( frames, 1, rate );
	if ( result != RESULT_OK ) {
		delete pcm;
		return result;
	}
	// Without samples the sound stays silent, since AllocatePcm has zeroed the block; it can be
	// filled later through lock or by a recording.
	if ( samples ) memcpy ( pcm->m_pcm, samples, frames * sizeof ( s16 ));
	pcm->m_type = SOUND_TYPE_RAW;
	*sound = pcm;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Sound::getFormat ( int* type, int* format, int* channels, int* bits ) {
	// A stream has no sample block of its own but still delivers 16-bit samples, so it reports the
	// same format as a sound held in memory.
	bool audible = m_pcm || this->IsStream ();
	if ( type ) *type = m_type;
	if ( format ) *format = audible ? SOUND_FORMAT_PCM16 : SOUND_FORMAT_NONE;
	if ( channels ) *channels = m_channels;
	if ( bits ) *bits = audible ? 16 : 0;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Sound::lock ( u32 offset, u32 length, void** ptr1, void** ptr2, u32* len1, u32* len2 ) {
	u32 bytes = m_pcmFrames * ( u32 )( m_channels * sizeof ( s16 ));
	if ( !m_pcm ) return RESULT_UNSUPPORTED;
	// Offsets and lengths are in bytes. Refusing an offset at or past the end keeps the
	// subtraction below from wrapping. A length that runs over is cut: with 1000 mono frames (2000
	// bytes), offset 1500 and length 800 give 500 bytes.
	if ( !ptr1 || !len1 || ( offset >= bytes )) return RESULT_INVALID_PARAM;
	*ptr1 = ( u8* )m_pcm + offset;
	*len1 = std::min ( length, bytes - offset );
	// The block is contiguous and a lock never wraps round its end, so there is no second part to
	// hand out.
	if ( ptr2 ) *ptr2 = nullptr;
	if ( len2 ) *len2 = 0;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Sound::unlock ( void* ptr1, void* ptr2, u32 len1, u32 len2 ) {
	// Nothing needs copying back, because lock hands out the sample memory itself.
	return m_pcm ? RESULT_OK : RESULT_UNSUPPORTED;
}

//================================================================//
// Channel
//================================================================//

//----------------------------------------------------------------//
Result Channel::addDSP ( DSP* dsp ) {
	Result result = CheckFault ( "Channel::addDSP" );
	if ( result != RESULT_OK ) return result;
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	// A unit sits in one channel at a time, so one that already has a channel is refused.
	if ( !dsp || dsp->m_channel ) return RESULT_INVALID_PARAM;
	dsp->m_channel = this;
	// Units run in the order they were added. The first one also turns the channel mono, which
	// makes the next Resample drop a stereo window.
	m_dsps.push_back ( dsp );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::getDelay ( int type, u32* high, u32* low ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	u64 ms = type == DELAYTYPE_DSPCLOCK_START ? m_clock.mStartMs : ( type == DELAYTYPE_DSPCLOCK_END ? m_endAtMs : 0 );
	if (( type != DELAYTYPE_DSPCLOCK_START ) && ( type != DELAYTYPE_DSPCLOCK_END )) return RESULT_INVALID_PARAM;
	// Times are kept in clock milliseconds and reported as ticks since the system's start. A time
	// at or before that start, including an end that was never set, reads as 0 instead of
	// wrapping.
	u64 ticks = ms > m_system->InitMs () ? MsToFrames ( ms - m_system->InitMs (), m_system->Rate ()) : 0;
	if ( high ) *high = ( u32 )( ticks >> 32 );
	if ( low ) *low = ( u32 )ticks;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::getDSP ( int index, DSP** dsp ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	if (( index < 0 ) || ( index >= ( int )m_dsps.size ())) return RESULT_INVALID_PARAM;
	return Answer ( dsp, m_dsps [ index ]);
}

//----------------------------------------------------------------//
Result Channel::getLoopPoints ( u32* start, u32 startUnit, u32* end, u32 endUnit ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	if (( startUnit != TIMEUNIT_MS ) || ( endUnit != TIMEUNIT_MS )) return RESULT_UNSUPPORTED;
	if ( start ) *start = m_loopStartMs;
	if ( end ) *end = m_loopEndMs;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::getNumDSPs ( int* count ) {
	return m_inUse ? Answer ( count, ( int )m_dsps.size ()) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
Result Channel::getSpeakerLevels ( int speaker, float* levels, int numLevels ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	if (( speaker < 0 ) || ( speaker >= SPEAKERS ) || !levels || ( numLevels < 0 ) || ( numLevels > MAX_LEVELS )) return RESULT_INVALID_PARAM;
	std::copy ( m_speakerLevels [ speaker ], m_speakerLevels [ speaker ] + numLevels, levels );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::getSpectrum ( float* values, int numValues, int channelOffset, int window ) {
	Result result = CheckFault ( "Channel::getSpectrum" );
	if ( result != RESULT_OK ) return result;
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	// The history holds a single mixed-down channel, so 0 is the only offset there is.
	if ( channelOffset != 0 ) return RESULT_INVALID_PARAM;
	if (( numValues <= 0 ) || ( numValues > SPECTRUM_MAX_VALUES )) return RESULT_INVALID_PARAM;

	// The ring's oldest samples first; a channel that has mixed nothing yet is silence.
	std::vector < float > samples ( 2 * ( size_t )numValues, 0.0f );
	if ( !m_history.empty ()) {
		size_t count = samples.size ();
		for ( size_t i = 0; i < count; ++i ) {
			// The write position is one past the newest sample, so the last pass (i = count - 1)
			// lands on m_historyPos - 1. Adding HISTORY before subtracting count keeps the
			// unsigned index from dropping below zero while count is no larger than HISTORY.
			samples [ i ] = m_history [( m_historyPos + HISTORY - count + i ) % HISTORY ];
		}
	}
	return ComputeSpectrum ( samples.data (), numValues, window, values );
}

//----------------------------------------------------------------//
Result Channel::getSystemObject ( System** system ) {
	return Answer ( system, m_system );
}

//----------------------------------------------------------------//
Result Channel::getUserData ( void** userData ) {
	return m_inUse ? Answer ( userData, m_userData ) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
// Adds the resampled frames to the bus at the channel's gains, gliding from
// the gains the last block ended on so that a change doesn't click.
void Channel::Accumulate ( float* bus, const float* frames, u32 count ) {
	float target [ 2 ];
	this->ComputeGains ( target );
	// The first block has no earlier gains to glide from. Taking the target at once lets the sound
	// start at its proper level instead of fading in.
	if ( !m_gainsSet ) {
		m_gains [ 0 ] = target [ 0 ];
		m_gains [ 1 ] = target [ 1 ];
		m_gainsSet = true;
	}
	float left = m_gains [ 0 ];
	float right = m_gains [ 1 ];
	// The count must not be zero; Channel::Render returns early on an empty range. The ramp stops
	// one step short: from 0 to 1 over 4 frames the gains are 0, 0.25, 0.5 and 0.75, and the next
	// block begins at 1.
	float leftStep = ( target [ 0 ] - left ) / count;
	float rightStep = ( target [ 1 ] - right ) / count;
	// The layout of the frames is the one Resample left in m_windowChannels, so Resample has to
	// run first.
	if ( m_windowChannels == 1 ) {
		for ( u32 i = 0; i < count; ++i, left += leftStep, right += rightStep ) {
			bus [ 2 * i ] += frames [ i ] * left;
			bus [ 2 * i + 1 ] += frames [ i ] * right;
		}
	}
	else if ( !( m_mode & MODE_3D )) {
		for ( u32 i = 0; i < count; ++i, left += leftStep, right += rightStep ) {
			bus [ 2 * i ] += frames [ 2 * i ] * left;
			bus [ 2 * i + 1 ] += frames [ 2 * i + 1 ] * right;
		}
	}
	else {
		// A 3D sound is a point: its two channels are mixed down and panned.
		for ( u32 i = 0; i < count; ++i, left += leftStep, right += rightStep ) {
			float mono = 0.5f * ( frames [ 2 * i ] + frames [ 2 * i + 1 ]);
			bus [ 2 * i ] += mono * left;
			bus [ 2 * i + 1 ] += mono * right;
		}
	}
	// Storing the target itself, not the summed-up ramp, keeps rounding errors from building up
	// over many blocks.
	m_gains [ 0 ] = target [ 0 ];
	m_gains [ 1 ] = target [ 1 ];
}

//----------------------------------------------------------------//
// Volume, mute and the group chain, then for 3D channels the distance and
// the side: a balance pan, full gain on the near side.
void Channel::ComputeGains ( float gains [ 2 ]) const {
	float gain = m_mute ? 0.0f : m_volume;
	if ( m_group ) gain *= m_group->Gain ();
	float pan = 0.0f;
	// Changes both values in place; a 2D channel leaves the pan at 0 and so gets equal gains.
	this->Spatialize ( gain, pan );
	// Only the far side is turned down: a pan of 0.5 gives left 0.5 and right 1.0.
	gains [ 0 ] = gain * std::min ( 1.0f, 1.0f - pan );
	gains [ 1 ] = gain * std::min ( 1.0f, 1.0f + pan );
}

//----------------------------------------------------------------//
void Channel::EndIfDone ( u64 nowMs ) {
	if ( !m_inUse ) return;
	// An end time of 0 means none is set. Running out of sound ends the channel only if it was
	// marked to end with its sound.
	if (( m_endAtMs && ( nowMs >= m_endAtMs )) || ( m_endsWithSound && this->RanOut ())) this->End ();
}

//----------------------------------------------------------------//
// Runs frames through the units in order (they are mono: stereo is mixed
// down first) and leaves the result in 'samples'.
void Channel::Process ( float* samples, u32 frames, int channels ) {
	if ( channels == 2 ) {
		for ( u32 i = 0; i < frames; ++i ) {
			// Mixing down in place works because the write index never passes the read index:
			// frame i is written only after samples 2i and 2i + 1 have been read.
			samples [ i ] = 0.5f * ( samples [ 2 * i ] + samples [ 2 * i + 1 ]);
		}
	}
	float other [ kMIX_BLOCK ];
	// The two buffers swap roles after each unit, so one unit's output is the next one's input
	// without a copy. After an odd number of units the result lies in 'other' and has to be copied
	// back.
	float* buffers [ 2 ] = { samples, other };
	int current = 0;
	for ( DSP* dsp : m_dsps ) {
		dsp->Process ( buffers [ current ], buffers [ 1 - current ], frames );
		current = 1 - current;
	}
	if ( current ) memcpy ( samples, other, frames * sizeof ( float ));
}

//----------------------------------------------------------------//
// Keeps the last samples after the units (stereo mixed down) for the spectrum.
void Channel::Remember ( const float* samples, u32 frames, int channels ) {
	// The ring starts zero-filled, so a spectrum taken before it has filled once sees silence in
	// the older part.
	if ( m_history.empty ()) m_history.assign ( HISTORY, 0.0f );
	for ( u32 i = 0; i < frames; ++i ) {
		m_history [ m_historyPos ] = channels == 2 ? 0.5f * ( samples [ 2 * i ] + samples [ 2 * i + 1 ]) : samples [ i ];
		if ( ++m_historyPos == HISTORY ) m_historyPos = 0;
	}
}

//----------------------------------------------------------------//
// The next frames of the sound: from its samples, wrapping when it loops, or
// from its stream (silence while the stream thread is behind).
u32 Channel::ReadSamples ( s16* samples, u32 frames ) {
	int channels = m_sound->Channels ();
	if ( m_stream ) {
		u32 got = m_stream->Read ( samples, frames );
		// A short count is how ReadSource learns that the sound has ended, so only a finished
		// stream may return one. A stream that is merely late is padded to the full count, and the
		// channel plays on.
		if ( m_stream->IsDone ()) return got;
		std::fill ( samples + ( size_t )got * channels, samples + ( size_t )frames * channels, ( s16 )0 );
		return frames;
	}
	u64 limit = m_sound->PlayFrames ();
	// The comparison guards the unsigned subtraction; once the play limit is reached the count is
	// 0.
	u32 count = ( u32 )std::min < u64 >( frames, limit > m_framesMixed ? limit - m_framesMixed : 0 );
	for ( u32 done = 0; done < count; ) {
		// With looping the play limit can exceed the sound's length, so the position is folded
		// back into the samples. At position 900 of a 1000-frame sound, 300 frames are copied as
		// 100 from frame 900 and then 200 from frame 0.
		u32 at = ( u32 )(( m_framesMixed + done ) % m_sound->Frames ());
		u32 run = std::min ( count - done, m_sound->Frames () - at );
		memcpy ( samples + ( size_t )done * channels, m_sound->Samples () + ( size_t )at * channels, ( size_t )run * channels * sizeof ( s16 ));
		done += run;
	}
	return count;
}

//----------------------------------------------------------------//
// Up to 'count' frames of the source at its own rate, through the units;
// fewer once the sound has run out.
u32 Channel::ReadSource ( float* frames, u32 count ) {
	int channels = m_sound->Channels ();
	s16 samples [ kMIX_BLOCK * 2 ];
	u32 got = this->ReadSamples ( samples, count );
	for ( u32 i = 0; i < got * channels; ++i ) {
		// Maps the 16-bit range onto -1 up to just below 1.
		frames [ i ] = samples [ i ] / 32768.0f;
	}
	// Moves on only after ReadSamples, which uses the old value as its read position.
	m_framesMixed += got;
	// Sampled sounds are marked ended as soon as the last frame is read, without waiting for an
	// empty read. A stream's end shows only in a short count.
	if (( got < count ) || ( !m_stream && ( m_framesMixed >= m_sound->PlayFrames ()))) {
		m_sourceEnded = true;
		if ( m_stream ) m_stream->ReportFailure ();
	}
	if ( !m_dsps.empty ()) this->Process ( frames, got, channels );
	// SourceChannels gives 1 when there are units, matching the mono result Process has just left
	// in the buffer.
	this->Remember ( frames, got, this->SourceChannels ());
	return got;
}

//----------------------------------------------------------------//
void Channel::Render ( float* bus, u64 first, u64 last ) {

	if ( !m_inUse || !m_sound || !( m_stream || m_sound->HasSamples ()) || this->RanOut ()) return;
	// Returning before anything is read leaves the source position where it is, so the sound
	// carries on from there when the group resumes.
	if ( m_group && m_group->IsPaused ()) return;

	// Start, resume, pause, stop and end times are cut to the block, so a channel can begin or
	// finish in the middle of it. For the block 1000 to 1500 with a start at frame 1200, begin is
	// 1200, count is 300, and mixing starts 200 frames into the bus.
	u64 begin = std::max ( first, m_system->FrameAt ( std::max ( m_clock.mStartMs, m_resumeMs )));
	u64 end = last;
	if ( m_clock.mPaused ) end = std::min ( end, m_system->FrameAt ( m_clock.mPausedAtMs ));
	if ( m_stopAtMs ) end = std::min ( end, m_system->FrameAt ( m_stopAtMs ));
	if ( m_endAtMs ) end = std::min ( end, m_system->FrameAt ( m_endAtMs ));
	if ( begin >= end ) return;

	u32 count = ( u32 )( end - begin );
	// Source frames consumed per output frame: a 22050 sound on a 44100 output gives 0.5, and a
	// group pitch of 2 raises that to 1.
	double step = ( double )m_sound->Rate () / m_system->Rate () * ( m_group ? m_group->Pitch () : 1.0f );
	float frames [ kMIX_BLOCK * 2 ];
	// Runs even without a bus, so position, history and the end of the sound advance the same way
	// when the output isn't heard.
	this->Resample ( frames, count, step );
	if ( bus ) this->Accumulate ( bus + 2 * ( begin - first ), frames, count );
}

//----------------------------------------------------------------//
// Linear interpolation between the source frames around each output frame's
// place; the window keeps the frames still ahead. A place on a frame takes
// that frame alone, so at the output's own rate no frame is read early.
void Channel::Resample ( float* frames, u32 count, double step ) {
	int channels = this->SourceChannels ();
	// Frames kept in the old layout would be misread with a new channel count, so they are
	// dropped. This happens when a stereo sound gets its first unit.
	if ( channels != m_windowChannels ) {
		m_window.clear ();
		m_windowReal = 0;
		m_windowChannels = channels;
	}
	double last = m_phase + step * ( count - 1 );
	// The last output frame's place decides how far to read, with one more frame if it falls
	// between two. For phase 0, step 0.5 and count 4 the last place is 1.5, so frames 0 to 2 are
	// needed; at step 1 it is 3.0, and 4 frames are enough.
	size_t needed = ( size_t )last + ( last > std::floor ( last ) ? 2 : 1 );
	size_t have = m_window.size () / channels;
	if ( needed > have ) {
		// New room is zeroed, so places past the end of an ended source come out as silence.
		m_window.resize ( needed * channels, 0.0f );
		for ( size_t at = have; !m_sourceEnded && ( at < needed ); ) {
			u32 want = ( u32 )std::min < size_t >( kMIX_BLOCK, needed - at );
			u32 got = this->ReadSource ( &m_window [ at * channels ], want );
			std::fill ( m_window.begin () + ( at + got ) * channels, m_window.begin () + ( at + want ) * channels, 0.0f );
			at += want;
			// Counts only frames the source delivered, leaving out the zeros that pad its end.
			m_windowReal += got;
		}
	}
	// At the output's own rate, on a frame, the window's frames are the output.
	if (( step == 1.0 ) && ( m_phase == 0.0 )) {
		memcpy ( frames, m_window.data (), ( size_t )count * channels * sizeof ( float ));
	}
	else {
		for ( u32 i = 0; i < count; ++i ) {
			double place = m_phase + step * i;
			size_t at = ( size_t )place;
			float weight = ( float )( place - at );
			for ( int c = 0; c < channels; ++c ) {
				float a = m_window [ at * channels + c ];
				// The next frame is touched only for a place between two frames, because on a
				// whole frame it may lie outside the window. At place 1.25, between 0.4 and 0.8,
				// the result is 0.5.
				frames [ i * channels + c ] = weight > 0.0f ? a + ( m_window [( at + 1 ) * channels + c ] - a ) * weight : a;
			}
		}
	}
	m_phase += step * count;
	// With a step above 1 the phase can run past the window. For phase 0, step 2 and count 4 the
	// window has 7 frames but the phase reaches 8: 7 are dropped and the remaining phase of 1
	// makes the next call skip one frame.
	size_t passed = std::min < size_t >(( size_t )m_phase, m_window.size () / channels );
	m_window.erase ( m_window.begin (), m_window.begin () + passed * channels );
	m_phase -= passed;
	m_windowReal = m_windowReal > passed ? m_windowReal - passed : 0;
}

//----------------------------------------------------------------//
void Channel::SetDistanceRange ( float minimum, float maximum ) {
	m_minDistance = minimum;
	m_maxDistance = maximum;
}

//----------------------------------------------------------------//
// The units turn the source mono.
int Channel::SourceChannels () const {
	return m_dsps.empty () ? m_sound->Channels () : 1;
}

//----------------------------------------------------------------//
// Inverse distance attenuation between the channel's minimum and maximum
// distance (scaled by the roll-off), the direct occlusion, and the side of
// the listener the sound is on: -1 full left, 1 full right, scaled by the
// 3D pan level. Head-relative positions are in the listener's axes already.
void Channel::Spatialize ( float& gain, float& pan ) const {
	if ( !( m_mode & MODE_3D )) return;
	const Vector* listener = m_system->Listener ();
	const Vector& forward = listener [ 2 ];
	const Vector& up = listener [ 3 ];
	// The cross product's order follows the handedness. With up on +y, a left-handed forward of +z
	// and a right-handed forward of -z both give +x as right.
	Vector right = ( m_system->InitFlags () & INIT_RIGHTHANDED_3D ) ? Cross ( forward, up ) : Cross ( up, forward );
	float rightLength = std::sqrt ( Dot ( right, right ));

	float distance = 0.0f;
	float side = 0.0f;
	if ( m_mode & MODE_3D_HEADRELATIVE ) {
		distance = std::sqrt ( Dot ( m_position, m_position ));
		side = m_position.x;
	}
	else {
		Vector offset = { m_position.x - listener [ 0 ].x, m_position.y - listener [ 0 ].y, m_position.z - listener [ 0 ].z };
		distance = std::sqrt ( Dot ( offset, offset ));
		// Dividing by the length means the listener's vectors needn't be unit length. If forward
		// and up are parallel or zero there is no right side, and the sound stays centred.
		side = rightLength > kNEAR ? Dot ( offset, right ) / rightLength : 0.0f;
	}
	// On the listener there is no direction to divide out, so the pan stays 0.
	if ( distance > kNEAR ) pan = std::min ( std::max ( side / distance, -1.0f ), 1.0f ) * m_panLevel;

	// The upper bound is never below the minimum distance, so the minimum wins if the range is
	// given the wrong way round.
	float clamped = std::min ( std::max ( distance, m_minDistance ), std::max ( m_maxDistance, m_minDistance ));
	float rolloff = std::max ( m_system->RolloffScale (), 0.0f );
	// Gain is 1 up to the minimum distance and falls beyond it: with a minimum of 1 and a roll-off
	// of 1, distance 4 gives 0.25. Past the maximum it falls no further, and a roll-off of 0 turns
	// the attenuation off.
	gain *= m_minDistance / ( m_minDistance + rolloff * ( clamped - m_minDistance ));
	gain *= 1.0f - m_directOcclusion;
}

//----------------------------------------------------------------//
Result Channel::setCallback ( ChannelCallback callback ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	m_callback = callback;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::setChannelGroup ( ChannelGroup* group ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	// Leaving the old group first also covers setting the same group again: the channel is removed
	// and added back. A null group just detaches it.
	if ( m_group ) m_group->RemoveChannel ( this );
	m_group = group;
	if ( group ) group->AddChannel ( this );
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Ticks count sample frames at the software rate from the system's start.
Result Channel::setDelay ( int type, u32 high, u32 low ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	u64 ms = m_system->InitMs () + TicksToMs ( high, low, m_system->Rate ());
	switch ( type ) {
		case DELAYTYPE_DSPCLOCK_START:
			m_clock.mStartMs = ms;
			// Moving the pause mark along with the start keeps the elapsed time at 0 while paused;
			// an earlier start would otherwise read as time already played.
			if ( m_clock.mPaused ) m_clock.mPausedAtMs = ms;
			return RESULT_OK;
		case DELAYTYPE_DSPCLOCK_END:
			m_endAtMs = ms;
			return RESULT_OK;
		default:
			return RESULT_INVALID_PARAM;
	}
}

//----------------------------------------------------------------//
Result Channel::setLoopPoints ( u32 start, u32 startUnit, u32 end, u32 endUnit ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	if (( startUnit != TIMEUNIT_MS ) || ( endUnit != TIMEUNIT_MS )) return RESULT_UNSUPPORTED;
	u32 length = m_sound ? m_sound->LengthMs () : 0;
	// Without a sound the length is 0, so no range passes. An end exactly at the sound's length is
	// allowed.
	if (( start >= end ) || ( end > length )) return RESULT_INVALID_PARAM;
	m_loopStartMs = start;
	m_loopEndMs = end;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::setSpeakerLevels ( int speaker, const float* levels, int numLevels ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	if (( speaker < 0 ) || ( speaker >= SPEAKERS ) || !levels || ( numLevels < 0 ) || ( numLevels > MAX_LEVELS )) return RESULT_INVALID_PARAM;
	for ( int i = 0; i < MAX_LEVELS; ++i ) {
		// Levels beyond the given ones are set to 0, so a call replaces the speaker's whole row.
		m_speakerLevels [ speaker ][ i ] = i < numLevels ? ClampUnit ( levels [ i ]) : 0.0f;
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::setUserData ( void* userData ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	m_userData = userData;
	return RESULT_OK;
}

//================================================================//
// System
//================================================================//

//----------------------------------------------------------------//
Result System::createDSP ( const DSPDescription* description, DSP** dsp ) {
	Result result = CheckFault ( "System::createDSP" );
	if ( result != RESULT_OK ) return result;
	if ( !description || !dsp ) return RESULT_INVALID_PARAM;
	*dsp = new DSP ( *description, m_format.mRate );
	return *dsp ? RESULT_OK : RESULT_MEMORY;
}

//----------------------------------------------------------------//
Result System::createDSPByType ( int type, DSP** dsp ) {
	Result result = CheckFault ( "System::createDSPByType" );
	if ( result != RESULT_OK ) return result;
	if ( !dsp ) return RESULT_INVALID_PARAM;
	*dsp = nullptr;
	// The caller's pointer is already null here, so an unknown type doesn't leave an old unit in
	// it.
	if ( !DSP::IsKnownType ( type )) return RESULT_UNSUPPORTED;
	*dsp = new DSP ( type, m_format.mRate );
	return *dsp ? RESULT_OK : RESULT_MEMORY;
}

//----------------------------------------------------------------//
Result System::createGeometry ( int maxPolygons, int maxVertices, Geometry** geometry ) {
	Result result = CheckFault ( "System::createGeometry" );
	if ( result != RESULT_OK ) return result;
	if ( !geometry || ( maxPolygons <= 0 ) || ( maxVertices <= 0 )) return RESULT_INVALID_PARAM;
	*geometry = new Geometry ( maxPolygons, maxVertices );
	return *geometry ? RESULT_OK : RESULT_MEMORY;
}

//----------------------------------------------------------------//
Result System::CreatePcmSound ( const char* data, u32 mode, const CreateSoundInfo* info, Sound** sound ) {
	if ( !info || ( info->mSize != ( int )sizeof ( CreateSoundInfo ))) return RESULT_INVALID_PARAM;
	if (( info->mNumChannels != 1 ) || ( info->mFormat != SOUND_FORMAT_PCM16 )) return RESULT_UNSUPPORTED;
	if (( info->mDefaultFrequency <= 0 ) || ( info->mLength < sizeof ( s16 ))) return RESULT_INVALID_PARAM;

	bool fromMemory = ( mode & MODE_OPENMEMORY ) != 0;
	// With MODE_OPENMEMORY 'data' points at the samples, which must be raw and at least mLength
	// bytes long; otherwise it is the sound's name and may be null.
	if ( fromMemory && ( !data || !( mode & MODE_OPENRAW ))) return RESULT_INVALID_PARAM;
	// The length is in bytes and an odd last byte is dropped: 2001 bytes make 1000 frames. The
	// check above ensures at least one frame.
	u32 frames = info->mLength / ( u32 )sizeof ( s16 );
	return Sound::CreatePcm ( fromMemory ? "" : ( data ? data : "" ), frames, info->mDefaultFrequency, fromMemory ? data : nullptr, sound );
}

//----------------------------------------------------------------//
Result System::getRecordNumDrivers ( int* count ) {
	Result result = CheckFault ( "System::getRecordNumDrivers" );
	return result != RESULT_OK ? result : Answer ( count, GetNumRecordDrivers ());
}

//----------------------------------------------------------------//
Result System::isRecording ( int id, bool* recording ) {
	if ( !GetRecordDriver ( id )) return RESULT_INVALID_PARAM;
	// The list grows only when a recording starts, so a valid driver may have no entry yet.
	return Answer ( recording, ( id < ( int )m_recordings.size ()) && ( m_recordings [ id ].mSound != nullptr ));
}

//----------------------------------------------------------------//
Result System::playSound ( int channelIndex, Sound* sound, bool paused, Channel** channel ) {
	Result result = CheckFault ( "System::playSound" );
	if ( result != RESULT_OK ) return result;
	if ( !m_initialized ) return RESULT_UNINITIALIZED;
	if ( !sound || !channel || ( channelIndex < CHANNEL_REUSE ) || ( channelIndex >= ( int )m_channels.size ())) return RESULT_INVALID_PARAM;

	Channel* target = nullptr;
	if ( channelIndex >= 0 ) {
		target = m_channels [ channelIndex ];
	}
	else if (( channelIndex == CHANNEL_REUSE ) && *channel && std::count ( m_channels.begin (), m_channels.end (), *channel )) {
		target = *channel;
	}
	if ( !target ) target = this->AcquireChannel ();
	if ( !target ) return RESULT_MEMORY;

	target->Begin ( sound, MODE_2D, nullptr, NowMs ());
	target->SetEndsWithSound ( true );
	target->setPaused ( paused );
	*channel = target;
	return RESULT_OK;
}

//----------------------------------------------------------------//
// The driver's tone runs on from the start without a break; samples past the
// sound's end wrap when looping, else the recording stops there.
void System::Record ( const RecordDriverDesc& driver, Recording& recording, u64 nowMs ) {
	Sound& sound = *recording.mSound;
	// The amount due comes from the whole time since the start, not from the last update, so
	// uneven updates don't drift: 20 ms at 44100 makes 882 samples in all.
	u64 due = MsToFrames ( nowMs - recording.mStartMs, sound.Rate ());
	if ( !recording.mLoop ) due = std::min < u64 >( due, sound.Frames ());
	double step = kTWO_PI * driver.mToneHz / sound.Rate ();
	for ( ; recording.mFrames < due; ++recording.mFrames ) {
		// The angle comes from the total count, not the place in the buffer, which keeps the tone
		// unbroken where a looping recording wraps.
		double value = driver.mAmplitude * std::sin ( step * ( double )recording.mFrames );
		sound.Samples ()[ recording.mFrames % sound.Frames ()] = ( s16 )std::lround ( value * 32767.0 );
	}
	// Comes last, because ending resets the slot and with it the counters the loop uses.
	if ( !recording.mLoop && ( recording.mFrames >= sound.Frames ())) this->EndRecording ( recording );
}

//----------------------------------------------------------------//
void System::EndRecording ( Recording& recording ) {
	// The sound's link back has to be cleared before the slot is reset, since the reset loses the
	// pointer to it. An empty slot simply stays empty.
	if ( recording.mSound ) recording.mSound->m_recorder = nullptr;
	recording = Recording ();
}

//----------------------------------------------------------------//
void System::ForgetRecordedSound ( Sound* sound ) {
	for ( Recording& recording : m_recordings ) {
		// Record writes through this pointer, so a sound must be dropped from the slots before its
		// samples go away.
		if ( recording.mSound == sound ) this->EndRecording ( recording );
	}
}

//----------------------------------------------------------------//
Result System::recordStart ( int id, Sound* sound, bool loop ) {
	Result result = CheckFault ( "System::recordStart" );
	if ( result != RESULT_OK ) return result;
	if ( !GetRecordDriver ( id ) || !sound || !sound->HasSamples ()) return RESULT_INVALID_PARAM;
	if ( m_recordings.size () <= ( size_t )id ) m_recordings.resize (( size_t )id + 1 );
	// Ends what the driver was recording first, so the earlier sound loses its link to this
	// system. If it is the same sound, the link is set again below.
	this->EndRecording ( m_recordings [ id ]);
	m_recordings [ id ] = { sound, loop, NowMs (), 0 };
	sound->m_recorder = this;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::recordStop ( int id ) {
	if ( !GetRecordDriver ( id )) return RESULT_INVALID_PARAM;
	if ( id < ( int )m_recordings.size ()) this->EndRecording ( m_recordings [ id ]);
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Output frames up to the clock, a block at a time; an output that fails
// leaves the null output running, with one message.
void System::Render ( u64 nowMs ) {
	// The target is an absolute frame count, so a late update catches up with more blocks, and one
	// that comes before the next whole frame renders nothing.
	u64 target = this->FrameAt ( nowMs );
	while ( m_framesRendered < target ) {
		u32 count = ( u32 )std::min < u64 >( kMIX_BLOCK, target - m_framesRendered );
		bool heard = m_sink->IsHeard ();
		// Channels add to the bus, so what the previous block left must be cleared first.
		if ( heard ) std::fill ( m_bus.begin (), m_bus.begin () + 2 * count, 0.0f );
		for ( Channel* channel : m_channels ) {
			channel->Render ( heard ? m_bus.data () : nullptr, m_framesRendered, m_framesRendered + count );
		}
		std::string problem;
		if ( heard && !m_sink->Write ( m_bus.data (), count, problem )) {
			Report ( "Sound output lost: %s; sound goes to the null output.", problem.c_str ());
			m_sink.reset ( new NullOutput ());
			m_output = OUTPUT_NOSOUND;
		}
		// Frames count as rendered even when the write failed, so the null output carries on from
		// the next block and none is mixed twice.
		m_framesRendered += count;
	}
	// Channels end only after all blocks up to now are mixed; ending them sooner would cut off
	// their last frames.
	for ( Channel* channel : m_channels ) {
		channel->EndIfDone ( nowMs );
	}
}

//----------------------------------------------------------------//
Result System::update () {
	if ( !m_initialized ) return RESULT_UNINITIALIZED;
	u64 now = NowMs ();
	// Recordings come before the mix, so a sound that is recorded and played at once has its new
	// samples in time for this update.
	for ( size_t i = 0; i < m_recordings.size (); ++i ) {
		const RecordDriverDesc* driver = GetRecordDriver (( int )i );
		if ( m_recordings [ i ].mSound && driver ) this->Record ( *driver, m_recordings [ i ], now );
	}
	this->Render ( now );
	return RESULT_OK;
}

} // namespace audiokit
