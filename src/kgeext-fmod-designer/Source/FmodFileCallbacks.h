#ifndef AUDIO_FMOD_FILE_CALLBACKS_H
#define AUDIO_FMOD_FILE_CALLBACKS_H

#include "kgeext-fmod-designer/kit/AudioKit.h"

// The file callbacks the kit reads every project, bank and stream through:
// files of the engine's file layer, so mounted archives and the path remap
// apply. The kit calls them from its own threads; each works only on the
// file it is handed.
audiokit::Result    FmodFileOpen    ( const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData );
audiokit::Result    FmodFileClose   ( void* handle, void* userData );
audiokit::Result    FmodFileRead    ( void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData );
audiokit::Result    FmodFileSeek    ( void* handle, unsigned int position, void* userData );

#endif
