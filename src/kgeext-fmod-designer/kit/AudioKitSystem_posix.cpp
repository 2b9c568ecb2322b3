/*
 * Keeps the state of sounds, channels, groups and the system that mixes them, and answers their
 * getters and setters. System::Init makes the channel pool and opens the output; AcquireChannel
 * finds a free voice, and Channel::Begin ties it to a sound, a group and, for a long sample file,
 * a decoding stream. End undoes those ties and resets the voice for its next use. The links run
 * both ways: a sound knows the channels that play it, so releasing it can end them first, and a
 * group lists its channels. Output, speaker mode, software format and DSP buffer size can't be
 * changed after Init.
 */
#include "kgeext-fmod-designer/kit/AudioKitDSP.h"
#include "kgeext-fmod-designer/kit/AudioKitOutput.h"
#include "kgeext-fmod-designer/kit/AudioKitStream.h"
#include "kgeext-fmod-designer/kit/AudioKitSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace audiokit {

namespace {

System* sCallbackSystem = nullptr;  // the system whose callback hears of arena failures

//----------------------------------------------------------------//
void OnArenaFailure () {
	// The hook carries no argument, so the system is found through the static pointer, which is
	// null once that system is destroyed.
	if ( sCallbackSystem ) sCallbackSystem->ReportMemoryFailure ();
}

} // namespace

//================================================================//
// Sound
//================================================================//

//----------------------------------------------------------------//
Result Sound::getLength ( u32* length, u32 unit ) {
	// Milliseconds come from the length given at construction, not from the samples. The PCM units
	// need samples in memory, so a streamed sound refuses them; 48000 stereo frames answer 192000
	// bytes.
	switch ( unit ) {
		case TIMEUNIT_MS:       return Answer ( length, m_lengthMs );
		case TIMEUNIT_PCM:      return m_pcm ? Answer ( length, m_pcmFrames ) : RESULT_UNSUPPORTED;
		case TIMEUNIT_PCMBYTES: return m_pcm ? Answer ( length, m_pcmFrames * ( u32 )( m_channels * sizeof ( s16 ))) : RESULT_UNSUPPORTED;
		default:                return RESULT_UNSUPPORTED;
	}
}

