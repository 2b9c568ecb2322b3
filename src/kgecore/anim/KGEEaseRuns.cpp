#include "kgecore/anim/KGEEaseRuns.h"

#include <algorithm>
#include <cstring>

namespace {

// records ahead of the one stepped whose memory is asked for
constexpr u32 PREFETCH_AHEAD = 4;

//----------------------------------------------------------------//
bool SameBits ( float a, float b ) {
	return std::memcmp ( &a, &b, sizeof ( float )) == 0;
}

} // namespace

//================================================================//
// KGEEaseRuns
//================================================================//

//----------------------------------------------------------------//
bool KGEEaseRuns::CanJoin ( KGEEaseDriver& driver ) {

	if ( driver.IsNew () || driver.IsPausedFlag () || driver.IsBlocked () || driver.CountChildren ()) return false;
	if (( driver.GetMode () != KGETimer::NORMAL ) || driver.HasCurveKeys ()) return false;
	if ( driver.HasPullLinks () || driver.HasPushLinks ()) return false;
	if ( !driver.HasOneTargetFields () || !driver.mLinks [ 0 ].mTarget.Peek ()) return false;

	const KGEFloatAttr& first = driver.mLinks [ 0 ].mTargetField;
	for ( u32 i = 1; i < driver.mLinks.Size (); ++i ) {
		const KGEFloatAttr& field = driver.mLinks [ i ].mTargetField;
		if (( field.GetMark () != first.GetMark ()) || ( field.GetRule () != first.GetRule ())) return false;
	}
	return true;
}

//----------------------------------------------------------------//
// The record goes last; it continues the run before it when its driver
// follows that run's last driver in the list.
void KGEEaseRuns::Join ( KGEEaseDriver& driver ) {

	const KGEEaseDriverLink& first = driver.mLinks [ 0 ];

	Record record;
	record.mDriver = &driver;
	record.mTarget = first.mTarget;
	record.mMark = first.mTargetField.GetMark ();
	record.mFirstLink = ( u32 )this->mLinks.size ();
	record.mTotalLinks = driver.mLinks.Size ();
	record.mThrottle = driver.GetThrottle ();
	record.mEaseType = ( u8 )first.mEaseType;
	record.mActionType = driver.GetActionType ();
	record.mUnitRange = first.mTargetField.GetRule () == KGEFloatAttr::UNIT_RANGE;
	record.mJoinsNext = false;
	record.mListed = true;
	SeeTime ( record, driver );

	for ( u32 i = 0; i < driver.mLinks.Size (); ++i ) {
		const KGEEaseDriverLink& link = driver.mLinks [ i ];
		this->mLinks.push_back ({ link.mTargetField.GetField (), link.mStartValue, link.mEndValue - link.mStartValue });
	}

	if ( !this->mRecords.empty ()) {
		Record& previous = this->mRecords.back ();
		previous.mJoinsNext = previous.mDriver && ( previous.mDriver == driver.PreviousSibling ());
	}
	driver.SetRunSlot (( u32 )this->mRecords.size ());
	this->mRecords.push_back ( record );
}

//----------------------------------------------------------------//
// The time's position and the curve there, for the next step's start. Both
// follow from the time, the span and the cycle; the timer's span and cycle
// change only where the driver leaves.
void KGEEaseRuns::SeeTime ( Record& record, const KGEEaseDriver& driver ) {
	record.mTimeSeen = driver.GetSpanTime ();
	record.mCycleTime = driver.GetCycleTime ();
	record.mCurve = USEase::Curve ( record.mEaseType, record.mCycleTime );
}

//----------------------------------------------------------------//
void KGEEaseRuns::Leave ( u32 slot, bool listed ) {

	if ( slot >= this->mRecords.size ()) return;
	Record& record = this->mRecords [ slot ];
	if ( !record.mDriver ) return;
	record.mDriver = nullptr;
	record.mListed = listed;
	++this->mLeft;
}

