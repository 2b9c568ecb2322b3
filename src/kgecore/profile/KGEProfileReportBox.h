#ifndef KGE_PROFILE_REPORT_BOX_H
#define KGE_PROFILE_REPORT_BOX_H

#include "kgecore/profile/KGEProfileReportBoxBase.h"

#include <string>

class USProfileEntry;

//================================================================//
// KGEProfileReportBox
//================================================================//
// The CPU profile: simulation and render times, memory figures with a bar of
// the memory in use, and one row per zone of every profiled thread's report.
class KGEProfileReportBox :
	public KGEProfileReportBoxBase {
private:

	//----------------------------------------------------------------//
	static u32          BarPass             ( USProfileEntryBase& entry, void* userData );
	static u32          TextPass            ( USProfileEntryBase& entry, void* userData );

	void                DrawEntries         ( const Layout& layout ) override;
	void                DrawHeaderFills     ( const Layout& layout ) override;
	void                DrawHeaderTexts     ( const Layout& layout ) override;
	void                EnableProfiling     ( bool enable ) override;
	const std::vector < float >& GetColumnWeights () const override;
	const std::vector < const char* >& GetColumnTitles () const override;
	u32                 GetFirstTitledColumn () const override { return 0; }
	bool                HasGraphBand        () const override { return false; }

public:

	KGE_LUA_FACTORY_CLASS ( KGEProfileReportBox )

	//----------------------------------------------------------------//
	// A row for an average above 500 microseconds.
	static bool         IsShown             ( const USProfileEntry& entry );
	// Green below half, through yellow at three quarters, towards red above.
	static USColorVec   MemoryBarColor      ( float usedShare );
	// The process's resident memory in mebibytes, from the system (procfs
	// here); false when it cannot be read.
	static bool         GetWorkingSetMB     ( u32& megabytes );
	// The "VmRSS" figure of a process status table, in mebibytes.
	static bool         ParseWorkingSet     ( const std::string& status, u32& megabytes );

	                    KGEProfileReportBox     ();
	                    ~KGEProfileReportBox    () override;
};

#endif
