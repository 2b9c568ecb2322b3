/*
 * Draws the GPU profiler's report as a header, a timeline of top-level samples and a table of the
 * slower samples. DrawEntries visits the report three times, for texts, bars and swatches, and
 * each visit gets its own RowPass whose mRowY moves down one row per shown entry. The passes agree
 * on rows only because they use the same IsShown test, the same starting height and the same row
 * pitch. The header takes its figures from the render manager, the graphics device and the
 * profiler instead of the report.
 */
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/profile/KGEGpuProfileReportBox.h"
#include "kgecore/profile/KGEGpuProfiler.h"
#include "kgecore/scene/KGERenderMgr.h"

#include <cstdio>

namespace {

// Both thresholds are compared with the smoothed average, not with the time of the latest frame.
const float kTopLevelThreshold = 750.0f;     // microseconds
const float kNestedThreshold = 250.0f;
const float kNameIndent = 20.0f;

typedef KGEProfileReportBoxBase::RowPass RowPass;

KGEGpuProfileEntry& AsEntry ( USProfileEntryBase& entry ) {
	return static_cast < KGEGpuProfileEntry& >( entry );
}

//----------------------------------------------------------------//
// Stops at the box's bottom.
u32 NextRow ( RowPass& pass, const USRect& rect ) {
	// Only the top edge of the next row is tested. With a pitch of 18, a first row at 100 and a
	// bottom at 130, rows are drawn at 100 and 118, and the one at 136 ends the pass.
	pass.mRowY += pass.mLayout->mRowPitch;
	return pass.mRowY < rect.mYMax ? USProfileReportBase::VISIT_CONTINUE : USProfileReportBase::VISIT_STOP;
}

} // namespace

//================================================================//
// KGEGpuProfileReportBox
//================================================================//

//----------------------------------------------------------------//
u32 KGEGpuProfileReportBox::BarPass ( USProfileEntryBase& base, void* userData ) {

	// The user data is the RowPass on the stack of DrawEntries, and its box is the one that made
	// it, so both casts hold for the length of the visit.
	RowPass& pass = *static_cast < RowPass* >( userData );
	KGEGpuProfileReportBox& box = *static_cast < KGEGpuProfileReportBox* >( pass.mBox );
	KGEGpuProfileEntry& entry = AsEntry ( base );
	// Ends the pass at the first entry under its threshold, just as TextPass does, which keeps
	// each bar level with its text.
	if ( !IsShown ( entry )) return USProfileReportBase::VISIT_STOP;

	const Layout& layout = *pass.mLayout;
	// The shares are already fractions, while the history is in microseconds and needs mBarScale
	// to go with it.
	box.DrawBarCell ( layout.mColumnX [ 3 ], layout.mColumnWidth [ 3 ], pass.mRowY, entry.mShareOfParent, entry.mShareOfFrame,
		entry.mHistory, KGEGpuProfileEntry::HISTORY_SIZE, pass.mBarScale, layout );
	return NextRow ( pass, box.mRect );
}

//----------------------------------------------------------------//
void KGEGpuProfileReportBox::DrawEntries ( const Layout& layout ) {

	KGEGpuProfiler& profiler = KGEGpuProfiler::Get ();
	// The profiler clears this flag at the start of each frame and sets it after a replay, so with
	// profiling off no stale rows are drawn.
	if ( !profiler.IsReportUpdated ()) return;

	KGEGpuProfileReport& report = profiler.GetReport ();
	// One over the summed time of all samples: with a sum of 8000, a history value of 2000 scales
	// to 0.25. An empty report gives 0 instead of a division by zero.
	float barScale = report.GetSum () ? 1.0f / ( float )report.GetSum () : 0.0f;

	// The passes advance mRowY, so each needs a fresh RowPass starting at mRowsTop. The first
	// visit also computes the statistics and sorts; the other two find the same order.
	for ( USProfileReportBase::VisitCallback visit : { TextPass, BarPass, SwatchPass }) {
		RowPass pass { this, &layout, layout.mRowsTop, barScale };
		report.VisitEntries ( visit, &pass );
	}
}

