/*
 * Records what each frame asks of the GPU as a list of events with timestamp queries, and turns
 * finished frames into a report or a capture. Frames live in a ring: BeginFrame moves to the next
 * slot, saves and replays what was recorded there a full round ago, and only then reuses it, which
 * gives the queries time to answer. Between BeginFrame and EndFrame, BeginEvent and EndEvent nest
 * zones and draw calls while RecordEvent adds leaves. Event records and their query names are
 * recycled through a free list. Captures are asked for in code or by a text command from a
 * connected client, and go to a file or back to that client.
 */
#include "kgecore/core/KGEEnvironment.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/profile/KGEGpuProfiler.h"
#include "kgecore/input/KGEInputMgr.h"
#include "uslscore/stream/USMemStream.h"
#include "uslscore/system/USClock.h"
#include "uslscore/system/USSystemInfo.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/ZLSaveFile.h"
#include "zlcore/zl_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kCaptureCommand = "capturefullgpuframe";
const char* const kKeyPressPrefix = "keypress:";

// Function keys arrive as "F" and their number; the host codes F1 as 259.
const u32 kFunctionKeyBase = 258;
// Polls of a query result before it is given up as lost.
const u32 kMaxQueryPolls = 100000;
// A name already taken gets a numeric suffix; past this many, the capture
// is dropped.
const u32 kMaxCaptureNameSuffix = 1000;

const USHashedString sFrameType ( "_frame" );
// Replay enters every draw call under this one name, so the report does not tell single calls
// apart; a capture does.
const USHashedString sDrawCallName ( "Draw Call" );

typedef KGEGpuProfiler::Event Event;

//----------------------------------------------------------------//
// Names and details come from the engine and its scripts: markup in them
// must not break the capture.
std::string EscapeXml ( const char* text ) {

	std::string escaped;
	// The text is read at once up to its terminating zero, so it must not be null.
	for ( const char* c = text; *c; ++c ) {
		switch ( *c ) {
			case '&':   escaped += "&amp;"; break;
			case '<':   escaped += "&lt;"; break;
			case '>':   escaped += "&gt;"; break;
			case '"':   escaped += "&quot;"; break;
			case '\'':  escaped += "&apos;"; break;
			default:    escaped += *c; break;
		}
	}
	return escaped;
}

//----------------------------------------------------------------//
void Indent ( USStream& stream, u32 depth ) {
	for ( u32 i = 0; i < depth; ++i ) {
		stream.Print ( "\t" );
	}
}

//----------------------------------------------------------------//
void CloseZone ( USStream& stream, u32& depth ) {

	KGE_ASSERT_TEXT ( depth > 0, "indentation > 0" );
	// The depth is unsigned, so going below 0 would wrap and make Indent write billions of tabs.
	// It drops before the indent so that the closing tag lines up with its opening one.
	depth = depth > 0 ? depth - 1 : 0;
	Indent ( stream, depth );
	stream.Print ( "</Zone>\n" );
}

//----------------------------------------------------------------//
// Closes the zones met walking up from the event until the stop event.
void CloseZonesUpTo ( USStream& stream, const Event* from, const Event* stop, u32& depth ) {

	// For a previous event inside zone B, itself inside zone A, and a next event whose parent is
	// A, this closes B and stops at A. Draw calls and plain events on the way were written as
	// self-closing elements. A null start closes nothing.
	for ( const Event* walk = from; walk && ( walk != stop ); walk = walk->mParent ) {
		if ( walk->IsZone ()) {
			CloseZone ( stream, depth );
		}
	}
}

//----------------------------------------------------------------//
const char* EventTypeName ( u32 kind ) {

	// Draw calls do not come here; WriteEvents names them itself.
	switch ( kind ) {
		case KGEGpuProfiler::EVENT_BIND_TEXTURE:    return "glBindTexture";
		case KGEGpuProfiler::EVENT_USE_PROGRAM:     return "glUseProgram";
		case KGEGpuProfiler::EVENT_UNIFORM:         return "glUniform";
	}
	return "*unknown event*";
}

//----------------------------------------------------------------//
// Results are normally in three frames after they were asked for; a query
// of a context that has since been replaced never answers, so the wait is
// bounded and such a time reads as 0.
bool WaitForQuery ( u32 query ) {

	GLint available = 0;
	// A busy loop without sleeping: it ends at the first positive answer or after 100000 polls.
	for ( u32 i = 0; !available && ( i < kMaxQueryPolls ); ++i ) {
		g_kgeGL.GetQueryObjectiv ( query, GL_QUERY_RESULT_AVAILABLE, &available );
	}
	return available != 0;
}

