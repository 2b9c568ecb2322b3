#include "support/BitmapFontPageWriter.h"
#include "support/FrameScriptHost.h"
#include "support/TempDir.h"

namespace {

//----------------------------------------------------------------//
// A BMFont of "A" and "B" in the folder: both solid 8 x 8 blocks cut from
// one opaque white page, advancing 10; lines 10 high, baseline at row 8.
void WriteBlockFont ( const TempDir& folder ) {
	BitmapFontPageWriter page ( 16, 16 );
	page.Fill ( 0, 0, 16, 16 );
	ASSERT_TRUE ( page.WritePNG ( folder.Path ( "blocks.png" )));
	ASSERT_TRUE ( folder.Write ( "blocks.fnt",
		"info size=8\n"
		"common lineHeight=10 base=8 pages=1\n"
		"page id=0 file=\"blocks.png\"\n"
		"char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0\n"
		"char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n"
		"char id=66 x=8 y=8 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n" ));
}

//----------------------------------------------------------------//
// Styled text, a highlight and an outline drawn by a layer into the test
// window, checked by the script on a grabbed frame; it may report no error.
TEST ( KGETextBoxDraw, DrawsStyledTextIntoTheWindow ) {
	FrameScriptHost host;
	if ( !host.Open ()) {
		GTEST_SKIP () << "no X display";
	}
	TempDir folder;
	WriteBlockFont ( folder );
	lua_State* L = AKUGetLuaState ();
	lua_pushstring ( L, folder.Path ().c_str ());
	lua_setglobal ( L, "FONT_FOLDER" );

	EXPECT_EQ ( host.Run ( std::string ( FRAME_SCRIPT_DIR ) + "textbox_draw.lua" ), "" );
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

} // namespace
