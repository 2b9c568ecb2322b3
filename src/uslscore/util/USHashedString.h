#ifndef US_HASHED_STRING_H
#define US_HASHED_STRING_H

#include "zlcore/zl_types.h"

//================================================================//
// USHashedString
//================================================================//
// An interned name. Names are compared by their 32-bit hash only; the intern
// table is keyed by the hash, so a later text whose hash collides with an
// earlier one answers the earlier text's record.
class USHashedString {
public:

	struct Record {
		const char*     mText;
		u32             mHash;
	};

private:

	const Record*       mRecord;

public:

	//----------------------------------------------------------------//
	static u32              Hash            ( const void* bytes, size_t length );
	static const Record*    Intern          ( const char* text );

	//----------------------------------------------------------------//
	USHashedString ();
	USHashedString ( const char* text );
	// A name of a record Intern answered.
	explicit USHashedString ( const Record& record ) : mRecord ( &record ) {}

	const char*     GetText () const    { return this->mRecord->mText; }
	u32             GetHash () const    { return this->mRecord->mHash; }
	const Record*   GetRecord () const  { return this->mRecord; }

	bool operator == ( const USHashedString& other ) const { return this->GetHash () == other.GetHash (); }
	bool operator != ( const USHashedString& other ) const { return this->GetHash () != other.GetHash (); }
};

// The process-wide empty name, the initial name of threads and profile records.
extern const USHashedString g_emptyHashedString;

#endif
