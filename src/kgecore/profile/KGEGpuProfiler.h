#ifndef KGE_GPU_PROFILER_H
#define KGE_GPU_PROFILER_H

#include "kgecore/gfx/KGEGpuEventSink.h"
#include "kgecore/profile/KGEGpuProfileReport.h"
#include "kgecore/profile/KGEGpuProfilerServer.h"
#include "uslscore/util/USHashedString.h"

#include <cstdarg>
#include <ctime>
#include <string>
#include <vector>

class USStream;

//================================================================//
// KGEGpuEventSink::Event
//================================================================//
// One recorded zone, draw call or event of a frame.
struct KGEGpuEventSink::Event {
	Event*              mNext = nullptr;        // creation order
	Event*              mParent = nullptr;
	USHashedString      mName;
	USHashedString      mType;
	u32                 mKind = 0;
	u32                 mQueries [ 2 ] = { 0, 0 };
	bool                mStartWritten = false;
	bool                mEndWritten = false;
	u64                 mStartTime = 0;         // GPU nanoseconds; 0: not read yet
	u64                 mEndTime = 0;
	u32                 mPrimType = 0;          // draw calls
	u32                 mCount = 0;
	u32                 mDetails = 0xffffffff;  // events: the index of their text (KGEGpuProfiler::NO_DETAILS: none)
	DetailCallback      mCallback = nullptr;    // deferred events, until their text is written
	void*               mUserData = nullptr;

	bool            IsDrawCall          () const { return ( this->mKind == EVENT_DRAW_ARRAYS ) || ( this->mKind == EVENT_DRAW_ELEMENTS ); }
	bool            IsEvent             () const { return ( this->mKind >= EVENT_BIND_TEXTURE ) && ( this->mKind <= EVENT_UNIFORM ); }
	bool            IsZone              () const { return this->mKind == EVENT_ZONE; }
};

