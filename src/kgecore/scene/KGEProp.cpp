#include "kgecore/scene/KGEProp.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGEScopeHold.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/deck/KGEDeckGfxState.h"
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/gfx/KGEDebugLines.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/space/KGEGrid.h"
#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGEPartitionLevel.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEScissorRect.h"
#include "kgecore/scene/KGESurfaceSampler2D.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/serial/KGESerializer.h"
#include "uslscore/math/USFloat4.h"
#include "uslscore/profile/USProfilerScope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

//----------------------------------------------------------------//
// Bit for bit: -0 and 0 differ, a not-a-number equals its own copy.
bool SameBits ( const USColorVec& a, const USColorVec& b ) {
	static_assert ( sizeof ( USColorVec ) == 4 * sizeof ( float ), "a colour is four floats" );
	return USFloat4::SameBits ( USFloat4::Load ( &a.mR ), USFloat4::Load ( &b.mR ));
}

// A prop's draw, whichever way it goes, and its node update.
USProfilerZone sDrawZone ( "KGEProp::Draw" );
USProfilerZone sUpdateZone ( "KGEProp::OnDepNodeUpdate" );

//----------------------------------------------------------------//
// A float truncated toward 0 as an index word; what has no word value
// (not a number, beyond 32 bits) gives 0.
u32 WordFromFloat ( float value ) {
	if ( !std::isfinite ( value ) || ( std::fabs ( value ) >= 4294967296.0f )) return 0;
	return ( u32 )( s64 )std::trunc ( value );
}

//----------------------------------------------------------------//
KGENode* AsNode ( KGELuaObject* object ) {
	return RTTITypeRecord::AsTypeOf < KGENode >( object );
}

//----------------------------------------------------------------//
void* IDAsPointer ( u32 id ) {
	return ( void* )( uintptr_t )id;
}

//----------------------------------------------------------------//
// The blend factors scripts may name; anything else is not a GL factor.
bool IsBlendFactor ( double value ) {
	static const u32 sFactors [] = {
		GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
		GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
	};
	for ( u32 factor : sFactors ) {
		if ( value == ( double )factor ) return true;
	}
	return false;
}

//----------------------------------------------------------------//
// The packed colour of a cell; a colour grid holding fewer cells than the
// tile grid gives white past its end.
u32 CellColor ( const KGEGrid& colors, u32 index ) {
	const USLeanArray < u32 >& array = colors.GetColors ();
	return index < array.Size () ? array [ index ] : 0xffffffff;
}

//----------------------------------------------------------------//
// The grid-wide secondary UVs of one cell: the whole grid maps once onto the
// UV square turned by 45 degrees, as an isometric diamond grid lies.
void DiamondUVs ( const KGEGrid& grid, s32 column, s32 row, USMetaVec2D < float > uvs [ 4 ]) {

	float w = ( float )grid.GetWidth ();
	float h = ( float )grid.GetHeight ();
	float x = ( float )column;
	float y = ( float )row;
	float u = 1.0f / ( 2.0f * w );
	float v = 1.0f / ( 2.0f * h );

	float shift = ( row & 1 ) ? 0.0f : 0.5f;
	float a = x + ( y / 2.0f ) - shift + 2.0f;
	float b = x + ( w / 2.0f ) - ( y / 2.0f ) - shift + 1.0f;

	uvs [ 0 ].Init ( a * u, ( b - 0.99f ) * v );
	uvs [ 1 ].Init (( a + 0.99f ) * u, b * v );
	uvs [ 2 ].Init ( a * u, ( b + 0.99f ) * v );
	uvs [ 3 ].Init (( a - 0.99f ) * u, b * v );
}

} // namespace

//================================================================//
// KGEProp
//================================================================//

//----------------------------------------------------------------//
// One entry for every visible non-empty cell of the grid, at the cell's
// centre. The grid is held: a deck's script asked for its bounds may drop
// and delete it.
void KGEProp::AddGridCellsToSortBuffer ( KGEGrid& grid, KGEPartitionResultBuffer& buffer, u32 key ) {

	KGEScopeHold hold ( &grid );
	CellCoord c0 { -1, -1 };
	CellCoord c1 { -1, -1 };
	if ( !this->GetVisibleCellRange ( c0, c1 )) return;

	const USAffine3D& mtx = this->GetLocalToWorldMtx ();
	for ( s64 y = c0.mY; y <= c1.mY; ++y ) {
		for ( s64 x = c0.mX; x <= c1.mX; ++x ) {
			CellCoord wrapped = grid.WrapCellCoord (( s32 )x, ( s32 )y );
			u32 tile = grid.GetTile ( wrapped.mX, wrapped.mY );
			if (( tile == 0 ) || ( tile & KGEGridSpace::TILE_HIDE )) continue;

			USMetaVec2D < float > center = grid.GetTilePoint (( s32 )x, ( s32 )y, KGEGridSpace::TILE_CENTER );
			USMetaVec3D < float > loc;
			loc.Init ( center.mX, center.mY, 0.0f );
			mtx.Transform ( loc );
			buffer.AddResult ( this, key, grid.GetCellAddr (( s32 )x, ( s32 )y ), this->GetPriority (), loc.mX, loc.mY, loc.mZ, this->GetBounds ());
		}
	}
}

