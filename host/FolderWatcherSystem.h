#ifndef FOLDER_WATCHER_SYSTEM_H
#define FOLDER_WATCHER_SYSTEM_H

#include "zlcore/zl_types.h"

#include <string>
#include <vector>

// What live reload needs of the system: change signals for single folders,
// read without blocking, and folder listings with modification times.

struct FolderListEntry {
	std::string     mName;
	bool            mIsFolder;
	s64             mModified;      // nanoseconds since the epoch
};

// False when the folder cannot be listed. Links to folders are not listed,
// so a link cannot lead a scan round in circles.
bool    FolderSystemList            ( const std::string& folder, std::vector < FolderListEntry >& entries );

// False when the system gives no change signals.
bool    FolderSystemOpenSignals     ();
void    FolderSystemCloseSignals    ();
// The id of a watch on changes of the folder's own entries, or -1.
int     FolderSystemWatch           ( const std::string& folder );
// The number of signals since the last read, or -1 on an unexpected failure.
// Ids of watches the system ended (their folder went away) are added to ended.
int     FolderSystemReadSignals     ( std::vector < int >& ended );

#endif
