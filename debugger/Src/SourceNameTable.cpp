/*
 * Interns names as integer file ids through a chained hash table whose links are indices into one
 * entry vector. Texts lie end to end in a char store, each with its terminator, and an id is the
 * offset of a full path there. A lookup tries the name itself first; on a miss the name is
 * resolved, and its path is found or stored before the name gets an entry with the same id.
 */
#include "debugger/Src/SourceNameTable.h"
#include "debugger/Src/DebugPlatform.h"

#include <cstring>

//----------------------------------------------------------------//
void SourceNameTable::AddEntry ( uint32_t hash, int namePosition, int fileID ) {
	// Growth comes before the append: Grow relinks what it finds, so an entry already appended
	// would be linked twice and its mNext would point at itself.
	if ( this->Count () == this->Capacity ()) {
		this->Grow ();
	}
	this->mEntries.push_back ( Entry { hash, -1, namePosition, fileID });
	this->Link ( this->Count () - 1 );
}

//----------------------------------------------------------------//
int SourceNameTable::FindByName ( uint32_t hash, const char* name ) const {
	return this->FindStored ( hash, name, &Entry::mNamePosition );
}

//----------------------------------------------------------------//
// A full path is stored once, at the position its file id gives.
int SourceNameTable::FindByPath ( uint32_t hash, const char* fullPath ) const {
	return this->FindStored ( hash, fullPath, &Entry::mFileID );
}

//----------------------------------------------------------------//
// Walks the hash's bucket for an entry whose stored text at the position
// the member gives equals the text.
int SourceNameTable::FindStored ( uint32_t hash, const char* text, int Entry::*position ) const {

	int index = this->mBuckets [ hash & ( uint32_t )( this->Capacity () - 1 )];
	for ( ; index >= 0; index = this->mEntries [ index ].mNext ) {
		const Entry& entry = this->mEntries [ index ];
		int at = entry.*position;
		// The sign test skips full-path entries in a name search, as their name position is -1.
		if (( entry.mHash == hash ) && ( at >= 0 ) && ( strcmp ( &this->mStore [ at ], text ) == 0 )) {
			return entry.mFileID;
		}
	}
	return -1;
}

//----------------------------------------------------------------//
void SourceNameTable::Grow () {
	// Doubling keeps the capacity a power of two, which the bucket mask needs. The wider mask
	// moves entries, so every chain is rebuilt: hash 70 goes from bucket 6 of 64 to bucket 70 of
	// 128.
	this->mBuckets.assign ( this->mBuckets.size () * 2, -1 );
	this->mEntries.reserve ( this->mBuckets.size ());
	for ( int i = 0; i < this->Count (); ++i ) {
		this->Link ( i );
	}
}

//----------------------------------------------------------------//
// h = h * 33 + b over the bytes taken as signed, in 32-bit arithmetic.
uint32_t SourceNameTable::Hash ( const char* text ) {
	uint32_t hash = 5381;
	for ( const char* c = text; *c; ++c ) {
		// Byte 0xE9 adds -23, not 233, whatever the platform's char sign.
		hash = hash * 33 + ( uint32_t )( int32_t )( int8_t )*c;
	}
	return hash;
}

//----------------------------------------------------------------//
int SourceNameTable::Intern ( const char* name ) {

	uint32_t hash = Hash ( name );
	int fileID = this->FindByName ( hash, name );
	if ( fileID >= 0 ) return fileID;

	std::string fullPath = GetFullPath ( name );
	uint32_t pathHash = Hash ( fullPath.c_str ());
	fileID = this->FindByPath ( pathHash, fullPath.c_str ());
	// Offset 0 is a valid id, the first path's, so only negatives mean a miss.
	if ( fileID < 0 ) {
		fileID = this->Store ( fullPath.c_str ());
		this->AddEntry ( pathHash, -1, fileID );
	}
	this->AddEntry ( hash, this->Store ( name ), fileID );
	return fileID;
}

//----------------------------------------------------------------//
void SourceNameTable::Link ( int index ) {
	Entry& entry = this->mEntries [ index ];
	int& head = this->mBuckets [ entry.mHash & ( uint32_t )( this->Capacity () - 1 )];
	entry.mNext = head;
	head = index;
}

//----------------------------------------------------------------//
SourceNameTable::SourceNameTable () :
	mBuckets ( INITIAL_CAPACITY, -1 ) {
	this->mEntries.reserve ( INITIAL_CAPACITY );
}

//----------------------------------------------------------------//
int SourceNameTable::Store ( const char* text ) {
	int position = ( int )this->mStore.size ();
	// The text must not point into mStore, which this insert may reallocate.
	this->mStore.insert ( this->mStore.end (), text, text + strlen ( text ) + 1 );
	return position;
}
