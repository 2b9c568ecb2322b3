#ifndef FOLDER_WATCHER_H
#define FOLDER_WATCHER_H

// Live reload, started with "-e": Lua scripts under the folder of the last
// script given on the command line run again when they change, polled once
// per frame on the main thread. Only files whose names end in ".lua" count.
void    FolderWatcherInit       ( const char* lastScript );
void    FolderWatcherPoll       ();
void    FolderWatcherShutdown   ();

// The scan under a folder path ending in '/', and the rescan from the root.
void    FolderWatcherScanDir    ( const char* folder );
void    FolderWatcherRescan     ();

#endif
