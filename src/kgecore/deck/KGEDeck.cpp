/*
 * Common drawing, bounds and graphics state for decks. A tile word carries an item code and flip
 * bits: the public draw calls resolve the word, move the flips into the scale and pass the bare
 * code to a DrawIndex form. Those forms build a quad look, and DrawQuads asks the subclass,
 * through DescribeQuads, for the item's quads and writes them to the device's batch. Bounds follow
 * a similar path through ComputeBounds, optionally answered by a separate bounds deck, and the
 * maximum bounds are cached until marked dirty.
 */
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/deck/KGEBoundsDeck.h"
#include "kgecore/deck/KGEDeckGfxState.h"
#include "kgecore/deck/KGEDeckQuads.h"
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/space/KGETransform.h"

//================================================================//
// KGEDeck
//================================================================//

//----------------------------------------------------------------//
bool KGEDeck::BindQuadDraw ( bool twoUV ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// Without a device the answer is false and WriteQuads gives up before writing anything.
	if ( !device ) return false;
	if ( twoUV ) {
		KGEQuadBrush::BindVertexFormatTwoUV ();
	}
	else {
		KGEQuadBrush::BindVertexFormat ();
	}
	// Vertices are handed over in model space and taken to clip space on the CPU.
	device->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );
	device->SetCPUUVFrames ( 0, 1 );
	return true;
}

//----------------------------------------------------------------//
bool KGEDeck::CheckSlotArg ( KGELuaState& state, int index, u32 size, u32& slot ) {
	// Lua counts from 1, so a missing argument means slot 0. An argument of 0 wraps to 4294967295,
	// which lies beyond any real size. The slot is set even when the answer is false, so callers
	// must test the answer before using it.
	slot = state.ValueOr < u32 >( index, 1 ) - 1;
	return KGELogMessages::CheckIndexPlusOne ( slot, size, state );
}

//----------------------------------------------------------------//
// A deck that does not describe quads has none.
bool KGEDeck::DescribeQuads ( u32, u32, KGEDeckQuads& ) const {
	// WriteQuads takes false as nothing to draw and leaves the device's bindings alone.
	return false;
}

//----------------------------------------------------------------//
// The z scale is not used by any item form of quads.
void KGEDeck::DrawIndex ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float, const u32* color ) {

	// Support is graded: this plain form needs QUAD_FORMS_PLAIN, while corner colors and second
	// UVs need QUAD_FORMS_ALL. A deck below the grade silently draws nothing.
	if ( this->mQuadForms < QUAD_FORMS_PLAIN ) return;
	KGEGfxBatch::Quad look = KGEQuadBrush::PlacedQuad ( xOff, yOff, zOff, xScale, yScale );
	this->DrawQuads ( index, look, color );
}

//----------------------------------------------------------------//
void KGEDeck::DrawIndexWithCornerColors ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float, u32 c0, u32 c1, u32 c2, u32 c3 ) {

	if ( this->mQuadForms < QUAD_FORMS_ALL ) return;
	const u32 colors [ 4 ] = { c0, c1, c2, c3 };
	KGEGfxBatch::Quad look = KGEQuadBrush::PlacedQuad ( xOff, yOff, zOff, xScale, yScale );
	// The look keeps only a pointer to this local array, so it must not be used after this call
	// returns.
	look.mCornerColors = colors;
	// A null color makes DrawQuads take the device's final color for the quad as a whole; the
	// corner colors travel separately in the look.
	this->DrawQuads ( index, look, nullptr );
}

//----------------------------------------------------------------//
// Without all four second UVs nothing is drawn.
void KGEDeck::DrawIndexWithUVQuad ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 ) {

	if (( this->mQuadForms < QUAD_FORMS_ALL ) || !( uv0 && uv1 && uv2 && uv3 )) return;
	// The four points may lie anywhere in memory; the look needs them as one array.
	const USMetaVec2D < float > secondUVs [ 4 ] = { *uv0, *uv1, *uv2, *uv3 };
	KGEGfxBatch::Quad look = KGEQuadBrush::PlacedQuad ( xOff, yOff, zOff, xScale, yScale );
	look.mSecondUVs = secondUVs;
	// The color comes by value here, so its address is never null and the device's color is not
	// used.
	this->DrawQuads ( index, look, &color );
}

