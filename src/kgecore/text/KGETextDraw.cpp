#include "kgecore/text/KGETextDraw.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/text/KGEFont.h"
#include "zlcore/ZLAssert.h"

#include <cmath>
#include <vector>

namespace {

// The string being drawn: its glyphs at their pen positions, in order.
struct TextDrawContext {

	struct QueuedGlyph {
		const KGEGlyph*     mGlyph;
		float               mPenX;
		float               mPenY;
	};

	std::vector < QueuedGlyph > mGlyphs;
	KGEFont*            mFont = nullptr;    // not retained: the caller holds it while the string is open
	float               mScale = 1.0f;
	float               mSize = 0.0f;
	float               mShadowX = 0.0f;
	float               mShadowY = 0.0f;
};

// Below this, a shadow offset counts as none.
const float kShadowEpsilon = 0.0001f;

TextDrawContext sTextDrawContext;
TextDrawContext* g_CurrentTextDrawContext = nullptr;

//----------------------------------------------------------------//
// Each byte is its own character code, read as a signed char.
u32 CharCode ( char c ) {
	return ( u32 )( s32 )( signed char )c;
}

//----------------------------------------------------------------//
void DrawQueuedGlyphs ( const TextDrawContext& context, float xOffset, float yOffset ) {

	for ( const TextDrawContext::QueuedGlyph& queued : context.mGlyphs ) {
		KGETextureBase* texture = context.mFont->GetGlyphTexture ( *queued.mGlyph );
		if ( texture ) {
			queued.mGlyph->Draw ( *texture, queued.mPenX + xOffset, queued.mPenY + yOffset, context.mScale );
		}
	}
}

//----------------------------------------------------------------//
// KGEDraw's string operations and KGEDraw.drawText draw here.
const KGEDraw::TextDrawer sTextDrawer = {
	&KGETextDraw::BeginDrawString,
	&KGETextDraw::DrawString,
	&KGETextDraw::EndDrawString,
	&KGETextDraw::DrawText,
	&KGETextDraw::DrawLuaText,
};
[[ maybe_unused ]] const bool sTextDrawerSet = ( KGEDraw::SetTextDrawer ( sTextDrawer ), true );

} // namespace

//================================================================//
// KGETextDraw
//================================================================//

//----------------------------------------------------------------//
// A string already open is a programming error: the call is reported and
// the open string kept.
void KGETextDraw::BeginDrawString ( float scale, KGEFont& font, float size, float shadowX, float shadowY ) {

	KGE_ASSERT ( g_CurrentTextDrawContext == 0 );
	if ( g_CurrentTextDrawContext ) return;

	sTextDrawContext.mGlyphs.clear ();
	sTextDrawContext.mFont = &font;
	sTextDrawContext.mScale = scale;
	sTextDrawContext.mSize = size;
	sTextDrawContext.mShadowX = shadowX;
	sTextDrawContext.mShadowY = shadowY;
	g_CurrentTextDrawContext = &sTextDrawContext;
}

//----------------------------------------------------------------//
// Only the start point goes through the world transform; glyph sizes do
// not. Characters starting past the width limit are skipped to the end of
// their line; a line break past the height limit ends the string. A font
// without any glyph set draws nothing (reported).
void KGETextDraw::DrawString ( const char* text, float x, float y, float width, float height ) {

	if ( !text || !text [ 0 ]) return;
	KGE_ASSERT ( g_CurrentTextDrawContext );
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !g_CurrentTextDrawContext || !device ) return;

	TextDrawContext& context = *g_CurrentTextDrawContext;
	KGEFont& font = *context.mFont;

	const USMatrix4x4& world = device->GetVertexTransform ( KGEGfxDevice::VTX_WORLD );
	USMetaVec2D < float > start { world.m [ 0 ] * x + world.m [ 4 ] * y + world.m [ 12 ], world.m [ 1 ] * x + world.m [ 5 ] * y + world.m [ 13 ]};

	KGEGlyphSet* glyphSet = font.GetGlyphSet ( context.mSize );
	KGE_ASSERT ( glyphSet );
	if ( !glyphSet ) return;

	for ( const char* c = text; *c; ++c ) {
		if ( *c != '\n' ) {
			font.AffirmGlyphs ( context.mSize, CharCode ( *c ));
		}
	}
	font.ProcessGlyphs ();
	glyphSet = font.GetGlyphSet ( context.mSize );
	KGE_ASSERT ( glyphSet );
	if ( !glyphSet ) return;

	float penX = start.mX;
	float penY = start.mY + glyphSet->mAscent * context.mScale;
	const KGEGlyph* previous = nullptr;

	for ( const char* c = text; *c; ++c ) {

		if ( *c == '\n' ) {
			penX = start.mX;
			previous = nullptr;
			penY += glyphSet->mHeight * context.mScale;
			if (( height > 0.0f ) && ( penY - start.mY > height )) break;
			continue;
		}
		if (( width > 0.0f ) && ( penX - start.mX > width )) continue;

		u32 code = CharCode ( *c );
		const KGEGlyph& glyph = glyphSet->GetGlyph ( code );
		if ( previous ) {
			penX += previous->GetKerning ( code ).mX * context.mScale;
		}
		if ( font.GetGlyphTexture ( glyph )) {
			context.mGlyphs.push_back ({ &glyph, penX, penY });
		}
		penX += glyph.mAdvanceX * context.mScale;
		previous = &glyph;
	}
}

