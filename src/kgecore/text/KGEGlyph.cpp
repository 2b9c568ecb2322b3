/*
 * Places a glyph's pixel box against the pen, emits it as a textured quad, looks up its kerning
 * and moves its fields to and from a Lua table. Draw binds the texture and hands over to
 * WriteQuad, which a caller that has bound the texture itself can use directly. The quad shows the
 * right pixels only once the source location has been set for the texture passed in. SerializeIn
 * and SerializeOut share the same keys and work on the table at the stack top; the list link mNext
 * is left out.
 */
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGETextureBase.h"
#include "kgecore/lua/KGELuaState.h"
#include "kgecore/text/KGEGlyph.h"
#include "uslscore/math/USQuad.h"

namespace {

//----------------------------------------------------------------//
// Entry i of the kern table at the stack top as record i - 1; an entry
// that is not a table kerns nothing.
KGEGlyphKern ReadKern ( KGELuaState& state, int key ) {

	// Only the path that found a table pops it at the end; this one returns with nothing to pop.
	if ( !state.PushFieldOfTypeAt ( -1, key, LUA_TTABLE )) {
		return KGEGlyphKern { 0.0f, 0.0f, KGEGlyph::NO_CODE };
	}
	KGEGlyphKern kern;
	kern.mName = ( u32 )state.FieldValueOr < s32 >( -1, "mName", 0 );
	kern.mX = state.FieldValueOr < float >( -1, "mX", 0.0f );
	kern.mY = state.FieldValueOr < float >( -1, "mY", 0.0f );
	state.PopValues ( 1 );
	return kern;
}

} // namespace

//================================================================//
// KGEGlyph
//================================================================//

//----------------------------------------------------------------//
void KGEGlyph::Draw ( KGETextureBase& texture, float x, float y, float scale ) const {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->SetTexture ( &texture, 0 );
	this->WriteQuad ( *device, texture, x, y, scale );
}

//----------------------------------------------------------------//
KGEGlyphKern KGEGlyph::GetKerning ( u32 code ) const {

	// A linear scan, as the entries are unsorted; with duplicate codes the lowest index wins.
	for ( u32 i = 0; i < this->mKernTable.Size (); ++i ) {
		if ( this->mKernTable [ i ].mName == code ) return this->mKernTable [ i ];
	}
	return KGEGlyphKern { 0.0f, 0.0f, NO_CODE };
}

//----------------------------------------------------------------//
USRect KGEGlyph::GetRect ( float x, float y ) const {

	USRect rect;
	// For a pen at (10, 20), bearings (1, 8) and a 6 by 9 box, x runs from 11 to 17 and y from 12
	// to 21, one pixel below the baseline.
	rect.mXMin = x + this->mBearingX;
	rect.mXMax = rect.mXMin + this->mWidth;
	rect.mYMin = y - this->mBearingY;
	rect.mYMax = rect.mYMin + this->mHeight;
	return rect;
}

//----------------------------------------------------------------//
// The corners as the quad brush orders a rectangle, so that a glyph draws
// as a brush of its box would.
void KGEGlyph::WriteQuad ( KGEGfxDevice& device, const KGETextureBase& texture, float x, float y, float scale ) const {

	// The scale applies to bearings and size but not to the pen, so the caller passes a pen
	// position that is already scaled.
	float x0 = x + this->mBearingX * scale;
	float y0 = y - this->mBearingY * scale;
	USQuad corners;
	corners.Init ( x0, y0, x0 + this->mWidth * scale, y0 + this->mHeight * scale );

	float textureWidth = ( float )texture.GetWidth ();
	float textureHeight = ( float )texture.GetHeight ();
	USQuad uvs;
	// These stay in place when the texture has no size, which also avoids dividing by zero below.
	uvs.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
	if (( textureWidth > 0.0f ) && ( textureHeight > 0.0f )) {
		// Derived at each draw because a cache page can grow: source row 64 is v 0.5 on a page 128
		// high and 0.25 once it is 256. The size is unscaled here, since the drawing scale does
		// not change which pixels are sampled.
		float u = ( float )this->mSrcX / textureWidth;
		float v = ( float )this->mSrcY / textureHeight;
		uvs.Init ( u, v, u + this->mWidth / textureWidth, v + this->mHeight / textureHeight );
	}

	KGEGfxBatch::Quad quad;
	quad.mCorners = corners.mV;
	quad.mUVs = uvs.mV;
	quad.mColor = device.GetFinalColor32 ();
	device.GetBatch ().WriteQuad ( quad );
}

