/*
 * Gives audio tests a clock they move by hand, files served from memory and a ready JSON project,
 * so that a test decides exactly what time and which bytes the kit sees. The time, the file tables
 * and the counts are function-local statics, one set for the whole program. Constructing a
 * KitClock restarts the time, but the file tables and counts last until Reset is called. A file's
 * path runs from OpenFile, which makes a handle with its own bytes and cursor, through ReadFile
 * and SeekFile to CloseFile, which frees it.
 */
#ifndef TESTS_AUDIO_KIT_TEST_SUPPORT_H
#define TESTS_AUDIO_KIT_TEST_SUPPORT_H

#include "kgeext-fmod-designer/kit/AudioKit.h"

#include <cstring>
#include <map>
#include <string>

// The audio kit's millisecond clock, moved only by the test; installed while
// the object lives.
class KitClock {
	static u64& Ms () { static u64 ms = 0; return ms; }
	// Static because SetClock is handed the bare function, with no object to go with it.
	static u64 Read () { return Ms (); }

public:

	// Keep one clock alive at a time: a second one would restart the shared time, and the first to
	// die would uninstall Read for both.
	KitClock () {
		// Set before Read is installed, so time left over from an earlier test is never seen.
		// After Advance ( 500 ) the clock reads 100500.
		Ms () = 100000;
		audiokit::SetClock ( Read );
	}
	~KitClock () { audiokit::SetClock ( nullptr ); }

	static void Advance ( u64 ms ) { Ms () += ms; }
	static u64 Now () { return Ms (); }
};

// Files the kit reads through its callbacks, served from memory: each open,
// read and close is counted, so a test sees that the callbacks were used.
struct MemoryFiles {

	// Each handle copies the bytes, so two opens of one name keep separate positions and a later
	// change to Files leaves both alone.
	struct Open {
		std::string     mBytes;
		unsigned int    mCursor = 0;
	};

	static std::map < std::string, std::string >& Files () { static std::map < std::string, std::string > files; return files; }
	static int& Opens () { static int count = 0; return count; }
	static int& Reads () { static int count = 0; return count; }
	static int& Closes () { static int count = 0; return count; }
	// The size the open reports, when a test wants a file shorter than it claims.
	static std::map < std::string, unsigned int >& ClaimedSizes () { static std::map < std::string, unsigned int > sizes; return sizes; }

	// Handles still open are not freed here; closing one afterwards counts towards the new tally.
	static void Reset () {
		Files ().clear ();
		ClaimedSizes ().clear ();
		Opens () = Reads () = Closes () = 0;
	}

	static audiokit::Result OpenFile ( const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData ) {
		auto it = Files ().find ( name );
		// A missing name returns before the count and leaves the output arguments unwritten.
		if ( it == Files ().end ()) return audiokit::RESULT_FILE_NOT_FOUND;
		++Opens ();
		Open* open = new Open ();
		open->mBytes = it->second;
		// A claim changes only the reported size: 100 bytes claimed as 150 open as 150, yet reads
		// still end at 100.
		auto claimed = ClaimedSizes ().find ( name );
		*fileSize = claimed == ClaimedSizes ().end () ? ( unsigned int )open->mBytes.size () : claimed->second;
		*handle = open;
		*userData = nullptr;
		return audiokit::RESULT_OK;
	}

	static audiokit::Result CloseFile ( void* handle, void* userData ) {
		++Closes ();
		delete ( Open* )handle;
		return audiokit::RESULT_OK;
	}

	static audiokit::Result ReadFile ( void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData ) {
		++Reads ();
		Open* open = ( Open* )handle;
		unsigned int left = ( unsigned int )open->mBytes.size () - open->mCursor;
		*bytesRead = sizeBytes < left ? sizeBytes : left;
		memcpy ( buffer, open->mBytes.data () + open->mCursor, *bytesRead );
		open->mCursor += *bytesRead;
		// A short read still delivers what is left: with 10 bytes and the cursor at 6, asking for
		// 8 copies 4, moves the cursor to 10 and answers RESULT_FILE_DAMAGED.
		return *bytesRead == sizeBytes ? audiokit::RESULT_OK : audiokit::RESULT_FILE_DAMAGED;
	}