//----------------------------------------------------------------//
u64 ReadQuery ( u32 query ) {

	GLuint64 value = 0;
	// Asking for GL_QUERY_RESULT blocks until the result exists, so ReadTimes comes here only
	// after WaitForQuery has said yes.
	g_kgeGL.GetQueryObjectui64v ( query, GL_QUERY_RESULT, &value );
	return value;
}

} // namespace

// Read once, when Get makes the profiler on first use; a port set after that has no effect on it.
int KGEGpuProfiler::sServerPort = KGEGpuProfiler::NO_SERVER;

//================================================================//
// KGEGpuProfiler
//================================================================//

//----------------------------------------------------------------//
// A text longer than the buffer is cut to it and reported.
void KGEGpuProfiler::AppendDetails ( Frame& frame, Event* event, const char* format, va_list args ) {

	char buffer [ kTmpBufSize ];
	// The return value is the length the whole text needs, even when the buffer holds less, and
	// negative when formatting fails; such an event gets an empty text.
	int numBytesWritten = vsnprintf ( buffer, kTmpBufSize, format, args );
	KGE_ASSERT_TEXT ( numBytesWritten < ( int )kTmpBufSize, "numBytesWritten < kTmpBufSize" );

	// The event keeps an index and not a pointer, because the vector may move its strings as it
	// grows. The index is valid until RestartFrame clears the vector.
	event->mDetails = ( u32 )frame.mDetails.size ();
	frame.mDetails.push_back ( numBytesWritten < 0 ? std::string () : std::string ( buffer ));
}

//----------------------------------------------------------------//
void KGEGpuProfiler::BeginEvent ( const USHashedString& type, const USHashedString& name, u32 kind, u32 primType, u32 count ) {

	// Draw calls are counted before the recording test, so the counters work with profiling off.
	if (( kind == EVENT_DRAW_ARRAYS ) || ( kind == EVENT_DRAW_ELEMENTS )) {
		this->mCounts.mDrawCalls++;
		this->CountPrimitives ( primType, count );
	}
	if ( !this->IsRecording ()) return;

	Event* event = this->NewEvent ( type, name, kind );
	event->mPrimType = primType;
	event->mCount = count;
	this->WriteTimestamp ( *event, false );
	// NewEvent has already taken the former current event as parent, so this must come after it;
	// EndEvent goes back through that parent.
	this->CurrentFrame ().mCurrentEvent = event;
}

//----------------------------------------------------------------//
void KGEGpuProfiler::BeginFrame () {

	this->mCounts = Counts ();

	// A request is picked up only here, so a capture covers a whole frame. Clearing the request
	// makes it good for one frame.
	this->mCapturing = this->mRequestMode != CAPTURE_NONE;
	this->mCapturingDetails = this->mRequestDetails;
	u32 captureMode = this->mRequestMode;
	this->mRequestMode = CAPTURE_NONE;
	this->mRequestDetails = false;

	// The slot entered next is the oldest in the ring, whose queries have had the longest time to
	// complete.
	this->mCurrentFrame = ( u16 )(( this->mCurrentFrame + 1 ) % TOTAL_FRAMES );
	Frame& frame = this->CurrentFrame ();

	// Saving must come before RestartFrame, which recycles the events. The mode is cleared by hand
	// because an inactive frame does not restart its slot, and the same capture would be written
	// again on the next round.
	if ( frame.mCaptureMode != CAPTURE_NONE ) {
		this->SaveCapture ( frame );
		frame.mCaptureMode = CAPTURE_NONE;
	}

	// A pending capture turns recording on for its frame even when nobody has enabled profiling.
	this->mActive = ( this->mEnableCounter > 0 ) || this->mCapturing;
	this->mReportUpdated = false;

	// Timestamp queries are core from OpenGL 3.3 on.
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// Major and minor become one number: 3.3 gives 33 and passes, 3.2 gives 32 and does not.
	// Without timing, events are still recorded but their times stay 0.
	u32 version = device ? device->GetCaps ().GetMajorVersion () * 10 + device->GetCaps ().GetMinorVersion () : 0;
	this->mTiming = device && device->GetCaps ().HasContext () && !device->GetCaps ().IsOpenGLES () && ( version >= 33 );

	if ( this->mActive ) {
		// Reads the slot's former events, so it has to run before RestartFrame hands them to the
		// free list.
		this->Replay ( frame );
	}
	// Taken after saving and replaying, so that the time spent waiting for old query results is
	// not counted as part of the new frame.
	USClock::GetTicks ( this->mFrameStart );
	if ( this->mActive ) {
		this->RestartFrame ( frame, captureMode );
	}
}

