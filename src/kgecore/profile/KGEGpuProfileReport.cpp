/*
 * Turns the GPU times of one replayed frame into a tree of named entries with totals, shares, a
 * history and a smoothed average. An update clears the per-update fields, adds up times as samples
 * are entered and left, then drops entries long unseen and pushes the new totals into the
 * histories. The derived numbers wait for the first visit after the update, guarded by
 * mStatisticsComputed, so later visits see the same values and order. Times are in microseconds
 * throughout, and a start of 0 stands for none.
 */
#include "kgecore/profile/KGEGpuProfileReport.h"

#include <cstring>

namespace {

// The smoothing weights: the single-precision 0.01 and its complement.
const float kNewWeight = 0.01f;
// The two weights add up to 1, so a mean that stays constant is approached and not overshot.
const float kOldWeight = 1.0f - kNewWeight;

const USHashedString sReportName ( "GPU" );

// The unchecked downcast holds because CreateEntry makes nothing but KGEGpuProfileEntry nodes for
// this report.
KGEGpuProfileEntry& AsEntry ( USProfileEntryBase& entry ) {
	return static_cast < KGEGpuProfileEntry& >( entry );
}

const KGEGpuProfileEntry& AsEntry ( const USProfileEntryBase& entry ) {
	return static_cast < const KGEGpuProfileEntry& >( entry );
}

//----------------------------------------------------------------//
// Minimum, maximum and the smoothed mean of the non-zero history values.
void AnalyseHistory ( KGEGpuProfileEntry& entry ) {

	// With no non-zero value in the history, the extremes stay at these start values and the
	// average keeps its former value.
	entry.mMin = 0xFFFFFFFF;
	entry.mMax = 0;
	u32 count = 0;
	float sum = 0.0f;
	for ( u32 value : entry.mHistory ) {
		// A 0 is a slot not yet filled or a sample without a measured time; counting it would pull
		// the minimum to 0 and lower the mean.
		if ( !value ) continue;
		++count;
		entry.mMin = value < entry.mMin ? value : entry.mMin;
		entry.mMax = value > entry.mMax ? value : entry.mMax;
		sum += ( float )value;
	}
	if ( count ) {
		// One step moves the average a hundredth of the way to the mean. From 0 with a steady mean
		// of 1000 it becomes 10, then 0.01 * 1000 + 0.99 * 10 = 19.9.
		entry.mAverage = kNewWeight * ( sum / ( float )count ) + kOldWeight * entry.mAverage;
	}
}

} // namespace

//================================================================//
// KGEGpuProfileEntry
//================================================================//

//----------------------------------------------------------------//
bool KGEGpuProfileEntry::Compare ( const USProfileEntryBase& other ) const {
	// True when the other entry has the larger smoothed average; equal averages give false both
	// ways round.
	return AsEntry ( other ).mAverage > this->mAverage;
}

//----------------------------------------------------------------//
void KGEGpuProfileEntry::CopyFrom ( const USProfileEntryBase& other ) {

	// Reset and Swap are both built on this copy, so a field added to the class must be added here
	// too, or it would survive a reset and stay behind in a swap.
	USProfileEntryBase::CopyFrom ( other );
	const KGEGpuProfileEntry& entry = AsEntry ( other );
	this->mShareOfParent = entry.mShareOfParent;
	this->mShareOfFrame = entry.mShareOfFrame;
	this->mStartInFrame = entry.mStartInFrame;
	this->mSamples = entry.mSamples;
	this->mEarliestStart = entry.mEarliestStart;
	this->mTotal = entry.mTotal;
	memcpy ( this->mHistory, entry.mHistory, sizeof ( this->mHistory ));
	this->mMin = entry.mMin;
	this->mMax = entry.mMax;
	this->mAverage = entry.mAverage;
	this->mFramesSinceSeen = entry.mFramesSinceSeen;
	this->mColor = entry.mColor;
}

