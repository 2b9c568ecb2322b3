#include "kgecore/scene/KGELayer.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGEScopeHold.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEFrameBuffer.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/scene/KGECamera.h"
#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGEPartitionResultMgr.h"
#include "kgecore/gfx/KGEViewport.h"
#include "uslscore/profile/USProfilerScope.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const CALLER = "KGELayer";

// Offset of the second point of wndToWorld's ray, in window depth units.
const float RAY_DEPTH = 0.1f;

// How many props ahead of the one drawn the next ones are asked into the
// cache: about the time a cache miss takes to come in.
const u32 PREFETCH_DISTANCE = 4;

//----------------------------------------------------------------//
USMatrix4x4 Widened ( const USAffine3D& affine ) {
	USMatrix4x4 mtx;
	mtx.InitAffine ( affine );
	return mtx;
}

//----------------------------------------------------------------//
// The point divided by its own w, whatever w is.
USMetaVec3D < float > ProjectPoint ( const USMatrix4x4& mtx, float x, float y, float z ) {
	USMetaVec3D < float > point;
	point.Init ( x, y, z );
	mtx.Project ( point );
	return point;
}

//----------------------------------------------------------------//
// The layer drawing now, so that a layer drawn inside it can give the
// device back to it.
KGELayer*& DrawingLayer () {
	static KGELayer* layer = nullptr;
	return layer;
}

//================================================================//
// HeldResults
//================================================================//
// The props of a layer's results, held while it walks them: a deck's script
// may take any of them out of the partition and delete it, or leave it to
// the collector, before the walk reaches it. Held as a scope hold is
// (KGEScopeHold): a script that ends the process during the walk leaves
// them to the end of the context.
class HeldResults :
	public KGEGlobalsFinalizer {
private:

	const KGEPartitionResult*   mResults;
	u32                         mCount;

	//----------------------------------------------------------------//
	void Drop () {
		u32 count = this->mCount;
		this->mCount = 0;
		for ( u32 i = 0; i < count; ++i ) {
			this->mResults [ i ].mProp->Release ();
		}
	}

public:

	//----------------------------------------------------------------//
	void OnGlobalsFinalize () override {
		this->Drop ();
	}

	//----------------------------------------------------------------//
	HeldResults ( const KGEPartitionResultBuffer& buffer, u32 count ) :
		mResults ( buffer.GetResults ()),
		mCount ( count ) {
		for ( u32 i = 0; i < count; ++i ) {
			this->mResults [ i ].mProp->Retain ();
		}
	}

	//----------------------------------------------------------------//
	~HeldResults () override {
		this->Drop ();
	}

	HeldResults ( const HeldResults& ) = delete;
	HeldResults& operator = ( const HeldResults& ) = delete;
};

} // namespace

//================================================================//
// KGELayer
//================================================================//

//----------------------------------------------------------------//
// The partition's userdata is made now, so scripts reach the same object
// that the layer holds.
void KGELayer::AffirmPartition () {

	if ( this->mPartition.Get ()) return;
	KGEPartition* partition = new KGEPartition ();
	this->mPartition.Set ( *this, partition );
	KGELuaStateGuard state = partition->PushUserdataScoped ();
	if ( !state.IsNull ()) {
		state.PopValues ( 1 );
	}
}

//----------------------------------------------------------------//
// A view whose matrices would not be finite draws nothing: the warning
// names the layer.
bool KGELayer::CanProject () const {

	const KGEViewport* viewport = this->mViewport.Get ();
	if ( !viewport ) return false;
	const KGECamera* camera = this->mCamera.Get ();
	return camera ? camera->CanProject ( *viewport, CALLER ) : viewport->CanProject ( CALLER );
}

