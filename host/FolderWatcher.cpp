#include "FolderWatcher.h"
#include "FolderWatcherSystem.h"

#include "aku/AKU.h"
#include "uslscore/system/USClock.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const size_t MAX_FILES = 1024;
const size_t MAX_FOLDERS = 1024;

// While some folder has no change signal, the tree is rescanned this often.
const double FALLBACK_INTERVAL = 1.0;

struct FileEntry {
	s64             mModified;
	bool            mUnseen;
};

struct Watcher {
	std::string                     mRoot;
	std::map < std::string, FileEntry > mFiles;
	std::map < std::string, int >   mFolders;       // path -> watch id, -1 when it has none
	std::set < std::string >        mUnlisted;      // folders said to fail their listing
	bool                            mUnwatched = false;
	bool                            mFullReported = false;
	double                          mLastScan = 0.0;
};

// A folder being scanned and the next of its entries.
struct ScanFrame {
	std::string                     mPath;
	std::vector < FolderListEntry > mEntries;
	size_t                          mNext;
};

Watcher* sWatcher = nullptr;

//----------------------------------------------------------------//
bool IsScriptName ( const std::string& name ) {
	static const std::string suffix = ".lua";
	return name.size () >= suffix.size () && name.compare ( name.size () - suffix.size (), suffix.size (), suffix ) == 0;
}

//----------------------------------------------------------------//
// The folder of the script, with '/' as the separator; the working
// directory for a script named without a folder.
std::string RootOf ( const char* script ) {

	std::string path = script ? script : "";
	for ( char& c : path ) {
		if ( c == '\\' ) c = '/';
	}
	size_t slash = path.rfind ( '/' );
	if ( slash == std::string::npos || slash < 1 ) return "./";
	return path.substr ( 0, slash + 1 );
}

//----------------------------------------------------------------//
void WatchFolder ( Watcher& watcher, const std::string& folder ) {

	if ( watcher.mFolders.count ( folder )) return;
	if ( watcher.mFolders.size () >= MAX_FOLDERS ) {
		watcher.mUnwatched = true;
		return;
	}
	int watch = FolderSystemWatch ( folder );
	watcher.mFolders [ folder ] = watch;
	if ( watch < 0 ) {
		watcher.mUnwatched = true;
	}
}

//----------------------------------------------------------------//
// A known script whose time moved forward runs again; the new time is
// recorded even when the run fails, so one version runs once.
void VisitScript ( Watcher& watcher, const std::string& path, s64 modified ) {

	auto found = watcher.mFiles.find ( path );
	if ( found == watcher.mFiles.end ()) {
		if ( watcher.mFiles.size () < MAX_FILES ) {
			watcher.mFiles [ path ] = { modified, false };
		}
		else if ( !watcher.mFullReported ) {
			watcher.mFullReported = true;
			printf ( "Live reload watches %u scripts at most; %s and further ones are not watched.\n", ( unsigned )MAX_FILES, path.c_str ());
		}
		return;
	}

	found->second.mUnseen = false;
	if ( modified <= found->second.mModified ) return;

	found->second.mModified = modified;
	if ( AKURunScript ( path.c_str ())) {
		printf ( "%s reloaded.\n", path.c_str ());
	}
}

//----------------------------------------------------------------//
// A folder met by a scan: watched, then listed onto the scan's stack. One
// that cannot be listed is said once while it stays so, not at each rescan
// (those of a folder without a watch come every second).
void OpenFolder ( Watcher& watcher, std::vector < ScanFrame >& frames, const std::string& folder ) {

	WatchFolder ( watcher, folder );
	ScanFrame frame { folder, {}, 0 };
	if ( !FolderSystemList ( folder, frame.mEntries )) {
		if ( watcher.mUnlisted.insert ( folder ).second ) {
			printf ( "Failed to list directory!\n" );
		}
		return;
	}
	watcher.mUnlisted.erase ( folder );
	frames.push_back ( std::move ( frame ));
}

//----------------------------------------------------------------//
// Folders that went away lose their watch, so a folder made again under
// the same path is watched again.
void ForgetEndedWatches ( Watcher& watcher, const std::vector < int >& ended ) {

	for ( int watch : ended ) {
		for ( auto folder = watcher.mFolders.begin (); folder != watcher.mFolders.end (); ++folder ) {
			if ( folder->second == watch ) {
				watcher.mFolders.erase ( folder );
				break;
			}
		}
	}
}

} // namespace

//----------------------------------------------------------------//
void FolderWatcherShutdown () {
	FolderSystemCloseSignals ();
	delete sWatcher;
	sWatcher = nullptr;
}

//----------------------------------------------------------------//
void FolderWatcherInit ( const char* lastScript ) {

	FolderWatcherShutdown ();
	sWatcher = new Watcher ();
	sWatcher->mRoot = RootOf ( lastScript );
	sWatcher->mUnwatched = !FolderSystemOpenSignals ();
	FolderWatcherRescan ();
}

//----------------------------------------------------------------//
// Every change signal leads to a rescan; several in one frame to one.
void FolderWatcherPoll () {

	if ( !sWatcher ) return;

	std::vector < int > ended;
	int signals = FolderSystemReadSignals ( ended );
	if ( signals < 0 ) {
		printf ( "\n ERROR: Unhandled dwWaitStatus.\n" );
	}
	ForgetEndedWatches ( *sWatcher, ended );

	bool fallbackDue = sWatcher->mUnwatched && USClock::GetSeconds () - sWatcher->mLastScan >= FALLBACK_INTERVAL;
	if ( signals > 0 || fallbackDue ) {
		FolderWatcherRescan ();
	}
}

//----------------------------------------------------------------//
void FolderWatcherRescan () {

	if ( !sWatcher ) return;

	for ( auto& file : sWatcher->mFiles ) {
		file.second.mUnseen = true;
	}
	FolderWatcherScanDir ( sWatcher->mRoot.c_str ());
	for ( auto file = sWatcher->mFiles.begin (); file != sWatcher->mFiles.end (); ) {
		file = file->second.mUnseen ? sWatcher->mFiles.erase ( file ) : std::next ( file );
	}
	sWatcher->mLastScan = USClock::GetSeconds ();
}

//----------------------------------------------------------------//
// Depth first in listing order, on a stack of its own rather than the
// native one.
void FolderWatcherScanDir ( const char* folder ) {

	if ( !sWatcher || !folder ) return;

	std::vector < ScanFrame > frames;
	OpenFolder ( *sWatcher, frames, folder );

	while ( !frames.empty ()) {
		ScanFrame& frame = frames.back ();
		if ( frame.mNext >= frame.mEntries.size ()) {
			frames.pop_back ();
			continue;
		}
		const FolderListEntry entry = frame.mEntries [ frame.mNext++ ];
		std::string path = frame.mPath + entry.mName;
		if ( entry.mIsFolder ) {
			OpenFolder ( *sWatcher, frames, path + "/" );
		}
		else if ( IsScriptName ( entry.mName )) {
			VisitScript ( *sWatcher, path, entry.mModified );
		}
	}
}