//----------------------------------------------------------------//
bool KGEProp::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	if ( IsAttrOf < KGEProp >( attrID )) {
		switch ( AttrIndex ( attrID )) {
			case ATTR_INDEX:
				this->mIndex = WordFromFloat ( value.ApplyFloat (( float )this->mIndex, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE ));
				return true;
			case ATTR_PARTITION: {
				KGEPartition* partition = value.ApplyPointer ( this->GetPartition (), op, ATTR_FLAG_READ | ATTR_FLAG_WRITE );
				this->SetPartition ( partition );
				return true;
			}
			case ATTR_SHADER:
				this->mShader.Set ( *this, value.ApplyPointer ( this->mShader.Get (), op, ATTR_FLAG_READ | ATTR_FLAG_WRITE ));
				this->MarkDrawKeyDirty ();
				return true;
			case ATTR_BLEND_MODE:
				value.SetFlags ( ATTR_FLAG_READ | ATTR_FLAG_WRITE );
				if ( op == ATTR_OP_GET ) {
					value.SetValue ( this->mBlendMode );
				}
				else if ( op == ATTR_OP_SET ) {
					this->mBlendMode = value.GetValue ( this->mBlendMode );
					this->MarkDrawKeyDirty ();
				}
				return true;
			case ATTR_VISIBLE:
				this->SetVisible ( value.ApplyFloat ( this->IsVisible () ? 1.0f : 0.0f, op, ATTR_FLAG_READ | ATTR_FLAG_WRITE ) != 0.0f );
				return true;
		}
		return false;
	}
	return KGEColor::ApplyAttr ( attrID, value, op ) || KGETransform::ApplyAttr ( attrID, value, op );
}

//----------------------------------------------------------------//
// The prop's own attributes do more than store a float; the others as in ApplyAttr.
KGEFloatAttr KGEProp::FindFloatAttr ( u32 attrID ) {

	if ( IsAttrOf < KGEProp >( attrID )) return KGENode::FindFloatAttr ( attrID );
	KGEFloatAttr color = KGEColor::FindFloatAttr ( attrID );
	return color.IsValid () ? color : KGETransform::FindFloatAttr ( attrID );
}

//----------------------------------------------------------------//
void KGEProp::Draw ( s32 subPrimID ) {

	USProfilerScope scope ( sDrawZone );

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !this->IsVisible () || !this->mDeck.Get () || !device ) return;

	this->LoadGfxState ();
	this->DrawLoaded ( *device, subPrimID );
}

//----------------------------------------------------------------//
void KGEProp::BeginOwnDraw ( KGEGfxDevice& device ) {
	this->LoadUVTransform ( device );
	this->LoadGfxState ();
}

//----------------------------------------------------------------//
void KGEProp::DrawLoaded ( KGEGfxDevice& device, s32 subPrimID ) {

	this->LoadUVTransform ( device );
	if ( this->mGrid.Get ()) {
		this->DrawGrid ( subPrimID );
	}
	else {
		this->DrawItem ();
	}
}

//----------------------------------------------------------------//
// Only quads are written between the run's first prop and this one, which
// set nothing of the state it loaded but the pen colour, set again here
// when this prop's differs.
bool KGEProp::DrawInRun ( const KGEDrawKey& run, KGEGfxDevice& device, bool pushTransforms ) {

	const KGEDrawKey& key = this->GetDrawKey ();
	if ( !key.mJoinsRuns ) return false;
	if ( !this->IsVisible ()) return true;
	if ( key != run ) return false;

	USProfilerScope::Run ( sDrawZone, [ this, &device, pushTransforms ]{
		const USColorVec color = this->GetFinalColor ();
		if ( !SameBits ( color, device.GetPenColor ())) {
			device.SetPenColor ( color );
		}
		this->DrawRunItem ( device, pushTransforms );
	});
	return true;
}

//----------------------------------------------------------------//
void KGEProp::DrawRunItem ( KGEGfxDevice& device, bool pushTransforms ) const {
	this->LoadWorldTransform ( device, pushTransforms );
	this->mDeck.Get ()->DrawRunItem ( this->mIndex, this->mRemapper.Get (), device );
}

//----------------------------------------------------------------//
// The state loaded, the UV transform and the quad format bound are what
// Draw would leave for the deck's item; a state that may load differently
// next time (a shader still to be built, a texture that failed to bind, a
// material with a shader) starts no run.
bool KGEProp::DrawStartingRun ( s32 subPrimID, KGEDrawKey& run ) {

	const KGEDrawKey& key = this->GetDrawKey ();
	if ( !key.mJoinsRuns ) {
		this->Draw ( subPrimID );
		return false;
	}
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !this->IsVisible () || !device ) return false;

	USProfilerScope scope ( sDrawZone );
	const bool repeatable = this->LoadGfxState ();
	device->SetUVTransformIdentity ();
	KGEDeck::BindQuadDraw ( false );
	this->DrawRunItem ( *device, true );
	run = key;
	return repeatable;
}

//----------------------------------------------------------------//
const KGEDrawKey& KGEProp::GetDrawKey () {

	const KGEDeck* deck = this->mDeck.Get ();
	if ( this->mDrawKey.mDirty || ( deck && ( deck->GetGfxStateVersion () != this->mDrawKey.mDeckVersion ))) {
		this->RebuildDrawKey ();
	}
	return this->mDrawKey;
}

//----------------------------------------------------------------//
void KGEProp::RebuildDrawKey () {

	KGEDeckGfxState state;
	this->ResolveGfxState ( state );
	const KGEDeck* deck = this->mDeck.Get ();

	KGEDrawKey& key = this->mDrawKey;
	key.mMaterial = state.GetMaterial ();
	key.mShader = state.GetShader ();
	key.mTexture = state.GetTexture ();
	key.mScissorRect = this->mScissorRect.Get ();
	key.mLayer = this->GetLayer ();
	key.mBlendMode = this->mBlendMode;
	key.mCullMode = this->mCullMode;
	key.mDepthTest = this->mDepthTest;
	key.mDepthMask = this->mDepthMask;
	key.mJoinsRuns = deck && deck->DescribesQuads () && this->DrawsDeckItem ()
		&& !this->mGrid.Get () && !this->mUVTransform.Get () && !this->mUseSecondaryUV;

	this->mDrawKey.mDeckVersion = deck ? deck->GetGfxStateVersion () : 0;
	this->mDrawKey.mDirty = false;
}

//----------------------------------------------------------------//
void KGEProp::ResolveGfxState ( KGEDeckGfxState& state ) const {

	if ( this->mDeck.Get ()) {
		this->mDeck.Get ()->GetGfxState ( state );
	}
	state.SetMaterial ( this->mMaterial.Get ());
	state.SetShader ( this->mShader.Get ());
	state.SetTexture ( this->mTexture.Get ());
}