//----------------------------------------------------------------//
Result Sound::getName ( char* name, int nameLength ) {
	if ( !name || ( nameLength <= 0 )) return RESULT_INVALID_PARAM;
	// A longer name is cut to nameLength - 1 characters and still answers RESULT_OK.
	snprintf ( name, ( size_t )nameLength, "%s", m_name.c_str ());
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Sound::getNumSubSounds ( int* count ) {
	// A bank opened without blocking is read on the loader thread, so its list of lines can't be
	// relied on until the atomic state says ready.
	if ( this->m_openState != OPENSTATE_READY ) return RESULT_NOT_READY;
	return Answer ( count, ( int )m_subSounds.size ());
}

//----------------------------------------------------------------//
Result Sound::getSubSound ( int index, Sound** sound ) {
	if ( this->m_openState != OPENSTATE_READY ) return RESULT_NOT_READY;
	if (( index < 0 ) || ( index >= ( int )m_subSounds.size ())) return RESULT_INVALID_PARAM;
	// The parent keeps ownership, so the pointer is good only as long as the parent lives.
	return Answer ( sound, m_subSounds [ index ].get ());
}

//----------------------------------------------------------------//
Result Sound::getNumSyncPoints ( int* count ) {
	return Answer ( count, ( int )m_syncPointsMs.size ());
}

//----------------------------------------------------------------//
Result Sound::getOpenState ( int* state ) {
	return Answer ( state, m_openState.load ());
}

//----------------------------------------------------------------//
void Sound::FreeFile () {
	// Sounds without a file have nothing to decode their samples from again, so they keep them.
	// For the others the cleared pointer lets LoadFile decode afresh.
	if ( !this->HasFile ()) return;
	ArenaFree ( m_pcm );
	m_pcm = nullptr;
	m_pcmFrames = 0;
}

//----------------------------------------------------------------//
// A file that decodes short of what its header said is damaged.
Result Sound::LoadFile ( const FileAccess& files ) {
	// Nothing to do for a sound without a file, a stream or samples already decoded. An earlier
	// failure is answered again without another try or a second report.
	if ( !this->HasFile () || m_stream || m_pcm || ( m_fileResult != RESULT_OK )) return m_fileResult;
	SampleFile file;
	Result result = file.Open ( files, m_file );
	// The buffer below is sized by the header read earlier, while Read writes by the file as
	// opened now, so both must agree on the channels.
	if (( result == RESULT_OK ) && ( file.Format ().mChannels != m_sample.mChannels )) result = RESULT_FILE_DAMAGED;
	// Only files of at most STREAM_ABOVE_SECONDS get here, for example 480000 frames at 48000 Hz,
	// so the count fits a u32.
	if ( result == RESULT_OK ) result = this->AllocatePcm (( u32 )m_sample.mFrames, m_sample.mChannels, m_sample.mRate );
	if (( result == RESULT_OK ) && ( file.Read ( m_pcm, m_pcmFrames ) != m_pcmFrames )) result = RESULT_FILE_DAMAGED;
	if ( result != RESULT_OK ) {
		// Drops a partly filled buffer, so HasSamples doesn't answer true for a file that failed.
		this->FreeFile ();
		m_fileResult = result;
		Report ( "Sample file %s can't be played: %s", m_file.c_str (), ErrorString ( result ));
	}
	return result;
}

//----------------------------------------------------------------//
u64 Sound::PlayFrames () const {
	if ( this->Loops ()) return UINT64_MAX;
	// A stream holds no samples, so its count comes from the header. With a sound length of 1500
	// ms at 44100 Hz, a file of 88200 frames is cut to 66150. The product is taken in 64 bits
	// because 100000 ms at 48000 Hz already passes the range of a u32.
	u64 frames = this->IsStream () ? m_sample.mFrames : m_pcmFrames;
	return this->HasFile () ? std::min < u64 >( frames, ( u64 )m_lengthMs * ( u64 )m_sample.mRate / 1000 ) : frames;
}

//----------------------------------------------------------------//
void Sound::SetFile ( const std::string& file, const SampleFormat& sample, Result result ) {
	m_file = file;
	m_sample = sample;
	m_fileResult = result;
	m_type = sample.mType;
	m_rate = sample.mRate;
	m_channels = result == RESULT_OK ? sample.mChannels : 1;
	// Exactly ten seconds are still decoded ahead: at 48000 Hz a file of 480000 frames is loaded
	// and one of 480001 streams.
	m_stream = ( result == RESULT_OK ) && ( sample.mFrames > ( u64 )STREAM_ABOVE_SECONDS * ( u64 )sample.mRate );
}

//----------------------------------------------------------------//
Result Sound::getSyncPointOffset ( int index, u32* offsetMs ) {
	if (( index < 0 ) || ( index >= ( int )m_syncPointsMs.size ())) return RESULT_INVALID_PARAM;
	return Answer ( offsetMs, m_syncPointsMs [ index ]);
}

//----------------------------------------------------------------//
Result Sound::release () {
	// The recording has to let go first, or it would go on writing into a deleted sound.
	if ( m_recorder ) m_recorder->ForgetRecordedSound ( this );
	// End takes the channel out of m_players, so the list shrinks with each turn and must be read
	// anew; an iterator kept across the call would be invalid.
	while ( !m_players.empty ()) {
		m_players.back ()->End ();
	}
	delete this;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Sound::Sound ( const std::string& name, u32 lengthMs, const std::vector < u32 >& syncPointsMs ) :
	m_name ( name ),
	m_lengthMs ( lengthMs ),
	m_syncPointsMs ( syncPointsMs ) {
	// Puts index 0 of getSyncPointOffset at the earliest marker, whatever order they came in.
	// Equal offsets all stay.
	std::sort ( m_syncPointsMs.begin (), m_syncPointsMs.end ());
}

//----------------------------------------------------------------//
Sound::~Sound () {
	// The loader works on this sound, so it must finish before the members go; destroying a thread
	// that is still joinable would also terminate the program.
	if ( m_loader.joinable ()) m_loader.join ();
	ArenaFree ( m_pcm );
}

//================================================================//
// Channel
//================================================================//

//----------------------------------------------------------------//
void Channel::Begin ( Sound* sound, u32 mode, ChannelGroup* group, u64 startMs ) {
	// The old sound's end callback is heard before the new sound is attached.
	if ( m_inUse ) this->End ();
	m_inUse = true;
	m_sound = sound;
	m_mode = mode;
	m_clock.Start ( startMs );
	m_group = group;
	if ( group ) group->AddChannel ( this );
	// A channel may run without a sound: it counts as in use, its clock runs and its position
	// stays 0.
	if ( !sound ) return;
	// Registers the channel so that Sound::release can end it before the sound goes away.
	sound->m_players.push_back ( this );
	if ( sound->IsStream ()) {
		// Each start makes a stream of its own, so two channels playing one file keep separate
		// places. The stream copies the file callbacks and the name, and a later setFileSystem
		// doesn't reach it.
		m_stream = std::make_shared < Stream >( m_system->Files (), sound->SampleFileName (), sound->Sample (), sound->Loops (), sound->PlayFrames ());
		m_system->Streams ().Add ( m_stream );
	}
}

//----------------------------------------------------------------//
void Channel::End () {
	// Makes a second End harmless, so the callback isn't told twice.
	if ( !m_inUse ) return;
	// The group and the sound hold plain pointers to this channel and must drop them before the
	// reset below forgets both. It also means that both must still exist here.
	if ( m_group ) m_group->RemoveChannel ( this );
	if ( m_sound ) {
		std::vector < Channel* >& players = m_sound->m_players;
		players.erase ( std::remove ( players.begin (), players.end (), this ), players.end ());
	}
	for ( DSP* dsp : m_dsps ) {
		delete dsp;
	}
	// Only takes the stream off the list. If the stream thread is filling it right now, that
	// thread's shared pointer keeps it alive until it is done.
	if ( m_stream ) m_system->Streams ().Remove ( m_stream.get ());
	// Saved because the reset wipes them along with the rest; only the index and the system are
	// carried over.
	ChannelCallback callback = m_callback;
	void* userData = m_userData;
	*this = Channel ( m_index, m_system );
	// Comes last, when the channel is free again, so the callback may start another sound on it
	// without losing that to the reset.
	if ( callback ) callback ( this, CHANNEL_CALLBACK_END, userData, nullptr );
}

//----------------------------------------------------------------//
Result Channel::get3DAttributes ( Vector* position, Vector* velocity ) {
	// The check tells only whether the channel is in use. Channels are reused, so an old pointer
	// may reach a newer sound. Either output may be null when the caller doesn't want it.
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	if ( position ) *position = m_position;
	if ( velocity ) *velocity = m_velocity;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::get3DOcclusion ( float* direct, float* reverb ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	if ( direct ) *direct = m_directOcclusion;
	if ( reverb ) *reverb = m_reverbOcclusion;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::get3DPanLevel ( float* level ) {
	return m_inUse ? Answer ( level, m_panLevel ) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
Result Channel::getChannelGroup ( ChannelGroup** group ) {
	return m_inUse ? Answer ( group, m_group ) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
Result Channel::getCurrentSound ( Sound** sound ) {
	return m_inUse ? Answer ( sound, m_sound ) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
Result Channel::getIndex ( int* index ) {
	// Answers for a free channel too, since End keeps the index.
	return Answer ( index, m_index );
}

//----------------------------------------------------------------//
Result Channel::getMode ( u32* mode ) {
	return m_inUse ? Answer ( mode, m_mode ) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
Result Channel::getMute ( bool* mute ) {
	return m_inUse ? Answer ( mute, m_mute ) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
Result Channel::getPaused ( bool* paused ) {
	// This is the channel's own pause; a paused group doesn't show here.
	return m_inUse ? Answer ( paused, m_clock.mPaused ) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
Result Channel::getPosition ( u32* position, u32 unit ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	// No other unit is converted, whatever the sound holds.
	if ( unit != TIMEUNIT_MS ) return RESULT_UNSUPPORTED;
	return Answer ( position, this->PositionMs ());
}

//----------------------------------------------------------------//
Result Channel::getVolume ( float* volume ) {
	return m_inUse ? Answer ( volume, m_volume ) : RESULT_BAD_HANDLE;
}

//----------------------------------------------------------------//
Result Channel::isPlaying ( bool* playing ) {
	// True for a paused channel as well, and a free channel answers false instead of
	// RESULT_BAD_HANDLE.
	return Answer ( playing, m_inUse );
}

//----------------------------------------------------------------//
u32 Channel::PositionMs () const {
	u32 length = m_sound ? m_sound->LengthMs () : 0;
	// The clock runs on past the end, so 1500 ms elapsed in a sound of 1200 ms answer 1200. The
	// limit is taken in 64 bits, so the result fits the cast even for an endless sound.
	return ( u32 )std::min < u64 >( m_clock.ElapsedMs (), length );
}

//----------------------------------------------------------------//
Result Channel::set3DAttributes ( const Vector* position, const Vector* velocity ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	// Both vectors are checked before either is stored, so a bad velocity leaves the position as
	// it was.
	if ( !IsFinite ( position ) || !IsFinite ( velocity )) return RESULT_INVALID_PARAM;
	if ( position ) m_position = *position;
	if ( velocity ) m_velocity = *velocity;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::set3DOcclusion ( float direct, float reverb ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	// Levels are passed through ClampUnit and not refused, so the caller gets RESULT_OK whatever
	// it gave.
	m_directOcclusion = ClampUnit ( direct );
	m_reverbOcclusion = ClampUnit ( reverb );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::set3DPanLevel ( float level ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	m_panLevel = ClampUnit ( level );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::setMute ( bool mute ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	m_mute = mute;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::setPaused ( bool paused ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	// Only a change from paused to running sets the time; unpausing a channel that already runs
	// leaves it alone. The test must come before SetPaused, which changes the state it reads.
	if ( !paused && m_clock.mPaused ) m_resumeMs = NowMs ();
	m_clock.SetPaused ( paused );
	return RESULT_OK;
}

//----------------------------------------------------------------//
// A sound with samples plays on from the new place; a stream keeps its own.
Result Channel::setPosition ( u32 position, u32 unit ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	if ( unit != TIMEUNIT_MS ) return RESULT_UNSUPPORTED;
	m_clock.Seek ( position );
	if ( m_sound && m_sound->HasSamples ()) {
		// The clock and the source must move together: 2500 ms at 44100 Hz is source frame 110250.
		m_framesMixed = ( u64 )position * ( u64 )m_sound->Rate () / 1000;
		// Frames waiting in the resampler belong to the old place and would be heard first.
		// Clearing the end flag lets a channel that had run out play again.
		m_window.clear ();
		m_windowReal = 0;
		m_phase = 0.0;
		m_sourceEnded = false;
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::setVolume ( float volume ) {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	m_volume = ClampUnit ( volume );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result Channel::stop () {
	if ( !m_inUse ) return RESULT_BAD_HANDLE;
	// The end callback runs inside this call, before stop returns.
	this->End ();
	return RESULT_OK;
}

//================================================================//
// ChannelGroup
//================================================================//

//----------------------------------------------------------------//
void ChannelGroup::AddChannel ( Channel* channel ) {
	// The group doesn't own its channels; Channel::End takes the pointer out again.
	m_channels.push_back ( channel );
}

//----------------------------------------------------------------//
Result ChannelGroup::getChannel ( int index, Channel** channel ) {
	if (( index < 0 ) || ( index >= ( int )m_channels.size ())) return RESULT_INVALID_PARAM;
	return Answer ( channel, m_channels [ index ]);
}

//----------------------------------------------------------------//
Result ChannelGroup::getGroup ( int index, ChannelGroup** group ) {
	if (( index < 0 ) || ( index >= ( int )m_groups.size ())) return RESULT_INVALID_PARAM;
	return Answer ( group, m_groups [ index ]);
}

//----------------------------------------------------------------//
Result ChannelGroup::getMute ( bool* mute ) {
	// The group's own flag: a muted parent doesn't show here, though Gain counts it.
	return Answer ( mute, m_mute );
}

//----------------------------------------------------------------//
Result ChannelGroup::getNumChannels ( int* count ) {
	return Answer ( count, ( int )m_channels.size ());
}

//----------------------------------------------------------------//
Result ChannelGroup::getNumGroups ( int* count ) {
	return Answer ( count, ( int )m_groups.size ());
}

//----------------------------------------------------------------//
Result ChannelGroup::getPaused ( bool* paused ) {
	return Answer ( paused, m_paused );
}

//----------------------------------------------------------------//
Result ChannelGroup::getPitch ( float* pitch ) {
	return Answer ( pitch, m_pitch );
}

//----------------------------------------------------------------//
Result ChannelGroup::getVolume ( float* volume ) {
	return Answer ( volume, m_volume );
}

//----------------------------------------------------------------//
float ChannelGroup::Gain () const {
	// Mute leaves m_volume alone, so unmuting brings the old level back. A group at 0.5 under a
	// parent at 0.8 gives 0.4. The walk ends at a group without a parent, so the chain must not
	// form a circle.
	float gain = m_mute ? 0.0f : m_volume;
	return m_parent ? gain * m_parent->Gain () : gain;
}

//----------------------------------------------------------------//
bool ChannelGroup::IsPaused () const {
	// Resuming a group isn't enough while one of its parents is still paused.
	return m_paused || ( m_parent && m_parent->IsPaused ());
}

//----------------------------------------------------------------//
float ChannelGroup::Pitch () const {
	// Pitches multiply up the chain: 2.0 under a parent at 0.5 plays at 1.0.
	return m_parent ? m_pitch * m_parent->Pitch () : m_pitch;
}

//----------------------------------------------------------------//
void ChannelGroup::RemoveChannel ( Channel* channel ) {
	// Later channels move down by one, so indices for getChannel don't stay fixed. A channel that
	// isn't listed changes nothing.
	m_channels.erase ( std::remove ( m_channels.begin (), m_channels.end (), channel ), m_channels.end ());
}

//----------------------------------------------------------------//
Result ChannelGroup::setMute ( bool mute ) {
	m_mute = mute;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result ChannelGroup::setPaused ( bool paused ) {
	// Sets the flag alone; the clocks of the channels aren't touched here.
	m_paused = paused;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result ChannelGroup::setPitch ( float pitch ) {
	// Refused, not clamped, because zero or less gives no usable speed. The finite test is needed
	// as well, since NaN would pass the comparison.
	if ( !std::isfinite ( pitch ) || ( pitch <= 0.0f )) return RESULT_INVALID_PARAM;
	m_pitch = pitch;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result ChannelGroup::setVolume ( float volume ) {
	m_volume = ClampUnit ( volume );
	return RESULT_OK;
}

//================================================================//
// System
//================================================================//

//----------------------------------------------------------------//
Channel* System::AcquireChannel () {
	// Finds the lowest free index but doesn't reserve it: until Begin marks the channel in use, a
	// second call returns the same one.
	for ( Channel* channel : m_channels ) {
		if ( !channel->InUse ()) return channel;
	}
	return nullptr;
}

//----------------------------------------------------------------//
void System::EndChannels () {
	for ( Channel* channel : m_channels ) {
		channel->End ();
	}
}

//----------------------------------------------------------------//
Result System::get3DSettings ( float* dopplerScale, float* distanceFactor, float* rolloffScale ) {
	if ( dopplerScale ) *dopplerScale = m_dopplerScale;
	if ( distanceFactor ) *distanceFactor = m_distanceFactor;
	if ( rolloffScale ) *rolloffScale = m_rolloffScale;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::getAdvancedSettings ( AdvancedSettings* settings ) {
	return Answer ( settings, m_advanced );
}

//----------------------------------------------------------------//
Result System::getChannel ( int index, Channel** channel ) {
	// The fault check goes first, so its result wins over a bad index. Before Init the pool is
	// empty and no index is valid.
	Result result = CheckFault ( "System::getChannel" );
	if ( result != RESULT_OK ) return result;
	if (( index < 0 ) || ( index >= ( int )m_channels.size ())) return RESULT_INVALID_PARAM;
	return Answer ( channel, m_channels [ index ]);
}

//----------------------------------------------------------------//
Result System::getDriverCaps ( int id, u32* caps, int* speakerMode ) {
	Result result = CheckFault ( "System::getDriverCaps" );
	const DriverDesc* driver = GetOutputDriver ( id );
	if ( result != RESULT_OK ) return result;
	if ( !driver ) return RESULT_INVALID_PARAM;
	if ( caps ) *caps = driver->mCaps;
	if ( speakerMode ) *speakerMode = driver->mSpeakerMode;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::getDriverInfo ( int id, char* name, int nameLength ) {
	Result result = CheckFault ( "System::getDriverInfo" );
	const DriverDesc* driver = GetOutputDriver ( id );
	if ( result != RESULT_OK ) return result;
	if ( !driver || !name || ( nameLength <= 0 )) return RESULT_INVALID_PARAM;
	snprintf ( name, ( size_t )nameLength, "%s", driver->mName );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::getDSPBufferSize ( u32* length, int* numBuffers ) {
	if ( length ) *length = m_dspBufferLength;
	if ( numBuffers ) *numBuffers = m_dspNumBuffers;
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Sample frames at the software rate since init.
Result System::getDSPClock ( u32* high, u32* low ) {
	if ( !m_initialized ) return RESULT_UNINITIALIZED;
	// Counts in whole milliseconds, so at 48000 Hz it moves in steps of 48 frames; two seconds
	// after init it reads 96000. The high half is needed after about 25 hours at that rate.
	u64 frames = ( NowMs () - m_initMs ) * ( u64 )m_format.mRate / 1000;
	if ( high ) *high = ( u32 )( frames >> 32 );
	if ( low ) *low = ( u32 )frames;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::getNumDrivers ( int* count ) {
	Result result = CheckFault ( "System::getNumDrivers" );
	return result != RESULT_OK ? result : Answer ( count, GetNumOutputDrivers ());
}

//----------------------------------------------------------------//
Result System::getOutput ( int* output ) {
	// After Init this is the type that was really opened, since OpenSink replaces autodetect and
	// falls back to no sound.
	return Answer ( output, m_output );
}

//----------------------------------------------------------------//
Result System::getSoftwareFormat ( int* rate, int* format, int* outputChannels, int* maxInputChannels, int* resampler ) {
	Result result = CheckFault ( "System::getSoftwareFormat" );
	if ( result != RESULT_OK ) return result;
	if ( rate ) *rate = m_format.mRate;
	if ( format ) *format = m_format.mFormat;
	if ( outputChannels ) *outputChannels = m_format.mOutputChannels;
	if ( maxInputChannels ) *maxInputChannels = m_format.mMaxInputChannels;
	if ( resampler ) *resampler = m_format.mResampler;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::getSpeakerMode ( int* mode ) {
	Result result = CheckFault ( "System::getSpeakerMode" );
	return result != RESULT_OK ? result : Answer ( mode, m_speakerMode );
}

//----------------------------------------------------------------//
Result System::getSpeakerPosition ( int speaker, float* x, float* y, bool* active ) {
	if (( speaker < 0 ) || ( speaker >= MAX_SPEAKERS )) return RESULT_INVALID_PARAM;
	if ( x ) *x = m_speakers [ speaker ].mX;
	if ( y ) *y = m_speakers [ speaker ].mY;
	if ( active ) *active = m_speakers [ speaker ].mActive;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::getStreamBufferSize ( u32* size, u32* unit ) {
	if ( size ) *size = m_streamBufferSize;
	if ( unit ) *unit = m_streamBufferUnit;
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Opens the output and makes the channel pool. A driver that can't take the
// speaker mode refuses with RESULT_OUTPUT_FORMAT, so the caller may retry in
// stereo; without drivers only the no-sound output opens.
Result System::Init ( int maxChannels, u32 flags, const char* driverData ) {
	Result result = CheckFault ( "System::init" );
	if ( result != RESULT_OK ) return result;
	if ( m_initialized ) return RESULT_INITIALIZED;
	if (( maxChannels <= 0 ) || ( maxChannels > MAX_CHANNELS )) return RESULT_INVALID_PARAM;

	// Runs before the pool is made, so a refused caller can change the mode and try again.
	// Autodetect is checked too, before the environment is looked at.
	if ( m_output != OUTPUT_NOSOUND ) {
		const DriverDesc* driver = GetOutputDriver ( 0 );
		if ( !driver ) return RESULT_OUTPUT_FORMAT;
		if (( m_speakerMode > SPEAKERMODE_STEREO ) && !driver->mTakesSurround ) return RESULT_OUTPUT_FORMAT;
	}

	for ( int i = 0; i < maxChannels; ++i ) {
		Channel* channel = new Channel ( i, this );
		if ( !channel ) return RESULT_MEMORY;
		m_channels.push_back ( channel );
	}
	// Needs the final output type and rate, both of which are fixed once m_initialized is set.
	this->OpenSink ( driverData );
	m_initFlags = flags;
	// Frame 0 of FrameAt and getDSPClock lies at this moment.
	m_initMs = NowMs ();
	m_initialized = true;
	return RESULT_OK;
}

//----------------------------------------------------------------//
// Autodetect takes the capture file named in the environment, else the
// device it names ("none": no device), else the default device.
void System::OpenSink ( const char* driverData ) {
	int type = m_output;
	std::string name = driverData ? driverData : "";
	if ( type == OUTPUT_AUTODETECT ) {
		const char* capture = getenv ( "KAVO_AUDIO_CAPTURE" );
		const char* device = getenv ( "KAVO_AUDIO_DEVICE" );
		bool noDevice = device && ( strcmp ( device, "none" ) == 0 );
		// A capture file wins over any device setting, and a variable that is set but empty counts
		// as unset for both.
		type = ( capture && *capture ) ? OUTPUT_WAVWRITER : ( noDevice ? OUTPUT_NOSOUND : OUTPUT_ALSA );
		// The environment's name replaces the driver data, which stays in use when neither
		// variable gives one.
		if ( type == OUTPUT_WAVWRITER ) name = capture;
		if (( type == OUTPUT_ALSA ) && device && *device ) name = device;
	}
	if ( name.empty ()) name = type == OUTPUT_WAVWRITER ? "capture.wav" : "default";

	std::string problem;
	m_sink = OpenOutput ( type, name, m_format.mRate, problem );
	if ( !m_sink ) {
		// A failed open isn't an error for Init: the system runs on with a null output, so there
		// is a sink to mix into either way.
		Report ( "Sound output not opened: %s; sound goes to the null output.", problem.c_str ());
		m_sink.reset ( new NullOutput ());
		type = OUTPUT_NOSOUND;
	}
	m_output = type;
	// Two samples for each output frame of a block: 2 x 1024 = 2048 floats.
	m_bus.assign ( 2 * MIX_BLOCK, 0.0f );
}

//----------------------------------------------------------------//
u64 System::FrameAt ( u64 ms ) const {
	// Times up to init give frame 0, which also keeps the unsigned difference from wrapping. With
	// init at 1000 ms, 1250 ms at 48000 Hz is frame 12000.
	return ms > m_initMs ? ( ms - m_initMs ) * ( u64 )m_format.mRate / 1000 : 0;
}

//----------------------------------------------------------------//
void System::ReportMemoryFailure () {
	if ( m_callback ) m_callback ( this, SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED, nullptr, nullptr );
}

//----------------------------------------------------------------//
Result System::set3DSettings ( float dopplerScale, float distanceFactor, float rolloffScale ) {
	Result result = CheckFault ( "System::set3DSettings" );
	if ( result != RESULT_OK ) return result;
	// All three are checked before one is stored, so a refusal changes nothing. Zero and negative
	// scales pass.
	if ( !std::isfinite ( dopplerScale ) || !std::isfinite ( distanceFactor ) || !std::isfinite ( rolloffScale )) return RESULT_INVALID_PARAM;
	m_dopplerScale = dopplerScale;
	m_distanceFactor = distanceFactor;
	m_rolloffScale = rolloffScale;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setAdvancedSettings ( const AdvancedSettings* settings ) {
	Result result = CheckFault ( "System::setAdvancedSettings" );
	if ( result != RESULT_OK ) return result;
	// The whole struct is copied below, so its size field must match exactly.
	if ( !settings || ( settings->mSize != ( int )sizeof ( AdvancedSettings ))) return RESULT_INVALID_PARAM;
	if (( settings->mMaxCompressedCodecs < 0 ) || ( settings->mMaxADPCMCodecs < 0 )) return RESULT_INVALID_PARAM;
	m_advanced = *settings;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setCallback ( SystemCallback callback ) {
	m_callback = callback;
	// There is one pointer for all systems, so the last one to call this hears of arena failures,
	// in place of any earlier one.
	sCallbackSystem = this;
	SetArenaFailureHook ( OnArenaFailure );
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setDSPBufferSize ( u32 length, int numBuffers ) {
	Result result = CheckFault ( "System::setDSPBufferSize" );
	if ( result != RESULT_OK ) return result;
	if ( m_initialized ) return RESULT_INITIALIZED;
	if (( length == 0 ) || ( numBuffers <= 0 )) return RESULT_INVALID_PARAM;
	m_dspBufferLength = length;
	m_dspNumBuffers = numBuffers;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setFileSystem ( FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek, int blockSize ) {
	Result result = CheckFault ( "System::setFileSystem" );
	if ( result != RESULT_OK ) return result;
	bool all = open && close && read && seek;
	bool none = !open && !close && !read && !seek;
	// The four work on the same file handles, so a partial set is refused; four nulls clear the
	// callbacks. Streams already playing keep the set they were started with.
	if ( !( all || none ) || ( blockSize < 0 )) return RESULT_INVALID_PARAM;
	m_files.mOpen = open;
	m_files.mClose = close;
	m_files.mRead = read;
	m_files.mSeek = seek;
	m_files.mBlockSize = blockSize;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setOutput ( int output ) {
	Result result = CheckFault ( "System::setOutput" );
	if ( result != RESULT_OK ) return result;
	// The sink is open by then, so a new type would no longer describe it. The value itself isn't
	// checked here.
	if ( m_initialized ) return RESULT_INITIALIZED;
	m_output = output;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setSoftwareFormat ( int rate, int format, int outputChannels, int maxInputChannels, int resampler ) {
	Result result = CheckFault ( "System::setSoftwareFormat" );
	if ( result != RESULT_OK ) return result;
	// Changing the rate later would make FrameAt jump against the frames already rendered. Both
	// rate limits below are themselves allowed.
	if ( m_initialized ) return RESULT_INITIALIZED;
	if (( rate < 8000 ) || ( rate > 192000 ) || ( maxInputChannels < 0 ) || ( outputChannels < 0 )) return RESULT_INVALID_PARAM;
	m_format = { rate, format, outputChannels, maxInputChannels, resampler };
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setSpeakerMode ( int mode ) {
	Result result = CheckFault ( "System::setSpeakerMode" );
	if ( result != RESULT_OK ) return result;
	if ( m_initialized ) return RESULT_INITIALIZED;
	// Relies on the numeric order of the speaker modes. Whether the driver takes a surround mode
	// is found out in Init, not here.
	if (( mode < SPEAKERMODE_RAW ) || ( mode > SPEAKERMODE_5POINT1 )) return RESULT_INVALID_PARAM;
	m_speakerMode = mode;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setSpeakerPosition ( int speaker, float x, float y, bool active ) {
	Result result = CheckFault ( "System::setSpeakerPosition" );
	if ( result != RESULT_OK ) return result;
	if (( speaker < 0 ) || ( speaker >= MAX_SPEAKERS )) return RESULT_INVALID_PARAM;
	// Allowed before and after Init, unlike the speaker mode.
	m_speakers [ speaker ] = { x, y, active };
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result System::setStreamBufferSize ( u32 size, u32 unit ) {
	if ( size == 0 ) return RESULT_INVALID_PARAM;
	m_streamBufferSize = size;
	m_streamBufferUnit = unit;
	return RESULT_OK;
}

//----------------------------------------------------------------//
void System::SetListener ( const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up ) {
	const Vector* given [] = { position, velocity, forward, up };
	for ( int i = 0; i < 4; ++i ) {
		// A null keeps the earlier vector. The order of the array above must match that of
		// m_listener: position, velocity, forward, up.
		if ( given [ i ]) m_listener [ i ] = *given [ i ];
	}
}

//----------------------------------------------------------------//
Streamer& System::Streams () {
	// A system that never streams starts no thread. The check isn't locked, so calls from several
	// threads at once would need their own guard.
	if ( !m_streamer ) m_streamer.reset ( new Streamer ());
	return *m_streamer;
}

//----------------------------------------------------------------//
// The mixer runs at the first driver's rate until told otherwise.
System::System () :
	m_listener {{ 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f }} {
	// Without a driver the rate stays at the 48000 of SoftwareFormat.
	const DriverDesc* driver = GetOutputDriver ( 0 );
	if ( driver ) m_format.mRate = driver->mRate;
}

//----------------------------------------------------------------//
System::~System () {
	for ( Recording& recording : m_recordings ) {
		this->EndRecording ( recording );
	}
	// Channels are ended before they are deleted, so sounds and groups drop their pointers and the
	// callbacks are told. The stream thread is still there for End to use, since members are
	// destroyed after this body.
	this->EndChannels ();
	for ( Channel* channel : m_channels ) {
		delete channel;
	}
	// Only the registered system clears the hook. Left in place, it would call into a deleted
	// object, while clearing it blindly would cut off another system.
	if ( sCallbackSystem == this ) {
		sCallbackSystem = nullptr;
		SetArenaFailureHook ( nullptr );
	}
}

} // namespace audiokit