//================================================================//
// KGEGpuProfiler
//================================================================//
// Measures the GPU time of each part of a rendered frame with timestamp
// queries around the frame, every zone and every draw call. The event tree of
// the last three frames is kept; a frame is read back three frames after it
// was recorded, when its query results are normally in, and replayed into
// the GPU profile report. Draw calls and primitives are counted every frame.
// A capture writes one recorded frame as XML, to a new file or to the client
// of the TCP server on 127.0.0.1, whose "keypress:" commands also drive the
// keyboard. One profiler for the process, the drawing code's event sink;
// main (render) thread only.
class KGEGpuProfiler :
	public KGEGpuEventSink {
public:

	enum {
		CAPTURE_NONE,
		CAPTURE_FILE,
		CAPTURE_STREAM,
	};

	static constexpr u16 DEFAULT_PORT = 5858;
	static constexpr int NO_SERVER = -1;
	static constexpr u32 FRAME_HISTORY_SIZE = 8;
	static constexpr u32 TOTAL_FRAMES = 3;
	static constexpr u32 kTmpBufSize = 8192;
	static constexpr u32 NO_DETAILS = 0xffffffff;

	struct Frame {
		Event               mRootEvent;
		Event*              mTail = nullptr;
		Event*              mCurrentEvent = nullptr;
		u64                 mRootStart = 0;         // microseconds, cached; 0: not read
		u32                 mFrameTimes [ FRAME_HISTORY_SIZE ] = {};
		u32                 mDrawCalls = 0;
		u32                 mPoints = 0;
		u32                 mLines = 0;
		u32                 mTriangles = 0;
		u32                 mTextureMemory = 0;
		u32                 mCaptureMode = CAPTURE_NONE;
		std::vector < std::string > mDetails;
	};

	// What a line from the client asks for.
	struct Command {
		enum {
			NONE,
			CAPTURE,
			KEY_PRESS,
		};
		u32                 mType = NONE;
		u32                 mKeyCode = 0;
	};

	// Counters of the frame in progress, or latched at a frame end.
	struct Counts {
		u32                 mDrawCalls = 0;
		u32                 mPoints = 0;
		u32                 mLines = 0;
		u32                 mTriangles = 0;
	};

private:

	u32                 mFrameTimes [ FRAME_HISTORY_SIZE ] = {};
	s16                 mEnableCounter = 0;
	bool                mActive = false;
	bool                mTiming = false;        // the context answers timestamp queries
	u32                 mRequestMode = CAPTURE_NONE;
	bool                mRequestDetails = false;
	bool                mCapturing = false;
	bool                mCapturingDetails = false;
	Frame               mFrames [ TOTAL_FRAMES ];
	u16                 mCurrentFrame = 0;
	u64                 mFrameStart = 0;
	Event*              mCurDeferredEvent = nullptr;
	Event*              mFreeEvents = nullptr;
	KGEGpuProfileReport mReport;
	bool                mReportUpdated = false;
	KGEGpuProfilerServer mServer;
	Counts              mCounts;
	Counts              mLastCounts;

	static int          sServerPort;

	//----------------------------------------------------------------//
	void                AppendDetails       ( Frame& frame, Event* event, const char* format, va_list args );
	void                CountPrimitives     ( u32 primType, u32 count );
	Frame&              CurrentFrame        () { return this->mFrames [ this->mCurrentFrame ]; }
	void                ExecuteCommand      ( const Command& command );
	u32                 GetStartMicroseconds ( Frame& frame, Event& event );
	bool                IsRecording         () { return this->mActive && this->CurrentFrame ().mCurrentEvent; }
	Event*              NewEvent            ( const USHashedString& type, const USHashedString& name, u32 kind );
	void                PollServer          ();
	void                ReadTimes           ( Event& event );
	void                Replay              ( Frame& frame );
	void                RestartFrame        ( Frame& frame, u32 captureMode );
	void                RunDeferredCallbacks ( Frame& frame );
	void                SaveCapture         ( Frame& frame );
	void                SaveCaptureFile     ( Frame& frame );
	void                WriteEvents         ( USStream& stream, Frame& frame );
	void                WriteTimestamp      ( Event& event, bool end );

public:

	//----------------------------------------------------------------//
	static KGEGpuProfiler& Get              ();
	// The port the process's profiler listens on; read when it is made.
	// The process's profiler opens no server unless the program asks for one
	// first (0: a port the system picks).
	static void         SetServerPort       ( int port ) { sServerPort = port; }

	static std::string  FormatCaptureName   ( const tm& time );
	static u32          GetDuration         ( const Event& event );
	static Command      ParseCommand        ( const char* text );
	static const char*  PrimitiveName       ( u32 primType );

	void                BeginEvent          ( const USHashedString& type, const USHashedString& name, u32 kind, u32 primType, u32 count ) override;
	void                BeginFrame          () override;
	void                DropContextObjects  () override;
	void                EnableProfiling     ( bool enable );
	void                EndEvent            () override;
	void                EndFrame            () override;
	u32                 GetDrawCallCount    () const override { return this->mLastCounts.mDrawCalls; }
	const u32*          GetFrameTimes       () const { return this->mFrameTimes; }
	u32                 GetLineCount        () const { return this->mLastCounts.mLines; }
	u32                 GetPointCount       () const { return this->mLastCounts.mPoints; }
	KGEGpuProfileReport& GetReport          () { return this->mReport; }
	const KGEGpuProfilerServer& GetServer   () const { return this->mServer; }
	u32                 GetTriangleCount    () const override { return this->mLastCounts.mTriangles; }
	bool                IsActive            () const { return this->mActive; }
	bool                IsCapturingDetails  () const override { return this->mCapturing && this->mCapturingDetails; }
	bool                IsReportUpdated     () const { return this->mReportUpdated; }
	void                PrintEventDetails   ( Event* event, const char* format, va_list args ) override;
	void                RecordEvent         ( const USHashedString& name, u32 kind, DetailCallback callback, void* userData ) override;
	void                RecordEventf        ( const USHashedString& name, u32 kind, const char* format, va_list args ) override;
	void                RequestCapture      ( bool details ) override;
	void                WriteCapture        ( USStream& stream, Frame& frame );

	// The process has one (Get); tests make their own.
	// With a server on 127.0.0.1 at the port (0: one the system picks), or
	// none for NO_SERVER.
	explicit            KGEGpuProfiler      ( int port );
	                    KGEGpuProfiler      ( const KGEGpuProfiler& ) = delete;
	KGEGpuProfiler&     operator =          ( const KGEGpuProfiler& ) = delete;
	virtual             ~KGEGpuProfiler     ();
};

#endif
