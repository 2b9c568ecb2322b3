#ifndef AUDIO_KIT_SYSTEM_H
#define AUDIO_KIT_SYSTEM_H

#include "kgeext-fmod-designer/kit/AudioKitObject.h"
#include "kgeext-fmod-designer/kit/AudioKitSampleFile.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace audiokit {

class Channel;
class ChannelGroup;
class DSP;
class Geometry;
class Output;
class Stream;
class Streamer;
class System;
struct DSPDescription;

typedef Result ( *ChannelCallback )( Channel* channel, int kind, void* data1, void* data2 );

// How a sound is to be opened. Only the inclusion list's lines of a bank are
// read; the key unscrambles banks that don't start with the magic.
struct CreateSoundInfo {
	int             mSize = sizeof ( CreateSoundInfo );
	int             mNumSubSounds = 0;
	const int*      mInclusionList = nullptr;
	int             mInclusionListNum = 0;
	const char*     mEncryptionKey = nullptr;
	int             mSuggestedSoundType = 0;
	// User and memory sounds: their byte length, channels (1), sample format
	// and rate.
	u32             mLength = 0;
	int             mNumChannels = 0;
	int             mFormat = SOUND_FORMAT_NONE;
	int             mDefaultFrequency = 0;
};

//================================================================//
// Sound
//================================================================//
// What a channel plays: a length and its markers (sync points, in offset
// order) and, for sounds made from data or sample files, the samples.
class Sound :
	public KitObject {
private:

	std::string         m_name;
	u32                 m_lengthMs;
	std::vector < u32 > m_syncPointsMs;
	std::atomic < int > m_openState { OPENSTATE_READY };
	int                 m_type = SOUND_TYPE_FSB;    // raw for user and memory sounds, a sample file's own

	// A bank's lines (only those of the inclusion list, in its order).
	std::vector < std::unique_ptr < Sound >>    m_subSounds;
	std::thread                                 m_loader;   // reads a bank opened without blocking

	// PCM sounds (user, memory and bank sounds and short sample files) hold
	// 16-bit samples in the arena, interleaved when stereo.
	s16*                        m_pcm = nullptr;
	u32                         m_pcmFrames = 0;
	int                         m_rate = 0;
	int                         m_channels = 1;
	std::vector < Channel* >    m_players;      // channels playing it, stopped on release
	System*                     m_recorder = nullptr;   // the system recording into it

	// A sound of a sample file: the file, what its header said (or why it
	// can't play), and whether it streams instead of being decoded ahead.
	std::string                 m_file;
	SampleFormat                m_sample;
	Result                      m_fileResult = RESULT_OK;
	bool                        m_stream = false;

	friend class Channel;
	friend class System;

public:

	// Files that decode to more than this stream while they play.
	static constexpr u32 STREAM_ABOVE_SECONDS = 10;

	//----------------------------------------------------------------//
	Result      getFormat           ( int* type, int* format, int* channels, int* bits );
	Result      getLength           ( u32* length, u32 unit );
	Result      getName             ( char* name, int nameLength );
	Result      getNumSubSounds     ( int* count );
	Result      getNumSyncPoints    ( int* count );
	Result      getOpenState        ( int* state );
	Result      getSubSound         ( int index, Sound** sound );
	Result      getSyncPointOffset  ( int index, u32* offsetMs );
	// The sample bytes from an offset: all in the first span, the second empty.
	Result      lock                ( u32 offset, u32 length, void** ptr1, void** ptr2, u32* len1, u32* len2 );
	Result      release             ();
	Result      unlock              ( void* ptr1, void* ptr2, u32 len1, u32 len2 );

	// Arena room for 'frames' silent frames of 16-bit samples.
	Result      AllocatePcm         ( u32 frames, int channels, int rate );
	// A mono 16-bit sound of 'frames' samples, copied from 'samples' or silent.
	static Result   CreatePcm       ( const std::string& name, u32 frames, int rate, const void* samples, Sound** sound );
	int         Channels            () const { return m_channels; }
	// The result of the sample file's last open or decode.
	Result      FileResult          () const { return m_fileResult; }
	u32         Frames              () const { return m_pcmFrames; }
	// Drops a sample file's decoded samples; a stream holds none.
	void        FreeFile            ();
	bool        HasFile             () const { return !m_file.empty (); }
	bool        HasSamples          () const { return m_pcm != nullptr; }
	bool        IsStream            () const { return m_stream && ( m_fileResult == RESULT_OK ); }
	// Decodes a short sample file into the arena; a stream opens as it plays.
	Result      LoadFile            ( const FileAccess& files );
	u32         LengthMs            () const { return m_lengthMs; }
	// The frames a channel plays: the samples, cut to the sound's length;
	// none left out when it loops (an endless length).
	u64         PlayFrames          () const;
	bool        Loops               () const { return m_lengthMs == 0xffffffff; }
	int         Rate                () const { return m_rate; }
	const SampleFormat& Sample      () const { return m_sample; }
	const std::string&  SampleFileName () const { return m_file; }
	s16*        Samples             () { return m_pcm; }
	// A sound of a sample file whose header was read (or failed with 'result').
	void        SetFile             ( const std::string& file, const SampleFormat& sample, Result result );
	            Sound               ( const std::string& name, u32 lengthMs, const std::vector < u32 >& syncPointsMs );
	            ~Sound              () override;
};

