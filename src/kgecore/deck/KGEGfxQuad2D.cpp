#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/scene/KGETransform.h"

//================================================================//
// KGEGfxQuad2D
//================================================================//

//----------------------------------------------------------------//
// Every index has the one quad's bounds.
void KGEGfxQuad2D::ComputeBounds ( USBox& bounds, u32 ) {
	USRect rect;
	this->mQuad.GetVertsBounds ( rect );
	bounds.Init ( rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMin, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
void KGEGfxQuad2D::ComputeMaxBounds ( USBox& bounds ) {
	this->ComputeBounds ( bounds, 0 );
}

//----------------------------------------------------------------//
// The world, view and projection and the UV transform are applied on the
// CPU as the vertices are written.
void KGEGfxQuad2D::DrawIndex ( u32, float xOff, float yOff, float zOff, float xScale, float yScale, float, const u32* color ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	KGEQuadBrush::BindVertexFormat ();
	device->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );
	device->SetCPUUVFrames ( 0, 1 );
	this->mQuad.DrawScaled ( xOff, yOff, zOff, xScale, yScale, color );
}

//----------------------------------------------------------------//
KGEGfxQuad2D::KGEGfxQuad2D () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mContentMask = 1;
	this->mQuad.SetVerts ( -0.5f, -0.5f, 0.5f, 0.5f );
	this->mQuad.SetUVs ( 0.0f, 1.0f, 1.0f, 0.0f );
}

//----------------------------------------------------------------//
KGEGfxQuad2D::~KGEGfxQuad2D () {
}

//----------------------------------------------------------------//
// Eight numbers from argument 2 on, missing ones 0.
void KGEGfxQuad2D::ReadCorners ( KGELuaState& state, USMetaVec2D < float > corners [ 4 ]) {
	for ( int i = 0; i < 4; ++i ) {
		corners [ i ].Init ( state.ValueOr < float >( 2 + 2 * i, 0.0f ), state.ValueOr < float >( 3 + 2 * i, 0.0f ));
	}
}

//----------------------------------------------------------------//
// The local-to-world matrix of a transform at argument 2, updated now;
// null for anything else.
const USAffine3D* KGEGfxQuad2D::UpdatedTransformArg ( KGELuaState& state ) {
	KGETransform* transform = state.GetObjectArg < KGETransform >( 2, true );
	if ( !transform ) return nullptr;
	transform->ForceUpdate ();
	return &transform->GetLocalToWorldMtx ();
}

//================================================================//
// KGEGfxQuad2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEGfxQuad2D::RegisterClassTable ( KGELuaState& state ) {

	KGEDeck::RegisterClassTable ( state );

	state.SetConstant ( -1, "FILTER_POINT", FILTER_POINT );
	state.SetConstant ( -1, "FILTER_BILERP", FILTER_BILERP );
}

//----------------------------------------------------------------//
void KGEGfxQuad2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "setQuad",            _setQuad },
		{ "setRect",            _setRect },
		{ "setUVQuad",          _setUVQuad },
		{ "setUVRect",          _setUVRect },
		{ "transform",          _transform },
		{ "transformUV",        _transformUV },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: quad:setQuad ( x0, y0, x1, y1, x2, y2, x3, y3 )
int KGEGfxQuad2D::_setQuad ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuad2D, "UNNNNNNNN" )
	USMetaVec2D < float > v [ 4 ];
	ReadCorners ( state, v );
	self->mQuad.SetVertQuad ( &v [ 0 ], &v [ 1 ], &v [ 2 ], &v [ 3 ]);
	self->SetBoundsDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: quad:setRect ( x0, y0, x1, y1 )
int KGEGfxQuad2D::_setRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuad2D, "UNNNN" )
	self->mQuad.SetVerts ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ));
	self->SetBoundsDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: quad:setUVQuad ( u0, v0, u1, v1, u2, v2, u3, v3 )
int KGEGfxQuad2D::_setUVQuad ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuad2D, "UNNNNNNNN" )
	USMetaVec2D < float > v [ 4 ];
	ReadCorners ( state, v );
	self->mQuad.SetUVQuad ( &v [ 0 ], &v [ 1 ], &v [ 2 ], &v [ 3 ]);
	return 0;
}

//----------------------------------------------------------------//
// lua: quad:setUVRect ( u0, v0, u1, v1 )
int KGEGfxQuad2D::_setUVRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuad2D, "UNNNN" )
	self->mQuad.SetUVs ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: quad:transform ( transform )
// The corners turn once; later moves of the transform don't reach them.
int KGEGfxQuad2D::_transform ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuad2D, "UU" )
	const USAffine3D* mtx = UpdatedTransformArg ( state );
	if ( mtx ) {
		self->mQuad.TransformVerts ( *mtx );
		self->SetBoundsDirty ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: quad:transformUV ( transform )
int KGEGfxQuad2D::_transformUV ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxQuad2D, "UU" )
	const USAffine3D* mtx = UpdatedTransformArg ( state );
	if ( mtx ) {
		self->mQuad.TransformUVs ( *mtx );
	}
	return 0;
}
