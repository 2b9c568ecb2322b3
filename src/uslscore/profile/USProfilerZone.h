#ifndef US_PROFILER_ZONE_H
#define US_PROFILER_ZONE_H

#include "uslscore/util/USHashedString.h"

#include <atomic>
#include <type_traits>

//================================================================//
// USProfilerZone
//================================================================//
// The name of a zone timed by USProfilerScope, declared as a static where the
// zone is:
//
//     static USProfilerZone sZone ( "KGEProp::Draw" );
//     USProfilerScope scope ( sZone );
//
// It is made from constants (the text, no record yet), so a function-level
// static needs no guard on every call; the text is interned the first time
// the zone is recorded, into the record USHashedString gives the same text.
class USProfilerZone {
private:

	const char*                                     mText;
	mutable std::atomic < const USHashedString::Record* > mRecord;

	USHashedString          InternName      () const;

public:

	//----------------------------------------------------------------//
	USHashedString GetName () const {
		const USHashedString::Record* record = this->mRecord.load ( std::memory_order_acquire );
		return record ? USHashedString ( *record ) : this->InternName ();
	}

	//----------------------------------------------------------------//
	constexpr explicit USProfilerZone ( const char* text ) :
		mText ( text ),
		mRecord ( nullptr ) {
	}

	USProfilerZone ( const USProfilerZone& ) = delete;
	USProfilerZone& operator = ( const USProfilerZone& ) = delete;
};

// A static with a trivial destructor and a constant initialiser is
// initialised before anything runs, and nothing is registered for its end.
static_assert ( std::is_trivially_destructible < USProfilerZone >::value, "zones are statics without guards" );

#endif