//----------------------------------------------------------------//
// Model bounds, world bounds and the partition cell, each in its own style
// when that style is shown.
void KGEProp::DrawDebug ( s32 ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGEDebugLines* lines = KGEDebugLines::Find ();
	if ( !device || !lines ) return;

	KGEDraw::Bind ();

	device->SetVertexTransformAffine ( KGEGfxDevice::VTX_WORLD, this->GetLocalToWorldMtx ());
	device->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );

	USBox bounds;
	if ( lines->Bind ( KGEDebugLines::PROP_MODEL_BOUNDS ) && ( this->GetPropBounds ( bounds ) == BOUNDS_OK )) {
		KGEDraw::DrawBoxOutline ( bounds );
	}

	device->SetVertexTransformIdentity ( KGEGfxDevice::VTX_WORLD );

	if ( lines->Bind ( KGEDebugLines::PROP_WORLD_BOUNDS )) {
		KGEDraw::DrawBoxOutline ( this->GetBounds ());
	}

	USRect cellRect;
	USRect paddedRect;
	bool showCells = lines->IsVisible ( KGEDebugLines::PARTITION_CELLS ) || lines->IsVisible ( KGEDebugLines::PARTITION_PADDED_CELLS );
	if ( !showCells || !this->GetCellRects ( cellRect, paddedRect )) return;

	const struct { const USRect& mRect; u32 mStyle; } sCellRects [] = {
		{ cellRect, KGEDebugLines::PARTITION_CELLS },
		{ paddedRect, KGEDebugLines::PARTITION_PADDED_CELLS },
	};
	for ( const auto& entry : sCellRects ) {
		float area = std::fabs ( entry.mRect.mXMax - entry.mRect.mXMin ) * std::fabs ( entry.mRect.mYMax - entry.mRect.mYMin );
		if (( area != 0.0f ) && lines->Bind ( entry.mStyle )) {
			KGEDraw::DrawRectOutline ( entry.mRect );
		}
	}
}

//----------------------------------------------------------------//
// The visible cells, or the one cell of a sort entry. Cells draw at their
// tile centres scaled to the tile size; whole-grid drawing tints each cell
// with its colour, a single cell takes the pen colour. What the cells are
// drawn with is held: a deck's script may drop and delete any of it.
void KGEProp::DrawGrid ( s32 subPrimID ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGEGrid* grid = this->mGrid.Get ();
	KGEDeck* deck = this->mDeck.Get ();
	if ( !device || !grid || !deck || !grid->HasCells ()) return;

	KGEScopeHold holdGrid ( grid );
	KGEScopeHold holdDeck ( deck );
	KGEScopeHold holdColors ( this->mColorGrid.Get ());
	KGEScopeHold holdRemapper ( this->mRemapper.Get ());

	this->LoadWorldTransform ( *device );

	KGEDeckRemapper* remapper = this->mRemapper.Get ();
	float tileWidth = grid->GetTileWidth ();
	float tileHeight = grid->GetTileHeight ();

	if ( subPrimID != -1 ) {
		CellCoord cell = grid->GetCellCoord ( subPrimID );
		USMetaVec2D < float > center = grid->GetTilePoint ( cell.mX, cell.mY, KGEGridSpace::TILE_CENTER );
		deck->DrawOffset ( grid->GetTile ( cell.mX, cell.mY ), remapper, center.mX, center.mY, 0.0f, tileWidth, tileHeight, 1.0f, nullptr );
		return;
	}

	// nothing of the prop's plane in view: no cell to draw
	CellCoord c0 { -1, -1 };
	CellCoord c1 { -1, -1 };
	if ( !this->GetVisibleCellRange ( c0, c1 )) return;

	const KGEGrid& colors = this->mColorGrid.Get () ? *this->mColorGrid.Get () : *grid;
	const USLeanArray < u32 >& tiles = grid->GetTiles ();
	bool repeats = grid->GetRepeat () != 0;
	bool diamondUVs = !repeats && this->mUseSecondaryUV;
	s64 width = grid->GetWidth ();

	for ( s64 y = c0.mY; y <= c1.mY; ++y ) {
		for ( s64 x = c0.mX; x <= c1.mX; ++x ) {

			CellCoord cell = repeats ? grid->WrapCellCoord (( s32 )x, ( s32 )y ) : CellCoord {( s32 )x, ( s32 )y };
			s64 index = ( cell.mY * width ) + cell.mX;
			if (( index < 0 ) || ( index >= ( s64 )tiles.Size ())) continue;

			u32 tile = tiles [( u32 )index ];
			u32 color = CellColor ( colors, ( u32 )index );
			USMetaVec2D < float > center = grid->GetTilePoint (( s32 )x, ( s32 )y, KGEGridSpace::TILE_CENTER );

			if ( diamondUVs ) {
				USMetaVec2D < float > uvs [ 4 ];
				DiamondUVs ( *grid, ( s32 )x, ( s32 )y, uvs );
				deck->DrawOffsetWithUVQuad ( tile, remapper, center.mX, center.mY, 0.0f, tileWidth, tileHeight, 1.0f, color, &uvs [ 0 ], &uvs [ 1 ], &uvs [ 2 ], &uvs [ 3 ]);
			}
			else {
				deck->DrawOffset ( tile, remapper, center.mX, center.mY, 0.0f, tileWidth, tileHeight, 1.0f, &color );
			}
		}
	}
}

//----------------------------------------------------------------//
void KGEProp::DrawItem () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGEDeck* deck = this->mDeck.Get ();
	if ( !device || !deck ) return;

	this->LoadWorldTransform ( *device );
	if ( this->mUseSecondaryUV ) {
		deck->DrawWithSecondaryUV ( this->mIndex, this->mRemapper.Get (), &this->mSecondaryUVRect );
	}
	else {
		deck->Draw ( this->mIndex, this->mRemapper.Get ());
	}
}

//----------------------------------------------------------------//
// No collision surfaces come from props: the sampler only learns that this
// prop is its source.
void KGEProp::GatherSurfaces ( KGESurfaceSampler2D& sampler ) {
	if ( !this->mDeck.Get ()) return;
	sampler.SetSourcePrim ( this );
}