//----------------------------------------------------------------//
// Without a rectangle nothing is drawn.
void KGEDeck::DrawIndexWithUVRect ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float, const u32* color, const USRect* uvRect ) {

	if (( this->mQuadForms < QUAD_FORMS_ALL ) || !uvRect ) return;
	USMetaVec2D < float > secondUVs [ 4 ];
	// Spreads the rectangle over the four corners, so the rest runs as in the UV quad form.
	KGEQuadBrush::RectUVs ( *uvRect, secondUVs );
	KGEGfxBatch::Quad look = KGEQuadBrush::PlacedQuad ( xOff, yOff, zOff, xScale, yScale );
	look.mSecondUVs = secondUVs;
	this->DrawQuads ( index, look, color );
}

//----------------------------------------------------------------//
void KGEDeck::DrawRunItem ( u32 word, KGEDeckRemapper* remapper, u32 color, KGEGfxBatch& batch ) const {

	if ( !Resolve ( word, remapper )) return;
	// Offset 0 and scale 1 leave the item where the deck defines it; only the flips alter the
	// scale.
	KGEGfxBatch::Quad look = KGEQuadBrush::PlacedQuad ( 0.0f, 0.0f, 0.0f, FlipScale ( word, TILE_X_FLIP, 1.0f ), FlipScale ( word, TILE_Y_FLIP, 1.0f ));
	look.mColor = color;
	KGEDeckQuads quads ( look );
	// Binding is off: the caller must have bound the quad format before drawing a run, and
	// supplies the color and batch as well, so the device is not looked up per item.
	this->WriteQuads ( word & TILE_CODE_MASK, quads, batch, false );
}

//----------------------------------------------------------------//
inline void KGEDeck::WriteQuads ( u32 index, KGEDeckQuads& quads, KGEGfxBatch& batch, bool bind ) const {

	// Describing comes before binding, because an item without quads should not touch the device,
	// and the choice of vertex format is read from the look in quads.
	if ( !this->DescribeQuads ( index, 0, quads )) return;
	if ( bind && !BindQuadDraw ( quads.GetLook ().mSecondUVs != nullptr )) return;
	// The answer tells whether anything is left after the first quad, so a single-quad item skips
	// WriteRest.
	if ( quads.WriteFirst ( batch )) {
		this->WriteRest ( index, quads, batch );
	}
}

//----------------------------------------------------------------//
void KGEDeck::WriteRest ( u32 index, KGEDeckQuads& quads, KGEGfxBatch& batch ) const {

	// Starts at 1, as WriteFirst has already dealt with quad 0 of the first page.
	quads.WriteFrom ( 1, batch );
	// An item too large for one page is described again from where the last page stopped. A resume
	// of 16, for example, asks for the quads from 16 on and writes that new page from its start.
	// Since 0 ends the loop, a deck's DescribeQuads has to reach the end of its item sooner or
	// later.
	for ( u32 first = quads.GetResume (); first; first = quads.GetResume ()) {
		quads.NextPage ();
		this->DescribeQuads ( index, first, quads );
		quads.WriteFrom ( 0, batch );
	}
}

//----------------------------------------------------------------//
void KGEDeck::DrawQuads ( u32 index, KGEGfxBatch::Quad& look, const u32* color ) const {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	// Filled in before the look goes into quads, so that every page is written with the same
	// color. The device's final color stands in when the caller gives none.
	look.mColor = color ? *color : device->GetFinalColor32 ();
	KGEDeckQuads quads ( look );
	this->WriteQuads ( index, quads, device->GetBatch (), true );
}

//----------------------------------------------------------------//
void KGEDeck::Draw ( u32 word, KGEDeckRemapper* remapper ) {
	// The null color leaves the choice to the device's final color.
	this->DrawOffset ( word, remapper, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, nullptr );
}

//----------------------------------------------------------------//
void KGEDeck::DrawOffset ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color ) {
	if ( !Resolve ( word, remapper )) return;
	// FlipScale merges the flip bits with the caller's scale and the mask removes them from the
	// index, so the item forms never see a flip. There is no flip in z, whose scale passes through
	// unchanged.
	this->DrawIndex ( word & TILE_CODE_MASK, xOff, yOff, zOff, FlipScale ( word, TILE_X_FLIP, xScale ), FlipScale ( word, TILE_Y_FLIP, yScale ), zScale, color );
}

//----------------------------------------------------------------//
void KGEDeck::DrawOffsetWithCornerColors ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, u32 c0, u32 c1, u32 c2, u32 c3 ) {
	if ( !Resolve ( word, remapper )) return;
	this->DrawIndexWithCornerColors ( word & TILE_CODE_MASK, xOff, yOff, zOff, FlipScale ( word, TILE_X_FLIP, xScale ), FlipScale ( word, TILE_Y_FLIP, yScale ), zScale, c0, c1, c2, c3 );
}

