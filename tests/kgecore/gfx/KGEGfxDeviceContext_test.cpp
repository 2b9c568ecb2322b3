/*
 * Drives the graphics device at context level over a recorder standing in for GL, and checks what
 * the device answers, logs and issues. A test sets the recorder's fields, calls the device or runs
 * a script, then compares getters, recorded call strings and LuaReports lines. Before OpenContext
 * the device has no context, and some tests check its answers in that state. Log and recorder last
 * through a test, so counts build up unless something clears them.
 */
#include "support/GfxDeviceFixture.h"

#include "kgecore/scene/KGEColor.h"
#include "kgecore/node/KGENodeMgr.h"

namespace {

typedef GLRecorder::Calls Calls;

class KGEGfxDeviceContextTest : public GfxDeviceFixture {
protected:

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		this->RegisterClass < KGEColor >();
		this->RegisterClass < KGEGfxDevice >();
	}
};

//----------------------------------------------------------------//
// Bad input: a version without digits is logged and read as a 1.0 context.
TEST_F ( KGEGfxDeviceContextTest, ReadsWhatTheVersionStringSays ) {

	struct Case {
		const char*     mVersion;
		bool            mFramebufferExtension;
		bool            mES;
		u32             mMajor;
		u32             mMinor;
		u32             mUnits;
		bool            mFramebuffers;
		size_t          mErrors;
	};
	// The pair of numbers follows any ES prefix, so "OpenGL ES-CM 1.1" gives 1 and 1, and "2.1.0
	// Vendor text" gives 2 and 1. A lone "4" has no minor part and is treated like text without
	// digits: 1.0 and one error. Major 1 leaves a single texture unit. The 2.1.0 text appears
	// twice because there the framebuffer answer depends on the extension alone.
	const Case cases [] = {
		{ "4.5 (Compatibility Profile) Mesa 22.3.6", false, false, 4, 5, 32, true, 0 },
		{ "OpenGL ES 2.0 Vendor 1.2", false, true, 2, 0, 32, true, 0 },
		{ "OpenGL ES-CM 1.1", false, true, 1, 1, 1, true, 0 },
		{ "2.1.0 Vendor text", true, false, 2, 1, 32, true, 0 },
		{ "2.1.0 Vendor text", false, false, 2, 1, 32, false, 0 },
		{ "1.4", true, false, 1, 4, 1, true, 0 },
		{ "", true, false, 1, 0, 1, true, 1 },
		{ "4", true, false, 1, 0, 1, true, 1 },
		{ "version four", true, false, 1, 0, 1, true, 1 },
		{ "OpenGL ES", true, true, 1, 0, 1, true, 1 },
	};

	for ( const Case& c : cases ) {
		mGL->mVersion = c.mVersion;
		mGL->mHasFramebufferExtension = c.mFramebufferExtension;
		// The same device is read again for each row, so errors of earlier rows must not be
		// counted.
		LuaReports::Lines ().clear ();
		mDevice->ReadContextCaps ();

		EXPECT_EQ ( mDevice->GetCaps ().IsOpenGLES (), c.mES ) << c.mVersion;
		EXPECT_EQ ( mDevice->GetCaps ().GetMajorVersion (), c.mMajor ) << c.mVersion;
		EXPECT_EQ ( mDevice->GetCaps ().GetMinorVersion (), c.mMinor ) << c.mVersion;
		EXPECT_EQ ( mDevice->GetCaps ().IsProgrammable (), c.mMajor > 1 ) << c.mVersion;
		EXPECT_EQ ( mDevice->GetTextureUnitCount (), c.mUnits ) << c.mVersion;
		EXPECT_EQ ( mDevice->GetCaps ().IsFramebufferSupported (), c.mFramebuffers ) << c.mVersion;
		EXPECT_EQ ( LuaReports::Lines ().size (), c.mErrors ) << c.mVersion;
	}
}

//----------------------------------------------------------------//
// Mended: image rows are tightly packed both ways. A core profile is named
// as the cause of the failures it brings.
TEST_F ( KGEGfxDeviceContextTest, SetsUpPixelRowsAndChecksTheProfile ) {

	mDevice->ReadContextCaps ();
	Calls issued = mGL->Issued ();
	// 3317 and 3333 are GL_UNPACK_ALIGNMENT and GL_PACK_ALIGNMENT. At 1, GL expects no padding
	// after rows whose byte length is not a multiple of four.
	EXPECT_NE ( std::find ( issued.begin (), issued.end (), "PixelStorei(3317,1)" ), issued.end ());
	EXPECT_NE ( std::find ( issued.begin (), issued.end (), "PixelStorei(3333,1)" ), issued.end ());
	EXPECT_TRUE ( LuaReports::Lines ().empty ());

	mGL->mIntegers [ GL_CONTEXT_PROFILE_MASK ] = GL_CONTEXT_CORE_PROFILE_BIT;
	mDevice->ReadContextCaps ();
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceContextTest, ReportsEachPendingGLErrorByName ) {

	mGL->mErrors = { GL_INVALID_ENUM, GL_STACK_OVERFLOW };
	// Without a context the call answers 0 and does not ask GL, so both errors are still queued
	// for the second call.
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
	EXPECT_EQ ( mGL->Count ( "GetError" ), 0u );

	this->OpenContext ( 64, 64 );
	EXPECT_EQ ( mDevice->ReportGLErrors (), 2u );
	// GL_STACK_OVERFLOW gets no name here, yet it is counted and has its own line.
	EXPECT_EQ ( LuaReports::Lines (), Calls ({ "OPENGL ERROR: GL_INVALID_ENUM", "OPENGL ERROR: " }));

	mGL->mErrors = { GL_OUT_OF_MEMORY };
	mDevice->DiscardGLErrors ();
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceContextTest, CountsTextureMemory ) {

	mDevice->AddTextureMemory ( "grass.png", 1048576 );
	mDevice->AddTextureMemory ( "sky.png", 524288 );
	mDevice->SubtractTextureMemory ( "grass.png", 1048576 );

	EXPECT_EQ ( mDevice->GetTextureMemoryUsage (), 524288u );
	// The megabyte figure is the running total, not the texture's size: 1048576 + 524288 = 1572864
	// bytes prints as 1.50MB, and removing grass.png leaves 0.50MB.
	EXPECT_EQ ( LuaReports::Lines (), Calls ({
		"TEXTURE: '+'    1048576 =   1.00MB < grass.png",
		"TEXTURE: '+'     524288 =   1.50MB < sky.png",
		"TEXTURE: '-'    1048576 =   0.50MB < grass.png",
	}));
}

