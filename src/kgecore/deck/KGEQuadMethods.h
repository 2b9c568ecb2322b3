#ifndef KGE_QUAD_METHODS_H
#define KGE_QUAD_METHODS_H

#include "kgecore/deck/KGEDeck.h"
#include "kgecore/gfx/KGEQuadBrush.h"

//================================================================//
// KGEQuadMethods
//================================================================//
// The Lua methods of a deck that keeps vertex quads and UV quads: corners
// and rectangles of either, and transforms applied once to every quad of a
// kind. Changes to the vertex quads mark the deck's bounds dirty; changes to
// the UVs don't. QUADS says where the quads of TYPE are:
//  - INDEXED: whether the setters take a 1-based index before their numbers
//    (a table of quads) or not (one quad of each kind);
//  - Count ( self, uv ): how many quads of the kind there are;
//  - At ( self, uv, slot ): the quad of the kind at a 0-based slot.
template < typename TYPE, typename QUADS >
class KGEQuadMethods {
private:

	static constexpr int FIRST_NUMBER = QUADS::INDEXED ? 3 : 2;

	//----------------------------------------------------------------//
	// The quad a setter writes; null, logged, for an index outside the table.
	static USQuad* TargetArg ( KGELuaState& state, TYPE& self, bool uv ) {
		u32 slot = 0;
		if ( QUADS::INDEXED && !KGEDeck::CheckSlotArg ( state, 2, QUADS::Count ( self, uv ), slot )) return nullptr;
		return &QUADS::At ( self, uv, slot );
	}

	//----------------------------------------------------------------//
	static void Changed ( TYPE& self, bool uv ) {
		if ( !uv ) {
			self.SetBoundsDirty ();
		}
	}

	//----------------------------------------------------------------//
	// deck:setQuad and deck:setUVQuad ( [ index ], x0, y0, x1, y1, x2, y2, x3, y3 )
	static int SetQuadArg ( lua_State* L, bool uv ) {
		KGE_LUA_SETUP ( TYPE, QUADS::INDEXED ? "UNNNNNNNNN" : "UNNNNNNNN" )
		USQuad* quad = TargetArg ( state, *self, uv );
		if ( !quad ) return 0;
		KGEDeck::ReadCorners ( state, FIRST_NUMBER, quad->mV );
		Changed ( *self, uv );
		return 0;
	}

	//----------------------------------------------------------------//
	// deck:setRect and deck:setUVRect ( [ index ], xMin, yMin, xMax, yMax )
	// The rectangle is stored as given, not put in order.
	static int SetRectArg ( lua_State* L, bool uv ) {
		KGE_LUA_SETUP ( TYPE, QUADS::INDEXED ? "UNNNNN" : "UNNNN" )
		USQuad* quad = TargetArg ( state, *self, uv );
		if ( !quad ) return 0;
		quad->Init ( state.ReadRect ( FIRST_NUMBER ));
		Changed ( *self, uv );
		return 0;
	}

	//----------------------------------------------------------------//
	// deck:transform and deck:transformUV ( transform )
	// The corners turn once; later moves of the transform don't reach them.
	static int TransformArg ( lua_State* L, bool uv ) {
		KGE_LUA_SETUP ( TYPE, "UU" )
		const USAffine3D* mtx = KGEDeck::UpdatedTransformArg ( state );
		if ( !mtx ) return 0;
		for ( u32 i = 0, count = QUADS::Count ( *self, uv ); i < count; ++i ) {
			QUADS::At ( *self, uv, i ).Transform ( *mtx );
		}
		Changed ( *self, uv );
		return 0;
	}

	//----------------------------------------------------------------//
	// lua: deck:setQuad ( [ index ], x0, y0, x1, y1, x2, y2, x3, y3 )
	static int _setQuad ( lua_State* L )        { return SetQuadArg ( L, false ); }
	// lua: deck:setRect ( [ index ], xMin, yMin, xMax, yMax )
	static int _setRect ( lua_State* L )        { return SetRectArg ( L, false ); }
	// lua: deck:setUVQuad ( [ index ], u0, v0, u1, v1, u2, v2, u3, v3 )
	static int _setUVQuad ( lua_State* L )      { return SetQuadArg ( L, true ); }
	// lua: deck:setUVRect ( [ index ], uMin, vMin, uMax, vMax )
	static int _setUVRect ( lua_State* L )      { return SetRectArg ( L, true ); }
	// lua: deck:transform ( transform )
	static int _transform ( lua_State* L )      { return TransformArg ( L, false ); }
	// lua: deck:transformUV ( transform )
	static int _transformUV ( lua_State* L )    { return TransformArg ( L, true ); }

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

//================================================================//
// KGEOneBrushQuads
//================================================================//
// The quads of a deck that draws one brush, the member BRUSH of TYPE, for
// every index.
template < typename TYPE, KGEQuadBrush TYPE::*BRUSH >
struct KGEOneBrushQuads {

	static constexpr bool INDEXED = false;

	static u32 Count ( TYPE&, bool ) {
		return 1;
	}

	static USQuad& At ( TYPE& self, bool uv, u32 ) {
		return ( self.*BRUSH ).QuadOf ( uv );
	}
};

#endif