//----------------------------------------------------------------//
// The partition yields no props, the frame buffer declines or the layer is
// already drawing: every path that got the device ends with the flush.
void KGELayer::Draw ( s32 subPrimID ) {

	if ( !this->CanProject ()) return;

	static const USHashedString sGpuZoneType ( "KGELayer" );
	KGEGpuZoneScope gpuZone ( sGpuZoneType, this->mDebugName.GetText ());

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;

	if ( this->mDrawing ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGELayer: the layer stands in a partition that it draws itself; it is not drawn inside itself" );
		return;
	}

	// a deck's script may drop or delete the layer while it draws
	KGEScopeHold hold ( this );
	KGELayer* outer = DrawingLayer ();
	DrawingLayer () = this;
	this->mDrawing = true;

	// the reset drops what the batch holds: an outer pass's vertices are
	// drawn first
	if ( outer ) {
		device->Flush ();
	}
	device->SetDebugDrawMode ( this->mDebugMode );
	device->ResetState ();

	if ( this->LoadView ( false )) {
		this->DrawProps ();
	}

	device->Flush ();
	device->SetDebugDrawMode ( KGEGfxDevice::DBG_DISABLED );

	this->mDrawing = false;
	DrawingLayer () = outer;
	if ( outer ) {
		outer->LoadView ( true );
		device->SetLayerTintColor ( outer->GetFinalColor ());
		device->SetDebugDrawMode ( outer->mDebugMode );
	}
}

//----------------------------------------------------------------//
void KGELayer::DrawDebugLines ( const KGEPartitionResultBuffer& buffer, u32 count ) {

	KGEGfxDevice& device = *KGEGfxDevice::Find ();
	device.SetLayerTintColorRGBA ( 1.0f, 1.0f, 1.0f, 1.0f );
	KGEDraw::Bind ();

	const KGEPartitionResult* results = buffer.GetResults ();
	for ( u32 i = 0; i < count; ++i ) {
		results [ i ].mProp->DrawDebug ( results [ i ].mSubPrimID );
	}
}

//----------------------------------------------------------------//
// The results stay this layer's while it walks them: a scope gives a
// layer or a query inside the walk a buffer of its own.
void KGELayer::DrawProps () {

	if ( !this->mPartition.Get ()) return;

	KGEPartitionResultMgr::Scope scope ( KGEPartitionResultMgr::Get ());
	KGEPartitionResultBuffer& buffer = scope.Buffer ();

	u32 count = this->GatherProps ( buffer );
	if ( !count ) return;

	{
		static USProfilerZone sZone ( "KGELayer sorting" );
		USProfilerScope profile ( sZone );
		buffer.GenerateKeys ( this->mSortMode, this->mSortScale.mX, this->mSortScale.mY, this->mSortScale.mZ, this->mSortScale.mW );
		count = buffer.Sort ( this->mSortMode );
	}

	KGEGfxDevice::Find ()->SetLayerTintColor ( this->GetFinalColor ());
	HeldResults held ( buffer, count );
	this->DrawVisibleProps ( buffer, count );

	if ( this->mShowDebugLines ) {
		this->DrawDebugLines ( buffer, count );
	}
}

//----------------------------------------------------------------//
// In sorted order, in runs of props with equal draw keys: the first loads
// the state, the others write their deck items over it.
void KGELayer::DrawVisibleProps ( KGEPartitionResultBuffer& buffer, u32 count ) {

	static USProfilerZone sZone ( "KGELayer::DrawVisibleProps" );
	USProfilerScope profile ( sZone );

	KGEGfxDevice& device = *KGEGfxDevice::Find ();
	const KGEPartitionResult* results = buffer.GetResults ();
	// the last few props were fetched ahead already
	const u32 fetching = ( count > PREFETCH_DISTANCE ) ? count - PREFETCH_DISTANCE : 0;
	auto next = [ & ]( u32 i ) -> KGEProp& {
		if ( i < fetching ) {
			results [ i + PREFETCH_DISTANCE ].mProp->PrefetchForDraw ();
		}
		return *results [ i ].mProp;
	};

	KGEDrawKey run;
	u32 i = 0;
	while ( i < count ) {
		const s32 subPrimID = results [ i ].mSubPrimID;
		KGEProp& first = next ( i++ );
		if ( !first.DrawStartingRun ( subPrimID, run )) continue;
		const bool pushTransforms = device.ShaderTakesTransforms ();
		while (( i < count ) && next ( i ).DrawInRun ( run, device, pushTransforms )) {
			++i;
		}
	}
}