//----------------------------------------------------------------//
void KGEDeck::DrawOffsetWithUVQuad ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 ) {
	if ( !Resolve ( word, remapper )) return;
	this->DrawIndexWithUVQuad ( word & TILE_CODE_MASK, xOff, yOff, zOff, FlipScale ( word, TILE_X_FLIP, xScale ), FlipScale ( word, TILE_Y_FLIP, yScale ), zScale, color, uv0, uv1, uv2, uv3 );
}

//----------------------------------------------------------------//
void KGEDeck::DrawOffsetWithUVRect ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color, const USRect* uvRect ) {
	if ( !Resolve ( word, remapper )) return;
	this->DrawIndexWithUVRect ( word & TILE_CODE_MASK, xOff, yOff, zOff, FlipScale ( word, TILE_X_FLIP, xScale ), FlipScale ( word, TILE_Y_FLIP, yScale ), zScale, color, uvRect );
}

//----------------------------------------------------------------//
void KGEDeck::DrawWithSecondaryUV ( u32 word, KGEDeckRemapper* remapper, const USRect* uvRect ) {
	// Needs a deck that supports all quad forms and a rectangle; otherwise nothing is drawn.
	this->DrawOffsetWithUVRect ( word, remapper, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, nullptr, uvRect );
}

//----------------------------------------------------------------//
USBox KGEDeck::FlatBox ( const USRect& rect ) {
	USBox box;
	// Init takes the y maximum before the y minimum and the z pair last, so the order of these
	// arguments matters; swapping the y values would give an inverted box.
	box.Init ( rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMin, 0.0f, 0.0f );
	return box;
}

//----------------------------------------------------------------//
void KGEDeck::GetMappedBounds ( u32 word, KGEDeckRemapper* remapper, USBox& bounds ) {

	if ( remapper ) {
		// The word itself is replaced, so both the code and the flip bits used below are the
		// remapped ones.
		word = remapper->Remap ( word );
	}
	// The bounds deck is asked through ComputeBounds, not through this method, so a bounds deck
	// set on it in turn is not followed.
	KGEDeck* source = this->mBoundsDeck.Get () ? static_cast < KGEDeck* >( this->mBoundsDeck.Get ()) : this;
	source->ComputeBounds ( bounds, word & TILE_CODE_MASK );

	if ( word & TILE_FLIP_MASK ) {
		bounds.ScaleAxes ({ FlipScale ( word, TILE_X_FLIP, 1.0f ), FlipScale ( word, TILE_Y_FLIP, 1.0f ), 1.0f });
		// Mirroring an axis exchanges its ends: 1 to 3 becomes -1 to -3, and Bless puts it back in
		// order as -3 to -1.
		bounds.Bless ();
	}
}

//----------------------------------------------------------------//
// The mirror image is grown in so that the box holds every item in every
// flip.
const USBox& KGEDeck::GetMaxBounds () {

	// Worked out on the first call after the deck was marked dirty. Code that changes an item's
	// extent must call SetBoundsDirty, or the old box is returned.
	if ( this->mMaxBoundsDirty ) {
		this->ComputeMaxBounds ( this->mMaxBounds );
		// For x from 1 to 3 the scaled copy runs from -1 to -3, Bless orders it to -3 to -1, and
		// growing by it gives -3 to 3. Without Bless the copy would be inverted when it is merged.
		USBox mirror = this->mMaxBounds;
		mirror.Scale ( -1.0f );
		mirror.Bless ();
		this->mMaxBounds.Grow ( mirror );
		this->mMaxBoundsDirty = false;
	}
	return this->mMaxBounds;
}

//----------------------------------------------------------------//
void KGEDeck::GetGfxState ( KGEDeckGfxState& state ) {

	// A material wins over a shader, and a shader over the default one, so a shader set on a deck
	// with a material has no effect until the material is cleared.
	if ( this->mMaterial.Get ()) {
		state.SetMaterial ( this->mMaterial.Get ());
	}
	else if ( this->mShader.Get ()) {
		state.SetShader ( this->mShader.Get ());
	}
	else if ( KGEShaderMgr* shaders = KGEShaderMgr::Find ()) {
		state.SetShader ( shaders->GetShader ( this->mDefaultShader ));
	}
	// Passed on in every case, null included.
	state.SetTexture ( this->mTexture.Get ());
}

