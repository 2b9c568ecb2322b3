#include "uslscore/profile/USProfilerZone.h"

//================================================================//
// USProfilerZone
//================================================================//

//----------------------------------------------------------------//
// Threads recording the zone for the first time at once intern the same
// text: each gets the one record and stores it again.
USHashedString USProfilerZone::InternName () const {

	const USHashedString::Record* record = USHashedString::Intern ( this->mText );
	this->mRecord.store ( record, std::memory_order_release );
	return USHashedString ( *record );
}