//----------------------------------------------------------------//
bool KGEProp::GetCellRects ( USRect& cellRect, USRect& paddedRect ) const {

	const KGEPartitionLevel* level = this->GetLevel ();
	if ( !level ) {
		cellRect.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
		paddedRect = cellRect;
		return false;
	}

	float size = level->GetCellSize ();
	USMetaVec3D < float > center;
	this->GetBounds ().GetCenter ( center );
	float x0 = std::floor ( center.mX / size ) * size;
	float y0 = std::floor ( center.mY / size ) * size;

	cellRect.Init ( x0, y0, x0 + size, y0 + size );
	float pad = size / 2.0f;
	paddedRect.Init ( x0 - pad, y0 - pad, x0 + size + pad, y0 + size + pad );
	return true;
}

//----------------------------------------------------------------//
u32 KGEProp::GetPropBounds ( USBox& bounds ) {

	static USProfilerZone sZone ( "KGEProp::GetPropBounds" );
	USProfilerScope scope ( sZone );

	if ( this->mFlags & FLAGS_OVERRIDE_BOUNDS ) {
		bounds = this->mBoundsOverride;
		return BOUNDS_OK;
	}
	KGEGrid* grid = this->mGrid.Get ();
	if ( grid ) {
		if ( grid->GetRepeat ()) return BOUNDS_GLOBAL;
		USRect rect = grid->GetGridRect ();
		bounds.Init ( rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMin, 0.0f, 0.0f );
		return BOUNDS_OK;
	}
	KGEDeck* deck = this->mDeck.Get ();
	if ( deck ) {
		deck->GetBounds ( this->mIndex, this->mRemapper.Get (), bounds );
		return BOUNDS_OK;
	}
	return BOUNDS_EMPTY;
}

//----------------------------------------------------------------//
// The view's footprint on the prop's plane, widened by the deck's largest
// item so that items reaching into the view from outside still draw.
bool KGEProp::GetVisibleCellRange ( CellCoord& c0, CellCoord& c1 ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGEGrid* grid = this->mGrid.Get ();
	KGEDeck* deck = this->mDeck.Get ();
	if ( !device || !grid || !deck ) return false;

	USRect viewRect;
	if ( !device->GetViewVolume ().GetScreenRect ( this->GetWorldToLocalMtx (), viewRect )) return false;

	grid->GetCellRange ( viewRect, deck->GetMaxBounds ().GetRect ( USBox::PLANE_XY ), c0, c1 );

	// A repeating grid of tiny cells under a wide view would stall the
	// frame: no range may hold more cells than a grid can.
	s64 columns = std::max < s64 >(( s64 )c1.mX - c0.mX + 1, 0 );
	s64 rows = std::max < s64 >(( s64 )c1.mY - c0.mY + 1, 0 );
	s64 cells = columns * rows;
	if ( cells > KGEGridSpace::MAX_CELLS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEProp: %lld visible grid cells refused, more than %lld", ( long long )cells, ( long long )KGEGridSpace::MAX_CELLS );
		return false;
	}
	return true;
}

//----------------------------------------------------------------//
// The point is taken into model space; edges count as inside.
bool KGEProp::Inside ( USMetaVec3D < float > point, float pad ) {

	this->GetWorldToLocalMtx ().Transform ( point );

	USBox bounds;
	u32 status = this->GetPropBounds ( bounds );
	if ( status != BOUNDS_OK ) return status == BOUNDS_GLOBAL;

	bounds.Bless ();
	bounds.Inflate ( pad );
	return bounds.Contains ( point );
}

//----------------------------------------------------------------//
// Prop settings win over the deck's for material, shader and texture; a
// material with a shader wins over the prop for texture, colour, cull,
// depth and blend. A material without a shader is ignored entirely.
bool KGEProp::LoadGfxState () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return false;

	KGEDeckGfxState state;
	this->ResolveGfxState ( state );

	USColorVec color = this->GetFinalColor ();
	KGEMaterial* material = state.GetMaterial ();
	bool repeatable = false;

	if ( material && material->HasShader ()) {
		// a material whose values changed binds its shader in its own apply
		device->SetShader ( material->HaveValuesChanged () ? nullptr : material->GetShader (), true );
		device->ApplyGfxState ( material->GetTexture ( state.GetTexture ()));
		device->SetPenColor ( material->GetColor ( color ));
		device->SetCullMode (( u32 )material->GetCullMode ( this->mCullMode ));
		device->SetDepthTest ( material->GetDepthTest (( u32 )this->mDepthTest ));
		device->SetDepthWrite ( material->GetDepthWrite ( this->mDepthMask ));
		device->SetBlendMode ( material->GetBlendMode ( this->mBlendMode ));
		device->ApplyGfxState ( material );
	}
	else {
		KGEShader* shader = state.GetShader ();
		KGEGfxState* texture = state.GetTexture ();
		device->ApplyGfxState ( shader );
		device->ApplyGfxState ( texture );
		device->SetPenColor ( color );
		device->SetCullMode (( u32 )this->mCullMode );
		device->SetDepthTest (( u32 )this->mDepthTest );
		device->SetDepthWrite ( this->mDepthMask );
		device->SetBlendMode ( this->mBlendMode );
		// a shader still to be built binds again, a texture that failed to
		// bind hands over to the error texture again
		KGEGfxState* unitTexture = device->GetTextureOnUnit ( 0 );
		repeatable = ( !shader || (( device->GetShader () == shader ) && !shader->NeedsRebind ())) && ( !texture || ( unitTexture == texture ));
	}
	this->LoadScissorRect ();
	return repeatable;
}

//----------------------------------------------------------------//
// The first scissor rect up the chain of layers; null when none clips.
// Layers may stand in each other's partitions: a chain that comes round to
// a layer it met already holds no rect (Brent's cycle check: the mark moves
// up to the walk at every power of two steps).
const KGEScissorRect* KGEProp::ClippingRect () const {

	const KGEProp* mark = this;
	u32 steps = 0;
	for ( const KGEProp* prop = this; prop; ) {
		if ( const KGEScissorRect* rect = prop->mScissorRect.Get ()) return rect;
		prop = prop->GetLayer ();
		if ( prop == mark ) return nullptr;
		++steps;
		if (( steps & ( steps - 1 )) == 0 ) {
			mark = prop;
		}
	}
	return nullptr;
}

