/*
 * Checks the GPU and CPU profile boxes over a recorded graphics device: their column layout,
 * header text, row thresholds and memory colours, their script interface, and what a draw sends to
 * the device. The fixture builds the engine singletons and a script-owned font whose glyph cache
 * logs each lookup, so a test can find drawn text in that log. The drawing tests first run frames
 * through a profiler, then create a box by script, fetch its pointer and call Draw. Device calls
 * are counted after a Flush, because geometry may still be batched before it.
 */
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/profile/KGEGpuProfileReportBox.h"
#include "kgecore/profile/KGEGpuProfiler.h"
#include "kgecore/profile/KGEProfileReportBox.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "support/GfxDeviceFixture.h"
#include "support/TestFont.h"
#include "uslscore/profile/USProfileReport.h"
#include "uslscore/profile/USProfiler.h"

namespace {

typedef KGEProfileReportBoxBase::Layout Layout;

//----------------------------------------------------------------//
// The boxes over the recorder, with a test font of size 8 (lines 10 high)
// known to scripts as "font".
class KGEProfileReportBoxTest : public GfxDeviceFixture {
protected:

	// Borrowed pointer: the font belongs to the script global "font" and stays valid while that
	// global refers to it.
	KGEFont*            mFont = nullptr;
	// Logs the glyphs looked up while text is laid out, which lets tests read what a box drew as
	// one string.
	RecordingStaticGlyphCache* mCache = nullptr;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		// The context has the same 400 by 300 size as the rectangles the drawing tests give their
		// boxes.
		this->OpenContext ( 400, 300 );
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		KGEGlobals::GetOrCreate < KGEDraw >();
		RegisterClass < KGEFont >();
		RegisterClass < KGEGpuProfileReportBox >();
		RegisterClass < KGEProfileReportBox >();
		// Provides the script function logged, which the test of a font without glyphs uses to
		// look for its message.
		RegisterLogFunctions ();

		// The font is made by script instead of in C++ so that box:setFont ( font ) can name it
		// later.
		Script ( "font = KGEFont.new ()" );
		lua_getglobal ( mState, "font" );
		mFont = mState.GetObjectArg < KGEFont >( mState.StackTop (), false );
		// The global still holds the font after the stack is emptied, so the pointer outlives the
		// stack slot.
		mState.SetStackTop ( 0 );
		TestFontReader::Install ( *mFont, false );
		TestFontReader::AddGlyphSet ( *mFont, 8.0f );
		// Fetched only after the reader is installed and the size 8 glyph set added, the steps
		// that prepare the font for drawing.
		mCache = TestFontReader::StaticCache ( *mFont );
	}

