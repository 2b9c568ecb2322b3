/*
 * Lists folders and collects change signals through one non-blocking inotify descriptor, which the
 * signal functions share. It must be opened before folders are watched: without it a watch gives
 * -1 and a read gives 0. Reading yields just a count and the ids of ended watches, so the caller
 * learns what changed by listing again and comparing times.
 */
#include "FolderWatcherSystem.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// One inotify instance serves every watched folder.
int sSignals = -1;

// Finished writes, files moved in (how editors save), time changes, removals
// and new folders. A new file signals only once written, so it is first seen
// complete and recorded, not run.
const u32 WATCH_MASK = IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_CREATE | IN_ONLYDIR;

//----------------------------------------------------------------//
bool IsSignal ( const inotify_event& event ) {
	if ( event.mask & IN_CREATE ) return ( event.mask & IN_ISDIR ) != 0;
	return ( event.mask & ( WATCH_MASK | IN_DELETE_SELF )) != 0;
}

} // namespace

//----------------------------------------------------------------//
bool FolderSystemList ( const std::string& folder, std::vector < FolderListEntry >& entries ) {

	entries.clear ();
	DIR* dir = opendir ( folder.c_str ());
	if ( !dir ) return false;

	while ( dirent* entry = readdir ( dir )) {
		if ( !strcmp ( entry->d_name, "." ) || !strcmp ( entry->d_name, ".." )) continue;

		// The name is appended directly, so folder must end in '/'.
		std::string path = folder + entry->d_name;
		struct stat link;
		struct stat target;
		// An entry deleted since readdir, or a link whose target is gone, is skipped without
		// failing the listing.
		if ( lstat ( path.c_str (), &link ) != 0 || stat ( path.c_str (), &target ) != 0 ) continue;

		bool isFolder = S_ISDIR ( target.st_mode );
		if ( isFolder && S_ISLNK ( link.st_mode )) continue;

		// The cast comes first so the product is 64-bit: 2 s and 5 ns give 2000000005.
		s64 modified = ( s64 )target.st_mtim.tv_sec * 1000000000 + target.st_mtim.tv_nsec;
		entries.push_back ({ entry->d_name, isFolder, modified });
	}
	closedir ( dir );
	return true;
}

//----------------------------------------------------------------//
void FolderSystemCloseSignals () {
	if ( sSignals >= 0 ) {
		// Closing the descriptor also drops its watches, so ids handed out earlier mean nothing
		// afterwards.
		close ( sSignals );
		sSignals = -1;
	}
}

//----------------------------------------------------------------//
bool FolderSystemOpenSignals () {
	FolderSystemCloseSignals ();
	sSignals = inotify_init1 ( IN_NONBLOCK | IN_CLOEXEC );
	return sSignals >= 0;
}

//----------------------------------------------------------------//
int FolderSystemReadSignals ( std::vector < int >& ended ) {

	if ( sSignals < 0 ) return 0;

	alignas ( inotify_event ) char buffer [ 4096 ];
	int signals = 0;

	for ( ;; ) {
		ssize_t size = read ( sSignals, buffer, sizeof ( buffer ));
		if ( size < 0 ) {
			if ( errno == EINTR ) continue;
			// EAGAIN means the queue is drained, the normal way out of the loop.
			return errno == EAGAIN ? signals : -1;
		}
		if ( size == 0 ) return signals;

		for ( ssize_t at = 0; at + ( ssize_t )sizeof ( inotify_event ) <= size; ) {
			const inotify_event& event = *reinterpret_cast < const inotify_event* >( buffer + at );
			if ( event.mask & IN_IGNORED ) {
				ended.push_back ( event.wd );
			}
			// On overflow the kernel has dropped events, so it counts as a signal and the poll
			// still rescans.
			if ( IsSignal ( event ) || ( event.mask & IN_Q_OVERFLOW )) {
				++signals;
			}
			// Events vary in size: len covers the padded name after the header, and is 0 without
			// one.
			at += sizeof ( inotify_event ) + event.len;
		}
	}
}

//----------------------------------------------------------------//
int FolderSystemWatch ( const std::string& folder ) {
	if ( sSignals < 0 ) return -1;
	return inotify_add_watch ( sSignals, folder.c_str (), WATCH_MASK );
}
