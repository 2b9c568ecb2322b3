#ifndef US_DIRECTORY_ITERATOR_H
#define US_DIRECTORY_ITERATOR_H

#include "zlcore/zl_dir.h"

#include <string>

//================================================================//
// USDirectoryIterator
//================================================================//
// Walks the entries of a directory, mounts and "." and ".." included.
class USDirectoryIterator {
private:

	ZLDIR*          mDir;
	std::string     mCurrent;

	//----------------------------------------------------------------//
	const char*     Advance     ( int kind );

public:

	//----------------------------------------------------------------//
	const char*     Current         () const;
	void            Finish          ();
	const char*     Next            ();
	const char*     NextDirectory   ();
	const char*     NextFile        ();
	// Lists the folder at the path, or the working folder without one; the
	// working folder does not change.
	void            Start           ( const char* path = nullptr );

	//----------------------------------------------------------------//
	USDirectoryIterator ();
	~USDirectoryIterator ();

	USDirectoryIterator ( const USDirectoryIterator& ) = delete;
	USDirectoryIterator& operator = ( const USDirectoryIterator& ) = delete;
};

#endif