	// The position counts from the start of the file, so seeking backwards works too.
	static audiokit::Result SeekFile ( void* handle, unsigned int position, void* userData ) {
		(( Open* )handle )->mCursor = position;
		return audiokit::RESULT_OK;
	}
};

// The project most audio tests share: "kgetest/main/<event>".
inline std::string FixtureProjectJson () {
	// The raw literal ends at the first closing parenthesis followed by a double quote, so the
	// JSON must not contain that pair. Some events hold awkward data on purpose-built lines:
	// "pair" lists its markers unsorted with 500 twice, and "beats" has two markers only 5 ms
	// apart.
	return R"({ "name": "kgetest",
	  "categories": [ { "name": "Music", "volume": 1.0 }, { "name": "Voice/Main", "volume": 0.8 } ],
	  "reverb_presets": [ { "name": "Cave", "room": -1000, "room_hf": -500, "decay_time": 2.9, "reflections": -602, "reverb": 100 },
	                      { "name": "Hall", "room": -2000, "decay_time": 1.5 } ],
	  "groups": [ { "name": "main", "events": [
	    { "name": "tone", "length_ms": 1000, "max_distance": 50.0, "max_playbacks": 4,
	      "parameters": [ "rpm", "load" ], "user_properties": { "MinRetriggerTime": 0.5 },
	      "sounds": [ { "length_ms": 1000, "markers_ms": [ 0, 500 ] } ] },
	    { "name": "plain", "length_ms": 250 },
	    { "name": "loop", "length_ms": -1, "max_playbacks": 2 },
	    { "name": "pair", "length_ms": 2000, "max_playbacks": 2,
	      "sounds": [ { "length_ms": 2000, "markers_ms": [ 1500, 0, 500, 500, 1000 ] }, { "length_ms": 800 } ] },
	    { "name": "beats", "length_ms": 4000,
	      "sounds": [ { "length_ms": 4000, "markers_ms": [ 0, 500, 1000, 1005, 1500, 2000, 2500, 3000, 3500 ] } ] },
	    { "name": "spatial", "length_ms": 1000, "mode_3d": true, "head_relative": true, "max_distance": 25.0 },
	    { "name": "ducker", "length_ms": 1000, "mode_3d": true,
	      "user_properties": { "Duck_Music": 0.3, "DisableCutoff": 1, "UnloadOnSilence": 1,
	                           "MaxRetriggerInstances": 3, "DelayTime": 2.0, "RetriggerRadius": 10.0 } },
	    { "name": "cutoff2", "length_ms": 1000, "max_distance": 40.0, "user_properties": { "DisableCutoff": 2, "Duck_Voice": 1 } },
	    { "name": "line", "length_ms": 3000, "sounds": [ { "name": "slot", "programmer": true } ] },
	    { "name": "delayed", "length_ms": 500, "user_properties": { "DelayTime": 2.0 } },
	    { "name": "far", "length_ms": 1000, "mode_3d": true, "max_distance": 10.0 },
	    { "name": "nocut", "length_ms": 1000, "mode_3d": true, "max_distance": 10.0, "user_properties": { "DisableCutoff": 1 } },
	    { "name": "crowd", "length_ms": 5000, "mode_3d": true, "max_playbacks": 8,
	      "user_properties": { "RetriggerRadius": 10.0, "MaxRetriggerInstances": 1 } },
	    { "name": "silent", "length_ms": 300, "user_properties": { "UnloadOnSilence": 1 } },
	    { "name": "duck", "length_ms": 1000, "user_properties": { "Duck_Music": 0.5 } }
	  ] }, { "name": "extra", "events": [ { "name": "blip", "length_ms": 100 } ] } ] })";
}

#endif