//----------------------------------------------------------------//
// The first scissor rect up the chain of layers clips; none switches
// scissoring off.
void KGEProp::LoadScissorRect () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;

	if ( const KGEScissorRect* rect = this->ClippingRect ()) {
		device->SetScissorRect ( rect->GetScissorRect ( device->GetWorldToWindowMatrix ()));
	}
	else {
		device->DisableScissor ();
	}
}

//----------------------------------------------------------------//
void KGEProp::LoadUVTransform ( KGEGfxDevice& device ) const {

	if ( this->mUVTransform.Get ()) {
		device.SetUVTransformAffine ( this->mUVTransform.Get ()->GetLocalToWorldMtx ());
	}
	else {
		device.SetUVTransformIdentity ();
	}
}

//----------------------------------------------------------------//
// A billboard keeps its position and takes its rotation from the layer's
// camera: the affine part of the device's billboard matrix.
void KGEProp::LoadWorldTransform ( KGEGfxDevice& device, bool pushToShader ) const {

	if ( this->mFlags & FLAGS_BILLBOARD ) {
		this->LoadBillboardTransform ( device, pushToShader );
	}
	else {
		device.SetWorldTransform ( this->GetLocalToWorldMtx (), pushToShader );
	}
}

//----------------------------------------------------------------//
void KGEProp::LoadBillboardTransform ( KGEGfxDevice& device, bool pushToShader ) const {

	const USMatrix4x4& full = device.GetBillboardMatrix ();
	USAffine3D billboard;
	for ( u32 i = 0; i < 12; ++i ) {
		billboard.m [ i ] = full.m [ i + ( i / 3 )];
	}
	USAffine3D mtx;
	this->GetBillboardMtx ( mtx, billboard );
	device.SetWorldTransform ( mtx, pushToShader );
}

