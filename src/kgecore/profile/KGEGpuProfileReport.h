#ifndef KGE_GPU_PROFILE_REPORT_H
#define KGE_GPU_PROFILE_REPORT_H

#include "uslscore/math/USColorVec.h"
#include "uslscore/profile/USProfileReportBase.h"

//================================================================//
// KGEGpuProfileEntry
//================================================================//
// One named sample (a zone or "Draw Call") of the GPU frame tree: its time in
// the last update, a 32-update history and where it sits in the frame.
class KGEGpuProfileEntry :
	public USProfileEntryBase {
public:

	static constexpr u32 HISTORY_SIZE = 32;

	float               mShareOfParent = 0.0f;
	float               mShareOfFrame = 0.0f;
	float               mStartInFrame = 0.0f;
	u32                 mSamples = 0;                   // entered in the last update
	u64                 mEarliestStart = 0;             // microseconds; 0: none
	u32                 mTotal = 0;                     // microseconds in the last update
	u32                 mHistory [ HISTORY_SIZE ] = {}; // newest first
	u32                 mMin = 0xFFFFFFFF;
	u32                 mMax = 0;
	float               mAverage = 0.0f;                // microseconds, smoothed
	u32                 mFramesSinceSeen = 0;
	USColorVec          mColor { 1.0f, 1.0f, 1.0f, 1.0f };

	bool                Compare             ( const USProfileEntryBase& other ) const override;
	void                CopyFrom            ( const USProfileEntryBase& other ) override;
	void                Reset               () override;
	void                Swap                ( USProfileEntryBase& other ) override;
};

//================================================================//
// KGEGpuProfileReport
//================================================================//
// The GPU profiler replays one recorded frame into this report per frame.
// Statistics (extremes, smoothed averages, shares, colours and the order of
// siblings) are worked out at the first visit after an update.
class KGEGpuProfileReport :
	public USProfileReportBase {
public:

	static constexpr u32 MAX_ENTRIES = 256;
	static constexpr u32 PRUNE_AFTER_FRAMES = 32;

private:

	u64                 mEarliestStart = 0;
	u64                 mLatestEnd = 0;
	u32                 mSum = 0;
	bool                mStatisticsComputed = false;

	void                ComputeStatistics   ();

	void                OnBeginUpdate       () override;
	void                OnEnterEntry        ( USProfileEntryBase& entry ) override;
	void                OnLeaveEntry        ( USProfileEntryBase& entry, u64 startMicroseconds, u32 durationMicroseconds ) override;
	void                OnEndUpdate         () override;
	USProfileEntryBase* CreateEntry         ( USProfileEntryBase* parent, const USHashedString& name ) override;

public:

	// The display colour of a top-level sample, from its name's hash.
	static USColorVec   ColorOf             ( u32 hash );

	u64                 GetEarliestStart    () const { return this->mEarliestStart; }
	u64                 GetLatestEnd        () const { return this->mLatestEnd; }
	u32                 GetSum              () const { return this->mSum; }
	u32                 VisitEntries        ( VisitCallback callback, void* userData ) override;

	KGEGpuProfileReport ();
	~KGEGpuProfileReport () override = default;
};

#endif
