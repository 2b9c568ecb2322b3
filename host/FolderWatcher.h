#ifndef FOLDER_WATCHER_H
#define FOLDER_WATCHER_H

// Live reload of changed scripts, started with "-e". Watching is not built
// yet: the hooks are in place and change nothing.
void    FolderWatcherInit       ( const char* lastScript );
void    FolderWatcherPoll       ();
void    FolderWatcherShutdown   ();

#endif
