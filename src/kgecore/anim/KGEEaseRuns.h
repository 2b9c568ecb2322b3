#ifndef KGE_EASE_RUNS_H
#define KGE_EASE_RUNS_H

#include "kgecore/anim/KGEEaseDriver.h"
#include "kgecore/sim/KGEChildRuns.h"

#include <vector>

//================================================================//
// KGEEaseRuns
//================================================================//
// The runs of one action's ease drivers: each joined driver as a record of
// what its step reads besides the timer (the target, the ease type, the
// field rule and mark, the action type and throttle, the curve where the
// last step left it) and its links as compact entries after each other, so that a run steps its drivers
// in one loop without the child walk, the virtual update or the done test.
// CanJoin says which drivers join; StepRecord steps one as the walk would,
// or refuses.
class KGEEaseRuns :
	public KGEChildRuns {
private:

	// A link's field and fixed change.
	struct Link {
		float*      mField;
		float       mStart;
		float       mChange;
	};

	struct Record {
		KGEEaseDriver*          mDriver;            // null once the driver left
		KGEWeakPtr < KGENode >  mTarget;
		bool*                   mMark;              // the fields' shared mark, if any
		u32                     mFirstLink;
		u32                     mTotalLinks;
		float                   mThrottle;
		// the timer's time, its position in the cycle and the curve there
		// after the last step; a time that moved since, outside the runs,
		// makes the next step work them out again
		float                   mTimeSeen;
		float                   mCycleTime;
		float                   mCurve;
		u8                      mEaseType;
		u8                      mActionType;
		bool                    mUnitRange;
		bool                    mJoinsNext;         // the next record's driver follows this one's in the list
		bool                    mListed;            // a left driver stayed in the list
	};

	std::vector < Record >  mRecords;
	std::vector < Link >    mLinks;
	u32                     mLeft = 0;

	//----------------------------------------------------------------//
	static void     SeeTime             ( Record& record, const KGEEaseDriver& driver );
	bool            StepRecord          ( Record& record, float step );

public:

	//----------------------------------------------------------------//
	// What a driver must be to join: running (not new, paused or blocked),
	// without children or node links, NORMAL without curve keys, its links batched
	// (KGEEaseDriver::ReviewLinks) onto a live target whose fields share
	// one rule and one mark. Anything that changes one of these, or what a
	// record holds, makes the driver leave (KGEAction::LeaveRun).
	static bool     CanJoin             ( KGEEaseDriver& driver );
	u32             CountRecords        () const { return ( u32 )this->mRecords.size (); }
	void            Join                ( KGEEaseDriver& driver );
	void            Leave               ( u32 slot, bool listed ) override;
	KGEAction*      StepRun             ( KGEAction& first, float step ) override;
	void            Tidy                () override;
};

#endif