//----------------------------------------------------------------//
// The walk's update of one child, its timer's step and its driver's batch:
// the same arithmetic in the same order. A driver paused by its type is
// passed over, as the walk passes it.
inline __attribute__(( always_inline )) bool KGEEaseRuns::StepRecord ( Record& record, float parentStep ) {

	if ( KGEAction::IsPausedByType ( record.mActionType )) return true;

	// the walk's update finds the target gone; the driver can't join again
	KGENode* target = record.mTarget.Peek ();
	if ( !target ) {
		record.mDriver->LeaveRun ();
		return false;
	}

	KGEEaseDriver& driver = *record.mDriver;
	float step = KGEAction::GetTimeScaleByType ( record.mActionType ) * record.mThrottle * parentStep;

	if ( !SameBits ( driver.GetSpanTime (), record.mTimeSeen )) {
		SeeTime ( record, driver );
	}
	if ( !driver.StepWithinSpan ( step )) return false;
	if ( step == 0.0f ) return true;

	KGEEaseDriver::StepTimes times;
	times.mC0 = driver.GetCycle ();
	times.mT0 = record.mCycleTime;
	times.mCurve0 = record.mCurve;
	SeeTime ( record, driver );
	times.mC1 = driver.GetCycle ();
	times.mT1 = record.mCycleTime;
	times.mCurve1 = record.mCurve;
	times.mEaseType = record.mEaseType;

	KGEFloatAttr::Rule rule = record.mUnitRange ? KGEFloatAttr::UNIT_RANGE : KGEFloatAttr::PLAIN;
	bool moved = false;
	const Link* links = this->mLinks.data () + record.mFirstLink;
	for ( u32 i = 0; i < record.mTotalLinks; ++i ) {
		const Link& link = links [ i ];
		float delta = KGEEaseDriver::PlainDelta ( link.mStart, link.mChange, record.mEaseType, times );
		if ( KGEEaseDriver::IsAddable ( delta )) {
			*link.mField = KGEFloatAttr::Ruled ( rule, *link.mField + delta );
			moved = true;
		}
	}
	if ( moved ) {
		if ( record.mMark ) {
			*record.mMark = true;
		}
		target->ScheduleUpdate ();
	}
	return true;
}

//----------------------------------------------------------------//
// The run ends at a record left behind, at a driver the walk must update
// and after a driver that the next record's doesn't follow.
KGEAction* KGEEaseRuns::StepRun ( KGEAction& first, float step ) {

	KGEAction* last = nullptr;
	for ( u32 slot = first.GetRunSlot (), total = ( u32 )this->mRecords.size (); slot < total; ++slot ) {
		if ( slot + PREFETCH_AHEAD < total ) {
			const Record& ahead = this->mRecords [ slot + PREFETCH_AHEAD ];
			if ( ahead.mDriver ) {
				ahead.mDriver->PrefetchStep ();
				__builtin_prefetch ( this->mLinks [ ahead.mFirstLink ].mField, 1 );
			}
		}
		Record& record = this->mRecords [ slot ];
		if ( !record.mDriver || !this->StepRecord ( record, step )) break;
		last = record.mDriver;
		if ( !record.mJoinsNext ) break;
	}
	return last;
}

//----------------------------------------------------------------//
// Once half the records are left behind, the rest close up, in place: the
// storage stays as large as the runs have needed, so the joins to come
// find room and a steady scene's steps allocate nothing. A record that
// closes up on the one before a left record continues its run when the
// left driver left the list between two drivers that followed each other.
void KGEEaseRuns::Tidy () {

	if ( !this->mLeft || ( this->mLeft * 2 < this->mRecords.size ())) return;

	size_t kept = 0;
	size_t links = 0;
	for ( size_t slot = 0; slot < this->mRecords.size (); ++slot ) {
		Record& record = this->mRecords [ slot ];
		if ( !record.mDriver ) {
			if ( kept ) {
				Record& previous = this->mRecords [ kept - 1 ];
				previous.mJoinsNext = previous.mJoinsNext && record.mJoinsNext && !record.mListed;
			}
			continue;
		}
		// records and links only ever move down
		auto first = this->mLinks.begin () + record.mFirstLink;
		std::copy ( first, first + record.mTotalLinks, this->mLinks.begin () + links );
		record.mFirstLink = ( u32 )links;
		links += record.mTotalLinks;
		record.mDriver->SetRunSlot (( u32 )kept );
		if ( kept != slot ) {
			this->mRecords [ kept ] = std::move ( record );
		}
		++kept;
	}
	this->mRecords.erase ( this->mRecords.begin () + kept, this->mRecords.end ());
	this->mLinks.erase ( this->mLinks.begin () + links, this->mLinks.end ());
	this->mLeft = 0;
}