//----------------------------------------------------------------//
// Each row: a script, then the GL calls of clearing a frame.
TEST_F ( KGEGfxDeviceContextTest, ScriptsChooseWhatAFrameStartsCleared ) {

	struct Case {
		const char*     mScript;
		Calls           mIssued;
	};
	// Clear takes 16384 for colour and 256 for depth, so 16640 is both. A channel of 0.5 comes
	// back as 127 / 255 = 0.498039. Calling setClearColor without arguments turns the colour clear
	// off, and with depth off too nothing is issued.
	const Case cases [] = {
		{ "", { "ClearColor(0,0,0,1)", "Clear(16384)" }},
		{ "KGEGfxDevice.setClearColor ( 0.5 )", { "ClearColor(0.498039,0,0,1)", "Clear(16384)" }},
		{ "KGEGfxDevice.setClearColor ( 1, 0, 0 ) KGEGfxDevice.setClearColor ()", {}},
		{ "KGEGfxDevice.setClearColor () KGEGfxDevice.setClearDepth ( true )", { "Clear(256)" }},
		{ "KGEGfxDevice.setClearDepth ( true )", { "ClearColor(0,0,0,1)", "Clear(16640)" }},
		{ "local c = KGEColor.new () c:setColor ( 0, 1, 0, 1 ) c:forceUpdate () KGEGfxDevice.setClearColor ( c )", { "ClearColor(0,1,0,1)", "Clear(16384)" }},
	};

	for ( const Case& c : cases ) {
		Script ( "KGEGfxDevice.setClearColor ( 0, 0, 0, 1 ) KGEGfxDevice.setClearDepth ( false )" );
		Script ( c.mScript );
		this->OpenContext ( 64, 64 );
		mDevice->ClearTargets ();
		EXPECT_EQ ( mGL->Issued (), c.mIssued ) << c.mScript;
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceContextTest, ScriptsReadTheDeviceAndHearOfRealResizes ) {

	EXPECT_EQ ( Text ( "table.concat ({ KGEGfxDevice.getDeviceInfo ()}, '|' )" ), "<unknown>|<unknown>|<unknown>|<unknown>|<unknown>" );
	Script ( "resizes = {} KGEGfxDevice.setListener ( KGEGfxDevice.EVENT_RESIZE, function ( w, h ) table.insert ( resizes, w .. 'x' .. h ) end )" );

	// 800x600 is given twice but heard once, because a size equal to the current one raises no
	// event.
	this->OpenContext ( 800, 600 );
	mDevice->SetWindowSize ( 800, 600 );
	mDevice->SetWindowSize ( 640, 480 );

	EXPECT_EQ ( Text ( "table.concat ( resizes, ' ' )" ), "800x600 640x480" );
	EXPECT_EQ ( Text ( "table.concat ({ KGEGfxDevice.getViewSize ()}, 'x' )" ), "640x480" );
	EXPECT_EQ ( Text ( "table.concat ({ KGEGfxDevice.getDeviceInfo ()}, '|' )" ), "Test vendor|Test renderer|4.5 (Compatibility Profile) Mesa 22.3.6|4.50|GL_EXT_framebuffer_object" );
	EXPECT_EQ ( Text ( "KGEGfxDevice.getMaxTextureUnits ()" ), "32" );
	EXPECT_EQ ( Text ( "KGEGfxDevice.isProgrammable ()" ), "true" );
	EXPECT_EQ ( Text ( "KGEGfxDevice.getClassName ()" ), "KGEGfxDevice" );
	EXPECT_EQ ( Text ( "KGEGfxDevice.DBG_WIREFRAME + KGEGfxDevice.DBG_DISABLED" ), "5" );
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceContextTest, ScriptsSetThePen ) {

	this->OpenContext ( 64, 64 );
	Script ( "KGEGfxDevice.setPenColor ( 1, 0.5 ) KGEGfxDevice.setPenWidth ( 3 ) KGEGfxDevice.setPenWidth ( 3 ) KGEGfxDevice.setPointSize ( 9 )" );

	// Channels left out default to 1. The float green stays exactly 0.5, while the packed colour
	// holds 0x7f for it, with alpha in the high byte and red in the low one.
	EXPECT_EQ ( mDevice->GetPenColor ().mG, 0.5f );
	EXPECT_EQ ( mDevice->GetFinalColor32 (), 0xffff7fffu );
	EXPECT_EQ ( mGL->Issued (), Calls ({ "LineWidth(3)" }));
}

} // namespace