//----------------------------------------------------------------//
KGEProp::KGEProp () {
	KGE_PIN_OFFSET ( KGEPropHotFields::DrawKeyState, mDirty, offsetof ( KGEDrawKey, mJoinsRuns ) + sizeof ( bool ), "the key's stamp takes its spare tail bytes" );
	static_assert ( sizeof ( KGEPropHotFields::DrawKeyState ) == 64, "the key and its stamp are one cache line" );
	KGE_PIN_OFFSET ( KGEProp, mColor, 280, "the final colour ends the colour base, which starts the fifth line" );
	KGE_PIN_OFFSET ( KGEProp, mDeck, 296, "the deck item follows the colour on its line" );
	KGE_PIN_OFFSET ( KGEProp, mIndex, 316, "the index ends the colour's line" );
	KGE_PIN_OFFSET ( KGEProp, mDrawKey, 320, "the key and its stamp fill the sixth line" );
	KGE_PIN_OFFSET ( KGEProp, mFiling, 448, "the filing takes the eighth line" );
	KGE_PIN_OFFSET ( KGEProp, mGrid, 592, "the grid ends the prop's own fields, on the line the node's links start" );
	static_assert ( sizeof ( KGEProp ) == 768, "a prop is twelve cache lines" );
	RTTI_BEGIN
		RTTI_EXTEND ( KGETransform )
		RTTI_EXTEND ( KGEColor )
		RTTI_EXTEND ( KGERenderable )
	RTTI_END

	this->mBoundsOverride.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
KGEProp::~KGEProp () {

	KGEPartitionCell* cell = this->mFiling.GetCell ();
	if ( cell ) {
		cell->RemoveProp ( *this );
	}
	this->mDeck.Set ( *this, nullptr );
	this->mRemapper.Set ( *this, nullptr );
	this->mGrid.Set ( *this, nullptr );
	this->mColorGrid.Set ( *this, nullptr );
	this->mMaterial.Set ( *this, nullptr );
	this->mShader.Set ( *this, nullptr );
	this->mTexture.Set ( *this, nullptr );
	this->mUVTransform.Set ( *this, nullptr );
	this->mScissorRect.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// Every moving prop runs this: what it calls in this file and the inline
// transform and colour updates are compiled into it, with no calls between.
[[ gnu::flatten ]] void KGEProp::OnDepNodeUpdate () {

	USProfilerScope::Run ( sUpdateZone, [ this ]{
		// nothing between the two parts adds links where there were none
		const bool linked = this->HasPullLinks ();
		this->UpdateFinalColor ( linked );
		this->BuildTransforms ( linked );
		this->RefreshWorldBounds ();
	});
}

//----------------------------------------------------------------//
// The model bounds are mapped into world space and filed.
void KGEProp::RefreshWorldBounds () {

	USBox bounds;
	bounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	u32 status = this->GetPropBounds ( bounds );
	USBox world;
	bounds.TransformTo ( this->GetLocalToWorldMtx (), world );
	this->FileByBounds ( world, status );
}

//----------------------------------------------------------------//
// A prop with its own scissor rect switches scissoring off after itself.
// The prop is held while it draws: its deck's script may drop and delete it.
void KGEProp::Render () {

	KGEScopeHold hold ( this );
	this->Draw ( -1 );

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device && this->mScissorRect.Get ()) {
		device->DisableScissor ();
	}
}

//----------------------------------------------------------------//
void KGEProp::SetFlag ( u32 flag, bool set ) {
	this->mFlags = set ? ( this->mFlags | flag ) : ( this->mFlags & ~flag );
}

//----------------------------------------------------------------//
template < typename TYPE >
void KGEProp::SetDependencyLink ( KGELuaSharedPtr < TYPE >& slot, TYPE* object ) {

	if ( slot.Get () != object ) {
		KGENode* old = AsNode ( slot.Get ());
		if ( old ) {
			this->ClearNodeLink ( *old );
		}
		slot.Set ( *this, object );
		KGENode* node = AsNode ( object );
		if ( node ) {
			this->SetNodeLink ( *node );
		}
	}
	this->ScheduleUpdate ();
}

//----------------------------------------------------------------//
void KGEProp::SetPartition ( KGEPartition* partition ) {

	KGEPartition* current = this->GetPartition ();
	if ( partition == current ) return;
	if ( partition ) {
		partition->InsertProp ( *this );
	}
	else {
		current->RemoveProp ( *this );
	}
}

//----------------------------------------------------------------//
void KGEProp::SetMask ( u32 mask ) {
	KGEPartition::SetPropMask ( *this, mask );
}

//----------------------------------------------------------------//
void KGEProp::SetPriority ( s32 priority ) {
	KGEPartition::SetPropPriority ( *this, priority );
}

//----------------------------------------------------------------//
// The bounds come in order (the callers pass the zero box or a box from
// USBox::TransformTo, which never leaves a maximum below its minimum).
// The zone keeps the name of the public update whose work this is.
void KGEProp::FileByBounds ( const USBox& bounds, u32 status ) {

	static USProfilerZone sZone ( "KGEProp::UpdateBounds" );
	USProfilerScope scope ( sZone );
	KGEPartition::FileProp ( *this, bounds, status );
}

//----------------------------------------------------------------//
// Both callers pass a box already in order: the zero box, or bounds mapped
// by USBox::Transform.
void KGEProp::UpdateBounds ( const USBox& bounds, u32 status ) {

	this->FileByBounds ( bounds, status );
}

//----------------------------------------------------------------//
void KGEProp::UpdateBounds ( u32 status ) {

	USBox bounds;
	bounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	this->UpdateBounds ( bounds, status );
}

//================================================================//
// KGEProp: serialization
//================================================================//

//----------------------------------------------------------------//
// The deck and the grid come back; the query mask stays as it is.
void KGEProp::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {

	KGETransform::ReadSerialized ( state, deserializer );
	if ( !state.IsOfType ( -1, LUA_TTABLE )) return;

	state.PushField ( -1, "mDeck" );
	this->mDeck.Set ( *this, RTTITypeRecord::AsTypeOf < KGEDeck >( deserializer.ObjectForID ( KGEDeserializer::IDAt ( state, -1 ))));
	state.PopValues ( 1 );

	state.PushField ( -1, "mGrid" );
	this->mGrid.Set ( *this, RTTITypeRecord::AsTypeOf < KGEGrid >( deserializer.ObjectForID ( KGEDeserializer::IDAt ( state, -1 ))));
	state.PopValues ( 1 );
	this->MarkDrawKeyDirty ();
}

//----------------------------------------------------------------//
void KGEProp::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {

	KGETransform::WriteSerialized ( state, serializer );
	if ( !state.IsOfType ( -1, LUA_TTABLE )) return;

	state.PushLightUserdata ( IDAsPointer ( serializer.AffirmObjectID ( this->mDeck.Get ())));
	lua_setfield ( state, -2, "mDeck" );
	state.PushLightUserdata ( IDAsPointer ( serializer.AffirmObjectID ( this->mGrid.Get ())));
	lua_setfield ( state, -2, "mGrid" );
}

//================================================================//
// KGEProp: Lua
//================================================================//

//----------------------------------------------------------------//
int KGEProp::PushBox ( KGELuaState& state, const USBox& box ) {
	for ( float value : { box.mMin.mX, box.mMin.mY, box.mMin.mZ, box.mMax.mX, box.mMax.mY, box.mMax.mZ }) {
		state.PushFloat ( value );
	}
	return 6;
}

//----------------------------------------------------------------//
void KGEProp::RegisterClassTable ( KGELuaState& state ) {

	KGETransform::RegisterClassTable ( state );
	KGEColor::RegisterClassTable ( state );

	static const struct { const char* mName; u32 mIndex; } sAttrs [] = {
		{ "ATTR_INDEX", ATTR_INDEX },
		{ "ATTR_PARTITION", ATTR_PARTITION },
		{ "ATTR_BLEND_MODE", ATTR_BLEND_MODE },
		{ "ATTR_VISIBLE", ATTR_VISIBLE },
		{ "INHERIT_FRAME", INHERIT_FRAME },
		{ "FRAME_TRAIT", FRAME_TRAIT },
	};
	for ( const auto& attr : sAttrs ) {
		state.SetConstant ( -1, attr.mName, AttrID < KGEProp >( attr.mIndex ));
	}

	static const struct { const char* mName; u32 mValue; } sConstants [] = {
		{ "BLEND_OPAQUE", 0 },
		{ "BLEND_NORMAL", 1 },
		{ "BLEND_ADD", 2 },
		{ "BLEND_MULTIPLY", 3 },
		{ "GL_ZERO", 0 },
		{ "GL_ONE", 1 },
		{ "GL_SRC_COLOR", 768 },
		{ "GL_ONE_MINUS_SRC_COLOR", 769 },
		{ "GL_SRC_ALPHA", 770 },
		{ "GL_ONE_MINUS_SRC_ALPHA", 771 },
		{ "GL_DST_ALPHA", 772 },
		{ "GL_ONE_MINUS_DST_ALPHA", 773 },
		{ "GL_DST_COLOR", 774 },
		{ "GL_ONE_MINUS_DST_COLOR", 775 },
		{ "GL_SRC_ALPHA_SATURATE", 776 },
		{ "DEPTH_TEST_DISABLE", 0 },
		{ "DEPTH_TEST_NEVER", 512 },
		{ "DEPTH_TEST_LESS", 513 },
		{ "DEPTH_TEST_EQUAL", 514 },
		{ "DEPTH_TEST_LESS_EQUAL", 515 },
		{ "DEPTH_TEST_GREATER", 516 },
		{ "DEPTH_TEST_NOTEQUAL", 517 },
		{ "DEPTH_TEST_GREATER_EQUAL", 518 },
		{ "DEPTH_TEST_ALWAYS", 519 },
		{ "CULL_NONE", 0 },
		{ "CULL_ALL", 1032 },
		{ "CULL_BACK", 1029 },
		{ "CULL_FRONT", 1028 },
	};
	for ( const auto& constant : sConstants ) {
		state.SetConstant ( -1, constant.mName, constant.mValue );
	}
}

//----------------------------------------------------------------//
// The colour's methods, then the transform's, then the prop's own: its
// setParent links all three inheritances.
void KGEProp::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEColor::RegisterInterfaceTable ( state );
	KGETransform::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getBounds",          _getBounds },
		{ "getDims",            _getDims },
		{ "getGrid",            _getGrid },
		{ "getIndex",           _getIndex },
		{ "getMaterial",        _getMaterial },
		{ "getPriority",        _getPriority },
		{ "getWorldBounds",     _getWorldBounds },
		{ "inside",             _inside },
		{ "setBillboard",       _setBillboard },
		{ "setBlendMode",       _setBlendMode },
		{ "setBounds",          _setBounds },
		{ "setColorGrid",       _setColorGrid },
		{ "setCullMode",        _setCullMode },
		{ "setDeck",            _setDeck },
		{ "setDepthMask",       _setDepthMask },
		{ "setDepthTest",       _setDepthTest },
		{ "setExpandForSort",   _setExpandForSort },
		{ "setGrid",            _setGrid },
		{ "setGridScale",       _setGridScale },
		{ "setIndex",           _setIndex },
		{ "setMaterial",        _setMaterial },
		{ "setParent",          _setParent },
		{ "setPriority",        _setPriority },
		{ "setRemapper",        _setRemapper },
		{ "setScissorRect",     _setScissorRect },
		{ "setSecondaryUV",     _setSecondaryUV },
		{ "setShader",          _setShader },
		{ "setTexture",         _setTexture },
		{ "setUVTransform",     _setUVTransform },
		{ "setVisible",         _setVisible },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: xMin, yMin, zMin, xMax, yMax, zMax = prop:getBounds ()
// Model bounds; nothing when they are empty or global.
int KGEProp::_getBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	USBox bounds;
	if ( self->GetPropBounds ( bounds ) != BOUNDS_OK ) return 0;
	return PushBox ( state, bounds );
}