//----------------------------------------------------------------//
void KGETextDraw::DrawText ( const char* text, float x, float y, float scale, KGEFont& font, float size, float shadowX, float shadowY, float width, float height ) {

	BeginDrawString ( scale, font, size, shadowX, shadowY );
	DrawString ( text, x, y, width, height );
	EndDrawString ();
}

//----------------------------------------------------------------//
// The device state is put back as it was, except that the immediate
// drawing state is bound afterwards.
void KGETextDraw::EndDrawString () {

	KGE_ASSERT ( g_CurrentTextDrawContext );
	if ( !g_CurrentTextDrawContext ) return;
	TextDrawContext& context = *g_CurrentTextDrawContext;

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {

		u32 inputFrame = 0;
		u32 outputFrame = 0;
		device->GetCPUVertexFrames ( inputFrame, outputFrame );
		// The device's own blend state, not the render state's last factors:
		// with blending off those may be any pair, and setting them would
		// switch blending on.
		bool blendEnabled = device->IsBlendEnabled ();
		KGEBlendFactors blendFactors = device->GetBlendFactors ();

		device->UseBuiltInShader ( KGEShaderMgr::FONT_SHADER );
		device->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_WORLD, KGEGfxDevice::VTX_FRAME_CLIP );
		device->SetBlendFactors ( GL_ONE, GL_ONE_MINUS_SRC_ALPHA );
		KGEQuadBrush::BindVertexFormat ();

		if (( std::fabs ( context.mShadowX ) > kShadowEpsilon ) && ( std::fabs ( context.mShadowY ) > kShadowEpsilon )) {
			USColorVec penColor = device->GetPenColor ();
			device->SetPenColorRGBA ( 0.0f, 0.0f, 0.0f, 1.0f );
			DrawQueuedGlyphs ( context, context.mShadowX, context.mShadowY );
			device->SetPenColor ( penColor );
		}
		DrawQueuedGlyphs ( context, 0.0f, 0.0f );

		KGEDraw::Bind ();
		USMatrix4x4 world = device->GetVertexTransform ( KGEGfxDevice::VTX_WORLD );
		device->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, world );
		device->SetCPUVertexFrames ( inputFrame, outputFrame );
		device->RestoreBlend ( blendEnabled, blendFactors );
		device->Flush ();
	}

	context.mGlyphs.clear ();
	context.mFont = nullptr;
	g_CurrentTextDrawContext = nullptr;
}

//----------------------------------------------------------------//
// A missing size is the font's default; a text that is no string or number,
// or a font argument that is no font (reported), draws nothing, and so does
// a font without any glyph set (reported once per font).
void KGETextDraw::DrawLuaText ( KGELuaState& state ) {

	KGEFont* font = state.GetObjectArg < KGEFont >( 1, true );
	int textType = lua_type ( state, 3 );
	if ( !font || (( textType != LUA_TSTRING ) && ( textType != LUA_TNUMBER ))) return;
	float size = state.ValueOr < float >( 2, font->GetDefaultSize ());
	if ( !font->GetGlyphSet ( size )) {
		// A font whose load failed was named by its loader already.
		if ( font->ReportNoGlyphSet ()) {
			KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGEDraw.drawText: the font has no glyph set to draw with (nothing loaded or preloaded)" );
		}
		return;
	}

	DrawText ( lua_tostring ( state, 3 ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ), state.ValueOr < float >( 6, 1.0f ),
		*font, size, state.ValueOr < float >( 7, 0.0f ), state.ValueOr < float >( 8, 0.0f ), 0.0f, 0.0f );
}