	// Returns the object behind a script global as a borrowed pointer, valid while the global
	// keeps it. It empties the whole Lua stack, so values a caller still needs there are lost.
	template < typename TYPE >
	TYPE* Box ( const char* name ) {
		lua_getglobal ( mState, name );
		TYPE* box = mState.GetObjectArg < TYPE >( mState.StackTop (), false );
		mState.SetStackTop ( 0 );
		return box;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEProfileReportBoxTest, LayoutsFollowTheLineHeightAndColumnWeights ) {

	struct Case {
		bool                    mGraph;
		std::vector < float >   mWeights;
		float                   mHeaderTop;
		float                   mRowsTop;
		std::vector < float >   mColumnX;
		std::vector < float >   mColumnWidth;
	};
	// Each column starts 2 past the end of the one before: 2 + 5 + 2 = 9, then 9 + 234 + 2 = 245.
	// The 16 taken off for the GPU is 2 for each of its 8 columns; the CPU box has 7, hence 400 -
	// 4 - 2 - 14 = 380. Weight 50 there gives 50 * 380 / 84 = 226.2, rounded up to 227, and the
	// last column ends at 398.
	const Case cases [] = {
		// GPU: usable width 400 - 4 - 2 - 16 = 378, widths ceil ( weight * 378 / 81 )
		{ true, { 1, 50, 4, 6, 5, 5, 5, 5 }, 84, 104, { 2, 9, 245, 266, 296, 322, 348, 374 }, { 5, 234, 19, 28, 24, 24, 24, 24 }},
		// CPU: no graph band, usable width 380, widths ceil ( weight * 380 / 84 )
		{ false, { 50, 4, 10, 5, 5, 5, 5 }, 22, 42, { 2, 231, 252, 300, 325, 350, 375 }, { 227, 19, 46, 23, 23, 23, 23 }},
	};
	for ( const Case& c : cases ) {
		Layout layout = KGEProfileReportBoxBase::ComputeLayout ( USRect { 0.0f, 400.0f, 0.0f, 300.0f }, 10.0f, c.mGraph, c.mWeights );
		EXPECT_EQ ( layout.mBand, 14.0f );
		EXPECT_EQ ( layout.mRowPitch, 20.0f );
		EXPECT_EQ ( layout.mPerfTop, 2.0f );
		EXPECT_EQ ( layout.mPerfBottom, 16.0f );
		EXPECT_EQ ( layout.mHeaderTop, c.mHeaderTop );
		EXPECT_EQ ( layout.mRowsTop, c.mRowsTop );
		EXPECT_FLOAT_EQ ( layout.mLeftCellX1, 122.0f );
		EXPECT_FLOAT_EQ ( layout.mRightCellX0, 124.0f );
		EXPECT_EQ ( layout.mRightCellX1, 396.0f );
		EXPECT_EQ ( layout.mColumnX, c.mColumnX );
		EXPECT_EQ ( layout.mColumnWidth, c.mColumnWidth );
		// Only the GPU case has a graph, 60 high from 22 to 82. It pushes the header from 22 down
		// to 84; the rows start one pitch of 20 below the header in both cases.
		if ( c.mGraph ) {
			EXPECT_EQ ( layout.mGraphTop, 22.0f );
			EXPECT_EQ ( layout.mGraphBottom, 82.0f );
		}
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEProfileReportBoxTest, HeaderFiguresThresholdsAndMemoryColours ) {

	// The argument is in milliseconds and the rate is derived from it: 1000 / 16 = 62.5.
	EXPECT_EQ ( KGEGpuProfileReportBox::FormatPerformance ( 16.0 ), "Perf - 62.5Hz  16.0ms" );

	KGEGpuProfileEntry gpu;
	struct GpuCase { u16 mDepth; float mAverage; bool mShown; };
	// The limit depends on depth: 750 microseconds at depth 1, 250 at the deeper levels tried. The
	// comparison is strict, so an entry exactly on its limit stays hidden.
	for ( const GpuCase& c : { GpuCase { 1, 750.0f, false }, { 1, 750.5f, true }, { 2, 250.0f, false }, { 3, 250.5f, true }}) {
		gpu.mDepth = c.mDepth;
		gpu.mAverage = c.mAverage;
		EXPECT_EQ ( KGEGpuProfileReportBox::IsShown ( gpu ), c.mShown ) << c.mDepth << " " << c.mAverage;
	}
	USProfileEntry cpu;
	// The CPU limit is 500, and it too must be exceeded, not just reached.
	cpu.mAverage = 500.0f;
	EXPECT_FALSE ( KGEProfileReportBox::IsShown ( cpu ));
	cpu.mAverage = 500.5f;
	EXPECT_TRUE ( KGEProfileReportBox::IsShown ( cpu ));

	// 1.5 GB used of 2 GB: three quarters, yellow.
	struct ColorCase { float mShare; USColorVec mColor; };
	// Between a half and three quarters the colour blends from green to yellow. A share of 0.625
	// is midway, so red is ( 0.25 + 0.7 ) / 2 = 0.475 and green ( 0.8 + 0.7 ) / 2 = 0.75. A full
	// bar is red.
	const ColorCase colors [] = {
		{ 0.4f, { 0.25f, 0.8f, 0.25f, 0.5f }},
		{ 0.625f, { 0.475f, 0.75f, 0.25f, 0.5f }},
		{ 1536.0f / 2048.0f, { 0.7f, 0.7f, 0.25f, 0.5f }},
		{ 1.0f, { 0.8f, 0.25f, 0.25f, 0.5f }},
	};
	for ( const ColorCase& c : colors ) {
		USColorVec color = KGEProfileReportBox::MemoryBarColor ( c.mShare );
		EXPECT_NEAR ( color.mR, c.mColor.mR, 1e-6 ) << c.mShare;
		EXPECT_NEAR ( color.mG, c.mColor.mG, 1e-6 ) << c.mShare;
		EXPECT_NEAR ( color.mB, c.mColor.mB, 1e-6 ) << c.mShare;
	}

	u32 megabytes = 0;
	// The figure is given in kilobytes and divided by 1024: 204800 / 1024 = 200. A line without a
	// number and an empty text both report failure. The last check asks for the running process's
	// own figure, so it checks success and not a value.
	EXPECT_TRUE ( KGEProfileReportBox::ParseWorkingSet ( "Name:\tx\nVmRSS:\t  204800 kB\n", megabytes ));
	EXPECT_EQ ( megabytes, 200u );
	EXPECT_FALSE ( KGEProfileReportBox::ParseWorkingSet ( "VmRSS:\n", megabytes ));
	EXPECT_FALSE ( KGEProfileReportBox::ParseWorkingSet ( "", megabytes ));
	EXPECT_TRUE ( KGEProfileReportBox::GetWorkingSetMB ( megabytes ));
}

//----------------------------------------------------------------//
TEST_F ( KGEProfileReportBoxTest, ScriptsSetAndReadTheBoxAndTheBoxHoldsItsFont ) {

	// Both classes must pass the same script. Corners given in the wrong order are sorted, and a
	// rectangle with a non-numeric argument leaves the old one in place. A colour without alpha
	// gets alpha 1. Orientation keeps the low byte, so 258 reads back as 2. The font has no other
	// reference when the collector runs, so it survives only if the box holds it; passing
	// something that is not a font lets it go.
	Script (
		"for _, class in ipairs ({ KGEGpuProfileReportBox, KGEProfileReportBox }) do\n"
		"  local box = class.new ()\n"
		"  local r, g, b, a = box:getBackgroundColor ()\n"
		"  assert ( r == 0 and g == 0 and b == 0 and math.abs ( a - 0.25 ) < 0.01 )\n"
		"  r, g, b, a = box:getRowColor ()\n"
		"  assert ( math.abs ( r - 0.2 ) < 0.01 and math.abs ( a - 0.5 ) < 0.01 )\n"
		"  assert ( select ( 4, box:getTextColor ()) == 1 )\n"
		"  box:setRect ( 300, 200, 10, 20 )\n"
		"  local x0, y0, x1, y1 = box:getRect ()\n"
		"  assert ( x0 == 10 and y0 == 20 and x1 == 300 and y1 == 200 )\n"
		"  box:setRect ( 'wide', 1, 2, 3 )\n"
		"  assert ( select ( 3, box:getRect ()) == 300 )\n"
		"  box:setTextColor ( 1, 0, 0 )\n"
		"  r, g, b, a = box:getTextColor ()\n"
		"  assert ( r == 1 and g == 0 and b == 0 and a == 1 )\n"
		"  box:setOrientation ( 258 )\n"
		"  assert ( box:getOrientation () == 2 )\n"
		"  box:setFontSize ( 12 )\n"
		"  assert ( box:getFontSize () == 12 )\n"
		"  assert ( box:getFont () == nil )\n"
		"  box:setFont ( KGEFont.new ())\n"
		"  collectgarbage () collectgarbage ()\n"
		"  assert ( box:getFont () ~= nil and box:getFont ():getClassName () == 'KGEFont' )\n"
		"  box:setFont ( 'none' )\n"
		"  assert ( box:getFont () == nil )\n"
		"  box:setUserMemory ( 4096 )\n"
		"end\n"
	);
}

//----------------------------------------------------------------//
TEST_F ( KGEProfileReportBoxTest, ABoxWithoutAFontOrGlyphSetDrawsNothing ) {

	Script ( "box = KGEGpuProfileReportBox.new () box:setRect ( 0, 0, 400, 300 )" );
	KGEGpuProfileReportBox* box = Box < KGEGpuProfileReportBox >( "box" );
	box->Draw ( -1 );
	// Flush pushes out batched geometry; without it a count of zero could just mean that nothing
	// had been sent yet.
	mDevice->Flush ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );

	// This font is a local, while the box lives on in the script state. The box must therefore be
	// given a null font before the function returns, or it would keep a pointer to a destroyed
	// object.
	KGEFont empty;
	box->SetFont ( &empty );
	// Drawn twice, so that a repeated draw with the same unusable font is covered too.
	box->Draw ( -1 );
	box->Draw ( -1 );
	mDevice->Flush ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );
	Script ( "assert ( logged ( 'KGEGpuProfileReportBox: the font has no glyph set' ))" );
	box->SetFont ( nullptr );
}