//----------------------------------------------------------------//
// lua: width, height, depth = prop:getDims ()
int KGEProp::_getDims ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	USBox bounds;
	if ( self->GetPropBounds ( bounds ) != BOUNDS_OK ) return 0;
	state.PushFloat ( bounds.mMax.mX - bounds.mMin.mX );
	state.PushFloat ( bounds.mMax.mY - bounds.mMin.mY );
	state.PushFloat ( bounds.mMax.mZ - bounds.mMin.mZ );
	return 3;
}

//----------------------------------------------------------------//
// lua: grid = prop:getGrid ()
int KGEProp::_getGrid ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	if ( !self->mGrid.Get ()) return 0;
	state.PushObject ( self->mGrid.Get ());
	return 1;
}

//----------------------------------------------------------------//
// lua: index = prop:getIndex ()
int KGEProp::_getIndex ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	state.PushU32 ( self->mIndex );
	return 1;
}

//----------------------------------------------------------------//
// lua: material = prop:getMaterial ()
int KGEProp::_getMaterial ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	state.PushObject ( self->mMaterial.Get ());
	return 1;
}

//----------------------------------------------------------------//
// lua: priority = prop:getPriority ()
int KGEProp::_getPriority ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	if ( self->GetPriority () == UNASSIGNED_PRIORITY ) return 0;
	state.PushInt ( self->GetPriority ());
	return 1;
}

//----------------------------------------------------------------//
// lua: xMin, yMin, zMin, xMax, yMax, zMax = prop:getWorldBounds ()
// Only a prop filed by a partition has world bounds.
int KGEProp::_getWorldBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	if ( !self->GetPartition ()) return 0;
	self->ForceUpdate ();
	// the update may have taken the prop out of the partition
	KGEPartition* partition = self->GetPartition ();
	if ( !partition || partition->IsEmpty ( *self ) || partition->IsGlobal ( *self )) return 0;
	return PushBox ( state, self->GetBounds ());
}

//----------------------------------------------------------------//
// lua: inside = prop:inside ( [ x, [ y, [ z, [ pad ]]]])
int KGEProp::_inside ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	USMetaVec3D < float > point;
	point.Init ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ));
	state.PushBool ( self->Inside ( point, state.ValueOr < float >( 5, 0.0f )));
	return 1;
}