//----------------------------------------------------------------//
void KGEGpuProfiler::CountPrimitives ( u32 primType, u32 count ) {

	// Turns vertices into primitives: 6 vertices are 3 separate lines, 6 in a loop or 5 in a
	// strip; 12 vertices are 4 separate triangles or 10 in a strip or fan.
	switch ( primType ) {
		case GL_POINTS:         this->mCounts.mPoints += count; break;
		case GL_LINES:          this->mCounts.mLines += count / 2; break;
		case GL_LINE_LOOP:      this->mCounts.mLines += count; break;
		case GL_LINE_STRIP:     this->mCounts.mLines += count - 1; break;
		case GL_TRIANGLES:      this->mCounts.mTriangles += count / 3; break;
		case GL_TRIANGLE_STRIP:
		case GL_TRIANGLE_FAN:   this->mCounts.mTriangles += count - 2; break;
		default:
			// The modes are numbered from GL_POINTS at 0 to GL_TRIANGLE_FAN at 6. Higher ones are
			// reported and add nothing to the primitive counts.
			KGE_ASSERT ( primType <= GL_TRIANGLE_FAN );
			break;
	}
}

//----------------------------------------------------------------//
// Every record keeps its queries for the profiler's life, but their names are
// the old context's: a new context would write and read names it never made.
// Unread times of frames recorded there stay 0, as for queries that never answer.
void KGEGpuProfiler::DropContextObjects () {

	// A query name of 0 makes WriteTimestamp generate a new pair, and the cleared flags make
	// ReadTimes return before it asks about the old one.
	auto forget = []( Event& event ) {
		event.mQueries [ 0 ] = 0;
		event.mQueries [ 1 ] = 0;
		event.mStartWritten = false;
		event.mEndWritten = false;
	};
	for ( Frame& frame : this->mFrames ) {
		for ( Event* event = &frame.mRootEvent; event; event = event->mNext ) {
			forget ( *event );
		}
	}
	// Free records must be visited too, because NewEvent carries their query names over into the
	// next use.
	for ( Event* event = this->mFreeEvents; event; event = event->mNext ) {
		forget ( *event );
	}
}

//----------------------------------------------------------------//
void KGEGpuProfiler::EnableProfiling ( bool enable ) {

	// Calls nest, and a disable without an enable is ignored. A change takes effect at the next
	// BeginFrame, which works out mActive.
	if ( enable ) {
		this->mEnableCounter++;
	}
	else if ( this->mEnableCounter > 0 ) {
		this->mEnableCounter--;
	}
}

//----------------------------------------------------------------//
// An end with no zone open (only the root is current) is a usage error.
void KGEGpuProfiler::EndEvent () {

	if ( !this->IsRecording ()) return;

	Frame& frame = this->CurrentFrame ();
	Event* event = frame.mCurrentEvent;
	KGE_ASSERT ( event != &frame.mRootEvent );
	// The root has no parent, so closing it here would leave the frame without a current event;
	// its end is written by EndFrame.
	if ( event == &frame.mRootEvent ) return;

	this->WriteTimestamp ( *event, true );
	frame.mCurrentEvent = event->mParent;
}

//----------------------------------------------------------------//
void KGEGpuProfiler::EndFrame () {

	this->mLastCounts = this->mCounts;

	u64 now = 0;
	USClock::GetTicks ( now );
	// Moves the times towards the front, so the newest is last, the reverse of the report entries'
	// history.
	memmove ( &this->mFrameTimes [ 0 ], &this->mFrameTimes [ 1 ], sizeof ( this->mFrameTimes ) - sizeof ( u32 ));
	this->mFrameTimes [ FRAME_HISTORY_SIZE - 1 ] = ( u32 )USClock::TicksToMicrosecondsInt ( now - this->mFrameStart );

	// Polled before the recording test, so a command is heard with profiling off; a capture it
	// asks for starts with the next BeginFrame.
	this->PollServer ();

	if ( !this->IsRecording ()) return;

	Frame& frame = this->CurrentFrame ();
	KGE_ASSERT_TEXT ( frame.mCurrentEvent == &frame.mRootEvent, "mCurrentEvent == &mRootEvent" );
	this->WriteTimestamp ( frame.mRootEvent, true );
	// The event list is closed before the callbacks run: they may add text to their event but no
	// further events.
	frame.mCurrentEvent = nullptr;
	frame.mTail = nullptr;

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	frame.mTextureMemory = device ? device->GetTextureMemoryUsage () : 0;

	this->RunDeferredCallbacks ( frame );

	// The counters start again at the next BeginFrame, while this slot is written out a ring's
	// round later, so the frame needs its own copy.
	frame.mDrawCalls = this->mCounts.mDrawCalls;
	frame.mPoints = this->mCounts.mPoints;
	frame.mLines = this->mCounts.mLines;
	frame.mTriangles = this->mCounts.mTriangles;
}

