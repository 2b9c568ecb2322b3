/*
 * Draws the CPU profile inside the frame that the base class sets up: a header with timings and
 * memory, then rows taken from the profiler's reports. The base class's Draw calls
 * DrawHeaderFills, DrawHeaderTexts and DrawEntries in that order and hands them the same Layout.
 * DrawEntries walks a locked report twice, with TextPass and then BarPass, while a RowPass carries
 * the row position from entry to entry. The two passes have to pick the same entries and step
 * alike, or bars would land beside the wrong names.
 */
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/profile/KGEProfileReportBox.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/sim/KGESim.h"
#include "uslscore/profile/USProfileReport.h"
#include "uslscore/profile/USProfiler.h"
#include "uslscore/system/USSystemInfo.h"

#include <cstdlib>
#include <cstring>

namespace {

const float kThreshold = 500.0f;     // microseconds
// Pixels of indent per nesting level in the name column: a zone at depth 3 starts 30 pixels in.
const float kNameIndent = 10.0f;

const USColorVec kGreen ( 0.25f, 0.8f, 0.25f, 0.5f );
const USColorVec kYellow ( 0.7f, 0.7f, 0.25f, 0.5f );
const USColorVec kRed ( 0.8f, 0.25f, 0.25f, 0.5f );

typedef KGEProfileReportBoxBase::RowPass RowPass;

// The cast is unchecked, so the passes may only be run over reports whose entries are
// USProfileEntry objects.
USProfileEntry& AsEntry ( USProfileEntryBase& entry ) {
	return static_cast < USProfileEntry& >( entry );
}

//----------------------------------------------------------------//
u32 NextRow ( RowPass& pass, const USRect& rect ) {
	// The position moves on before the test, so the answer is about the next row. With a pitch of
	// 26 and a bottom edge at 200, a row at 170 leads to 196 and goes on; the one after would be
	// at 222 and stops.
	pass.mRowY += pass.mLayout->mRowPitch;
	return pass.mRowY < rect.mYMax ? USProfileReportBase::VISIT_CONTINUE : USProfileReportBase::VISIT_STOP;
}

} // namespace

//================================================================//
// KGEProfileReportBox
//================================================================//

//----------------------------------------------------------------//
u32 KGEProfileReportBox::BarPass ( USProfileEntryBase& base, void* userData ) {

	RowPass& pass = *static_cast < RowPass* >( userData );
	// Valid because DrawEntries puts its own this pointer into mBox.
	KGEProfileReportBox& box = *static_cast < KGEProfileReportBox* >( pass.mBox );
	USProfileEntry& entry = AsEntry ( base );
	// Has to be the same test as in TextPass, to keep bars and texts on the same rows.
	if ( !IsShown ( entry )) return USProfileReportBase::VISIT_STOP;

	const Layout& layout = *pass.mLayout;
	box.DrawBarCell ( layout.mColumnX [ 2 ], layout.mColumnWidth [ 2 ], pass.mRowY, entry.mShareOfParent, entry.mShareOfFrame,
		entry.mHistory, USProfileEntry::HISTORY_SIZE, pass.mBarScale, layout );
	return NextRow ( pass, box.mRect );
}

//----------------------------------------------------------------//
// One report per profiled thread, each locked while it is read, its rows
// following the previous report's.
void KGEProfileReportBox::DrawEntries ( const Layout& layout ) {

	USProfiler& profiler = USProfiler::Get ();
	float rowY = layout.mRowsTop;

	u32 count = profiler.GetNumProfileReports ();
	for ( u32 i = 0; i < count; ++i ) {
		USProfileReport* report = profiler.LockProfileReport ( i );
		// Nothing was locked here, so there is nothing to unlock.
		if ( !report ) continue;

		// Scales history values so that one equal to the report's total reaches the top of the
		// cell. A total of zero gives scale 0 and a flat line instead of a division by zero.
		float barScale = report->GetTotal () ? 1.0f / ( float )report->GetTotal () : 0.0f;
		RowPass text { this, &layout, rowY, barScale };
		report->VisitEntries ( TextPass, &text );
		// Starts from the same rowY as the text pass, which has moved only its own copy.
		RowPass bars { this, &layout, rowY, barScale };
		report->VisitEntries ( BarPass, &bars );
		rowY = text.mRowY;

		profiler.UnlockProfileReport ( i );
	}
}

//----------------------------------------------------------------//
// The right cell holds the bar of memory in use against memory available.
void KGEProfileReportBox::DrawHeaderFills ( const Layout& layout ) {

	u32 used = 0;
	u32 available = 0;
	GetWorkingSetMB ( used );
	USSystemInfo::GetAvailableMemoryMB ( available );
	// With no figure for available memory the share is 0, which leaves the bar empty.
	float share = available ? ( float )used / ( float )available : 0.0f;

	float x0 = layout.mRightCellX0;
	float x1 = layout.mRightCellX1;
	// In a cell from 100 to 300, 512 MB used against 2048 available gives 0.25 and a split at 150.
	// A share above 1 is cut off at x1, while the colour still follows the uncut share.
	float split = x0 + share * ( x1 - x0 );
	split = split < x1 ? split : x1;
	this->FillRect ( x0, layout.mPerfTop, split, layout.mPerfBottom, MemoryBarColor ( share ).PackRGBA ());
	this->FillRect ( split, layout.mPerfTop, x1, layout.mPerfBottom, this->mRowColor );
}