//----------------------------------------------------------------//
// lua: prop:setBillboard ( [ billboard ])
int KGEProp::_setBillboard ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->SetFlag ( FLAGS_BILLBOARD, state.ValueOr < bool >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setBlendMode ( [ mode ]) or prop:setBlendMode ( source, destination )
// Factors that are not GL blend factors and unknown modes are refused with a
// log line and change nothing.
int KGEProp::_setBlendMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )

	KGEBlendFactors blend;
	if ( state.IsOfType ( 2, LUA_TNUMBER ) && state.IsOfType ( 3, LUA_TNUMBER )) {
		double source = lua_tonumber ( L, 2 );
		double destination = lua_tonumber ( L, 3 );
		if ( !( IsBlendFactor ( source ) && IsBlendFactor ( destination ))) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEProp: setBlendMode refused factors %g, %g", source, destination );
			return 0;
		}
		blend.SetBlendFactors (( u32 )source, ( u32 )destination );
	}
	else if ( state.IsOfType ( 2, LUA_TNUMBER )) {
		double mode = lua_tonumber ( L, 2 );
		if ( !(( mode >= 0.0 ) && ( mode < KGEBlendFactors::TOTAL_BLEND_MODES ) && ( mode == std::floor ( mode )))) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEProp: setBlendMode refused mode %g", mode );
			return 0;
		}
		blend.SetBlendMode (( u32 )mode );
	}
	else {
		blend.SetBlendMode ( KGEBlendFactors::BLEND_NORMAL );
	}
	self->mBlendMode = blend;
	self->MarkDrawKeyDirty ();
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setBounds ( [ xMin, yMin, zMin, xMax, yMax, zMax ])
// Anything but six numbers clears the override.
int KGEProp::_setBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	bool override = state.CheckArgTypes ( 2, "NNNNNN", true );
	if ( override ) {
		USBox& box = self->mBoundsOverride;
		box.mMin.Init ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ));
		box.mMax.Init ( state.ValueOr < float >( 5, 0.0f ), state.ValueOr < float >( 6, 0.0f ), state.ValueOr < float >( 7, 0.0f ));
	}
	self->SetFlag ( FLAGS_OVERRIDE_BOUNDS, override );
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setColorGrid ( grid )
// Anything but a grid changes nothing.
int KGEProp::_setColorGrid ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	KGEGrid* grid = state.GetObjectArg < KGEGrid >( 2, true );
	if ( grid ) {
		self->mColorGrid.Set ( *self, grid );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setCullMode ( [ mode ])
int KGEProp::_setCullMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->mCullMode = state.ValueOr < s32 >( 2, 0 );
	self->MarkDrawKeyDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setDeck ( [ deck ])
// The prop's query mask follows the deck's content; without a deck no
// masked query sees it.
int KGEProp::_setDeck ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	KGEDeck* deck = state.GetObjectArg < KGEDeck >( 2, true );
	self->mDeck.Set ( *self, deck );
	self->MarkDrawKeyDirty ();
	self->SetMask ( deck ? deck->GetContentMask () : 0 );
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setDepthMask ( [ mask ])
int KGEProp::_setDepthMask ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->mDepthMask = state.ValueOr < bool >( 2, true );
	self->MarkDrawKeyDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setDepthTest ( [ function ])
int KGEProp::_setDepthTest ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->mDepthTest = state.ValueOr < s32 >( 2, 0 );
	self->MarkDrawKeyDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setExpandForSort ( [ expand ])
int KGEProp::_setExpandForSort ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->SetFlag ( FLAGS_EXPAND_FOR_SORT, state.ValueOr < bool >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setGrid ( grid, [ secondaryUV ])
// Anything but a grid changes nothing.
int KGEProp::_setGrid ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	KGEGrid* grid = state.GetObjectArg < KGEGrid >( 2, true );
	if ( grid ) {
		self->mGrid.Set ( *self, grid );
		self->mUseSecondaryUV = state.ValueOr < bool >( 3, false );
		self->MarkDrawKeyDirty ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setGridScale ( [ x, [ y ]])
int KGEProp::_setGridScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->mGridScale [ 0 ] = state.ValueOr < float >( 2, 1.0f );
	self->mGridScale [ 1 ] = state.ValueOr < float >( 3, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setIndex ( [ index ])
int KGEProp::_setIndex ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->mIndex = state.ValueOr < u32 >( 2, 1 );
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setMaterial ( [ material ])
int KGEProp::_setMaterial ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->mMaterial.Set ( *self, state.GetObjectArg < KGEMaterial >( 2, true ));
	self->MarkDrawKeyDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setParent ( [ parent ])
// Colour, transform and visibility follow the parent; nil lets go of all
// three.
int KGEProp::_setParent ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	KGENode* parent = state.GetObjectArg < KGENode >( 2, true );
	self->SetAttrLink ( AttrID < KGEColor >( INHERIT_COLOR ), parent, AttrID < KGEColor >( COLOR_TRAIT ));
	self->SetAttrLink ( AttrID < KGETransform >( INHERIT_TRANSFORM ), parent, AttrID < KGETransformBase >( TRANSFORM_TRAIT ));
	self->SetAttrLink ( AttrID < KGEProp >( ATTR_VISIBLE ), parent, AttrID < KGEProp >( ATTR_VISIBLE ));
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setPriority ( [ priority ])
// Without a number the prop takes its partition's next priority.
int KGEProp::_setPriority ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	if ( state.IsOfType ( 2, LUA_TNUMBER )) {
		self->SetPriority ( state.ValueOr < s32 >( 2, 0 ));
		return 0;
	}
	self->SetPriority ( UNASSIGNED_PRIORITY );
	if ( self->GetPartition ()) {
		self->GetPartition ()->AffirmPriority ( *self );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setRemapper ( [ remapper ])
int KGEProp::_setRemapper ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->SetDependencyLink ( self->mRemapper, state.GetObjectArg < KGEDeckRemapper >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setScissorRect ( [ scissorRect ])
int KGEProp::_setScissorRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->mScissorRect.Set ( *self, state.GetObjectArg < KGEScissorRect >( 2, true ));
	self->MarkDrawKeyDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setSecondaryUV ( [ x, [ y, [ width, [ height ]]]])
int KGEProp::_setSecondaryUV ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	float x = state.ValueOr < float >( 2, 0.0f );
	float y = state.ValueOr < float >( 3, 0.0f );
	self->mUseSecondaryUV = true;
	self->mSecondaryUVRect = { x, x + state.ValueOr < float >( 4, 1.0f ), y, y + state.ValueOr < float >( 5, 1.0f )};
	self->MarkDrawKeyDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setShader ( [ shader ])
int KGEProp::_setShader ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->SetDependencyLink ( self->mShader, state.GetObjectArg < KGEShader >( 2, true ));
	self->MarkDrawKeyDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: texture = prop:setTexture ( [ texture ])
// A texture, a multi-texture, or a file name, image, buffer or stream to load
// one from; anything else clears.
int KGEProp::_setTexture ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->mTexture.Set ( *self, KGETexture::TextureFromLuaArg ( state, 2 ));
	self->MarkDrawKeyDirty ();
	if ( !self->mTexture.Get ()) return 0;
	state.PushObject ( self->mTexture.Get ());
	return 1;
}

//----------------------------------------------------------------//
// lua: prop:setUVTransform ( [ transform ])
int KGEProp::_setUVTransform ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->SetDependencyLink ( self->mUVTransform, state.GetObjectArg < KGETransformBase >( 2, true ));
	self->MarkDrawKeyDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: prop:setVisible ( [ visible ])
int KGEProp::_setVisible ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEProp, "U" )
	self->SetVisible ( state.ValueOr < bool >( 2, true ));
	return 0;
}