//----------------------------------------------------------------//
void KGEGpuProfiler::ExecuteCommand ( const Command& command ) {

	if ( command.mType == Command::CAPTURE ) {
		// A capture asked for by a client goes back to that client and always asks for details.
		this->mRequestMode = CAPTURE_STREAM;
		this->mRequestDetails = true;
	}
	else if ( command.mType == Command::KEY_PRESS ) {
		KGEInputMgr* input = KGEInputMgr::Find ();
		if ( input ) {
			// A press and its release are queued together, so the key is not left held down.
			input->EnqueueKeyboardEvent ( 0, 0, command.mKeyCode, true );
			input->EnqueueKeyboardEvent ( 0, 0, command.mKeyCode, false );
		}
	}
}

//----------------------------------------------------------------//
std::string KGEGpuProfiler::FormatCaptureName ( const tm& time ) {

	char name [ 64 ];
	// tm counts years from 1900 and months from 0, hence the two additions. SaveCaptureFile cuts
	// the last four characters to insert a suffix, so the extension must keep that length.
	snprintf ( name, sizeof ( name ), "GpuCapture_%i_%02i_%02i__%02i_%02i_%02i.pig",
		time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec );
	return name;
}

//----------------------------------------------------------------//
// The process's profiler is the drawing code's event sink, made on the
// first event as on the first Get.
[[ maybe_unused ]] static const bool sSinkRegistered = ( KGEGpuEventSink::SetGetter ([]() -> KGEGpuEventSink& { return KGEGpuProfiler::Get (); }), true );

//----------------------------------------------------------------//
KGEGpuProfiler& KGEGpuProfiler::Get () {

	// Made on first use and kept for the whole run, as the frames' GL
	// queries may belong to a context that is gone by the time statics die.
	static KGEGpuProfiler* profiler = new KGEGpuProfiler ( sServerPort );
	return *profiler;
}

//----------------------------------------------------------------//
u32 KGEGpuProfiler::GetDuration ( const Event& event ) {

	// An end that was never read is 0 and so lies before the start, which makes the duration 0
	// instead of a huge wrapped number. Query times are nanoseconds: 5000000 to 5250900 gives 250
	// microseconds.
	if ( event.IsEvent () || ( event.mEndTime < event.mStartTime )) return 0;
	return ( u32 )(( event.mEndTime - event.mStartTime ) / 1000 );
}

//----------------------------------------------------------------//
u32 KGEGpuProfiler::GetStartMicroseconds ( Frame& frame, Event& event ) {

	// The root's start is read on first need and kept with the frame until RestartFrame sets it
	// back to 0.
	if ( !frame.mRootStart ) {
		this->ReadTimes ( frame.mRootEvent );
		frame.mRootStart = frame.mRootEvent.mStartTime / 1000;
	}
	this->ReadTimes ( event );
	// Both times are cut to microseconds before the subtraction: an event at 7300999 and a root at
	// 7000500 nanoseconds give 7300 - 7000 = 300.
	return ( u32 )( event.mStartTime / 1000 - frame.mRootStart );
}

//----------------------------------------------------------------//
KGEGpuProfiler::KGEGpuProfiler ( int port ) {

	for ( Frame& frame : this->mFrames ) {
		// The type is set once for the profiler's life; RestartFrame leaves it as it is.
		frame.mRootEvent.mType = sFrameType;
		frame.mRootEvent.mKind = EVENT_FRAME;
	}
	// A port that cannot be had leaves the server off, quietly: another
	// instance of the program may hold it, and captures to files still work.
	if ( port != NO_SERVER ) {
		this->mServer.Listen (( u16 )port );
	}
}

//----------------------------------------------------------------//
// The GL query names are not deleted: the context that made them may be
// gone.
KGEGpuProfiler::~KGEGpuProfiler () {

	for ( Frame& frame : this->mFrames ) {
		// Starts behind the root, which is part of the Frame and not allocated by itself. The next
		// pointer is read before its owner is deleted.
		for ( Event* event = frame.mRootEvent.mNext; event; ) {
			Event* next = event->mNext;
			delete event;
			event = next;
		}
	}
	while ( this->mFreeEvents ) {
		Event* next = this->mFreeEvents->mNext;
		delete this->mFreeEvents;
		this->mFreeEvents = next;
	}
}

