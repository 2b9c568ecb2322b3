#ifndef AUDIO_KIT_H
#define AUDIO_KIT_H

#include "zlcore/zl_types.h"

#include <cstddef>

// The audio kit: the event and mixing layer the audio extension drives. This
// is our own implementation of the operations the extension calls: time
// comes from an injectable millisecond clock, projects are JSON descriptions
// (README.md beside this folder) whose sounds may name sample files, every
// file is read through the file callbacks the caller installs, and the mixed
// stream goes to the sound device, a WAV file or nowhere.
namespace audiokit {

//================================================================//
// Results
//================================================================//
typedef int Result;

enum : Result {
	RESULT_OK                   = 0,
	RESULT_BAD_HANDLE           = 19,   // a null or released object
	RESULT_FILE_DAMAGED         = 22,   // a short read or a file that is not what it claims
	RESULT_FILE_NOT_FOUND       = 23,
	RESULT_FORMAT               = 25,   // not a sample format the kit reads, or out of its ranges
	RESULT_INITIALIZED          = 33,   // already initialised
	RESULT_INVALID_PARAM        = 37,
	RESULT_MEMORY               = 43,   // the memory pool is exhausted
	RESULT_OUTPUT_FORMAT        = 56,   // the output refused the speaker mode
	RESULT_NOT_FOUND            = 64,   // no object of that name or index
	RESULT_NOT_READY            = 65,   // a sound still opening
	RESULT_UNINITIALIZED        = 69,
	RESULT_EVENT_FAILED         = 70,   // the event can't be started or played
	RESULT_INFO_ONLY            = 71,   // an information-only event can't play
	RESULT_UNSUPPORTED          = 72,
	RESULT_FILE_MALFORMED       = 73,   // a project file that is not well-formed JSON
};

// The text of a result. That of RESULT_FILE_MALFORMED names the line, the
// column and the reason of the fault in the last malformed file the calling
// thread met; it stays valid until the thread meets the next.
const char*     ErrorString             ( Result result );

//================================================================//
// Clock
//================================================================//
// Milliseconds since an arbitrary origin. Event positions, lengths, delays and
// the DSP clock all derive from it.
typedef u64 ( *ClockFunc )();

u64             NowMs                   ();
// Null restores the default, the engine clock.
void            SetClock                ( ClockFunc clock );

//================================================================//
// Memory
//================================================================//
// The kit's objects and sample data live in an arena over the caller's pool
// once one is given; before that they come from the engine allocator, still
// counted. The pool can be given only while nothing is allocated.
Result          MemoryInitialize        ( void* pool, size_t length );
Result          MemoryGetStats          ( int* current, int* peak );
// Lets go of the caller's pool so that it may be freed; RESULT_INITIALIZED
// while blocks are still out in it. Later blocks come from the engine
// allocator again.
Result          MemoryRelease           ();

//================================================================//
// Messages
//================================================================//
// What the kit has to say that no result carries (a sample file it can't
// play, a sound device it had to give up): one line each, without a newline.
// Null restores the default, standard error.
typedef void ( *MessageHandler )( const char* message );
void            SetMessageHandler       ( MessageHandler handler );

//================================================================//
// Fault injection
//================================================================//
// Lets tests steer the kit down its failure paths: the next 'times' calls of
// the named operation ("System::init", "EventSystem::create" ...) answer
// 'result' instead of running.
void            FailNext                ( const char* operation, Result result, int times = 1 );
void            ClearFaults             ();

// The output drivers the kit reports. By default one stereo driver, "Null
// Output", at 48000 Hz without capabilities.
struct DriverDesc {
	const char*     mName;
	int             mRate;
	u32             mCaps;
	int             mSpeakerMode;
	bool            mTakesSurround;     // false: init with a mode above stereo answers RESULT_OUTPUT_FORMAT
};
void            SetOutputDrivers        ( const DriverDesc* drivers, int count );
void            ResetOutputDrivers      ();

// The recording drivers the kit reports: no device, each one hears a steady
// sine tone. By default one driver, "Test Tone Input", at 48000 Hz hearing
// 750 Hz at half of full scale.
struct RecordDriverDesc {
	const char*     mName;
	int             mRate;
	float           mToneHz;
	float           mAmplitude;         // 0 ... 1 of full scale
};
void            SetRecordDrivers        ( const RecordDriverDesc* drivers, int count );
void            ResetRecordDrivers      ();

//================================================================//
// Shared records and constants
//================================================================//
struct Vector {
	float x, y, z;
};

// Where the mixed stream goes. Autodetect writes a WAV file when the
// environment names one in KAVO_AUDIO_CAPTURE, else opens the sound device
// named by KAVO_AUDIO_DEVICE ("default" when unset; "none": no device). The
// WAV writer and the device take their file or device name as the extra
// driver data of init ("capture.wav" and "default" when none is given). An
// output that can't open, or a device that goes away, leaves the null
// output running, with one message.
enum {
	OUTPUT_AUTODETECT           = 0,
	OUTPUT_NOSOUND              = 2,    // keeps time, hears nothing
	OUTPUT_WAVWRITER            = 3,    // 16-bit stereo at the software rate
	OUTPUT_ALSA                 = 11,   // the sound device, through ALSA
};

enum {
	SPEAKERMODE_RAW             = 0,
	SPEAKERMODE_MONO            = 1,
	SPEAKERMODE_STEREO          = 2,
	SPEAKERMODE_QUAD            = 3,
	SPEAKERMODE_SURROUND        = 4,
	SPEAKERMODE_5POINT1         = 5,
};

enum {
	CAPS_HARDWARE_EMULATED      = 0x4,  // the driver asks for larger DSP buffers
};

enum {
	INIT_RIGHTHANDED_3D         = 0x2,
	INIT_DISTANT_LOWPASS        = 0x8,
};

enum {
	TIMEUNIT_MS                 = 1,
	TIMEUNIT_PCM                = 2,
	TIMEUNIT_PCMBYTES           = 4,
	TIMEUNIT_RAWBYTES           = 8,
};

// Channel and sound modes.
enum : u32 {
	MODE_2D                     = 0x8,
	MODE_3D                     = 0x10,
	MODE_SOFTWARE               = 0x40,
	MODE_OPENUSER               = 0x400,        // an empty PCM sound of the info's length, to record into
	MODE_OPENMEMORY             = 0x800,        // the "path" points to the sound's bytes
	MODE_OPENRAW                = 0x1000,       // those bytes are headerless PCM in the info's format
	MODE_3D_HEADRELATIVE        = 0x40000,
	MODE_3D_WORLDRELATIVE       = 0x80000,
	MODE_NONBLOCKING            = 0x08000000,
};

enum {
	SOUND_TYPE_UNKNOWN          = 0,
	SOUND_TYPE_FLAC             = 6,
	SOUND_TYPE_FSB              = 7,
	SOUND_TYPE_OGGVORBIS        = 14,
	SOUND_TYPE_RAW              = 18,   // headerless PCM, user and memory sounds
	SOUND_TYPE_WAV              = 20,
};

enum {
	SOUND_FORMAT_NONE           = 0,
	SOUND_FORMAT_PCM16          = 2,    // the sample format the kit holds and mixes
};

// Channel indices for System::playSound.
enum {
	CHANNEL_FREE                = -1,   // any free channel
	CHANNEL_REUSE               = -2,   // the channel passed in, when it still plays; else any free one
};

// The kinds of the channel callback.
enum {
	CHANNEL_CALLBACK_END        = 0,    // the channel stopped or its sound ran out
};

// Channel delays, in DSP clock ticks (sample frames at the software rate).
enum {
	DELAYTYPE_DSPCLOCK_START    = 1,    // the channel stays silent until then
	DELAYTYPE_DSPCLOCK_END      = 2,    // the channel stops then
};

// The built-in DSP units and their parameters (index: meaning, default).
enum {
	DSP_TYPE_CUSTOM             = 0,    // made from a DSPDescription
	DSP_TYPE_LOWPASS            = 3,    // 0 cutoff Hz (5000), 1 resonance (1)
	DSP_TYPE_HIGHPASS           = 5,    // 0 cutoff Hz (5000), 1 resonance (1)
	DSP_TYPE_NORMALIZE          = 9,    // 0 fade ms (5000), 1 threshold (0.1), 2 maximum gain (20)
	DSP_TYPE_PITCHSHIFT         = 11,   // 0 pitch ratio (1), 1 window in samples (1024)
	DSP_TYPE_COMPRESSOR         = 16,   // 0 threshold dB (0), 1 attack ms (50), 2 release ms (50), 3 make-up gain dB (0)
};

// Windows of the spectrum analysis.
enum {
	DSP_FFT_WINDOW_RECT         = 0,
	DSP_FFT_WINDOW_TRIANGLE     = 1,
	DSP_FFT_WINDOW_HAMMING      = 2,
	DSP_FFT_WINDOW_HANNING      = 3,
};

// Spectrum reads take a power of two of values up to this many; the
// analysis spans twice as many samples.
constexpr int SPECTRUM_MAX_VALUES = 8192;

// The kinds of the system callback.
enum {
	SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED  = 2,
	SYSTEM_CALLBACK_THREADDESTROYED         = 4,
	SYSTEM_CALLBACK_BADDSPCONNECTION        = 5,
};

// Opening a sound: its state while it loads or streams.
enum {
	OPENSTATE_READY             = 0,
	OPENSTATE_LOADING           = 1,
	OPENSTATE_ERROR             = 2,
	OPENSTATE_CONNECTING        = 3,
	OPENSTATE_BUFFERING         = 4,
	OPENSTATE_SEEKING           = 5,
};

// A reverb setting: twenty 4-byte members, in this order.
struct ReverbProperties {
	int             mInstance;
	int             mEnvironment;
	float           mEnvDiffusion;
	int             mRoom;
	int             mRoomHF;
	int             mRoomLF;
	float           mDecayTime;
	float           mDecayHFRatio;
	float           mDecayLFRatio;
	int             mReflections;
	float           mReflectionsDelay;
	int             mReverb;
	float           mReverbDelay;
	float           mModulationTime;
	float           mModulationDepth;
	float           mHFReference;
	float           mLFReference;
	float           mDiffusion;
	float           mDensity;
	u32             mFlags;
};

// No reverb at all: the global reverb before any is set, and the default of
// every member a preset leaves out.
extern const ReverbProperties REVERB_OFF;

struct AdvancedSettings {
	int             mSize;
	int             mMaxCompressedCodecs;
	int             mMaxADPCMCodecs;
};

//================================================================//
// File callbacks
//================================================================//
// Every file the kit reads goes through these; without them it reads the
// C runtime's files directly.
typedef Result ( *FileOpenCallback )( const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData );
typedef Result ( *FileCloseCallback )( void* handle, void* userData );
typedef Result ( *FileReadCallback )( void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData );
typedef Result ( *FileSeekCallback )( void* handle, unsigned int position, void* userData );

class System;
typedef Result ( *SystemCallback )( System* system, int kind, void* data1, void* data2 );

} // namespace audiokit

#endif