//================================================================//
// Channel
//================================================================//
// One voice of the system's pool. Its position stops at the end of its sound.
class Channel :
	public KitObject {
private:

	friend class DSP;
	friend class System;

	static constexpr int HISTORY = 2 * SPECTRUM_MAX_VALUES;    // the mixed samples a spectrum reads
	static constexpr int SPEAKERS = 2;          // speaker levels: front left and right
	static constexpr int MAX_LEVELS = 6;        // of each input channel on that speaker

	int             m_index;
	System*         m_system;
	bool            m_inUse = false;
	Sound*          m_sound = nullptr;
	ChannelGroup*   m_group = nullptr;
	PlayClock       m_clock;
	bool            m_mute = false;
	float           m_volume = 1.0f;
	u32             m_mode = MODE_2D;
	Vector          m_position = { 0.0f, 0.0f, 0.0f };
	Vector          m_velocity = { 0.0f, 0.0f, 0.0f };
	float           m_directOcclusion = 0.0f;
	float           m_reverbOcclusion = 0.0f;
	float           m_panLevel = 1.0f;
	ChannelCallback m_callback = nullptr;
	void*           m_userData = nullptr;
	std::vector < DSP* >    m_dsps;             // in processing order; the channel owns them
	u64             m_framesMixed = 0;          // frames taken from the sound (or its stream)
	std::vector < float >   m_history;          // a ring of the last HISTORY samples after the DSP units
	size_t          m_historyPos = 0;
	u64             m_endAtMs = 0;              // 0: no end delay
	u64             m_stopAtMs = 0;             // 0: no end; an event's channels go quiet at the event's end
	u64             m_resumeMs = 0;             // when it was last unpaused
	u32             m_loopStartMs = 0;
	u32             m_loopEndMs = 0;
	float           m_speakerLevels [ SPEAKERS ][ MAX_LEVELS ] = {};
	float           m_minDistance = 1.0f;
	float           m_maxDistance = DEFAULT_MAX_DISTANCE;
	bool            m_endsWithSound = false;    // a played sound ends its channel; an event's channel waits for the event

	// The resampler: source frames not yet passed (interleaved, mono after
	// units), where the next output frame falls among them, and how many of
	// them are real (the rest is silence past the sound's end).
	std::vector < float >   m_window;
	int             m_windowChannels = 0;
	double          m_phase = 0.0;
	size_t          m_windowReal = 0;
	bool            m_sourceEnded = false;
	float           m_gains [ 2 ] = {};         // what the last block ended on, left and right
	bool            m_gainsSet = false;
	std::shared_ptr < Stream >  m_stream;

	//----------------------------------------------------------------//
	void        Accumulate          ( float* bus, const float* frames, u32 count );
	void        ComputeGains        ( float gains [ 2 ]) const;
	void        Process             ( float* samples, u32 frames, int channels );
	u32         ReadSamples         ( s16* samples, u32 frames );
	void        Remember            ( const float* samples, u32 frames, int channels );
	u32         ReadSource          ( float* frames, u32 count );
	void        Resample            ( float* frames, u32 count, double step );
	int         SourceChannels      () const;
	void        Spatialize          ( float& gain, float& pan ) const;

public:

	// How far a 3D sound still fades when its event sets no maximum distance.
	static constexpr float DEFAULT_MAX_DISTANCE = 10000.0f;

	//----------------------------------------------------------------//
	// Appends a unit to the end of the channel's chain; the channel owns it
	// from then on and releases it when it ends.
	Result      addDSP              ( DSP* dsp );
	Result      get3DAttributes     ( Vector* position, Vector* velocity );
	Result      get3DOcclusion      ( float* direct, float* reverb );
	Result      get3DPanLevel       ( float* level );
	Result      getChannelGroup     ( ChannelGroup** group );
	Result      getCurrentSound     ( Sound** sound );
	Result      getDelay            ( int type, u32* high, u32* low );
	Result      getDSP              ( int index, DSP** dsp );
	Result      getIndex            ( int* index );
	Result      getLoopPoints       ( u32* start, u32 startUnit, u32* end, u32 endUnit );
	Result      getNumDSPs          ( int* count );
	Result      getSpeakerLevels    ( int speaker, float* levels, int numLevels );
	// The magnitudes of the channel's last 2 x numValues samples after its DSP
	// units (numValues a power of two up to SPECTRUM_MAX_VALUES, mono: offset 0):
	// value k is bin k of rate / (2 x numValues) Hz, a full-scale sine reading 1.
	Result      getSpectrum         ( float* values, int numValues, int channelOffset, int window );
	Result      getSystemObject     ( System** system );
	Result      getUserData         ( void** userData );
	Result      getMode             ( u32* mode );
	Result      getMute             ( bool* mute );
	Result      getPaused           ( bool* paused );
	Result      getPosition         ( u32* position, u32 unit );
	Result      getVolume           ( float* volume );
	Result      isPlaying           ( bool* playing );
	Result      set3DAttributes     ( const Vector* position, const Vector* velocity );
	Result      set3DOcclusion      ( float direct, float reverb );
	Result      set3DPanLevel       ( float level );
	// Heard once, when the channel ends (stopped, its sound released, or run
	// out), with the channel's user data as data1.
	Result      setCallback         ( ChannelCallback callback );
	Result      setChannelGroup     ( ChannelGroup* group );
	Result      setDelay            ( int type, u32 high, u32 low );
	Result      setLoopPoints       ( u32 start, u32 startUnit, u32 end, u32 endUnit );
	Result      setMute             ( bool mute );
	Result      setPaused           ( bool paused );
	Result      setPosition         ( u32 position, u32 unit );
	Result      setSpeakerLevels    ( int speaker, const float* levels, int numLevels );
	Result      setUserData         ( void* userData );
	Result      setVolume           ( float volume );
	Result      stop                ();

	            Channel             ( int index, System* system ) : m_index ( index ), m_system ( system ) {}
	// Starts the sound now (or at a given time) in a mode, inside a group.
	void        Begin               ( Sound* sound, u32 mode, ChannelGroup* group, u64 startMs );
	// Frees the channel, releases its units and tells its callback.
	void        End                 ();
	// Ends the channel at its end delay, or once its sound ran out when it
	// was played on its own.
	void        EndIfDone           ( u64 nowMs );
	bool        InUse               () const { return m_inUse; }
	u32         PositionMs          () const;
	// Mixes its part of the output frames [first, last) into the stereo bus
	// (null: nothing listens, the sound still runs through its units).
	void        Render              ( float* bus, u64 first, u64 last );
	bool        RanOut              () const { return m_sourceEnded && ( m_windowReal == 0 ); }
	void        SetDistanceRange    ( float minimum, float maximum );
	void        SetEndsWithSound    ( bool ends ) { m_endsWithSound = ends; }
	// The event's end, after which its channels stay quiet (0: none).
	void        SetStopAt           ( u64 ms ) { m_stopAtMs = ms; }
};