//----------------------------------------------------------------//
Event* KGEGpuProfiler::NewEvent ( const USHashedString& type, const USHashedString& name, u32 kind ) {

	Event* event = this->mFreeEvents;
	if ( event ) {
		this->mFreeEvents = event->mNext;
		// The query names outlive the reset of a recycled record. Without this, WriteTimestamp
		// would generate a new pair on each reuse and the old names would be lost.
		u32 queries [ 2 ] = { event->mQueries [ 0 ], event->mQueries [ 1 ]};
		*event = Event ();
		event->mQueries [ 0 ] = queries [ 0 ];
		event->mQueries [ 1 ] = queries [ 1 ];
	}
	else {
		event = new Event ();
	}

	Frame& frame = this->CurrentFrame ();
	// The list is in recording order and a parent is linked before its children, which Replay and
	// WriteEvents rely on to rebuild the tree in one walk.
	event->mParent = frame.mCurrentEvent;
	event->mType = type;
	event->mName = name;
	event->mKind = kind;
	// RestartFrame makes the root the tail, so even the first event of a frame has something to
	// hang on.
	frame.mTail->mNext = event;
	frame.mTail = event;
	return event;
}

//----------------------------------------------------------------//
KGEGpuProfiler::Command KGEGpuProfiler::ParseCommand ( const char* text ) {

	Command command;
	if ( strcmp ( text, kCaptureCommand ) == 0 ) {
		command.mType = Command::CAPTURE;
		return command;
	}

	size_t prefix = strlen ( kKeyPressPrefix );
	// Text of neither form gives back the command as it was constructed.
	if ( strncmp ( text, kKeyPressPrefix, prefix ) != 0 ) return command;

	const char* key = text + prefix;
	size_t rest = strlen ( key );
	u32 code = 0;
	if ( rest == 1 ) {
		// The byte as a signed character, widened: bytes past 127 wrap to the top of 16 bits.
		code = ( u16 )( s16 )( s8 )key [ 0 ];
	}
	else if (( rest >= 2 ) && ( rest < 8 ) && ( key [ 0 ] == 'F' )) {
		// F1 becomes 1 + 258 = 259 and F12 becomes 270. The length test admits at most six
		// characters after the F.
		code = ( u32 )(( atoi ( key + 1 ) + ( int )kFunctionKeyBase ) & 0xffff );
	}
	// Code 0 stands for no key, so such a text does not become a key press.
	if ( code ) {
		command.mType = Command::KEY_PRESS;
		command.mKeyCode = code;
	}
	return command;
}

//----------------------------------------------------------------//
void KGEGpuProfiler::PollServer () {

	std::string message;
	// Takes one message per frame at most; further ones wait for later frames.
	if ( this->mServer.Poll ( message )) {
		this->ExecuteCommand ( ParseCommand ( message.c_str ()));
	}
}

//----------------------------------------------------------------//
const char* KGEGpuProfiler::PrimitiveName ( u32 primType ) {

	// The place in the table is the value of the GL constant, from GL_POINTS at 0 to
	// GL_TRIANGLE_FAN at 6, so the order must not change.
	static const char* const names [] = {
		"GL_POINTS",
		"GL_LINES",
		"GL_LINE_LOOP",
		"GL_LINE_STRIP",
		"GL_TRIANGLES",
		"GL_TRIANGLE_STRIP",
		"GL_TRIANGLE_FAN",
	};
	return primType < sizeof ( names ) / sizeof ( names [ 0 ]) ? names [ primType ] : "*unknown primitive type*";
}

//----------------------------------------------------------------//
void KGEGpuProfiler::PrintEventDetails ( Event* event, const char* format, va_list args ) {

	KGE_ASSERT ( event && ( event == this->mCurDeferredEvent ));
	// Accepted only from within the event's own deferred callback, while RunDeferredCallbacks has
	// it set as current.
	if ( !event || ( event != this->mCurDeferredEvent )) return;

	// The callbacks run in EndFrame, before the ring moves on, so the current frame is still the
	// one that owns the event. A second call in the same callback adds another text and points the
	// event at that one.
	this->AppendDetails ( this->CurrentFrame (), event, format, args );
	event->mCallback = nullptr;
}

//----------------------------------------------------------------//
// Waits (without sleeping) for results that were asked for; an event whose
// queries were never written, or never answer, keeps its zero times.
void KGEGpuProfiler::ReadTimes ( Event& event ) {

	// A non-zero start means the times are already in, so saving and replaying the same frame
	// waits only once.
	if ( event.mStartTime || !event.mStartWritten ) return;

	// Plain events have only a start. A zone or draw call that was never ended is read without its
	// end and shows a duration of 0.
	bool withEnd = !event.IsEvent () && event.mEndWritten;
	// Both results are awaited before either is stored, so a lost end query leaves the start at 0
	// as well.
	if ( !WaitForQuery ( event.mQueries [ 0 ]) || ( withEnd && !WaitForQuery ( event.mQueries [ 1 ]))) return;

	event.mStartTime = ReadQuery ( event.mQueries [ 0 ]);
	if ( withEnd ) {
		event.mEndTime = ReadQuery ( event.mQueries [ 1 ]);
	}
}

