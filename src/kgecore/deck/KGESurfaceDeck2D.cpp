/*
 * Keeps numbered lists of 2-D edges that scripts fill and answers bounds requests from the
 * rectangle stored with each list. A script first makes the lists with reserveSurfaceLists, then
 * the edges of a list with reserveSurfaces, and then writes edges with setSurface, which also
 * updates that list's rectangle. Bounds are not worked out again from the edges: ComputeBounds and
 * ComputeMaxBounds read the stored rectangles. List and edge numbers count from 1 in scripts and
 * from 0 in the arrays.
 */
#include "kgecore/deck/KGESurfaceDeck2D.h"

//================================================================//
// KGESurfaceDeck2D
//================================================================//

//----------------------------------------------------------------//
void KGESurfaceDeck2D::ComputeBounds ( USBox& bounds, u32 index ) {
	// Index 0 wraps to the largest u32, so the one size test below turns away both 0 and numbers
	// past the end; either gives the zero box.
	u32 slot = index - 1;
	bounds = slot < this->mLists.Size () ? FlatBox ( this->mLists [ slot ].mBounds ) : ZeroBox ();
}

//----------------------------------------------------------------//
// Grown from the origin.
void KGESurfaceDeck2D::ComputeMaxBounds ( USBox& bounds ) {
	bounds = FlatBoxFromOrigin ( this->mLists, []( const KGESurfaceList2D& list ) { return list.mBounds; });
}

//----------------------------------------------------------------//
KGESurfaceDeck2D::KGESurfaceDeck2D () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mContentMask = 6;
}

//----------------------------------------------------------------//
KGESurfaceDeck2D::~KGESurfaceDeck2D () {
}

//================================================================//
// KGESurfaceDeck2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGESurfaceDeck2D::RegisterClassTable ( KGELuaState& state ) {
	KGEDeck::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGESurfaceDeck2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserveSurfaceLists",    _reserveSurfaceLists },
		{ "reserveSurfaces",        _reserveSurfaces },
		{ "setSurface",             _setSurface },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: deck:reserveSurfaceLists ( [ count ])
// New lists have no edges and zero bounds.
int KGESurfaceDeck2D::_reserveSurfaceLists ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESurfaceDeck2D, "UN" )
	u32 count = 0;
	// When the count is refused, the lists already there stay as they are.
	if ( KGELogMessages::ReadCount ( state, 2, MAX_ENTRIES, count )) {
		self->mLists.Init ( count );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:reserveSurfaces ( [ list, count ])
// New edges are zero.
int KGESurfaceDeck2D::_reserveSurfaces ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESurfaceDeck2D, "UNN" )
	u32 slot = state.ValueOr < u32 >( 2, 1 ) - 1;
	// A list number of 0 has wrapped to the largest u32 and is turned away here with the numbers
	// past the end.
	if ( slot >= self->mLists.Size ()) return 0;
	ReserveArg ( state, 3, self->mLists [ slot ].mEdges, USEdge2D {{ 0.0f, 0.0f }, { 0.0f, 0.0f }});
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setSurface ( [ list, edge ], x0, y0, x1, y1 )
// Edge 1 restarts the list's bounds from its first point; the other edges
// only grow them.
int KGESurfaceDeck2D::_setSurface ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESurfaceDeck2D, "UNNNNNN" )
	u32 slot = state.ValueOr < u32 >( 2, 1 ) - 1;
	if ( slot >= self->mLists.Size ()) return 0;
	// Marked before the edge number is checked, so a call with a bad edge number still has the
	// deck's bounds worked out again, with the same result.
	self->SetBoundsDirty ();

	KGESurfaceList2D& list = self->mLists [ slot ];
	u32 edgeID = state.ValueOr < u32 >( 3, 1 ) - 1;
	if ( edgeID >= list.mEdges.Size ()) return 0;

	USEdge2D edge = {{ state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f )}, { state.ValueOr < float >( 6, 0.0f ), state.ValueOr < float >( 7, 0.0f )}};
	list.mEdges [ edgeID ] = edge;
	// Fill a list from edge 1 upwards: writing edge 1 later throws away what the other edges
	// added. With edge 1 from (0, 0) to (2, 1) and edge 2 from (3, -1) to (1, 4), the rectangle
	// goes from 0, 0, 2, 1 to 0, -1, 3, 4.
	if ( edgeID == 0 ) {
		list.mBounds.Init ( edge.mV0.mX, edge.mV0.mY, edge.mV0.mX, edge.mV0.mY );
	}
	else {
		list.mBounds.GrowToPoint ( edge.mV0 );
	}
	list.mBounds.GrowToPoint ( edge.mV1 );
	return 0;
}