//----------------------------------------------------------------//
u32 KGELayer::GatherProps ( KGEPartitionResultBuffer& buffer ) {

	static USProfilerZone sZone ( "KGELayer culling" );
	USProfilerScope profile ( sZone );

	KGEGfxDevice& device = *KGEGfxDevice::Find ();
	const USFrustum& frustum = device.GetViewVolume ();
	u32 fields = KGEPartitionResultBuffer::FieldsFor ( this->mSortMode );
	if ( this->mLayerFlags & FLAGS_PARTITION_CULL_2D ) {
		return this->mPartition.Get ()->GatherPropsInRect ( buffer, nullptr, frustum.mAABB, QUERY_MASK, fields );
	}
	return this->mPartition.Get ()->GatherPropsInFrustum ( buffer, nullptr, frustum, device.GetViewProjMatrix (), QUERY_MASK, fields );
}

//----------------------------------------------------------------//
USMatrix4x4 KGELayer::GetBillboardMtx () const {
	USMatrix4x4 mtx;
	mtx.Ident ();
	if ( this->mCamera.Get ()) {
		mtx = this->mCamera.Get ()->GetBillboardMtx ();
	}
	return mtx;
}

//----------------------------------------------------------------//
float KGELayer::GetFitting ( const USRect& worldRect, float hPad, float vPad ) const {

	const KGEViewport* viewport = this->mViewport.Get ();
	if ( !( this->mCamera.Get () && viewport )) return 1.0f;

	float height = ( fabsf ( viewport->mYMax - viewport->mYMin ) - ( 2.0f * vPad )) / fabsf ( worldRect.mYMax - worldRect.mYMin );
	float width = ( fabsf ( viewport->mXMax - viewport->mXMin ) - ( 2.0f * hPad )) / fabsf ( worldRect.mXMax - worldRect.mXMin );
	return std::min ( height, width );
}

//----------------------------------------------------------------//
// Only called with a viewport.
USMatrix4x4 KGELayer::GetProjMtx () const {
	const KGEViewport& viewport = *this->mViewport.Get ();
	return this->mCamera.Get () ? this->mCamera.Get ()->GetProjMtx ( viewport ) : viewport.GetProjMtx ();
}

//----------------------------------------------------------------//
u32 KGELayer::GetPropBounds ( USBox& bounds ) {

	const KGEViewport* viewport = this->mViewport.Get ();
	if ( !viewport ) return BOUNDS_EMPTY;
	bounds.Init ( viewport->mXMin, viewport->mYMax, viewport->mXMax, viewport->mYMin, 0.0f, 0.0f );
	return BOUNDS_OK;
}

//----------------------------------------------------------------//
// The camera's translation scaled by the parallax factors.
USMatrix4x4 KGELayer::GetViewMtx () const {

	USMatrix4x4 mtx;
	mtx.Ident ();
	if ( this->mCamera.Get ()) {
		mtx = this->mCamera.Get ()->GetViewMtx ();
		mtx.m [ 12 ] *= this->mParallax.mX;
		mtx.m [ 13 ] *= this->mParallax.mY;
		mtx.m [ 14 ] *= this->mParallax.mZ;
	}
	return mtx;
}

//----------------------------------------------------------------//
// A layer without a viewport draws nothing: the props that ask for its view
// (to cull or ready their frame) are given the identity.
USMatrix4x4 KGELayer::GetViewProjMtx () const {
	USMatrix4x4 mtx;
	mtx.Ident ();
	if ( !this->mViewport.Get ()) return mtx;
	mtx = this->GetViewMtx ();
	mtx.Append ( this->GetProjMtx ());
	return mtx;
}