//----------------------------------------------------------------//
void KGEGpuProfiler::RecordEvent ( const USHashedString& name, u32 kind, DetailCallback callback, void* userData ) {

	// Recording from inside a deferred callback is a usage error, as it would add to the list
	// being walked.
	KGE_ASSERT ( mCurDeferredEvent == 0 );
	if ( !this->IsRecording ()) return;

	Event* event = this->NewEvent ( g_emptyHashedString, name, kind );
	// The callback runs in EndFrame and not here, so the user data must stay valid until then.
	event->mCallback = callback;
	event->mUserData = userData;
	this->WriteTimestamp ( *event, false );
}

//----------------------------------------------------------------//
void KGEGpuProfiler::RecordEventf ( const USHashedString& name, u32 kind, const char* format, va_list args ) {

	KGE_ASSERT ( mCurDeferredEvent == 0 );
	if ( !this->IsRecording ()) return;

	Event* event = this->NewEvent ( g_emptyHashedString, name, kind );
	// The text is formatted at once, since the argument list does not outlive the call;
	// RecordEvent is the form that puts this off to the end of the frame.
	this->AppendDetails ( this->CurrentFrame (), event, format, args );
	this->WriteTimestamp ( *event, false );
}

//----------------------------------------------------------------//
void KGEGpuProfiler::Replay ( Frame& frame ) {

	auto leave = [ this ]( Event& event ) {
		this->ReadTimes ( event );
		// An entry must be left under the name it was entered with, so this choice has to match
		// the one at EnterEntry below.
		const USHashedString& name = event.IsDrawCall () ? sDrawCallName : event.mName;
		this->mReport.LeaveEntry ( name, event.mStartTime / 1000, GetDuration ( event ));
	};

	Event* root = &frame.mRootEvent;
	this->mReport.BeginUpdate ();

	Event* walk = nullptr;
	for ( Event* event = root->mNext; event; event = event->mNext ) {
		// Leaves entries until the parent of the next event is reached. For zone A with draws d1
		// and d2, then zone B beside A: d2 first leaves d1, and B first leaves d2 and then A.
		for ( ; walk && ( walk != root ) && ( walk != event->mParent ); walk = walk->mParent ) {
			leave ( *walk );
		}
		// Plain events enter nothing and do not become the walk position, so they have no rows in
		// the report.
		if ( event->IsZone () || event->IsDrawCall ()) {
			this->mReport.EnterEntry ( event->IsDrawCall () ? sDrawCallName : event->mName );
			walk = event;
		}
	}
	// Nothing follows the last event to trigger its leaving, so whatever is still open is left
	// here.
	for ( ; walk && ( walk != root ); walk = walk->mParent ) {
		leave ( *walk );
	}

	this->mReport.EndUpdate ();
	this->mReportUpdated = true;
}

//----------------------------------------------------------------//
void KGEGpuProfiler::RequestCapture ( bool details ) {

	// Replaces a request still pending, including one from a client. The file appears only when
	// the ring comes back to the captured frame's slot.
	this->mRequestMode = CAPTURE_FILE;
	this->mRequestDetails = details;
}

//----------------------------------------------------------------//
void KGEGpuProfiler::RestartFrame ( Frame& frame, u32 captureMode ) {

	Event* root = &frame.mRootEvent;
	for ( Event* event = root->mNext; event; ) {
		Event* next = event->mNext;
		// The records go to the front of the free list with their query names still in them.
		event->mNext = this->mFreeEvents;
		this->mFreeEvents = event;
		event = next;
	}

	// A snapshot from before this frame's own time is known: its newest value belongs to the frame
	// before.
	memcpy ( frame.mFrameTimes, this->mFrameTimes, sizeof ( frame.mFrameTimes ));
	frame.mCaptureMode = captureMode;
	frame.mDetails.clear ();
	frame.mRootStart = 0;

	// The root is reset field by field because assigning a blank Event would also drop its type
	// and query names.
	root->mNext = nullptr;
	root->mParent = nullptr;
	root->mKind = EVENT_FRAME;
	root->mStartTime = 0;
	root->mEndTime = 0;
	root->mStartWritten = false;
	root->mEndWritten = false;
	root->mPrimType = 0;
	root->mCount = 0;
	this->WriteTimestamp ( *root, false );

	frame.mTail = root;
	frame.mCurrentEvent = root;
}