//----------------------------------------------------------------//
// A kern table is read as long as the length operator makes it.
void KGEGlyph::SerializeIn ( KGELuaState& state ) {

	if ( !state.IsTableOrUserdata ( -1 )) return;

	this->mCode = state.FieldValueOr < u32 >( -1, "mCode", this->mCode );
	this->mPageID = state.FieldValueOr < u32 >( -1, "mPageID", this->mPageID );
	this->mWidth = state.FieldValueOr < float >( -1, "mWidth", this->mWidth );
	this->mHeight = state.FieldValueOr < float >( -1, "mHeight", this->mHeight );
	this->mAdvanceX = state.FieldValueOr < float >( -1, "mAdvanceX", this->mAdvanceX );
	this->mBearingX = state.FieldValueOr < float >( -1, "mBearingX", this->mBearingX );
	this->mBearingY = state.FieldValueOr < float >( -1, "mBearingY", this->mBearingY );
	this->mSrcX = state.FieldValueOr < u32 >( -1, "mSrcX", this->mSrcX );
	this->mSrcY = state.FieldValueOr < u32 >( -1, "mSrcY", this->mSrcY );

	// Without a table under this key the kerning already held stays, whereas an empty table
	// replaces it.
	if ( !state.PushFieldOfType ( -1, "mKernTable", LUA_TTABLE )) return;

	u32 length = ( u32 )lua_objlen ( state, -1 );
	this->mKernTable.Init ( length );
	for ( u32 i = 0; i < length; ++i ) {
		// Lua counts from 1. An entry that is not a table still fills its slot, so the array keeps
		// the full length.
		this->mKernTable [ i ] = ReadKern ( state, ( int )i + 1 );
	}
	state.PopValues ( 1 );
}

//----------------------------------------------------------------//
void KGEGlyph::SerializeOut ( KGELuaState& state ) const {

	if ( !state.IsTableOrUserdata ( -1 )) return;

	state.PushU32 ( this->mCode );
	// lua_setfield pops the value it stores, so the glyph's table is back on top for the next
	// push.
	lua_setfield ( state, -2, "mCode" );
	state.PushU32 ( this->mPageID );
	lua_setfield ( state, -2, "mPageID" );

	const struct { const char* mKey; float mValue; } metrics [] = {
		{ "mWidth", this->mWidth },
		{ "mHeight", this->mHeight },
		{ "mAdvanceX", this->mAdvanceX },
		{ "mBearingX", this->mBearingX },
		{ "mBearingY", this->mBearingY },
	};
	for ( const auto& metric : metrics ) {
		state.PushFloat ( metric.mValue );
		lua_setfield ( state, -2, metric.mKey );
	}

	state.PushU32 ( this->mSrcX );
	lua_setfield ( state, -2, "mSrcX" );
	state.PushU32 ( this->mSrcY );
	lua_setfield ( state, -2, "mSrcY" );

	// A glyph without kerning writes no key, so reading the result into a glyph that has kerning
	// leaves that kerning alone.
	if ( !this->mKernTable.Size ()) return;

	lua_createtable ( state, ( int )this->mKernTable.Size (), 0 );
	for ( u32 i = 0; i < this->mKernTable.Size (); ++i ) {
		const KGEGlyphKern& kern = this->mKernTable [ i ];
		lua_createtable ( state, 0, 3 );
		state.PushU32 ( kern.mName );
		lua_setfield ( state, -2, "mName" );
		state.PushFloat ( kern.mX );
		lua_setfield ( state, -2, "mX" );
		state.PushFloat ( kern.mY );
		lua_setfield ( state, -2, "mY" );
		// The finished entry is on top and the list below it; storing pops the entry.
		lua_rawseti ( state, -2, ( int )i + 1 );
	}
	lua_setfield ( state, -2, "mKernTable" );
}

//----------------------------------------------------------------//
void KGEGlyph::SetSourceLoc ( u32 x, u32 y ) {
	// In pixels, not texture coordinates. The page id is not touched: KGEGlyphCache::PlaceGlyph
	// sets it after the page's Alloc has called this.
	this->mSrcX = x;
	this->mSrcY = y;
}