//----------------------------------------------------------------//
TEST_F ( KGEProfileReportBoxTest, TheGpuBoxShowsTheHeaderAndTheSamplesAboveTheThreshold ) {

	// Zones of 300 and 100 milliseconds: one update makes averages of 3000
	// and 1000 microseconds, above the threshold of 750.
	KGEGpuProfiler& profiler = KGEGpuProfiler::Get ();
	// Each timestamp is 100 ms after the last, in nanoseconds. The outer zone spans three steps,
	// since the inner zone's two timestamps fall between its own: 300 ms. The inner zone spans one
	// step: 100 ms.
	mGL->mTimestampStep = 100000000;
	profiler.EnableProfiling ( true );
	profiler.BeginFrame ();
	profiler.BeginEvent ( g_emptyHashedString, USHashedString ( "slowzone" ), KGEGpuProfiler::EVENT_ZONE, 0, 0 );
	profiler.BeginEvent ( g_emptyHashedString, USHashedString ( "inner" ), KGEGpuProfiler::EVENT_ZONE, 0, 0 );
	profiler.EndEvent ();
	profiler.EndEvent ();
	profiler.EndFrame ();
	// More frames pass before the report counts as updated. The loop ends on BeginFrame, so the
	// box is drawn inside an open frame, which the EndFrame after the draw closes.
	for ( int i = 0; i < 3; ++i ) {
		profiler.EndFrame ();
		profiler.BeginFrame ();
	}
	ASSERT_TRUE ( profiler.IsReportUpdated ());

	Script ( "box = KGEGpuProfileReportBox.new () box:setRect ( 0, 0, 400, 300 ) box:setFont ( font )" );
	KGEGpuProfileReportBox* box = Box < KGEGpuProfileReportBox >( "box" );
	// A projection and blend state unlike what the box needs for drawing, so the checks at the end
	// show that Draw puts back what it found.
	USMatrix4x4 projection;
	projection.InitScale ( 0.5f, 0.5f, 1.0f );
	mDevice->SetVertexTransform ( KGEGfxDevice::VTX_PROJ, projection );
	mDevice->DisableBlend ();

	box->Draw ( -1 );
	profiler.EndFrame ();
	profiler.EnableProfiling ( false );

	// The script set no size, so the box has taken 8 from the font's only glyph set.
	EXPECT_EQ ( box->GetFontSize (), 8.0f );
	const std::string& drawn = mCache->mLookups;
	// The rows print the measured times in milliseconds, 300.0 and 100.0, while the smoothed
	// averages of 3000 and 1000 microseconds decide whether a row is shown.
	for ( const char* text : { "Perf - ", "Tex Mem: 0mb | Draw Calls: 0 Tris: 0", "name", "avg", "slowzone", "inner", "300.0", "100.0" }) {
		EXPECT_NE ( drawn.find ( text ), std::string::npos ) << text << " in " << drawn;
	}
	EXPECT_EQ ( mDevice->GetVertexTransform ( KGEGfxDevice::VTX_PROJ ).m [ 0 ], 0.5f );
	EXPECT_FALSE ( mDevice->IsBlendEnabled ());
}

