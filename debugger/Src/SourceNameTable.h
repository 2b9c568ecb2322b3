#ifndef SOURCE_NAME_TABLE_H
#define SOURCE_NAME_TABLE_H

#include <cstdint>
#include <vector>

//================================================================//
// SourceNameTable
//================================================================//
// Gives every chunk or file name a file id: the position of its full path in
// the name store. Names resolving to the same full path share the id; after
// its first appearance a name is found by one hash walk, without the system.
class SourceNameTable {
private:

	struct Entry {
		uint32_t    mHash;
		int         mNext;          // next entry of the bucket, -1 at the end
		int         mNamePosition;  // -1 for a full-path entry
		int         mFileID;
	};

	static const int INITIAL_CAPACITY = 64;

	std::vector < int >     mBuckets;
	std::vector < Entry >   mEntries;
	std::vector < char >    mStore;

	//----------------------------------------------------------------//
	void            AddEntry            ( uint32_t hash, int namePosition, int fileID );
	int             FindStored          ( uint32_t hash, const char* text, int Entry::*position ) const;
	void            Grow                ();
	void            Link                ( int index );
	int             Store               ( const char* text );

public:

	static uint32_t Hash                ( const char* text );

	int             Capacity            () const { return ( int )this->mBuckets.size (); }
	int             Count               () const { return ( int )this->mEntries.size (); }
	// The file id of an entry for the name, or of one for the full path; -1 when there is none.
	int             FindByName          ( uint32_t hash, const char* name ) const;
	int             FindByPath          ( uint32_t hash, const char* fullPath ) const;
	int             Intern              ( const char* name );

	                SourceNameTable     ();
};

#endif
