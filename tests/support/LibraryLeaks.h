#ifndef TESTS_LIBRARY_LEAKS_H
#define TESTS_LIBRARY_LEAKS_H

// LeakSanitizer's suppressions for leaks inside Debian's libraries, not
// ours; include it in one file of a program. libsndfile's Ogg reader leaves
// libvorbis's stream setup behind when it refuses a damaged Ogg Vorbis file
// (sf_open answers null: there is nothing to close).
extern "C" const char* __lsan_default_suppressions () {
	return "leak:libvorbis.so\n";
}

#endif