//================================================================//
// ChannelGroup
//================================================================//
class ChannelGroup :
	public KitObject {
private:

	std::vector < Channel* >        m_channels;
	std::vector < ChannelGroup* >   m_groups;
	ChannelGroup*                   m_parent = nullptr;     // its volume, pitch, pause and mute apply here too
	float                           m_pitch = 1.0f;
	float                           m_volume = 1.0f;
	bool                            m_paused = false;
	bool                            m_mute = false;

public:

	//----------------------------------------------------------------//
	Result      getChannel          ( int index, Channel** channel );
	Result      getGroup            ( int index, ChannelGroup** group );
	Result      getMute             ( bool* mute );
	Result      getNumChannels      ( int* count );
	Result      getNumGroups        ( int* count );
	Result      getPaused           ( bool* paused );
	Result      getPitch            ( float* pitch );
	Result      getVolume           ( float* volume );
	Result      setMute             ( bool mute );
	Result      setPaused           ( bool paused );
	Result      setPitch            ( float pitch );
	Result      setVolume           ( float volume );

	void        AddChannel          ( Channel* channel );
	// The volume down the chain of parents; 0 when any of them is muted.
	float       Gain                () const;
	bool        IsPaused            () const;
	float       Pitch               () const;
	void        RemoveChannel       ( Channel* channel );
	void        SetParent           ( ChannelGroup* parent ) { m_parent = parent; }
};

