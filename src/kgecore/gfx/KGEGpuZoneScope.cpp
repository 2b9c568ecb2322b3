/*
 * Forwards GPU work reported by drawing code to the process's event sink, and holds the getter
 * that finds it. Zones and draw calls share the sink's BeginEvent and EndEvent, so each begin
 * needs its end, in nested order. The sink is looked up anew on every call, so the getter must
 * stay the same while an event is open.
 */
#include "kgecore/gfx/KGEGpuZoneScope.h"

//================================================================//
// KGEGpuEventSink
//================================================================//

KGEGpuEventSink::Getter KGEGpuEventSink::sGetter = nullptr;

//================================================================//
// KGEGpuZoneScope
//================================================================//

//----------------------------------------------------------------//
KGEGpuZoneScope::KGEGpuZoneScope ( const USHashedString& type, const char* name ) :
	mType ( type ),
	mName ( name ? name : "" ) {

	// A zone draws nothing itself, so its primitive type and count are 0.
	if ( KGEGpuEventSink* sink = KGEGpuEventSink::Find ()) sink->BeginEvent ( this->mType, this->mName, KGEGpuEventSink::EVENT_ZONE, 0, 0 );
}

//----------------------------------------------------------------//
KGEGpuZoneScope::~KGEGpuZoneScope () {
	if ( KGEGpuEventSink* sink = KGEGpuEventSink::Find ()) sink->EndEvent ();
}

//================================================================//
// hooks
//================================================================//

//----------------------------------------------------------------//
void zl_gpu_begin_draw_call ( u32 kind, u32 primType, u32 count ) {
	// Draw calls carry no name; the kind tells them from zones.
	if ( KGEGpuEventSink* sink = KGEGpuEventSink::Find ()) sink->BeginEvent ( g_emptyHashedString, g_emptyHashedString, kind, primType, count );
}

//----------------------------------------------------------------//
void zl_gpu_end_draw_call () {
	if ( KGEGpuEventSink* sink = KGEGpuEventSink::Find ()) sink->EndEvent ();
}

//----------------------------------------------------------------//
bool zl_gpu_is_capturing () {
	KGEGpuEventSink* sink = KGEGpuEventSink::Find ();
	// Without a sink this is false, so callers skip preparing details.
	return sink && sink->IsCapturingDetails ();
}

//----------------------------------------------------------------//
void zl_gpu_printf ( KGEGpuEventSink::Event* event, const char* format, ... ) {

	va_list args;
	// Started and ended outside the sink test, so va_end runs on both paths.
	va_start ( args, format );
	if ( KGEGpuEventSink* sink = KGEGpuEventSink::Find ()) sink->PrintEventDetails ( event, format, args );
	va_end ( args );
}

//----------------------------------------------------------------//
void zl_gpu_record_event ( u32 kind, KGEGpuEventSink::DetailCallback callback, void* object ) {
	// The object is passed as a bare pointer: the caller keeps it alive until the callback has
	// run.
	if ( KGEGpuEventSink* sink = KGEGpuEventSink::Find ()) sink->RecordEvent ( g_emptyHashedString, kind, callback, object );
}

//----------------------------------------------------------------//
void zl_gpu_record_eventf ( u32 kind, const char* format, ... ) {

	va_list args;
	va_start ( args, format );
	// The arguments end with this call, so the sink must format them before returning.
	if ( KGEGpuEventSink* sink = KGEGpuEventSink::Find ()) sink->RecordEventf ( g_emptyHashedString, kind, format, args );
	va_end ( args );
}
