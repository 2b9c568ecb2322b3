#ifndef KGE_QUAD_BRUSH_METHODS_H
#define KGE_QUAD_BRUSH_METHODS_H

#include "kgecore/deck/KGEDeck.h"
#include "kgecore/deck/KGEQuadBrush.h"

//================================================================//
// KGEQuadBrushMethods
//================================================================//
// The Lua methods of a deck that draws one brush for every index (the
// member BRUSH of TYPE): corners and rectangles of the quad and of its UVs,
// and transforms applied once to either. Changes to the quad mark the
// deck's bounds dirty; changes to the UVs don't.
template < typename TYPE, KGEQuadBrush TYPE::*BRUSH >
class KGEQuadBrushMethods {
private:

	//----------------------------------------------------------------//
	// lua: deck:setQuad ( x0, y0, x1, y1, x2, y2, x3, y3 )
	static int _setQuad ( lua_State* L ) {
		KGE_LUA_SETUP ( TYPE, "UNNNNNNNN" )
		USMetaVec2D < float > v [ 4 ];
		KGEDeck::ReadCorners ( state, 2, v );
		( self->*BRUSH ).SetVertQuad ( &v [ 0 ], &v [ 1 ], &v [ 2 ], &v [ 3 ]);
		self->SetBoundsDirty ();
		return 0;
	}

	//----------------------------------------------------------------//
	// lua: deck:setRect ( x0, y0, x1, y1 )
	static int _setRect ( lua_State* L ) {
		KGE_LUA_SETUP ( TYPE, "UNNNN" )
		USRect rect = state.ReadRect ( 2 );
		( self->*BRUSH ).SetVerts ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax );
		self->SetBoundsDirty ();
		return 0;
	}

	//----------------------------------------------------------------//
	// lua: deck:setUVQuad ( u0, v0, u1, v1, u2, v2, u3, v3 )
	static int _setUVQuad ( lua_State* L ) {
		KGE_LUA_SETUP ( TYPE, "UNNNNNNNN" )
		USMetaVec2D < float > v [ 4 ];
		KGEDeck::ReadCorners ( state, 2, v );
		( self->*BRUSH ).SetUVQuad ( &v [ 0 ], &v [ 1 ], &v [ 2 ], &v [ 3 ]);
		return 0;
	}

	//----------------------------------------------------------------//
	// lua: deck:setUVRect ( u0, v0, u1, v1 )
	static int _setUVRect ( lua_State* L ) {
		KGE_LUA_SETUP ( TYPE, "UNNNN" )
		USRect rect = state.ReadRect ( 2 );
		( self->*BRUSH ).SetUVs ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax );
		return 0;
	}

	//----------------------------------------------------------------//
	// lua: deck:transform ( transform )
	// The corners turn once; later moves of the transform don't reach them.
	static int _transform ( lua_State* L ) {
		KGE_LUA_SETUP ( TYPE, "UU" )
		const USAffine3D* mtx = KGEDeck::UpdatedTransformArg ( state );
		if ( mtx ) {
			( self->*BRUSH ).TransformVerts ( *mtx );
			self->SetBoundsDirty ();
		}
		return 0;
	}

	//----------------------------------------------------------------//
	// lua: deck:transformUV ( transform )
	static int _transformUV ( lua_State* L ) {
		KGE_LUA_SETUP ( TYPE, "UU" )
		const USAffine3D* mtx = KGEDeck::UpdatedTransformArg ( state );
		if ( mtx ) {
			( self->*BRUSH ).TransformUVs ( *mtx );
		}
		return 0;
	}

public:

	//----------------------------------------------------------------//
	static void Register ( KGELuaState& state ) {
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
};

#endif