//----------------------------------------------------------------//
TEST_F ( KGEProfileReportBoxTest, TheCpuBoxShowsTheZonesOfEveryProfiledThread ) {

	USProfiler& profiler = USProfiler::Get ();
	profiler.EnableProfiling ( true );
	static const USHashedString zone ( "cpuzone" );
	// One complete frame is closed before the box is drawn, with the scope entered and left inside
	// it.
	profiler.BeginFrame ();
	profiler.EnterScope ( zone );
	profiler.LeaveScope ( zone );
	profiler.EndFrame ();

	Script ( "box = KGEProfileReportBox.new () box:setRect ( 0, 0, 400, 300 ) box:setFont ( font ) box:setUserMemory ( 2048 )" );
	Box < KGEProfileReportBox >( "box" )->Draw ( -1 );
	// Profiling stays on through the draw and is switched off before the checks, so a failed
	// expectation cannot leave it running.
	profiler.EnableProfiling ( false );

	const std::string& drawn = mCache->mLookups;
	// User memory is set in bytes and shown in kilobytes: 2048 / 1024 gives usr:2kb.
	for ( const char* text : { "Perf - sim:", "Mem - lua:", "usr:2kb", "name", "max" }) {
		EXPECT_NE ( drawn.find ( text ), std::string::npos ) << text << " in " << drawn;
	}
}

} // namespace
