/*
 * Declares a mount that owns its archive and is linked to the next mount by a bare pointer, which
 * ZLFileSystem reaches as a friend. Both the path and the archive must be set before paths resolve
 * against it. Copying is barred because two copies would delete the same archive.
 */
#ifndef ZL_VIRTUAL_PATH_H
#define ZL_VIRTUAL_PATH_H

#include <string>

class ZLZipArchive;

//================================================================//
// ZLVirtualPath
//================================================================//
// One mount: an archive seen as a read-only directory tree at an absolute path.
class ZLVirtualPath {
private:

	friend class ZLFileSystem;

	std::string         mPath;      // absolute, normalised, ending in '/'
	std::string         mName;      // the mount path's last component
	ZLZipArchive*       mArchive;
	// Not owned: the destructor frees the archive and leaves the rest of the chain alone.
	ZLVirtualPath*      mNext;

public:

	//----------------------------------------------------------------//
	ZLZipArchive*       GetArchive      () const    { return this->mArchive; }
	const char*         GetLocalPath    ( const char* path ) const;
	const std::string&  GetName         () const    { return this->mName; }
	ZLVirtualPath*      GetNext         () const    { return this->mNext; }
	const std::string&  GetPath         () const    { return this->mPath; }
	int                 SetArchive      ( const char* archive );
	void                SetPath         ( const char* path );

	//----------------------------------------------------------------//
	ZLVirtualPath ();
	~ZLVirtualPath ();

	ZLVirtualPath ( const ZLVirtualPath& ) = delete;
	ZLVirtualPath& operator = ( const ZLVirtualPath& ) = delete;
};

#endif