//----------------------------------------------------------------//
// A singular matrix is kept as it is.
USMatrix4x4 KGELayer::GetWndToWorldMtx () const {
	USMatrix4x4 mtx = this->GetWorldToWndMtx ();
	USMatrix4x4 inverse = mtx;
	inverse.Inverse ( mtx );
	return inverse;
}

//----------------------------------------------------------------//
// A view that cannot project counts as none: its matrices are not finite.
USMatrix4x4 KGELayer::GetWorldToWndMtx () const {

	USMatrix4x4 mtx;
	mtx.Ident ();
	if ( this->CanProject ()) {
		mtx = this->GetViewProjMtx ();
		mtx.Append ( this->mViewport.Get ()->GetNormToWndMtx ());
	}
	mtx.Append ( Widened ( this->GetLocalToWorldMtx ()));
	return mtx;
}

//----------------------------------------------------------------//
// Layer links of props are set by the layer only.
void KGELayer::InsertProp ( KGEProp& prop ) {

	if ( this->IsOwnProp ( &prop )) return;
	prop.SetLayer ( this );
	this->AffirmPartition ();
	this->mPartition.Get ()->InsertProp ( prop );
	prop.ScheduleUpdate ();
}

//----------------------------------------------------------------//
bool KGELayer::IsOwnProp ( const KGEProp* prop ) const {
	return prop == static_cast < const KGEProp* >( this );
}

//----------------------------------------------------------------//
KGELayer::KGELayer () :
	mDebugMode (( u16 )KGEGfxDevice::DBG_DISABLED ) {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEProp )
	RTTI_END

	this->SetMask ( QUERY_MASK );
}

//----------------------------------------------------------------//
KGELayer::~KGELayer () {
	this->mCamera.Set ( *this, nullptr );
	this->mViewport.Set ( *this, nullptr );
	this->mPartition.Set ( *this, nullptr );
	this->mFrameBuffer.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// The target, viewport, matrices, billboard and frustum of this layer;
// false when the frame buffer declines this frame or the viewport is gone,
// so nothing is drawn.
// Resuming after an inner pass binds the target without clearing it.
bool KGELayer::LoadView ( bool resume ) {

	KGEGfxDevice& device = *KGEGfxDevice::Find ();
	if ( resume ) {
		device.ResumeFrameBuffer ( this->mFrameBuffer.Get ());
	}
	else if ( !device.SetFrameBuffer ( this->mFrameBuffer.Get ())) {
		return false;
	}

	// a script run by a layer inside may have taken the viewport away
	const KGEViewport* viewport = this->mViewport.Get ();
	if ( !viewport ) return false;
	USRect rect = viewport->GetRect ();
	if ( !this->mFrameBuffer.Get ()) {
		Widened ( this->GetLocalToWorldMtx ()).TransformRect ( rect );
	}
	device.SetViewport ( rect );

	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_WORLD );
	device.SetVertexTransform ( KGEGfxDevice::VTX_VIEW, this->GetViewMtx ());
	device.SetVertexTransform ( KGEGfxDevice::VTX_PROJ, this->GetProjMtx ());
	device.SetBillboardMatrix ( this->GetBillboardMtx ());
	device.RebuildFrustum ();
	return true;
}

//----------------------------------------------------------------//
void KGELayer::RemoveProp ( KGEProp& prop ) {

	if ( this->IsOwnProp ( &prop )) return;
	prop.SetLayer ( nullptr );
	if ( this->mPartition.Get ()) {
		this->mPartition.Get ()->RemoveProp ( prop );
		prop.ScheduleUpdate ();
	}
}

//----------------------------------------------------------------//
void KGELayer::Render () {

	static USProfilerZone sZone ( "KGELayer::Render" );
	USProfilerScope profile ( sZone );

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->SetDefaultView ();
	device->SetTintApplies (( this->mLayerFlags & FLAGS_ENABLE_GLOBAL_TINT ) != 0 );
	this->Draw ( -1 );
}

