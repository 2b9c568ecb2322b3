/*
 * Collects call counts and times per profile entry and derives the statistics only when somebody
 * reads them. An update runs from OnBeginUpdate, which clears the per-update values, through the
 * enter and leave hooks, which add to them, to OnEndUpdate, which drops stale entries and stores
 * the totals in the histories. VisitEntries then runs Analyse over the tree before passing the
 * entries to the callback. The mAnalysed flag links the two sides: a new update clears it and the
 * first read sets it.
 */
#include "uslscore/profile/USProfileReport.h"

#include <cstring>

namespace {

// The smoothing weights: the single-precision 0.01 and one minus it, in double.
const double kNewWeight = ( double )0.01f;
const double kOldWeight = 1.0 - kNewWeight;

// The cast is unchecked and relies on CreateEntry making USProfileEntry objects.
USProfileEntry& AsEntry ( USProfileEntryBase& entry ) {
	return static_cast < USProfileEntry& >( entry );
}

const USProfileEntry& AsEntry ( const USProfileEntryBase& entry ) {
	return static_cast < const USProfileEntry& >( entry );
}

} // namespace

//================================================================//
// USProfileEntry
//================================================================//

//----------------------------------------------------------------//
void USProfileEntry::Analyse ( u32 reportTotal ) {

	this->mMin = 0xFFFFFFFF;
	this->mMax = 0;
	u32 count = 0;
	float sum = 0.0f;
	for ( u32 value : this->mHistory ) {
		// Empty slots are zero and must not pull the mean down: a history holding only 100 and 300
		// averages 200, not 400 / 32 = 12.5. An update whose total was 0 microseconds is skipped
		// as well.
		if ( !value ) continue;
		++count;
		this->mMin = value < this->mMin ? value : this->mMin;
		this->mMax = value > this->mMax ? value : this->mMax;
		sum += ( float )value;
	}
	if ( count > 0 ) {
		float mean = sum / ( float )count;
		// Each analysis moves the average about one percent towards the mean. Starting from 0 with
		// a mean of 200, it becomes about 2, then about 3.98. With no nonzero history it stays as
		// it was.
		this->mAverage = ( float )(( double )mean * kNewWeight + ( double )this->mAverage * kOldWeight );
	}

	// An empty update has no frame to share: the shares stay 0.
	this->mShareOfFrame = reportTotal ? ( float )this->mTotal / ( float )reportTotal : 0.0f;

	if ( this->mFirstChild ) {
		// A parent with no time gives its children a share of 0 instead of dividing by zero. A
		// child of 50 under a parent of 200 gets 0.25.
		float factor = this->mTotal > 0 ? 1.0f / ( float )this->mTotal : 0.0f;
		for ( USProfileEntryBase* child = this->mFirstChild; child; child = child->mNext ) {
			AsEntry ( *child ).mShareOfParent = ( float )AsEntry ( *child ).mTotal * factor;
		}
		USProfileReportBase::SortChildren ( *this );
	}
}

//----------------------------------------------------------------//
bool USProfileEntry::Compare ( const USProfileEntryBase& other ) const {
	// Equal averages give false in both directions.
	return AsEntry ( other ).mAverage > this->mAverage;
}

//----------------------------------------------------------------//
void USProfileEntry::CopyFrom ( const USProfileEntryBase& other ) {

	// Reset and Swap both work through this method, so a field added to the entry must be copied
	// here too, or it would survive recycling and stay behind when entries are swapped.
	USProfileEntryBase::CopyFrom ( other );
	const USProfileEntry& entry = AsEntry ( other );
	this->mShareOfParent = entry.mShareOfParent;
	this->mShareOfFrame = entry.mShareOfFrame;
	this->mCalls = entry.mCalls;
	this->mTotal = entry.mTotal;
	memcpy ( this->mHistory, entry.mHistory, sizeof ( this->mHistory ));
	this->mMin = entry.mMin;
	this->mAverage = entry.mAverage;
	this->mMax = entry.mMax;
	this->mUpdatesSinceEntered = entry.mUpdatesSinceEntered;
}

//----------------------------------------------------------------//
// A recycled entry starts with no statistics, as a new one does.
void USProfileEntry::Reset () {

	USProfileEntryBase::Reset ();
	USProfileEntry blank;
	this->CopyFrom ( blank );
}

