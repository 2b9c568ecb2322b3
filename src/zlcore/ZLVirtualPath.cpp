/*
 * Ties an archive to the absolute path it is mounted at and turns paths under that mount into
 * names the archive's tree can look up. SetPath supplies the prefix and SetArchive the tree;
 * lookups answer null while no archive is open.
 */
#include "zlcore/ZLVirtualPath.h"
#include "zlcore/ZLZipArchive.h"

#include <cstring>

//================================================================//
// ZLVirtualPath
//================================================================//

//----------------------------------------------------------------//
// The part of an absolute path below the mount, when its directory part is in
// the archive; null otherwise.
const char* ZLVirtualPath::GetLocalPath ( const char* path ) const {

	if ( !path || !this->mArchive ) return nullptr;

	size_t length = strlen ( path );
	// The prefix is not compared, so the path must already lie under mPath. With mPath "/data/",
	// "/data/a.png" gives "a.png", and "/data" gives "", the root.
	const char* local = length > this->mPath.size () ? path + this->mPath.size () : path + length;
	return this->mArchive->FindDir ( local ) ? local : nullptr;
}

//----------------------------------------------------------------//
int ZLVirtualPath::SetArchive ( const char* archive ) {

	// The old archive goes first, so a failed open leaves the mount without one.
	delete this->mArchive;
	this->mArchive = new ZLZipArchive ();

	if ( this->mArchive->Open ( archive ) != 0 ) {
		delete this->mArchive;
		this->mArchive = nullptr;
		return -1;
	}
	return 0;
}

//----------------------------------------------------------------//
void ZLVirtualPath::SetPath ( const char* path ) {

	this->mPath = path;

	size_t end = this->mPath.size ();
	if ( end && this->mPath [ end - 1 ] == '/' ) --end;
	// "/data/" gives end 5 and the name "data"; "/" gives end 0 and an empty name.
	size_t slash = this->mPath.rfind ( '/', end ? end - 1 : 0 );
	size_t start = ( slash == std::string::npos || slash >= end ) ? 0 : slash + 1;
	this->mName = this->mPath.substr ( start, end - start );
}

//----------------------------------------------------------------//
ZLVirtualPath::ZLVirtualPath () :
	mArchive ( nullptr ),
	mNext ( nullptr ) {
}

//----------------------------------------------------------------//
ZLVirtualPath::~ZLVirtualPath () {
	delete this->mArchive;
}
