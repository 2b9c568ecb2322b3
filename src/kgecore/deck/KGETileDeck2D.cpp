#include "kgecore/deck/KGETileDeck2D.h"
#include "kgecore/deck/KGEDeckQuads.h"
#include "kgecore/gfx/KGETextureBase.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/serial/KGESerializer.h"

#include <algorithm>
#include <cstdint>

//================================================================//
// KGETileDeck2D
//================================================================//

//----------------------------------------------------------------//
// The same quad for every index.
void KGETileDeck2D::ComputeBounds ( USBox& bounds, u32 ) {
	USRect rect;
	this->mQuad.GetVertsBounds ( rect );
	bounds = FlatBox ( rect );
}

//----------------------------------------------------------------//
void KGETileDeck2D::ComputeMaxBounds ( USBox& bounds ) {
	this->ComputeBounds ( bounds, 0 );
}

//----------------------------------------------------------------//
// Without a size there are no tiles to show.
bool KGETileDeck2D::DescribeQuads ( u32 index, u32, KGEDeckQuads& quads ) const {

	if ( this->HasCells ()) {
		this->PlaceTileUVs ( index, quads.SetOnlyQuadWithUVRoom ( this->mQuad.mVtx.mV ));
	}
	return true;
}

//----------------------------------------------------------------//
// The brush's tile-relative UVs are placed on the tile: centred, one unit
// the tile's size, v turned over.
void KGETileDeck2D::PlaceTileUVs ( u32 index, USMetaVec2D < float > uvs [ 4 ]) const {

	USRect tile = this->GetTileRectFor ( index );
	float width = tile.mXMax - tile.mXMin;
	float height = tile.mYMax - tile.mYMin;
	float uOff = tile.mXMin + ( width * 0.5f );
	float vOff = tile.mYMin + ( height * 0.5f );
	KGEQuadBrush::ScaledUVs ( this->mQuad.mUV.mV, uOff, vOff, width, -height, uvs );
}

//----------------------------------------------------------------//
// Indices wrap round the grid row by row.
USRect KGETileDeck2D::GetTileRectFor ( u32 index ) const {
	CellCoord cell = this->GetCellCoord (( s32 )( index - 1 ));
	return this->GetTileRect ( cell.mX, cell.mY );
}

//----------------------------------------------------------------//
KGETileDeck2D::KGETileDeck2D () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
		RTTI_EXTEND ( KGEGridSpace )
	RTTI_END

	this->mContentMask = 1;
	this->mQuadForms = QUAD_FORMS_PLAIN;
	this->mQuad.SetVerts ( -0.5f, -0.5f, 0.5f, 0.5f );
	this->mQuad.SetUVs ( -0.5f, -0.5f, 0.5f, 0.5f );
}

//----------------------------------------------------------------//
KGETileDeck2D::~KGETileDeck2D () {
}

//================================================================//
// KGETileDeck2D: serialization
//================================================================//

//----------------------------------------------------------------//
// A texture comes back only when the saved identifier names one.
void KGETileDeck2D::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {

	KGEGridSpace::ReadSerialized ( state, deserializer );
	if ( !state.IsOfType ( -1, LUA_TTABLE )) return;

	state.PushField ( -1, "mTexture" );
	KGETextureBase* texture = RTTITypeRecord::AsTypeOf < KGETextureBase >( deserializer.ObjectForID ( KGEDeserializer::IDAt ( state, -1 )));
	state.PopValues ( 1 );
	if ( texture ) {
		this->mTexture.Set ( *this, texture );
		this->MarkGfxStateChanged ();
	}
}

//----------------------------------------------------------------//
// A deck without a texture leaves the field out.
void KGETileDeck2D::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {

	KGEGridSpace::WriteSerialized ( state, serializer );
	if ( !state.IsOfType ( -1, LUA_TTABLE ) || !this->mTexture.Get ()) return;

	state.PushLightUserdata (( void* )( uintptr_t )serializer.AffirmObjectID ( this->mTexture.Get ()));
	lua_setfield ( state, -2, "mTexture" );
}

//================================================================//
// KGETileDeck2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGETileDeck2D::RegisterClassTable ( KGELuaState& state ) {
	KGEDeck::RegisterClassTable ( state );
	KGEGridSpace::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
// The deck's setSize replaces the grid space's.
void KGETileDeck2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );
	KGEGridSpace::RegisterInterfaceTable ( state );

	KGEQuadMethods < KGETileDeck2D, KGEOneBrushQuads < KGETileDeck2D, &KGETileDeck2D::mQuad >>::Register ( state );

	static const luaL_Reg methods [] = {
		{ "setSize",            _setSize },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: deck:setSize ( [ width, height, cellWidth, cellHeight, xOff, yOff, tileWidth, tileHeight ])
// The cells default to an even split of the texture, the tiles to the
// cells. A size beyond the grid limits is logged and changes nothing.
int KGETileDeck2D::_setSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETileDeck2D, "UNN" )
	// held within reach of the check: negative and unreadable sizes as -1
	auto cells = []( double value ) { return value >= 0.0 ? ( s64 )std::min ( value, ( double )( MAX_CELLS + 1 )) : s64 ( -1 ); };
	s64 width = cells ( state.ValueOr < double >( 2, 0.0 ));
	s64 height = cells ( state.ValueOr < double >( 3, 0.0 ));
	if ( !CheckSize ( width, height, "KGETileDeck2D:setSize" )) return 0;

	self->mWidth = ( s32 )width;
	self->mHeight = ( s32 )height;
	self->mCellWidth = state.ValueOr < float >( 4, 1.0f / ( float )self->mWidth );
	self->mCellHeight = state.ValueOr < float >( 5, 1.0f / ( float )self->mHeight );
	self->mXOff = state.ValueOr < float >( 6, 0.0f );
	self->mYOff = state.ValueOr < float >( 7, 0.0f );
	self->mTileWidth = state.ValueOr < float >( 8, self->mCellWidth );
	self->mTileHeight = state.ValueOr < float >( 9, self->mCellHeight );
	return 0;
}
