#ifndef KGE_GPU_ZONE_SCOPE_H
#define KGE_GPU_ZONE_SCOPE_H

#include "kgecore/gfx/KGEGpuEventSink.h"

// The hooks through which the device, shaders, textures, layers and meshes
// report to the process's GPU event sink (KGEGpuEventSink::Find), if any.

//================================================================//
// KGEGpuZoneScope
//================================================================//
// A profiler zone open for the life of the scope.
class KGEGpuZoneScope {
private:

	USHashedString      mType;
	USHashedString      mName;

public:

	KGEGpuZoneScope ( const USHashedString& type, const char* name );
	~KGEGpuZoneScope ();

	KGEGpuZoneScope ( const KGEGpuZoneScope& ) = delete;
	KGEGpuZoneScope& operator = ( const KGEGpuZoneScope& ) = delete;
};

// Around every GL draw call: kind KGEGpuEventSink::EVENT_DRAW_ARRAYS or
// EVENT_DRAW_ELEMENTS, the GL primitive type and the vertex or index count.
void    zl_gpu_begin_draw_call      ( u32 kind, u32 primType, u32 count );
void    zl_gpu_end_draw_call        ();

// True while a capture runs that wants event details; callers record
// texture binds, program uses and uniform uploads only then.
bool    zl_gpu_is_capturing         ();

// An event whose details the callback writes (with zl_gpu_printf) at the
// end of the frame, or whose details are formatted at once.
void    zl_gpu_record_event         ( u32 kind, KGEGpuEventSink::DetailCallback callback, void* object );
void    zl_gpu_record_eventf        ( u32 kind, const char* format, ... ) __attribute__ (( format ( printf, 2, 3 )));
void    zl_gpu_printf               ( KGEGpuEventSink::Event* event, const char* format, ... ) __attribute__ (( format ( printf, 2, 3 )));

#endif