//----------------------------------------------------------------//
void USProfileEntry::Swap ( USProfileEntryBase& other ) {

	USProfileEntry temp;
	temp.CopyFrom ( *this );
	this->CopyFrom ( other );
	other.CopyFrom ( temp );
}

//================================================================//
// USProfileReport
//================================================================//

//----------------------------------------------------------------//
USProfileEntryBase* USProfileReport::CreateEntry ( USProfileEntryBase* parent, const USHashedString& name ) {
	return new USProfileEntry ();
}

//----------------------------------------------------------------//
void USProfileReport::OnBeginUpdate () {

	this->TraverseEntries ( *this->mRootEntry, []( USProfileEntryBase& base, USProfileReportBase& ) -> u32 {
		USProfileEntry& entry = AsEntry ( base );
		// OnEnterEntry sets this back to 0, so after an update it holds the number of updates in a
		// row that missed the entry. OnEndUpdate removes the entry at the end of the 32nd.
		++entry.mUpdatesSinceEntered;
		entry.mCalls = 0;
		entry.mTotal = 0;
		entry.mShareOfParent = 0.0f;
		entry.mShareOfFrame = 0.0f;
		return VISIT_CONTINUE;
	}, true );

	this->mTotal = 0;
	this->mAnalysed = false;
}

//----------------------------------------------------------------//
void USProfileReport::OnEndUpdate () {

	this->TraverseEntries ( *this->mRootEntry, []( USProfileEntryBase& base, USProfileReportBase& ) -> u32 {
		return AsEntry ( base ).mUpdatesSinceEntered >= PRUNE_AFTER_UPDATES ? VISIT_REMOVE : VISIT_CONTINUE;
	}, true );

	this->TraverseEntries ( *this->mRootEntry, []( USProfileEntryBase& base, USProfileReportBase& ) -> u32 {
		USProfileEntry& entry = AsEntry ( base );
		// Entries not entered in this update keep their history unshifted. For the others the
		// oldest value drops out: 5, 7 with a new total of 9 becomes 9, 5, 7. The ranges overlap,
		// hence memmove.
		if ( entry.mCalls > 0 ) {
			memmove ( &entry.mHistory [ 1 ], &entry.mHistory [ 0 ], sizeof ( entry.mHistory ) - sizeof ( u32 ));
			entry.mHistory [ 0 ] = entry.mTotal;
		}
		return VISIT_CONTINUE;
	}, true );
}

//----------------------------------------------------------------//
void USProfileReport::OnEnterEntry ( USProfileEntryBase& base ) {

	USProfileEntry& entry = AsEntry ( base );
	++entry.mCalls;
	entry.mUpdatesSinceEntered = 0;
}

//----------------------------------------------------------------//
void USProfileReport::OnLeaveEntry ( USProfileEntryBase& base, u64 startMicroseconds, u32 durationMicroseconds ) {

	// Repeated calls within one update add up, so leaves of 30 and 20 give 50. The start time is
	// not used.
	AsEntry ( base ).mTotal += durationMicroseconds;
	this->mTotal += durationMicroseconds;
}

//----------------------------------------------------------------//
// Analysis runs on the reader's side, once per update; children are analysed
// before their parent sorts them, and the meta root makes the root included.
u32 USProfileReport::VisitEntries ( VisitCallback callback, void* userData ) {

	if ( !this->mRootEntry ) return 0;

	if ( !this->mAnalysed ) {
		// The root takes the report's total before the pass, since Analyse divides the totals of
		// the root's children by it.
		AsEntry ( *this->mRootEntry ).mTotal = this->mTotal;
		this->TraverseEntries ( *this->mMetaRootEntry, []( USProfileEntryBase& base, USProfileReportBase& report ) -> u32 {
			AsEntry ( base ).Analyse ( static_cast < USProfileReport& >( report ).mTotal );
			return VISIT_CONTINUE;
		}, true );
		// Without this flag every further read would blend the same mean into mAverage again, and
		// the averages would depend on how often the report is read.
		this->mAnalysed = true;
	}
	return USProfileReportBase::VisitEntries ( callback, userData );
}