//----------------------------------------------------------------//
void KGEGpuProfileReportBox::DrawHeaderFills ( const Layout& layout ) {

	this->FillRect ( layout.mRightCellX0, layout.mPerfTop, layout.mRightCellX1, layout.mPerfBottom, this->mRowColor );
	// The graph band covers the full width of the box, the same span on which SwatchPass places
	// the samples.
	this->FillRect ( this->mRect.mXMin, layout.mGraphTop, this->mRect.mXMax, layout.mGraphBottom, this->mRowColor );
}

//----------------------------------------------------------------//
void KGEGpuProfileReportBox::DrawHeaderTexts ( const Layout& layout ) {

	KGERenderMgr* renderMgr = KGERenderMgr::Find ();
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGEGpuProfiler& profiler = KGEGpuProfiler::Get ();

	// The manager and the device may both be absent; their figures are then 0.
	double milliseconds = renderMgr ? renderMgr->GetRenderDuration () * 1000.0 : 0.0;
	u32 textureMemory = device ? device->GetTextureMemoryUsage () : 0;

	this->DrawText ( FormatPerformance ( milliseconds ).c_str (), layout.mLeftCellX0 + 3.0f, layout.mPerfTop );
	// The shift by 20 gives whole megabytes, rounded down: 10000000 bytes show as 9.
	this->DrawTextf ( layout.mRightCellX0 + 3.0f, layout.mPerfTop, "Tex Mem: %umb | Draw Calls: %i Tris: %i",
		textureMemory >> 20, ( int )profiler.GetDrawCallCount (), ( int )profiler.GetTriangleCount ());
}

//----------------------------------------------------------------//
void KGEGpuProfileReportBox::EnableProfiling ( bool enable ) {
	// The profiler counts these calls, so each enable needs its own disable and several boxes can
	// be on at once.
	KGEGpuProfiler::Get ().EnableProfiling ( enable );
}

//----------------------------------------------------------------//
std::string KGEGpuProfileReportBox::FormatPerformance ( double milliseconds ) {

	char text [ 64 ];
	// The rate is derived from the duration: 16 milliseconds read as "Perf - 62.5Hz  16.0ms".
	snprintf ( text, sizeof ( text ), "Perf - %.1fHz  %.1fms", 1000.0 / milliseconds, milliseconds );
	return text;
}

//----------------------------------------------------------------//
const std::vector < const char* >& KGEGpuProfileReportBox::GetColumnTitles () const {
	// Seven titles serve eight columns: the first titled column is 1, so title 0 belongs to column
	// 1 and the swatch column has none. The list is static because callers get a reference.
	static const std::vector < const char* > titles = { "name", "#", "%", "time", "avg", "min", "max" };
	return titles;
}

//----------------------------------------------------------------//
// Swatch, name, samples, bars, time, average, minimum, maximum.
const std::vector < float >& KGEGpuProfileReportBox::GetColumnWeights () const {
	// The position in this list is the column number that the three passes use with mColumnX and
	// mColumnWidth, so a column added or moved here must be changed there and in the titles.
	static const std::vector < float > weights = { 1.0f, 50.0f, 4.0f, 6.0f, 5.0f, 5.0f, 5.0f, 5.0f };
	return weights;
}

//----------------------------------------------------------------//
bool KGEGpuProfileReportBox::IsShown ( const KGEGpuProfileEntry& entry ) {
	// The limit itself is not enough, and a new sample appears late: a steady 1000 microseconds at
	// depth 1 starts from an average of 0 and passes 750 only after 138 statistics runs.
	return entry.mAverage > ( entry.mDepth == 1 ? kTopLevelThreshold : kNestedThreshold );
}