//----------------------------------------------------------------//
// A recycled entry starts as a new one does.
void KGEGpuProfileEntry::Reset () {

	USProfileEntryBase::Reset ();
	// The defaults come from the member initialisers in the class, which keeps them in one place.
	KGEGpuProfileEntry blank;
	this->CopyFrom ( blank );
}

//----------------------------------------------------------------//
void KGEGpuProfileEntry::Swap ( USProfileEntryBase& other ) {

	KGEGpuProfileEntry temp;
	temp.CopyFrom ( *this );
	this->CopyFrom ( other );
	other.CopyFrom ( temp );
}

//================================================================//
// KGEGpuProfileReport
//================================================================//

//----------------------------------------------------------------//
USColorVec KGEGpuProfileReport::ColorOf ( u32 hash ) {

	// The low byte is mixed into each of the three upper bytes. For 0x80402010 that gives 0x90,
	// 0x50 and 0x30, so about 0.56, 0.31 and 0.19, at a fixed alpha of 0.75.
	u32 low = hash & 0xff;
	return USColorVec {
		(( hash >> 24 ) ^ low ) / 255.0f,
		((( hash >> 16 ) & 0xff ) ^ low ) / 255.0f,
		((( hash >> 8 ) & 0xff ) ^ low ) / 255.0f,
		0.75f,
	};
}

//----------------------------------------------------------------//
// Children before parents, so every parent sorts children that are done.
void KGEGpuProfileReport::ComputeStatistics () {

	// The root is never timed by itself here. It takes the sum over all samples left, nested ones
	// included, and so becomes the base for the parent share of its children.
	AsEntry ( *this->mRootEntry ).mTotal = this->mSum;

	this->TraverseEntries ( *this->mMetaRootEntry, []( USProfileEntryBase& base, USProfileReportBase& reportBase ) -> u32 {

		KGEGpuProfileReport& report = static_cast < KGEGpuProfileReport& >( reportBase );
		KGEGpuProfileEntry& entry = AsEntry ( base );

		AnalyseHistory ( entry );

		// Scales microseconds to fractions of the span from the first start to the last end. In a
		// span of 1000 to 17000, a sample starting at 5000 with a total of 4000 gets a start of
		// 0.25 and a share of 0.25.
		float r = 1.0f / ( float )( report.mLatestEnd - report.mEarliestStart );
		entry.mShareOfFrame = ( float )entry.mTotal * r;
		entry.mStartInFrame = ( float )( entry.mEarliestStart - report.mEarliestStart ) * r;

		for ( USProfileEntryBase* childBase = entry.mFirstChild; childBase; childBase = childBase->mNext ) {
			KGEGpuProfileEntry& child = AsEntry ( *childBase );
			// The parent writes this into its children, since its own total is the divisor; a
			// parent with no time gives them 0.
			child.mShareOfParent = entry.mTotal ? ( float )child.mTotal / ( float )entry.mTotal : 0.0f;
			// Only the direct children of a top-level entry take its colour; deeper levels are not
			// reached.
			if ( entry.mDepth == 1 ) {
				child.mColor = entry.mColor;
			}
		}
		USProfileReportBase::SortChildren ( entry );
		return VISIT_CONTINUE;
	}, true );
}

//----------------------------------------------------------------//
USProfileEntryBase* KGEGpuProfileReport::CreateEntry ( USProfileEntryBase* parent, const USHashedString& name ) {
	return new KGEGpuProfileEntry ();
}

//----------------------------------------------------------------//
KGEGpuProfileReport::KGEGpuProfileReport () :
	USProfileReportBase ( sReportName, MAX_ENTRIES ) {
}