//----------------------------------------------------------------//
void KGEProfileReportBox::DrawHeaderTexts ( const Layout& layout ) {

	KGESim* sim = KGESim::Find ();
	KGERenderMgr* renderMgr = KGERenderMgr::Find ();
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();

	// A manager that is not there shows as 0, so the header can be drawn without a simulation,
	// renderer or Lua runtime.
	double simMilliseconds = sim ? sim->GetLastFrameTime () * 1000.0 : 0.0;
	double renderMilliseconds = renderMgr ? renderMgr->GetRenderDuration () * 1000.0 : 0.0;
	u32 luaBytes = runtime ? ( u32 )runtime->GetAllocatedBytes () : 0;
	u32 textureBytes = device ? device->GetTextureMemoryUsage () : 0;
	u32 used = 0;
	u32 available = 0;
	GetWorkingSetMB ( used );
	USSystemInfo::GetAvailableMemoryMB ( available );

	this->DrawTextf ( layout.mLeftCellX0 + 3.0f, layout.mPerfTop, "Perf - sim:%.1fms rnd:%.1fms", simMilliseconds, renderMilliseconds );
	this->DrawTextf ( layout.mRightCellX0 + 3.0f, layout.mPerfTop, "Mem - lua:%ukb tex:%umb usr:%ukb used:%umb avail:%umb",
		luaBytes / 1024, textureBytes >> 20, this->mUserMemory / 1024, used, available );
}

//----------------------------------------------------------------//
void KGEProfileReportBox::EnableProfiling ( bool enable ) {
	USProfiler::Get ().EnableProfiling ( enable );
}

//----------------------------------------------------------------//
const std::vector < const char* >& KGEProfileReportBox::GetColumnTitles () const {
	// Matched to the column weights by index. TextPass and BarPass use fixed column numbers, so a
	// new or moved column has to be changed in all four places.
	static const std::vector < const char* > titles = { "name", "#", "%", "time", "avg", "min", "max" };
	return titles;
}

//----------------------------------------------------------------//
// Name, calls, bars, time, average, minimum, maximum.
const std::vector < float >& KGEProfileReportBox::GetColumnWeights () const {
	// Only the proportions count: the weights add up to 84, so the name column gets 50/84 of the
	// usable width.
	static const std::vector < float > weights = { 50.0f, 4.0f, 10.0f, 5.0f, 5.0f, 5.0f, 5.0f };
	return weights;
}

//----------------------------------------------------------------//
bool KGEProfileReportBox::IsShown ( const USProfileEntry& entry ) {
	// An average of exactly 500 is not shown.
	return entry.mAverage > kThreshold;
}

//----------------------------------------------------------------//
KGEProfileReportBox::KGEProfileReportBox () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEProfileReportBoxBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGEProfileReportBox::~KGEProfileReportBox () {
}

//----------------------------------------------------------------//
// The blends run on past their ends: above three quarters the colour goes
// towards red and beyond it.
USColorVec KGEProfileReportBox::MemoryBarColor ( float usedShare ) {

	if ( usedShare < 0.5f ) return kGreen;
	USColorVec color;
	if ( usedShare < 0.75f ) {
		// The factor 4 stretches a quarter-wide range to 0..1: a share of 0.6 gives 0.4 of the way
		// from green to yellow. Both branches meet at yellow for 0.75.
		color.Lerp ( kGreen, kYellow, ( usedShare - 0.5f ) * 4.0f );
	}
	else {
		color.Lerp ( kYellow, kRed, ( usedShare - 0.75f ) * 4.0f );
	}
	return color;
}

//----------------------------------------------------------------//
bool KGEProfileReportBox::ParseWorkingSet ( const std::string& status, u32& megabytes ) {

	size_t at = status.find ( "VmRSS:" );
	if ( at == std::string::npos ) return false;
	char* end = nullptr;
	// strtoul skips the blanks after the label and stops at the unit, so "VmRSS:   20480 kB" gives
	// 20480 and then 20 mebibytes.
	unsigned long kilobytes = strtoul ( status.c_str () + at + strlen ( "VmRSS:" ), &end, 10 );
	// No digits were read; megabytes keeps the caller's value, as it does when the label is
	// missing.
	if ( end == status.c_str () + at + strlen ( "VmRSS:" )) return false;
	megabytes = ( u32 )( kilobytes / 1024 );
	return true;
}

//----------------------------------------------------------------//
u32 KGEProfileReportBox::TextPass ( USProfileEntryBase& base, void* userData ) {

	RowPass& pass = *static_cast < RowPass* >( userData );
	KGEProfileReportBox& box = *static_cast < KGEProfileReportBox* >( pass.mBox );
	USProfileEntry& entry = AsEntry ( base );
	if ( !IsShown ( entry )) return USProfileReportBase::VISIT_STOP;

	const Layout& layout = *pass.mLayout;
	float y = pass.mRowY + 1.0f;

	// Goes through DrawText rather than DrawTextf, so a percent sign in a zone name is not taken
	// as a format.
	box.DrawText ( entry.mName.GetText (), layout.mColumnX [ 0 ] + ( float )entry.mDepth * kNameIndent, y, layout.mColumnWidth [ 0 ], layout.mRowPitch );
	box.DrawTextf ( layout.mColumnX [ 1 ] + 1.0f, y, "%i", ( int )entry.mCalls );
	// Microseconds to milliseconds: 12340 is shown as 12.3.
	box.DrawTextf ( layout.mColumnX [ 3 ] + 1.0f, y, "%.1f", ( float )entry.mTotal / 1000.0f );
	box.DrawTextf ( layout.mColumnX [ 4 ] + 1.0f, y, "%.1f", entry.mAverage / 1000.0f );
	box.DrawTextf ( layout.mColumnX [ 5 ] + 1.0f, y, "%.1f", ( float )entry.mMin / 1000.0f );
	box.DrawTextf ( layout.mColumnX [ 6 ] + 1.0f, y, "%.1f", ( float )entry.mMax / 1000.0f );
	return NextRow ( pass, box.mRect );
}