//----------------------------------------------------------------//
void KGEGpuProfiler::RunDeferredCallbacks ( Frame& frame ) {

	for ( Event* event = frame.mRootEvent.mNext; event; event = event->mNext ) {
		// Only plain events that still have a callback are run; mCurDeferredEvent is set just for
		// the call, which is what lets PrintEventDetails accept the event.
		if ( event->IsEvent () && event->mCallback ) {
			this->mCurDeferredEvent = event;
			event->mCallback ( event, event->mUserData );
			this->mCurDeferredEvent = nullptr;
		}
	}
}

//----------------------------------------------------------------//
void KGEGpuProfiler::SaveCapture ( Frame& frame ) {

	if ( frame.mCaptureMode == CAPTURE_FILE ) {
		this->SaveCaptureFile ( frame );
		return;
	}
	// With no client connected, a capture meant for one is dropped without a message.
	if (( frame.mCaptureMode != CAPTURE_STREAM ) || !this->mServer.HasClient ()) return;

	USMemStream stream;
	this->WriteCapture ( stream, frame );
	// Writing left the cursor at the end, so it goes back to the start before the text is read
	// out.
	stream.SetCursor ( 0 );
	if ( !this->mServer.Send ( stream.ReadString ( stream.GetLength ()))) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGpuProfiler: the client has not taken the captures sent before; this capture is dropped\n" );
	}
}

//----------------------------------------------------------------//
// The name is taken by creating an empty file exclusively: a capture made in
// the same second as another gets a numeric suffix instead of writing over
// it. The capture then replaces that empty file as a save does, once whole;
// one that fails says why, and its name is given back.
void KGEGpuProfiler::SaveCaptureFile ( Frame& frame ) {

	time_t now = time ( nullptr );
	tm local = {};
	localtime_r ( &now, &local );
	std::string name = FormatCaptureName ( local );
	std::string stem = name.substr ( 0, name.size () - 4 );

	ZLFile* file = nullptr;
	std::string refusal;
	// Tries the plain name first and then _1 to _1000, so 1001 names in all.
	for ( u32 suffix = 0; !file && ( suffix <= kMaxCaptureNameSuffix ); ++suffix ) {
		if ( suffix ) {
			name = stem + "_" + std::to_string ( suffix ) + ".pig";
		}
		// Cleared so that the EEXIST test below cannot see a value left by an earlier call.
		errno = 0;
		file = zl_fopen_write_quiet ( name.c_str (), "wbx", refusal );
		// Only a name already taken is worth another suffix; other failures, such as a directory
		// that cannot be written, would repeat for each name.
		if ( !file && ( errno != EEXIST )) break;
	}
	if ( !file ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEGpuProfiler: cannot create the capture file '%s': %s", name.c_str (), refusal.c_str ());
		return;
	}

	zl_fclose ( file );

	USMemStream stream;
	this->WriteCapture ( stream, frame );
	stream.SetCursor ( 0 );
	std::string text = stream.ReadString ( stream.GetLength ());
	ZLSaveFile save;
	// A short write counts as a failure, and nothing is written if the open failed.
	bool written = save.Open ( name.c_str ()) && ( save.Write ( text.data (), text.size ()) == text.size ());
	if ( !save.Finish ( written, false )) {
		zl_remove ( name.c_str ());
	}
}

