/*
 * Turns text into lasting records, so a name is just a pointer to one. The text constructor goes
 * through Intern, which hashes the text and then finds or adds a record in a table behind one
 * mutex. Null or zero-length text gets the shared empty record and touches neither lock nor table.
 */
#include "uslscore/util/USHashedString.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

// The hash 0 matches what Hash returns for null or no bytes.
const USHashedString::Record sEmptyRecord = { "", 0 };

// Names are interned from every thread; a record, once made, is never changed.
std::mutex& InternMutex () {
	// Built on first use and never deleted, so names made during static initialization or
	// destruction still find it.
	static std::mutex* mutex = new std::mutex ();
	return *mutex;
}

// Records live until the process ends; the table stays reachable until then.
std::map < u32, const USHashedString::Record* >& InternTable () {
	static auto* table = new std::map < u32, const USHashedString::Record* >();
	return *table;
}

} // namespace

const USHashedString g_emptyHashedString;

//================================================================//
// USHashedString
//================================================================//

//----------------------------------------------------------------//
// FNV-1a over sign-extended bytes, then a final mix.
u32 USHashedString::Hash ( const void* bytes, size_t length ) {

	if ( !bytes || !length ) return 0;

	const s8* cursor = static_cast < const s8* >( bytes );
	u32 x = 2166136261u;
	for ( size_t i = 0; i < length; ++i ) {
		// A byte of 0x80 becomes 0xffffff80 and flips the upper 24 bits as well.
		x ^= static_cast < u32 >( static_cast < s32 >( cursor [ i ]));
		x *= 16777619u;
	}
	x *= 8193u;
	x ^= x >> 7;
	x *= 9u;
	x ^= x >> 17;
	x *= 33u;
	return x;
}

//----------------------------------------------------------------//
const USHashedString::Record* USHashedString::Intern ( const char* text ) {

	size_t length = text ? strlen ( text ) : 0;
	if ( !length ) return &sEmptyRecord;

	u32 hash = USHashedString::Hash ( text, length );

	// Lookup and insertion share one lock, so two threads interning the same text get the same
	// record.
	std::lock_guard < std::mutex > lock ( InternMutex ());
	auto& table = InternTable ();
	auto found = table.find ( hash );
	if ( found != table.end ()) return found->second;

	char* copy = new char [ length + 1 ];
	memcpy ( copy, text, length + 1 );
	const Record* record = new Record { copy, hash };
	table.emplace ( hash, record );
	return record;
}

//----------------------------------------------------------------//
USHashedString::USHashedString () :
	mRecord ( &sEmptyRecord ) {
}

//----------------------------------------------------------------//
USHashedString::USHashedString ( const char* text ) :
	mRecord ( USHashedString::Intern ( text )) {
}