//----------------------------------------------------------------//
bool KGEDeck::Inside ( u32 word, KGEDeckRemapper* remapper, const USMetaVec2D < float >& point ) {

	USBox box = this->GetBounds ( word, remapper );
	// The edges count as inside, so a point on the border shared by two items hits both. The box's
	// z range is ignored.
	return ( box.mMin.mX <= point.mX ) && ( point.mX <= box.mMax.mX ) && ( box.mMin.mY <= point.mY ) && ( point.mY <= box.mMax.mY );
}

//----------------------------------------------------------------//
KGEDeck::KGEDeck () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEDeck::~KGEDeck () {
	// Set takes the owning object as well, so the references are dropped here, while this deck can
	// still be named as their owner.
	this->mMaterial.Set ( *this, nullptr );
	this->mShader.Set ( *this, nullptr );
	this->mTexture.Set ( *this, nullptr );
	this->mBoundsDeck.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
void KGEDeck::ReadCorners ( KGELuaState& state, int first, USMetaVec2D < float > corners [ 4 ]) {
	for ( int i = 0; i < 4; ++i ) {
		// Arguments come as x, y pairs: with first at 3, corner 0 reads 3 and 4 and corner 3 reads
		// 9 and 10. Missing numbers count as 0.
		corners [ i ].Init ( state.ValueOr < float >( first + 2 * i, 0.0f ), state.ValueOr < float >( first + 1 + 2 * i, 0.0f ));
	}
}

//----------------------------------------------------------------//
u32 KGEDeck::Remap ( u32 word, const KGEDeckRemapper& remapper ) {
	return remapper.Remap ( word );
}

//----------------------------------------------------------------//
const USAffine3D* KGEDeck::UpdatedTransformArg ( KGELuaState& state ) {
	// The transform is expected in argument 2; anything else gives null, which callers must test
	// for.
	KGETransform* transform = state.GetObjectArg < KGETransform >( 2, true );
	if ( !transform ) return nullptr;
	// Brings the matrix up to date before it is read, so changes still pending on the transform
	// are included.
	transform->ForceUpdate ();
	// The matrix belongs to the transform, so the pointer must not be kept beyond the transform's
	// life.
	return &transform->GetLocalToWorldMtx ();
}

//----------------------------------------------------------------//
USBox KGEDeck::ZeroBox () {
	return FlatBox ({ 0.0f, 0.0f, 0.0f, 0.0f });
}

//================================================================//
// KGEDeck: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEDeck::RegisterClassTable ( KGELuaState& ) {
}

//----------------------------------------------------------------//
void KGEDeck::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "setBoundsDeck",      _setBoundsDeck },
		{ "setMaterial",        _setMaterial },
		{ "setShader",          _setShader },
		{ "setTexture",         _setTexture },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: deck:setBoundsDeck ( [ boundsDeck ])
// nil, or any other object, clears.
int KGEDeck::_setBoundsDeck ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDeck, "U" )
	self->mBoundsDeck.Set ( *self, state.GetObjectArg < KGEBoundsDeck >( 2, true ));
	// Nothing is marked as changed, because GetMappedBounds looks the bounds deck up afresh on
	// each call.
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setMaterial ( material )
int KGEDeck::_setMaterial ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDeck, "UU" )
	self->mMaterial.Set ( *self, state.GetObjectArg < KGEMaterial >( 2, true ));
	// Material, shader and texture all feed GetGfxState, so each of their setters has to mark the
	// change.
	self->MarkGfxStateChanged ();
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setShader ( shader )
int KGEDeck::_setShader ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDeck, "UU" )
	self->mShader.Set ( *self, state.GetObjectArg < KGEShader >( 2, true ));
	// Marked even while a material hides the shader, since the setter does not look at which of
	// them is in use.
	self->MarkGfxStateChanged ();
	return 0;
}

//----------------------------------------------------------------//
// lua: texture = deck:setTexture ( [ texture ])
// A texture, a multi-texture, or a file name, image, buffer or stream to load
// one from; anything else clears.
int KGEDeck::_setTexture ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDeck, "U" )
	self->mTexture.Set ( *self, KGETexture::TextureFromLuaArg ( state, 2 ));
	self->MarkGfxStateChanged ();
	// The texture is handed back so that a script which passed a file name or image can reach the
	// object made from it; after clearing there is no return value.
	if ( !self->mTexture.Get ()) return 0;
	state.PushObject ( self->mTexture.Get ());
	return 1;
}