//----------------------------------------------------------------//
void KGELayer::SetCamera ( KGECamera* camera ) {
	this->mCamera.Set ( *this, camera );
}

//----------------------------------------------------------------//
void KGELayer::SetFrameBuffer ( KGEFrameBuffer* frameBuffer ) {
	this->mFrameBuffer.Set ( *this, frameBuffer );
}

//----------------------------------------------------------------//
void KGELayer::SetPartition ( KGEPartition* partition ) {
	this->mPartition.Set ( *this, partition );
}

//----------------------------------------------------------------//
void KGELayer::SetViewport ( KGEViewport* viewport ) {
	this->mViewport.Set ( *this, viewport );
}

//================================================================//
// KGELayer: Lua
//================================================================//

//----------------------------------------------------------------//
void KGELayer::RegisterClassTable ( KGELuaState& state ) {

	KGEProp::RegisterClassTable ( state );

	static const struct { const char* mName; u32 mValue; } sConstants [] = {
		{ "SORT_NONE",                  SORT_NONE },
		{ "SORT_ISO",                   SORT_ISO },
		{ "SORT_PRIORITY_ASCENDING",    SORT_PRIORITY_ASCENDING },
		{ "SORT_PRIORITY_DESCENDING",   SORT_PRIORITY_ASCENDING | SORT_DESCENDING },
		{ "SORT_X_ASCENDING",           SORT_X_ASCENDING },
		{ "SORT_X_DESCENDING",          SORT_X_ASCENDING | SORT_DESCENDING },
		{ "SORT_Y_ASCENDING",           SORT_Y_ASCENDING },
		{ "SORT_Y_DESCENDING",          SORT_Y_ASCENDING | SORT_DESCENDING },
		{ "SORT_Z_ASCENDING",           SORT_Z_ASCENDING },
		{ "SORT_Z_DESCENDING",          SORT_Z_ASCENDING | SORT_DESCENDING },
		{ "SORT_VECTOR_ASCENDING",      SORT_VECTOR_ASCENDING },
		{ "SORT_VECTOR_DESCENDING",     SORT_VECTOR_ASCENDING | SORT_DESCENDING },
	};
	for ( const auto& constant : sConstants ) {
		state.SetConstant ( -1, constant.mName, constant.mValue );
	}
}

//----------------------------------------------------------------//
void KGELayer::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEProp::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "clear",                  _clear },
		{ "enableGlobalTintColor",  _enableGlobalTintColor },
		{ "getDebugMode",           _getDebugMode },
		{ "getFitting",             _getFitting },
		{ "getPartition",           _getPartition },
		{ "getSortMode",            _getSortMode },
		{ "getSortScale",           _getSortScale },
		{ "insertProp",             _insertProp },
		{ "removeProp",             _removeProp },
		{ "setBox2DWorld",          _setBox2DWorld },
		{ "setCamera",              _setCamera },
		{ "setCpSpace",             _setCpSpace },
		{ "setDebugMode",           _setDebugMode },
		{ "setDebugName",           _setDebugName },
		{ "setFrameBuffer",         _setFrameBuffer },
		{ "setParallax",            _setParallax },
		{ "setPartition",           _setPartition },
		{ "setPartitionCull2D",     _setPartitionCull2D },
		{ "setSortMode",            _setSortMode },
		{ "setSortScale",           _setSortScale },
		{ "setViewport",            _setViewport },
		{ "showDebugLines",         _showDebugLines },
		{ "wndToWorld",             _wndToWorld },
		{ "worldToWnd",             _worldToWnd },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// Argument 2 of the type, or none for nil or any other value.