//----------------------------------------------------------------//
void KGEGpuProfileReport::OnBeginUpdate () {

	this->TraverseEntries ( *this->mRootEntry, []( USProfileEntryBase& base, USProfileReportBase& ) -> u32 {
		KGEGpuProfileEntry& entry = AsEntry ( base );
		// Counted up before the replay and set back to 0 by OnEnterEntry, so after the replay it
		// tells how many updates in a row the entry has missed.
		++entry.mFramesSinceSeen;
		entry.mShareOfParent = 0.0f;
		entry.mShareOfFrame = 0.0f;
		entry.mStartInFrame = 0.0f;
		entry.mSamples = 0;
		entry.mEarliestStart = 0;
		entry.mTotal = 0;
		return VISIT_CONTINUE;
	}, true );

	this->mEarliestStart = 0;
	this->mLatestEnd = 0;
	this->mSum = 0;
	this->mStatisticsComputed = false;
}

//----------------------------------------------------------------//
void KGEGpuProfileReport::OnEndUpdate () {

	// Pruning comes first, so the history pass below does not spend work on entries about to go.
	// An entry is removed at its 32nd missed update in a row.
	this->TraverseEntries ( *this->mRootEntry, []( USProfileEntryBase& base, USProfileReportBase& ) -> u32 {
		return AsEntry ( base ).mFramesSinceSeen >= PRUNE_AFTER_FRAMES ? VISIT_REMOVE : VISIT_CONTINUE;
	}, true );

	this->TraverseEntries ( *this->mRootEntry, []( USProfileEntryBase& base, USProfileReportBase& ) -> u32 {
		KGEGpuProfileEntry& entry = AsEntry ( base );
		// An update without the sample leaves its history alone, so the 32 slots are the last 32
		// updates that had it, not the last 32 updates.
		if ( entry.mSamples > 0 ) {
			// The ranges overlap, hence memmove: 31 values move up by one and the oldest falls off
			// the end.
			memmove ( &entry.mHistory [ 1 ], &entry.mHistory [ 0 ], sizeof ( entry.mHistory ) - sizeof ( u32 ));
			entry.mHistory [ 0 ] = entry.mTotal;
		}
		return VISIT_CONTINUE;
	}, true );
}

//----------------------------------------------------------------//
void KGEGpuProfileReport::OnEnterEntry ( USProfileEntryBase& base ) {

	KGEGpuProfileEntry& entry = AsEntry ( base );
	++entry.mSamples;
	entry.mFramesSinceSeen = 0;
	if ( entry.mDepth == 1 ) {
		entry.mColor = ColorOf ( entry.mName.GetHash ());
	}
}

//----------------------------------------------------------------//
void KGEGpuProfileReport::OnLeaveEntry ( USProfileEntryBase& base, u64 startMicroseconds, u32 durationMicroseconds ) {

	KGEGpuProfileEntry& entry = AsEntry ( base );
	// A name entered several times in one update adds up: calls of 100, 250 and 50 make a total of
	// 400.
	entry.mTotal += durationMicroseconds;
	// Nested samples count again here: a zone of 500 holding a draw call of 200 adds 700.
	this->mSum += durationMicroseconds;

	u64 end = startMicroseconds + durationMicroseconds;
	// The start kept is the earliest of all entries under this name, and 0 means none yet, so the
	// first non-zero start is taken as it is.
	entry.mEarliestStart = ( !entry.mEarliestStart || ( startMicroseconds < entry.mEarliestStart )) ? startMicroseconds : entry.mEarliestStart;
	this->mEarliestStart = ( !this->mEarliestStart || ( startMicroseconds < this->mEarliestStart )) ? startMicroseconds : this->mEarliestStart;
	this->mLatestEnd = ( !this->mLatestEnd || ( end > this->mLatestEnd )) ? end : this->mLatestEnd;
}

//----------------------------------------------------------------//
u32 KGEGpuProfileReport::VisitEntries ( VisitCallback callback, void* userData ) {

	if ( !this->mRootEntry ) return 0;

	// Once per update matters for more than speed: each run moves the smoothed averages a step, so
	// three drawing passes would otherwise age them three times as fast.
	if ( !this->mStatisticsComputed ) {
		this->ComputeStatistics ();
		this->mStatisticsComputed = true;
	}
	return USProfileReportBase::VisitEntries ( callback, userData );
}
