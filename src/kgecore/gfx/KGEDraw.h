#ifndef KGE_DRAW_H
#define KGE_DRAW_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"

#include <map>
#include <string>
#include <vector>

class KGEFont;
class KGEGfxState;
class USBox;
class USQuad;
class USRect;

//================================================================//
// KGEDraw
//================================================================//
// Immediate drawing straight into the graphics device's batch: points,
// lines, rectangles, ellipses, fans, outlines, rays and axis lines, each
// vertex a position (x, y, z, 1) and the device's final colour; simple
// text through the text layer's drawer. Callers call Bind first and set the
// pen on the device. A loop, strip or fan longer than the batch holds
// continues in further primitives joined where the last one ended, so long
// point lists and large step counts still draw whole.
class KGEDraw :
	public KGEGlobalClass < KGEDraw, KGELuaObject > {
public:

	typedef USMetaVec2D < float > Vec2;
	typedef USMetaVec3D < float > Vec3;

	// How strings are drawn, given by the text layer (KGETextDraw): the
	// string operations below forward to it, and KGEDraw.drawText's
	// arguments (font, size, text, position, scale, shadow offset) are read
	// by it, which draws the string or logs why not.
	struct TextDrawer {
		void    ( *mBeginDrawString )   ( float scale, KGEFont& font, float size, float shadowX, float shadowY );
		void    ( *mDrawString )        ( const char* text, float x, float y, float width, float height );
		void    ( *mEndDrawString )     ();
		void    ( *mDrawText )          ( const char* text, float x, float y, float scale, KGEFont& font, float size, float shadowX, float shadowY, float width, float height );
		void    ( *mDrawLuaText )       ( KGELuaState& state );
	};

	// Above this many ellipse steps or curve samples a draw is refused: more
	// cannot show and would only stall the frame.
	static constexpr u32 MAX_STEPS = 0x10000;
	static constexpr u32 DEFAULT_STEPS = 64;

	// While one lives the render manager draws its render table: the draw
	// callbacks of scripts run then, and only then does what KGEDraw's Lua
	// functions write reach the frame.
	class DrawPass {
	public:
		DrawPass ();
		~DrawPass ();
		DrawPass ( const DrawPass& ) = delete;
		DrawPass& operator= ( const DrawPass& ) = delete;
	};

private:

	static const TextDrawer*        sTextDrawer;    // null until the text layer sets it

	u32                             mDrawPasses = 0;
	// Per Lua function, the render count of the frame its last call outside
	// a draw pass was reported in.
	std::map < std::string, u32 >   mOutsideReports;

	//----------------------------------------------------------------//
	static void     ClipRayToView           ( const Vec2& point, const Vec2& direction );
	static void     ReportOutsideDrawPass   ( lua_State* L, const char* function );
	static void     DrawEllipse             ( u32 primType, float x, float y, float xRad, float yRad, u32 steps );
	static void     DrawLuaPointList        ( KGELuaState& state, u32 primType );
	static void     WriteRun                ( u32 primType, const Vec3* points, u32 count, u32 first, u32 end, const Vec3* hub );

	//----------------------------------------------------------------//
	static int      _drawAnimCurve          ( lua_State* L );
	static int      _drawBoxOutline         ( lua_State* L );
	static int      _drawCircle             ( lua_State* L );
	static int      _drawEllipse            ( lua_State* L );
	static int      _drawLine               ( lua_State* L );
	static int      _drawPoints             ( lua_State* L );
	static int      _drawRay                ( lua_State* L );
	static int      _drawRect               ( lua_State* L );
	static int      _drawText               ( lua_State* L );
	static int      _drawTexture            ( lua_State* L );
	static int      _fillCircle             ( lua_State* L );
	static int      _fillEllipse            ( lua_State* L );
	static int      _fillFan                ( lua_State* L );
	static int      _fillRect               ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEDraw )

	//----------------------------------------------------------------//
	static void     Bind                    ();
	// Text in one font, drawn by the text layer (nothing before it has set
	// its drawer): a string is opened, its glyphs queued by DrawString at
	// pen positions (x, y through the world transform) and drawn by
	// EndDrawString, shadow first; one string is open at a time. DrawText
	// does all three.
	static void     BeginDrawString         ( float scale, KGEFont& font, float size, float shadowX, float shadowY );
	static void     DrawAxisLines           ( float x, float y, float axisX, float axisY, float spacing );
	static void     DrawBoxOutline          ( const USBox& box );
	static void     DrawEllipseFill         ( float x, float y, float xRad, float yRad, u32 steps );
	static void     DrawEllipseFill         ( const USRect& rect, u32 steps );
	static void     DrawEllipseOutline      ( float x, float y, float xRad, float yRad, u32 steps );
	static void     DrawEllipseOutline      ( const USRect& rect, u32 steps );
	static void     DrawLine                ( float x0, float y0, float z0, float x1, float y1, float z1 );
	static void     DrawLine                ( float x0, float y0, float x1, float y1 );
	static void     DrawLine                ( const Vec3& v0, const Vec3& v1 );
	static void     DrawLine                ( const Vec2& v0, const Vec2& v1 );
	static void     DrawPoint               ( float x, float y );
	static void     DrawPoint               ( const Vec2& point );
	// The points as one primitive of a loop, strip or fan type (continued
	// across batches when they do not fit), or as one primitive per point
	// of GL_POINTS.
	static void     DrawPrimitive           ( const Vec3* points, u32 count, u32 primType );
	static void     DrawQuadOutline         ( const USQuad& quad );
	static void     DrawRay                 ( float x, float y, float dx, float dy );
	static void     DrawRectEdges           ( USRect rect, u32 edges );
	static void     DrawRectFill            ( float x0, float y0, float x1, float y1, bool asStrip );
	static void     DrawRectFill            ( USRect rect, bool asStrip );
	static void     DrawRectGrid            ( const USRect& rect, u32 xCells, u32 yCells );
	static void     DrawRectOutline         ( float x0, float y0, float x1, float y1 );
	static void     DrawRectOutline         ( const USRect& rect );
	static void     DrawString              ( const char* text, float x, float y, float width, float height );
	static void     DrawText                ( const char* text, float x, float y, float scale, KGEFont& font, float size, float shadowX, float shadowY, float width, float height );
	// The whole texture stretched over the rectangle, opaque, in white; the
	// Bind state follows and blending is left off.
	static void     DrawTexture             ( float x0, float y0, float x1, float y1, KGEGfxState* texture );
	static void     DrawVertexArray         ( const Vec2* points, u32 count, u32 color, u32 primType );
	static void     DrawVertexArray3D       ( const Vec3* points, u32 count, u32 color, u32 primType );
	static void     EndDrawString           ();

	void            RegisterClassTable      ( KGELuaState& state ) override;
	static void     SetTextDrawer           ( const TextDrawer& drawer ) { sTextDrawer = &drawer; }

	                KGEDraw                 ();
	                ~KGEDraw                () override;
};

#endif