//----------------------------------------------------------------//
void KGEGpuProfiler::WriteCapture ( USStream& stream, Frame& frame ) {

	Event& root = frame.mRootEvent;
	this->ReadTimes ( root );

	u32 count = 0;
	u64 sum = 0;
	// If no frame time is known yet, the average is written as 0 and this start value comes out as
	// -1 once cast to signed.
	u32 minimum = 0xffffffff;
	u32 maximum = 0;
	for ( u32 time : frame.mFrameTimes ) {
		// Zeros are frames not yet measured. Times of 0, 0, 16000 and 18000 give an average of
		// 17000 over two frames, with 16000 and 18000 as extremes.
		if ( !time ) continue;
		++count;
		sum += time;
		minimum = time < minimum ? time : minimum;
		maximum = time > maximum ? time : maximum;
	}

	stream.Print ( "<GpuFrameCapture version=\"1\" type=\"Frame\">\n" );
	stream.Print ( "\t<HostInfo name=\"%s\" type=\"%s\" />\n", EscapeXml ( KGEEnvironment::GetHostName ().c_str ()).c_str (), USSystemInfo::OS_BRAND );
	// The duration is the GPU time between the root's two timestamps, while the average and the
	// extremes come from times taken with the CPU clock between BeginFrame and EndFrame.
	stream.Print ( "\t<TimingInfo method=\"%s\" duration=\"%i\" avgDuration=\"%i\" minDuration=\"%i\" maxDuration=\"%i\" />\n",
		"GPU Query", ( s32 )GetDuration ( root ), ( s32 )( count ? sum / count : 0 ), ( s32 )minimum, ( s32 )maximum );

	stream.Print ( "\t<Stats>\n" );
	stream.Print ( "\t\t<Stat name=\"TextureMemoryUsage\" value=\"%i\" />\n", ( s32 )frame.mTextureMemory );
	stream.Print ( "\t\t<Stat name=\"NumDrawCalls\" value=\"%i\" />\n", ( s32 )frame.mDrawCalls );
	stream.Print ( "\t\t<Stat name=\"NumPoints\" value=\"%i\" />\n", ( s32 )frame.mPoints );
	stream.Print ( "\t\t<Stat name=\"NumLines\" value=\"%i\" />\n", ( s32 )frame.mLines );
	stream.Print ( "\t\t<Stat name=\"NumTriangles\" value=\"%i\" />\n", ( s32 )frame.mTriangles );
	stream.Print ( "\t</Stats>\n" );

	stream.Print ( "\t<Events>\n" );
	this->WriteEvents ( stream, frame );
	stream.Print ( "\t</Events>\n" );
	stream.Print ( "</GpuFrameCapture>\n" );
}

//----------------------------------------------------------------//
void KGEGpuProfiler::WriteEvents ( USStream& stream, Frame& frame ) {

	Event* root = &frame.mRootEvent;
	// Starts at 2 because the events sit inside two open elements, GpuFrameCapture and Events.
	u32 depth = 2;
	Event* previous = nullptr;

	for ( Event* event = root->mNext; event; event = event->mNext ) {

		CloseZonesUpTo ( stream, previous, event->mParent, depth );
		previous = event;

		// This call also fetches the event's query results, so it must come before GetDuration is
		// used below.
		s32 start = ( s32 )this->GetStartMicroseconds ( frame, *event );
		Indent ( stream, depth );

		if ( event->IsZone ()) {
			stream.Print ( "<Zone type=\"%s\" name=\"%s\" startTime=\"%i\" duration=\"%i\">\n",
				EscapeXml ( event->mType.GetText ()).c_str (), EscapeXml ( event->mName.GetText ()).c_str (), start, ( s32 )GetDuration ( *event ));
			depth++;
		}
		else if ( event->IsDrawCall ()) {
			// primitiveCount holds the count given to BeginEvent, which CountPrimitives treats as
			// vertices: four separate triangles show as 12.
			stream.Print ( "<DrawCall type=\"%s\" primitiveType=\"%s\" primitiveCount=\"%i\" startTime=\"%i\" duration=\"%i\" />\n",
				event->mKind == EVENT_DRAW_ARRAYS ? "glDrawArrays" : "glDrawElements", PrimitiveName ( event->mPrimType ), ( s32 )event->mCount, start, ( s32 )GetDuration ( *event ));
		}
		else {
			u32 index = event->mDetails;
			bool known = index < frame.mDetails.size ();
			// An event without details carries 0xffffffff; other indexes must lie within the
			// frame's texts.
			KGE_ASSERT ( known || ( index == 0xffffffff ));
			stream.Print ( "<Event type=\"%s\" details=\"%s\" startTime=\"%i\" />\n",
				EventTypeName ( event->mKind ), known ? EscapeXml ( frame.mDetails [ index ].c_str ()).c_str () : "", start );
		}
	}
	// Zones around the last event have no later event to close them, so they are closed here up to
	// the root, which has no Zone element of its own.
	CloseZonesUpTo ( stream, previous, root, depth );
}

//----------------------------------------------------------------//
void KGEGpuProfiler::WriteTimestamp ( Event& event, bool end ) {

	if ( !this->mTiming ) return;

	// GL does not hand out 0 as a query name, so 0 marks a record without queries. The pair is
	// generated once and then reused for as long as the context lives.
	if ( !event.mQueries [ 0 ]) {
		g_kgeGL.GenQueries ( 2, event.mQueries );
	}
	g_kgeGL.Flush ();
	// The GPU stores the time when it has finished the commands issued before this one, so the
	// call itself does not wait. Query 0 takes the start and query 1 the end.
	g_kgeGL.QueryCounter ( event.mQueries [ end ? 1 : 0 ], GL_TIMESTAMP );
	( end ? event.mEndWritten : event.mStartWritten ) = true;
}
