#include "kgecore/gfx/KGEGpuZoneScope.h"

//================================================================//
// KGEGpuZoneScope
//================================================================//

//----------------------------------------------------------------//
KGEGpuZoneScope::KGEGpuZoneScope ( const USHashedString& type, const char* name ) :
	mType ( type ),
	mName ( name ? name : "" ) {

	KGEGpuProfiler::Get ().BeginEvent ( this->mType, this->mName, KGEGpuProfiler::EVENT_ZONE, 0, 0 );
}

//----------------------------------------------------------------//
KGEGpuZoneScope::~KGEGpuZoneScope () {
	KGEGpuProfiler::Get ().EndEvent ();
}

//================================================================//
// hooks
//================================================================//

//----------------------------------------------------------------//
void zl_gpu_begin_draw_call ( u32 kind, u32 primType, u32 count ) {
	KGEGpuProfiler::Get ().BeginEvent ( g_emptyHashedString, g_emptyHashedString, kind, primType, count );
}

//----------------------------------------------------------------//
void zl_gpu_end_draw_call () {
	KGEGpuProfiler::Get ().EndEvent ();
}

//----------------------------------------------------------------//
bool zl_gpu_is_capturing () {
	return KGEGpuProfiler::Get ().IsCapturingDetails ();
}

//----------------------------------------------------------------//
void zl_gpu_printf ( KGEGpuProfiler::Event* event, const char* format, ... ) {

	va_list args;
	va_start ( args, format );
	KGEGpuProfiler::Get ().PrintEventDetails ( event, format, args );
	va_end ( args );
}

//----------------------------------------------------------------//
void zl_gpu_record_event ( u32 kind, KGEGpuProfiler::DetailCallback callback, void* object ) {
	KGEGpuProfiler::Get ().RecordEvent ( g_emptyHashedString, kind, callback, object );
}

//----------------------------------------------------------------//
void zl_gpu_record_eventf ( u32 kind, const char* format, ... ) {

	va_list args;
	va_start ( args, format );
	KGEGpuProfiler::Get ().RecordEventf ( g_emptyHashedString, kind, format, args );
	va_end ( args );
}