//----------------------------------------------------------------//
KGEGpuProfileReportBox::KGEGpuProfileReportBox () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEProfileReportBoxBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGEGpuProfileReportBox::~KGEGpuProfileReportBox () {
}

//----------------------------------------------------------------//
// Every top-level sample shows on the timeline; shown ones also get their
// swatch beside their row.
u32 KGEGpuProfileReportBox::SwatchPass ( USProfileEntryBase& base, void* userData ) {

	RowPass& pass = *static_cast < RowPass* >( userData );
	KGEGpuProfileReportBox& box = *static_cast < KGEGpuProfileReportBox* >( pass.mBox );
	KGEGpuProfileEntry& entry = AsEntry ( base );
	const Layout& layout = *pass.mLayout;
	const USRect& rect = box.mRect;
	u32 color = entry.mColor.PackRGBA ();
	bool shown = IsShown ( entry );

	if ( entry.mDepth == 1 ) {
		float width = rect.mXMax - rect.mXMin;
		// Maps frame fractions to the box: for a box from 0 to 400, a start of 0.25 and a share of
		// 0.5 fill 100 to 300.
		float x = rect.mXMin + entry.mStartInFrame * width;
		box.FillRect ( x, layout.mGraphTop + 2.0f, x + entry.mShareOfFrame * width, layout.mGraphBottom - 2.0f, color );
		if ( shown ) {
			box.FillRect ( layout.mColumnX [ 0 ], pass.mRowY, layout.mColumnX [ 0 ] + layout.mColumnWidth [ 0 ], pass.mRowY + layout.mBand, color );
		}
	}
	// Rows of nested entries carry no swatch but still take up height, so the position moves for
	// each shown entry at any depth.
	if ( shown ) {
		pass.mRowY += layout.mRowPitch;
	}
	// Goes on past hidden entries, unlike the other two passes, because a top-level sample under
	// the threshold still belongs on the timeline.
	return USProfileReportBase::VISIT_CONTINUE;
}

//----------------------------------------------------------------//
u32 KGEGpuProfileReportBox::TextPass ( USProfileEntryBase& base, void* userData ) {

	RowPass& pass = *static_cast < RowPass* >( userData );
	KGEGpuProfileReportBox& box = *static_cast < KGEGpuProfileReportBox* >( pass.mBox );
	KGEGpuProfileEntry& entry = AsEntry ( base );
	if ( !IsShown ( entry )) return USProfileReportBase::VISIT_STOP;

	const Layout& layout = *pass.mLayout;
	float y = pass.mRowY + 1.0f;
	// An empty name would leave a row with numbers and no label.
	const char* name = entry.mName.GetText ()[ 0 ] ? entry.mName.GetText () : "<Unknown>";

	// Each level indents by 20, so depth 1 starts 20 to the right of the column and depth 2 starts
	// 40.
	box.DrawText ( name, layout.mColumnX [ 1 ] + ( float )entry.mDepth * kNameIndent, y, layout.mColumnWidth [ 1 ], layout.mRowPitch );
	box.DrawTextf ( layout.mColumnX [ 2 ] + 1.0f, y, "%i", ( int )entry.mSamples );
	// Times are kept in microseconds and shown in milliseconds with one decimal: 2340 reads 2.3.
	box.DrawTextf ( layout.mColumnX [ 4 ] + 1.0f, y, "%.1f", ( float )entry.mTotal / 1000.0f );
	box.DrawTextf ( layout.mColumnX [ 5 ] + 1.0f, y, "%.1f", entry.mAverage / 1000.0f );
	box.DrawTextf ( layout.mColumnX [ 6 ] + 1.0f, y, "%.1f", ( float )entry.mMin / 1000.0f );
	box.DrawTextf ( layout.mColumnX [ 7 ] + 1.0f, y, "%.1f", ( float )entry.mMax / 1000.0f );
	return NextRow ( pass, box.mRect );
}
