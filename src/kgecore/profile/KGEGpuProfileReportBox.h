#ifndef KGE_GPU_PROFILE_REPORT_BOX_H
#define KGE_GPU_PROFILE_REPORT_BOX_H

#include "kgecore/profile/KGEProfileReportBoxBase.h"

#include <string>

class KGEGpuProfileEntry;

//================================================================//
// KGEGpuProfileReportBox
//================================================================//
// The GPU profile of the frame: render rate, texture memory, draw calls and
// triangles, a timeline of the frame's top-level samples and one row per
// sample of the GPU profiler's report, shown when the report was updated in
// the frame being drawn.
class KGEGpuProfileReportBox :
	public KGEProfileReportBoxBase {
private:

	//----------------------------------------------------------------//
	static u32          BarPass             ( USProfileEntryBase& entry, void* userData );
	static u32          SwatchPass          ( USProfileEntryBase& entry, void* userData );
	static u32          TextPass            ( USProfileEntryBase& entry, void* userData );

	void                DrawEntries         ( const Layout& layout ) override;
	void                DrawHeaderFills     ( const Layout& layout ) override;
	void                DrawHeaderTexts     ( const Layout& layout ) override;
	void                EnableProfiling     ( bool enable ) override;
	const std::vector < float >& GetColumnWeights () const override;
	const std::vector < const char* >& GetColumnTitles () const override;
	u32                 GetFirstTitledColumn () const override { return 1; }
	bool                HasGraphBand        () const override { return true; }

public:

	KGE_LUA_FACTORY_CLASS ( KGEGpuProfileReportBox )

	//----------------------------------------------------------------//
	// A row for an average above 750 microseconds at depth 1, 250 deeper.
	static bool         IsShown             ( const KGEGpuProfileEntry& entry );
	static std::string  FormatPerformance   ( double milliseconds );

	                    KGEGpuProfileReportBox  ();
	                    ~KGEGpuProfileReportBox () override;
};

#endif
