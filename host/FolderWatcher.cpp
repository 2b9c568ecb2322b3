#include "FolderWatcher.h"

//----------------------------------------------------------------//
void FolderWatcherInit ( const char* lastScript ) {
}

//----------------------------------------------------------------//
void FolderWatcherPoll () {
}

//----------------------------------------------------------------//
void FolderWatcherShutdown () {
}