template < typename TYPE >
int KGELayer::SetReference ( lua_State* L, KGELuaSharedPtr < TYPE > KGELayer::*slot, const char* letters ) {
	KGE_LUA_SETUP ( KGELayer, letters )
	( self->*slot ).Set ( *self, state.GetObjectArg < TYPE >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:clear ()
// The props keep their layer link.
int KGELayer::_clear ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	if ( self->mPartition.Get ()) {
		self->mPartition.Get ()->Clear ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:enableGlobalTintColor ([ enable ])
int KGELayer::_enableGlobalTintColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	bool enable = state.ValueOr < bool >( 2, true );
	self->mLayerFlags = enable ? ( self->mLayerFlags | FLAGS_ENABLE_GLOBAL_TINT ) : ( self->mLayerFlags & ~FLAGS_ENABLE_GLOBAL_TINT );
	return 0;
}

//----------------------------------------------------------------//
// lua: mode = layer:getDebugMode ()
int KGELayer::_getDebugMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	state.PushU32 ( self->mDebugMode );
	return 1;
}

//----------------------------------------------------------------//
// lua: x, y, scale = layer:getFitting ( xMin, yMin, xMax, yMax, [ xPad, yPad ])
int KGELayer::_getFitting ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "UNNNN" )
	if ( !KGENumberArgs::AreFinite ( state, 6, 7 )) return 0;

	USRect rect;
	rect.Init ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ));
	rect.Bless ();
	float fitting = self->GetFitting ( rect, state.ValueOr < float >( 6, 0.0f ), state.ValueOr < float >( 7, 0.0f ));

	state.PushFloat ( rect.mXMin + (( rect.mXMax - rect.mXMin ) * 0.5f ));
	state.PushFloat ( rect.mYMin + (( rect.mYMax - rect.mYMin ) * 0.5f ));
	state.PushFloat ( fitting );
	return 3;
}

//----------------------------------------------------------------//
// lua: partition = layer:getPartition ()
int KGELayer::_getPartition ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	if ( !self->mPartition.Get ()) return 0;
	state.PushObject ( self->mPartition.Get ());
	return 1;
}

//----------------------------------------------------------------//
// lua: mode = layer:getSortMode ()
int KGELayer::_getSortMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	state.PushU32 ( self->mSortMode );
	return 1;
}

//----------------------------------------------------------------//
// lua: x, y, priority = layer:getSortScale ()
int KGELayer::_getSortScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	state.PushFloat ( self->mSortScale.mX );
	state.PushFloat ( self->mSortScale.mY );
	state.PushFloat ( self->mSortScale.mW );
	return 3;
}

//----------------------------------------------------------------//
// lua: layer:insertProp ( prop )
int KGELayer::_insertProp ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "UU" )
	KGEProp* prop = state.GetObjectArg < KGEProp >( 2, true );
	if ( prop ) {
		self->InsertProp ( *prop );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:removeProp ( prop )
int KGELayer::_removeProp ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "UU" )
	KGEProp* prop = state.GetObjectArg < KGEProp >( 2, true );
	if ( prop ) {
		self->RemoveProp ( *prop );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setBox2DWorld ( world )
// There is no physics binding: accepted and ignored.
int KGELayer::_setBox2DWorld ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "UU" )
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setCamera ([ camera ])
int KGELayer::_setCamera ( lua_State* L ) {
	return SetReference ( L, &KGELayer::mCamera, "U" );
}

