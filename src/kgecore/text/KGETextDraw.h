#ifndef KGE_TEXT_DRAW_H
#define KGE_TEXT_DRAW_H

class KGEFont;
class KGELuaState;

//================================================================//
// KGETextDraw
//================================================================//
// Immediate text drawing straight into the graphics device's batch, beside
// KGEDraw's shapes: a string is opened with its font, size, scale and shadow
// offset, its glyphs queued at pen positions by DrawString, and drawn by
// EndDrawString in one pass (two with a shadow). One string is open at a
// time in the process. KGEDraw's string operations forward here, and
// KGEDraw.drawText draws through DrawLuaText.
class KGETextDraw {
public:

	//----------------------------------------------------------------//
	static void     BeginDrawString         ( float scale, KGEFont& font, float size, float shadowX, float shadowY );
	static void     DrawLuaText             ( KGELuaState& state );
	static void     DrawString              ( const char* text, float x, float y, float width, float height );
	static void     DrawText                ( const char* text, float x, float y, float scale, KGEFont& font, float size, float shadowX, float shadowY, float width, float height );
	static void     EndDrawString           ();
};

#endif
