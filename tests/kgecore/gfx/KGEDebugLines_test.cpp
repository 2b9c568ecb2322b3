/*
 * Tests the debug line styles from the script side and from the drawing side. Scripts change a
 * style in the shared table, and Bind then reports whether that style is shown. For a shown style
 * it also puts the colour and width into the device, which the tests read back as the final colour
 * and as the recorded LineWidth call.
 */
#include "kgecore/gfx/KGEDebugLines.h"
#include "support/GfxDeviceFixture.h"

#include <sstream>

namespace {

// The style table from scripts, and what Bind gives the device.
class KGEDebugLinesTest : public GfxDeviceFixture {
protected:

	KGEDebugLines* mLines = nullptr;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		RegisterClass < KGEDebugLines >();
		RegisterLogFunctions ();
		mLines = KGEGlobals::GetOrCreate < KGEDebugLines >();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEDebugLinesTest, StylesStartHidden ) {

	// The bound is inclusive, so Bind is also asked for the first id past the table and must
	// answer false.
	for ( u32 id = 0; id <= KGEDebugLines::TOTAL_STYLES; ++id ) {
		EXPECT_FALSE ( mLines->Bind ( id )) << id;
	}
	EXPECT_EQ ( Text ( "KGEDebugLines.TEXT_BOX_LAYOUT" ), "6" );
}

//----------------------------------------------------------------//
// Each script leaves the world-bounds style as shown.
TEST_F ( KGEDebugLinesTest, ScriptsSetAndShowStyles ) {

	struct Case {
		const char*     mScript;
		bool            mVisible;
		u32             mColor;
		float           mWidth;
	};
	// The cases share one table and depend on their order: hiding keeps red and width 2, so
	// showing brings them back, while setStyle with just an id returns to white and width 1. An id
	// that is no number leaves the style alone.
	const Case cases [] = {
		{ "KGEDebugLines.setStyle ( KGEDebugLines.PROP_WORLD_BOUNDS, 2, 1, 0, 0, 1 )", true, 0xff0000ff, 2.0f },
		{ "KGEDebugLines.showStyle ( KGEDebugLines.PROP_WORLD_BOUNDS, false )", false, 0xff0000ff, 2.0f },
		{ "KGEDebugLines.showStyle ( KGEDebugLines.PROP_WORLD_BOUNDS )", true, 0xff0000ff, 2.0f },
		{ "KGEDebugLines.setStyle ( KGEDebugLines.PROP_WORLD_BOUNDS )", true, 0xffffffff, 1.0f },
		{ "KGEDebugLines.setStyle ( 'three', 5 )", true, 0xffffffff, 1.0f },
	};
	for ( const Case& test : cases ) {
		Script ( test.mScript );
		// Pen values that no case expects make an unwanted change visible. The recorder is cleared
		// after them, so a LineWidth call seen later comes from Bind.
		mDevice->SetPenColorPacked ( 0x12345678 );
		mDevice->SetPenWidth ( 7.0f );
		mGL->Clear ();
		EXPECT_EQ ( mLines->Bind ( KGEDebugLines::PROP_WORLD_BOUNDS ), test.mVisible ) << test.mScript;
		EXPECT_EQ ( mDevice->GetFinalColor32 (), test.mVisible ? test.mColor : 0x12345678u ) << test.mScript;
		std::ostringstream width;
		width << "LineWidth(" << test.mWidth << ")";
		EXPECT_EQ ( mGL->Issued (), test.mVisible ? GLRecorder::Calls { width.str () } : GLRecorder::Calls {}) << test.mScript;
	}
}

//----------------------------------------------------------------//
// Mended: ids past the table are refused with a log line.
TEST_F ( KGEDebugLinesTest, StyleIdsOutOfRangeAreRefused ) {

	// Cut to 32 bits, 4294967296 would become the valid id 0, so the range has to be checked
	// before narrowing.
	for ( const char* script : { "KGEDebugLines.setStyle ( 7, 3 )", "KGEDebugLines.showStyle ( -1 )", "KGEDebugLines.setStyle ( 4294967296 )" }) {
		Script ( std::string ( "clearLog () " ) + script );
		EXPECT_TRUE ( Logged ( "refused style" )) << script;
	}
	for ( u32 id = 0; id < KGEDebugLines::TOTAL_STYLES; ++id ) {
		EXPECT_FALSE ( mLines->IsVisible ( id )) << id;
	}
}

} // namespace
