#ifndef US_DIRECTORY_ITERATOR_H
#define US_DIRECTORY_ITERATOR_H

#include "zlcore/zl_dir.h"

#include <string>

//================================================================//
// USDirectoryIterator
//================================================================//
// Walks the entries of the working directory, mounts and "." and ".." included.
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
	void            Start           ();

	//----------------------------------------------------------------//
	USDirectoryIterator ();
	~USDirectoryIterator ();

	USDirectoryIterator ( const USDirectoryIterator& ) = delete;
	USDirectoryIterator& operator = ( const USDirectoryIterator& ) = delete;
};

#endif
