#ifndef KGE_GPU_EVENT_SINK_H
#define KGE_GPU_EVENT_SINK_H

#include "uslscore/util/USHashedString.h"
#include "zlcore/zl_types.h"

#include <cstdarg>

//================================================================//
// KGEGpuEventSink
//================================================================//
// What the drawing code reports its GPU work to (KGEGpuZoneScope's hooks)
// and the render loop frames, without knowing who listens: the GPU profiler
// of a higher layer registers the getter of the process's one sink, which it
// makes on first use. With no sink registered nothing is reported.
class KGEGpuEventSink {
public:

	enum {
		EVENT_FRAME             = 1,
		EVENT_ZONE              = 2,
		EVENT_DRAW_ARRAYS       = 4,
		EVENT_DRAW_ELEMENTS     = 5,
		EVENT_BIND_TEXTURE      = 7,
		EVENT_USE_PROGRAM       = 8,
		EVENT_UNIFORM           = 9,
	};

	// defined by the sink
	struct Event;
	typedef void ( *DetailCallback )( Event* event, void* userData );
	typedef KGEGpuEventSink& ( *Getter )();

private:

	static Getter       sGetter;

public:

	//----------------------------------------------------------------//
	// The process's sink; null while none is registered.
	static KGEGpuEventSink* Find () { return sGetter ? &sGetter () : nullptr; }
	static void         SetGetter           ( Getter getter ) { sGetter = getter; }

	virtual void        BeginFrame          () = 0;
	// A new GL context was set up: the GL objects the sink made belong to the
	// old one and are forgotten, never deleted.
	virtual void        DropContextObjects  () = 0;
	virtual void        EndFrame            () = 0;
	// The counts of the last frame ended.
	virtual u32         GetDrawCallCount    () const = 0;
	virtual u32         GetTriangleCount    () const = 0;
	virtual void        RequestCapture      ( bool details ) = 0;

	virtual void        BeginEvent          ( const USHashedString& type, const USHashedString& name, u32 kind, u32 primType, u32 count ) = 0;
	virtual void        EndEvent            () = 0;
	virtual bool        IsCapturingDetails  () const = 0;
	virtual void        PrintEventDetails   ( Event* event, const char* format, va_list args ) = 0;
	virtual void        RecordEvent         ( const USHashedString& name, u32 kind, DetailCallback callback, void* userData ) = 0;
	virtual void        RecordEventf        ( const USHashedString& name, u32 kind, const char* format, va_list args ) = 0;

protected:

	~KGEGpuEventSink () = default;
};

#endif
