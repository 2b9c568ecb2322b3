#ifndef TESTS_SMALL_DISK_H
#define TESTS_SMALL_DISK_H

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

// A 256 KiB tmpfs mounted over a new folder for one test and unmounted with
// it, so that writes can find a disk full or read-only. Only root may mount
// one: where the mount is refused, IsMounted says so and the test skips.
class SmallDisk {
	std::string     mPath;
	bool            mMounted;

public:

	explicit SmallDisk ( const std::string& path ) :
		mPath ( path ) {
		mkdir ( path.c_str (), 0777 );
		mMounted = mount ( "tmpfs", path.c_str (), "tmpfs", 0, "size=256k" ) == 0;
	}

	~SmallDisk () {
		if ( mMounted ) umount2 ( mPath.c_str (), MNT_DETACH );
	}

	SmallDisk ( const SmallDisk& ) = delete;
	SmallDisk& operator = ( const SmallDisk& ) = delete;

	bool IsMounted () const { return mMounted; }

	// Takes every byte left with a file named filler.
	void Fill () const {
		FILE* file = fopen (( mPath + "/filler" ).c_str (), "wb" );
		static const char block [ 4096 ] = {};
		while ( file && fwrite ( block, 1, sizeof ( block ), file ) == sizeof ( block )) {}
		if ( file ) fclose ( file );
	}

	bool MakeReadOnly () const {
		return mount ( nullptr, mPath.c_str (), nullptr, MS_REMOUNT | MS_RDONLY, nullptr ) == 0;
	}
};

#endif
