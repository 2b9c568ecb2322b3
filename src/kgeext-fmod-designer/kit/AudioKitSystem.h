#ifndef AUDIO_KIT_SYSTEM_H
#define AUDIO_KIT_SYSTEM_H

#include "kgeext-fmod-designer/kit/AudioKitObject.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace audiokit {

class ChannelGroup;

// How a sound is to be opened. Only the inclusion list's lines of a bank are
// read; the key unscrambles banks that don't start with the magic.
struct CreateSoundInfo {
	int             mSize = sizeof ( CreateSoundInfo );
	int             mNumSubSounds = 0;
	const int*      mInclusionList = nullptr;
	int             mInclusionListNum = 0;
	const char*     mEncryptionKey = nullptr;
	int             mSuggestedSoundType = 0;
};

//================================================================//
// Sound
//================================================================//
// What a channel plays: a length and its markers (sync points, in offset
// order) and, for sounds made from data, the samples.
class Sound :
	public KitObject {
private:

	std::string         m_name;
	u32                 m_lengthMs;
	std::vector < u32 > m_syncPointsMs;
	std::atomic < int > m_openState { OPENSTATE_READY };

	// A bank's lines (only those of the inclusion list, in its order).
	std::vector < std::unique_ptr < Sound >>    m_subSounds;
	std::thread                                 m_loader;   // reads a bank opened without blocking

	friend class System;

public:

	//----------------------------------------------------------------//
	Result      getLength           ( u32* length, u32 unit );
	Result      getName             ( char* name, int nameLength );
	Result      getNumSubSounds     ( int* count );
	Result      getNumSyncPoints    ( int* count );
	Result      getOpenState        ( int* state );
	Result      getSubSound         ( int index, Sound** sound );
	Result      getSyncPointOffset  ( int index, u32* offsetMs );
	Result      release             ();

	u32         LengthMs            () const { return m_lengthMs; }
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

	friend class System;

	int             m_index;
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

public:

	//----------------------------------------------------------------//
	Result      get3DAttributes     ( Vector* position, Vector* velocity );
	Result      get3DOcclusion      ( float* direct, float* reverb );
	Result      get3DPanLevel       ( float* level );
	Result      getChannelGroup     ( ChannelGroup** group );
	Result      getCurrentSound     ( Sound** sound );
	Result      getIndex            ( int* index );
	Result      getMode             ( u32* mode );
	Result      getMute             ( bool* mute );
	Result      getPaused           ( bool* paused );
	Result      getPosition         ( u32* position, u32 unit );
	Result      getVolume           ( float* volume );
	Result      isPlaying           ( bool* playing );
	Result      set3DAttributes     ( const Vector* position, const Vector* velocity );
	Result      set3DOcclusion      ( float direct, float reverb );
	Result      set3DPanLevel       ( float level );
	Result      setMute             ( bool mute );
	Result      setPaused           ( bool paused );
	Result      setPosition         ( u32 position, u32 unit );
	Result      setVolume           ( float volume );
	Result      stop                ();

	            Channel             ( int index ) : m_index ( index ) {}
	// Starts the sound now (or at a given time) in a mode, inside a group.
	void        Begin               ( Sound* sound, u32 mode, ChannelGroup* group, u64 startMs );
	void        End                 ();
	bool        InUse               () const { return m_inUse; }
	u32         PositionMs          () const;
};

//================================================================//
// ChannelGroup
//================================================================//
class ChannelGroup :
	public KitObject {
private:

	std::vector < Channel* >        m_channels;
	std::vector < ChannelGroup* >   m_groups;
	float                           m_pitch = 1.0f;
	float                           m_volume = 1.0f;

public:

	//----------------------------------------------------------------//
	Result      getChannel          ( int index, Channel** channel );
	Result      getGroup            ( int index, ChannelGroup** group );
	Result      getNumChannels      ( int* count );
	Result      getNumGroups        ( int* count );
	Result      getPitch            ( float* pitch );
	Result      getVolume           ( float* volume );
	Result      setPitch            ( float pitch );
	Result      setVolume           ( float volume );

	void        AddChannel          ( Channel* channel );
	void        RemoveChannel       ( Channel* channel );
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

public:

	//----------------------------------------------------------------//
	// Opens a voice bank (see AudioKitVoiceBank.h); with MODE_NONBLOCKING the
	// sound answers at once, loading, and a thread of its own reads the file.
	Result      createSound         ( const char* path, u32 mode, const CreateSoundInfo* info, Sound** sound );
	Result      get3DSettings       ( float* dopplerScale, float* distanceFactor, float* rolloffScale );
	Result      getAdvancedSettings ( AdvancedSettings* settings );
	Result      getChannel          ( int index, Channel** channel );
	Result      getDriverCaps       ( int id, u32* caps, int* speakerMode );
	Result      getDriverInfo       ( int id, char* name, int nameLength );
	Result      getDSPBufferSize    ( u32* length, int* numBuffers );
	Result      getDSPClock         ( u32* high, u32* low );
	Result      getNumDrivers       ( int* count );
	Result      getOutput           ( int* output );
	Result      getSoftwareFormat   ( int* rate, int* format, int* outputChannels, int* maxInputChannels, int* resampler );
	Result      getSpeakerMode      ( int* mode );
	Result      getSpeakerPosition  ( int speaker, float* x, float* y, bool* active );
	Result      getStreamBufferSize ( u32* size, u32* unit );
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
	Result      update              ();

	//----------------------------------------------------------------//
	                    System              ();
	// A free channel of the pool, or null when every one plays.
	Channel*            AcquireChannel      ();
	const FileAccess&   Files               () const { return m_files; }
	u32                 InitFlags           () const { return m_initFlags; }
	Result              Init                ( int maxChannels, u32 flags );
	bool                IsInitialized       () const { return m_initialized; }
	void                ReportMemoryFailure ();
	                    ~System             () override;
};

} // namespace audiokit

#endif
