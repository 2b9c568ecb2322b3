#include "kgeext-fmod-designer/kit/AudioKitDSP.h"
#include "kgeext-fmod-designer/kit/AudioKitGeometry.h"
#include "kgeext-fmod-designer/kit/AudioKitSpectrum.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The PCM side of the kit: user and memory sounds, playing them through
// channels with DSP units, the recording drivers' tones, and spectra.
namespace audiokit {

namespace {

constexpr u32 kMIX_BLOCK = 1024;            // frames run through the units at a time
constexpr double kTWO_PI = 6.28318530717958647692;

//----------------------------------------------------------------//
u64 MsToFrames ( u64 ms, int rate ) {
	return ms * ( u64 )rate / 1000;
}

//----------------------------------------------------------------//
u64 TicksToMs ( u32 high, u32 low, int rate ) {
	u64 ticks = (( u64 )high << 32 ) | low;
	return ticks * 1000 / ( u64 )rate;
}

} // namespace

//================================================================//
// Sound
//================================================================//

//----------------------------------------------------------------//
Result Sound::CreatePcm ( const std::string& name, u32 frames, int rate, const void* samples, Sound** sound ) {
	if ( !sound || ( frames == 0 ) || ( rate <= 0 )) return RESULT_INVALID_PARAM;
	*sound = nullptr;
	Sound* pcm = new Sound ( name, ( u32 )( frames * 1000ull / ( u64 )rate ), {});
	if ( !pcm ) return RESULT_MEMORY;
	pcm->m_pcm = ( s16* )ArenaAlloc ( frames * sizeof ( s16 ));
	if ( !pcm->m_pcm ) {
		delete pcm;
		return RESULT_MEMORY;
	}
	if ( samples ) {
		memcpy ( pcm->m_pcm, samples, frames * sizeof ( s16 ));
	}
	else {
		memset ( pcm->m_pcm, 0, frames * sizeof ( s16 ));
	}
	pcm->m_pcmFrames = frames;
	pcm->m_rate = rate;
	*sound = pcm;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Sound::getFormat ( int* type, int* format, int* channels, int* bits ) {
	if ( type ) *type = m_pcm ? SOUND_TYPE_RAW : SOUND_TYPE_FSB;
	if ( format ) *format = m_pcm ? SOUND_FORMAT_PCM16 : SOUND_FORMAT_NONE;
	if ( channels ) *channels = 1;
	if ( bits ) *bits = m_pcm ? 16 : 0;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Sound::lock ( u32 offset, u32 length, void** ptr1, void** ptr2, u32* len1, u32* len2 ) {
	u32 bytes = m_pcmFrames * ( u32 )sizeof ( s16 );
	if ( !m_pcm ) return RESULT_UNSUPPORTED;
	if ( !ptr1 || !len1 || ( offset >= bytes )) return RESULT_INVALID_PARAM;
	*ptr1 = ( u8* )m_pcm + offset;
	*len1 = std::min ( length, bytes - offset );
	if ( ptr2 ) *ptr2 = nullptr;
	if ( len2 ) *len2 = 0;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Sound::unlock ( void* ptr1, void* ptr2, u32 len1, u32 len2 ) {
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
	if ( !dsp || dsp->m_channel ) return RESULT_INVALID_PARAM;
	dsp->m_channel = this;
	m_dsps.push_back ( dsp );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::getDelay ( int type, u32* high, u32* low ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	u64 ms = type == DELAYTYPE_DSPCLOCK_START ? m_clock.mStartMs : ( type == DELAYTYPE_DSPCLOCK_END ? m_endAtMs : 0 );
	if (( type != DELAYTYPE_DSPCLOCK_START ) && ( type != DELAYTYPE_DSPCLOCK_END )) return RESULT_INVALID_PARAM;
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
	if ( channelOffset != 0 ) return RESULT_INVALID_PARAM;
	if (( numValues <= 0 ) || ( numValues > SPECTRUM_MAX_VALUES )) return RESULT_INVALID_PARAM;

	// The ring's oldest samples first; a channel that has mixed nothing yet is silence.
	std::vector < float > samples ( 2 * ( size_t )numValues, 0.0f );
	if ( !m_history.empty ()) {
		size_t count = samples.size ();
		for ( size_t i = 0; i < count; ++i ) {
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
void Channel::Mix ( u64 nowMs ) {
	if ( !m_inUse ) return;
	if ( m_endAtMs && ( nowMs >= m_endAtMs )) {
		this->End ();
		return;
	}
	if ( !m_sound || !m_sound->HasSamples ()) return;

	u64 target = std::min < u64 >( MsToFrames ( m_clock.ElapsedMs (), m_sound->Rate ()), m_sound->Frames ());
	while ( m_framesMixed < target ) {
		u32 frames = ( u32 )std::min < u64 >( kMIX_BLOCK, target - m_framesMixed );
		this->Process ( frames );
	}
	if ( m_framesMixed >= m_sound->Frames ()) this->End ();
}

//----------------------------------------------------------------//
// Reads the next frames of the sound and runs them through the units in order.
void Channel::Process ( u32 frames ) {
	float buffers [ 2 ][ kMIX_BLOCK ];
	const s16* source = m_sound->Samples () + m_framesMixed;
	for ( u32 i = 0; i < frames; ++i ) {
		buffers [ 0 ][ i ] = source [ i ] / 32768.0f;
	}
	int current = 0;
	for ( DSP* dsp : m_dsps ) {
		dsp->Process ( buffers [ current ], buffers [ 1 - current ], frames );
		current = 1 - current;
	}

	if ( m_history.empty ()) m_history.assign ( HISTORY, 0.0f );
	for ( u32 i = 0; i < frames; ++i ) {
		m_history [ m_historyPos ] = buffers [ current ][ i ];
		m_historyPos = ( m_historyPos + 1 ) % HISTORY;
	}
	m_framesMixed += frames;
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
	if ( fromMemory && ( !data || !( mode & MODE_OPENRAW ))) return RESULT_INVALID_PARAM;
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
	target->setPaused ( paused );
	*channel = target;
	return RESULT_OK;
}

//----------------------------------------------------------------//
// The driver's tone runs on from the start without a break; samples past the
// sound's end wrap when looping, else the recording stops there.
void System::Record ( const RecordDriverDesc& driver, Recording& recording, u64 nowMs ) {
	Sound& sound = *recording.mSound;
	u64 due = MsToFrames ( nowMs - recording.mStartMs, sound.Rate ());
	if ( !recording.mLoop ) due = std::min < u64 >( due, sound.Frames ());
	double step = kTWO_PI * driver.mToneHz / sound.Rate ();
	for ( ; recording.mFrames < due; ++recording.mFrames ) {
		double value = driver.mAmplitude * std::sin ( step * ( double )recording.mFrames );
		sound.Samples ()[ recording.mFrames % sound.Frames ()] = ( s16 )std::lround ( value * 32767.0 );
	}
	if ( !recording.mLoop && ( recording.mFrames >= sound.Frames ())) this->EndRecording ( recording );
}

//----------------------------------------------------------------//
void System::EndRecording ( Recording& recording ) {
	if ( recording.mSound ) recording.mSound->m_recorder = nullptr;
	recording = Recording ();
}

//----------------------------------------------------------------//
void System::ForgetRecordedSound ( Sound* sound ) {
	for ( Recording& recording : m_recordings ) {
		if ( recording.mSound == sound ) this->EndRecording ( recording );
	}
}

//----------------------------------------------------------------//
Result System::recordStart ( int id, Sound* sound, bool loop ) {
	Result result = CheckFault ( "System::recordStart" );
	if ( result != RESULT_OK ) return result;
	if ( !GetRecordDriver ( id ) || !sound || !sound->HasSamples ()) return RESULT_INVALID_PARAM;
	if ( m_recordings.size () <= ( size_t )id ) m_recordings.resize (( size_t )id + 1 );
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
Result System::update () {
	if ( !m_initialized ) return RESULT_UNINITIALIZED;
	u64 now = NowMs ();
	for ( size_t i = 0; i < m_recordings.size (); ++i ) {
		const RecordDriverDesc* driver = GetRecordDriver (( int )i );
		if ( m_recordings [ i ].mSound && driver ) this->Record ( *driver, m_recordings [ i ], now );
	}
	for ( Channel* channel : m_channels ) {
		channel->Mix ( now );
	}
	return RESULT_OK;
}

} // namespace audiokit