//================================================================//
// System
//================================================================//
// The low-level mixer: output and driver settings, the channel pool and the
// file callbacks through which everything is read.
class System :
	public KitObject {
public:

	struct SoftwareFormat {
		int     mRate = 48000;
		int     mFormat = 2;            // 16-bit PCM
		int     mOutputChannels = 0;
		int     mMaxInputChannels = 6;
		int     mResampler = 1;
	};

	struct SpeakerPosition {
		float   mX = 0.0f;
		float   mY = 0.0f;
		bool    mActive = true;
	};

	static constexpr int MAX_CHANNELS = 4096;
	static constexpr int MAX_SPEAKERS = 8;
	static constexpr u32 MIX_BLOCK = 1024;      // output frames mixed at a time

private:

	bool                    m_initialized = false;
	int                     m_output = OUTPUT_AUTODETECT;
	int                     m_speakerMode = SPEAKERMODE_STEREO;
	u32                     m_initFlags = 0;
	u32                     m_dspBufferLength = 1024;
	int                     m_dspNumBuffers = 4;
	SoftwareFormat          m_format;
	float                   m_dopplerScale = 1.0f;
	float                   m_distanceFactor = 1.0f;
	float                   m_rolloffScale = 1.0f;
	u32                     m_streamBufferSize = 16384;
	u32                     m_streamBufferUnit = TIMEUNIT_RAWBYTES;
	AdvancedSettings        m_advanced = { sizeof ( AdvancedSettings ), 32, 32 };
	SystemCallback          m_callback = nullptr;
	FileAccess              m_files;
	SpeakerPosition         m_speakers [ MAX_SPEAKERS ];
	std::vector < Channel* > m_channels;
	u64                     m_initMs = 0;
	Vector                  m_listener [ 4 ];   // position, velocity, forward, up

	// The mixed output: where it goes, how far it got, and one block of it.
	std::unique_ptr < Output >      m_sink;
	u64                             m_framesRendered = 0;
	std::vector < float >           m_bus;
	std::unique_ptr < Streamer >    m_streamer;

	// One per recording driver: the sound it writes and how far it got.
	struct Recording {
		Sound*  mSound = nullptr;
		bool    mLoop = false;
		u64     mStartMs = 0;
		u64     mFrames = 0;       // written since the start
	};
	std::vector < Recording > m_recordings;

	//----------------------------------------------------------------//
	Result      CreatePcmSound      ( const char* data, u32 mode, const CreateSoundInfo* info, Sound** sound );
	void        EndRecording        ( Recording& recording );
	void        OpenSink            ( const char* driverData );
	void        Record              ( const RecordDriverDesc& driver, Recording& recording, u64 nowMs );
	void        Render              ( u64 nowMs );

public:

	//----------------------------------------------------------------//
	// Opens a voice bank (see AudioKitVoiceBank.h); with MODE_NONBLOCKING the
	// sound answers at once, loading, and a thread of its own reads the file.
	// MODE_OPENUSER makes an empty PCM sound to record into, MODE_OPENMEMORY |
	// MODE_OPENRAW one from the bytes 'path' points to (both mono 16-bit).
	Result      createSound         ( const char* path, u32 mode, const CreateSoundInfo* info, Sound** sound );
	Result      createDSP           ( const DSPDescription* description, DSP** dsp );
	Result      createDSPByType     ( int type, DSP** dsp );
	Result      createGeometry      ( int maxPolygons, int maxVertices, Geometry** geometry );
	Result      get3DSettings       ( float* dopplerScale, float* distanceFactor, float* rolloffScale );
	Result      getAdvancedSettings ( AdvancedSettings* settings );
	Result      getChannel          ( int index, Channel** channel );
	Result      getDriverCaps       ( int id, u32* caps, int* speakerMode );
	Result      getDriverInfo       ( int id, char* name, int nameLength );
	Result      getDSPBufferSize    ( u32* length, int* numBuffers );
	Result      getDSPClock         ( u32* high, u32* low );
	Result      getNumDrivers       ( int* count );
	Result      getRecordNumDrivers ( int* count );
	Result      getOutput           ( int* output );
	Result      getSoftwareFormat   ( int* rate, int* format, int* outputChannels, int* maxInputChannels, int* resampler );
	Result      getSpeakerMode      ( int* mode );
	Result      getSpeakerPosition  ( int speaker, float* x, float* y, bool* active );
	Result      getStreamBufferSize ( u32* size, u32* unit );
	Result      isRecording         ( int id, bool* recording );
	Result      playSound           ( int channelIndex, Sound* sound, bool paused, Channel** channel );
	// The driver writes its tone into the sound as the clock runs (by update);
	// without looping it stops at the sound's end.
	Result      recordStart         ( int id, Sound* sound, bool loop );
	Result      recordStop          ( int id );
	Result      set3DSettings       ( float dopplerScale, float distanceFactor, float rolloffScale );
	Result      setAdvancedSettings ( const AdvancedSettings* settings );
	Result      setCallback         ( SystemCallback callback );
	Result      setDSPBufferSize    ( u32 length, int numBuffers );
	Result      setFileSystem       ( FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek, int blockSize );
	Result      setOutput           ( int output );
	Result      setSoftwareFormat   ( int rate, int format, int outputChannels, int maxInputChannels, int resampler );
	Result      setSpeakerMode      ( int mode );
	Result      setSpeakerPosition  ( int speaker, float x, float y, bool active );
	Result      setStreamBufferSize ( u32 size, u32 unit );
	// Records and mixes up to the clock into the output; channels that end
	// tell their callbacks here.
	Result      update              ();

	//----------------------------------------------------------------//
	                    System              ();
	// A free channel of the pool, or null when every one plays.
	Channel*            AcquireChannel      ();
	const FileAccess&   Files               () const { return m_files; }
	// The output frame at a time of the kit's clock (frame 0 at init).
	u64                 FrameAt             ( u64 ms ) const;
	u32                 InitFlags           () const { return m_initFlags; }
	u64                 InitMs              () const { return m_initMs; }
	const Vector*       Listener            () const { return m_listener; }
	float               RolloffScale        () const { return m_rolloffScale; }
	int                 Rate                () const { return m_format.mRate; }
	// Opens the output (see OUTPUT_AUTODETECT; the driver data names its file
	// or device) and makes the channel pool.
	Result              Init                ( int maxChannels, u32 flags, const char* driverData = nullptr );
	bool                IsInitialized       () const { return m_initialized; }
	// Ends every channel that still plays.
	void                EndChannels         ();
	// Stops every recording into a sound about to be released.
	void                ForgetRecordedSound ( Sound* sound );
	void                ReportMemoryFailure ();
	void                SetListener         ( const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up );
	// The thread that keeps the playing streams decoded ahead, made when first asked for.
	Streamer&           Streams             ();
	                    ~System             () override;
};

} // namespace audiokit

#endif