//----------------------------------------------------------------//
// lua: layer:setCpSpace ( space )
// There is no physics binding: accepted and ignored.
int KGELayer::_setCpSpace ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "UU" )
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setDebugMode ([ mode ])
int KGELayer::_setDebugMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "UN" )
	self->mDebugMode = ( u16 )state.ValueOr < u32 >( 2, KGEGfxDevice::DBG_DISABLED );
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setDebugName ( name )
int KGELayer::_setDebugName ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "US" )
	self->mDebugName = USHashedString ( state.ValueOr < const char* >( 2, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setFrameBuffer ( frameBuffer )
int KGELayer::_setFrameBuffer ( lua_State* L ) {
	return SetReference ( L, &KGELayer::mFrameBuffer, "UU" );
}

//----------------------------------------------------------------//
// lua: layer:setParallax ([ x, y, z ])
int KGELayer::_setParallax ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	USMetaVec3D < float > parallax;
	if ( !KGENumberArgs::ReadFiniteVec3 ( state, 2, { 1.0f, 1.0f, 1.0f }, parallax )) return 0;
	self->mParallax = parallax;
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setPartition ( partition )
// The props of the old partition stay in it.
int KGELayer::_setPartition ( lua_State* L ) {
	return SetReference ( L, &KGELayer::mPartition, "UU" );
}

//----------------------------------------------------------------//
// lua: layer:setPartitionCull2D ([ enable ])
int KGELayer::_setPartitionCull2D ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	bool enable = state.ValueOr < bool >( 2, false );
	self->mLayerFlags = enable ? ( self->mLayerFlags | FLAGS_PARTITION_CULL_2D ) : ( self->mLayerFlags & ~FLAGS_PARTITION_CULL_2D );
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setSortMode ([ mode ])
int KGELayer::_setSortMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;
	self->mSortMode = state.ValueOr < u32 >( 2, SORT_PRIORITY_ASCENDING );
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setSortScale ([ x, y, z, priority ])
int KGELayer::_setSortScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 5 )) return 0;
	self->SetSortScale ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: layer:setViewport ( viewport )
int KGELayer::_setViewport ( lua_State* L ) {
	return SetReference ( L, &KGELayer::mViewport, "UU" );
}

//----------------------------------------------------------------//
// lua: layer:showDebugLines ([ show ])
int KGELayer::_showDebugLines ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "U" )
	self->mShowDebugLines = state.ValueOr < bool >( 2, true );
	return 0;
}

//----------------------------------------------------------------//
// lua: x, y, z, dx, dy, dz = layer:wndToWorld ( x, y, [ z ])
// The world point under the window point and the unit direction into the
// screen (zero when the two points coincide).
int KGELayer::_wndToWorld ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "UNN" )
	if ( !KGENumberArgs::AreFinite ( state, 4, 4 )) return 0;

	float x = state.ValueOr < float >( 2, 0.0f );
	float y = state.ValueOr < float >( 3, 0.0f );
	float z = state.ValueOr < float >( 4, 0.0f );

	USMatrix4x4 mtx = self->GetWndToWorldMtx ();
	USMetaVec3D < float > point = ProjectPoint ( mtx, x, y, z );
	USMetaVec3D < float > ahead = ProjectPoint ( mtx, x, y, z + RAY_DEPTH );

	USMetaVec3D < float > direction;
	direction.Init ( ahead.mX - point.mX, ahead.mY - point.mY, ahead.mZ - point.mZ );
	float length = sqrtf (( direction.mX * direction.mX ) + ( direction.mY * direction.mY ) + ( direction.mZ * direction.mZ ));
	if ( length > 0.0f ) {
		direction.Init ( direction.mX / length, direction.mY / length, direction.mZ / length );
	}

	state.PushFloat ( point.mX );
	state.PushFloat ( point.mY );
	state.PushFloat ( point.mZ );
	state.PushFloat ( direction.mX );
	state.PushFloat ( direction.mY );
	state.PushFloat ( direction.mZ );
	return 6;
}

//----------------------------------------------------------------//
// lua: x, y, z = layer:worldToWnd ( x, y, [ z ])
int KGELayer::_worldToWnd ( lua_State* L ) {
	KGE_LUA_SETUP ( KGELayer, "UNN" )
	if ( !KGENumberArgs::AreFinite ( state, 4, 4 )) return 0;

	USMetaVec3D < float > point = ProjectPoint ( self->GetWorldToWndMtx (), state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ));
	state.PushFloat ( point.mX );
	state.PushFloat ( point.mY );
	state.PushFloat ( point.mZ );
	return 3;
}
