#ifndef US_PROFILE_REPORT_H
#define US_PROFILE_REPORT_H

#include "uslscore/profile/USProfileReportBase.h"

//================================================================//
// USProfileEntry
//================================================================//
class USProfileEntry :
	public USProfileEntryBase {
public:

	static constexpr u32 HISTORY_SIZE = 32;

	float               mShareOfParent = 0.0f;
	float               mShareOfFrame = 0.0f;
	u32                 mCalls = 0;
	u32                 mTotal = 0;                     // microseconds in the current update
	u32                 mHistory [ HISTORY_SIZE ] = {}; // totals of the updates entered, newest first
	u32                 mMin = 0;
	float               mAverage = 0.0f;                // microseconds, smoothed
	u32                 mMax = 0;
	u32                 mUpdatesSinceEntered = 0;

	void                Analyse             ( u32 reportTotal );

	bool                Compare             ( const USProfileEntryBase& other ) const override;
	void                CopyFrom            ( const USProfileEntryBase& other ) override;
	void                Reset               () override;
	void                Swap                ( USProfileEntryBase& other ) override;
};

//================================================================//
// USProfileReport
//================================================================//
// Counts calls and microseconds per entry with a 32-update history. Minimum,
// maximum, the smoothed average, the shares and the order of siblings by
// average are worked out when the report is read, once per update.
class USProfileReport :
	public USProfileReportBase {
public:

	static constexpr u32 PRUNE_AFTER_UPDATES = 32;

private:

	u32                 mTotal = 0;
	bool                mAnalysed = false;

	void                OnBeginUpdate       () override;
	void                OnEnterEntry        ( USProfileEntryBase& entry ) override;
	void                OnLeaveEntry        ( USProfileEntryBase& entry, u64 startMicroseconds, u32 durationMicroseconds ) override;
	void                OnEndUpdate         () override;
	USProfileEntryBase* CreateEntry         ( USProfileEntryBase* parent, const USHashedString& name ) override;

public:

	u32                 GetTotal            () const { return this->mTotal; }
	u32                 VisitEntries        ( VisitCallback callback, void* userData ) override;

	USProfileReport ( const USHashedString& name, u32 entryPoolLimit ) : USProfileReportBase ( name, entryPoolLimit ) {}
	~USProfileReport () override = default;
};

#endif
