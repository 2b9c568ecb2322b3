/*
 * Steps through one directory, giving bare entry names. Start opens it, and the three Next methods
 * go through Advance, which skips entries of the wrong kind and keeps the name in mCurrent. They
 * share one position, so folders passed over by NextFile are not seen by a later NextDirectory.
 * Running out of entries closes the directory.
 */
#include "uslscore/system/USDirectoryIterator.h"

namespace {

enum {
	ANY_ENTRY,
	FILE_ENTRY,
	DIRECTORY_ENTRY,
};

} // namespace

//================================================================//
// USDirectoryIterator
//================================================================//

//----------------------------------------------------------------//
// Moves to the next entry of the kind asked for; null at the end.
const char* USDirectoryIterator::Advance ( int kind ) {

	this->mCurrent.clear ();
	while ( zl_dir_read_entry ( this->mDir )) {
		bool isDir = zl_dir_entry_is_subdir ( this->mDir ) != 0;
		if (( kind == FILE_ENTRY && isDir ) || ( kind == DIRECTORY_ENTRY && !isDir )) continue;
		this->mCurrent = zl_dir_entry_name ( this->mDir );
		// "maps/" becomes "maps", while a lone "/" is kept rather than emptied, since Current
		// reads an empty name as no entry.
		if ( isDir && this->mCurrent.size () > 1 && this->mCurrent.back () == '/' ) {
			this->mCurrent.pop_back ();     // an archive's folder entry keeps its "/"; the name is bare
		}
		// The pointer refers to mCurrent, so it holds only until the next step, Finish or the
		// iterator's end; callers copy the name to keep it.
		return this->mCurrent.c_str ();
	}
	this->Finish ();
	return nullptr;
}

//----------------------------------------------------------------//
const char* USDirectoryIterator::Current () const {
	return this->mCurrent.empty () ? nullptr : this->mCurrent.c_str ();
}

//----------------------------------------------------------------//
void USDirectoryIterator::Finish () {

	zl_dir_close ( this->mDir );
	// Keeps a later Finish, such as the destructor's, from closing the same handle again.
	this->mDir = nullptr;
	this->mCurrent.clear ();
}

//----------------------------------------------------------------//
const char* USDirectoryIterator::Next () {
	return this->Advance ( ANY_ENTRY );
}

//----------------------------------------------------------------//
const char* USDirectoryIterator::NextDirectory () {
	return this->Advance ( DIRECTORY_ENTRY );
}

//----------------------------------------------------------------//
const char* USDirectoryIterator::NextFile () {
	return this->Advance ( FILE_ENTRY );
}

//----------------------------------------------------------------//
void USDirectoryIterator::Start ( const char* path ) {

	// Closes what an earlier Start left open, so an iterator can be reused midway.
	this->Finish ();
	this->mDir = zl_dir_open_path ( path );
}

//----------------------------------------------------------------//
USDirectoryIterator::USDirectoryIterator () :
	mDir ( nullptr ) {
}

//----------------------------------------------------------------//
USDirectoryIterator::~USDirectoryIterator () {
	this->Finish ();
}
