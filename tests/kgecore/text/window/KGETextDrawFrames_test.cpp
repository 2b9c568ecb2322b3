#include "support/FrameScriptHost.h"
#include "support/TempDir.h"

namespace {

//----------------------------------------------------------------//
// KGEDraw.drawText with a font whose load failed, every frame: nothing is
// drawn, and the font's lack of glyphs is told once, not once a frame.
TEST ( KGETextDrawFrames, DrawingWithAFailedFontIsToldOnceNotEveryFrame ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	TempDir folder;
	lua_State* L = AKUGetLuaState ();
	lua_pushstring ( L, folder.Path ().c_str ());
	lua_setglobal ( L, "FONT_FOLDER" );

	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "drawtext_failed_font.lua" ), "" );
	ASSERT_EQ ( host.GetErrors ().size (), 1u );
	EXPECT_NE ( host.GetErrors () [ 0 ].find ( "no glyph set" ), std::string::npos ) << host.GetErrors () [ 0 ];
}

} // namespace
