#include "kgecore/deck/KGEBoundsDeck.h"

//================================================================//
// KGEBoundsDeck
//================================================================//

//----------------------------------------------------------------//
// Without boxes there is nothing to give but the zero box; without an index
// map the index itself is the box number.
void KGEBoundsDeck::ComputeBounds ( USBox& bounds, u32 index ) {

	u32 boxCount = this->mBoxes.Size ();
	if ( !boxCount ) {
		bounds = ZeroBox ();
		return;
	}
	u32 slot = index - 1;
	u32 mapSize = this->mIndexMap.Size ();
	u32 boxNumber = mapSize ? this->mIndexMap [ slot % mapSize ] : slot;
	bounds = this->mBoxes [ boxNumber % boxCount ];
}

//----------------------------------------------------------------//
// The union of every box, whatever the index map says.
void KGEBoundsDeck::ComputeMaxBounds ( USBox& bounds ) {

	bounds = ZeroBox ();
	for ( u32 i = 0; i < this->mBoxes.Size (); ++i ) {
		if ( i == 0 ) {
			bounds = this->mBoxes [ 0 ];
		}
		else {
			bounds.Grow ( this->mBoxes [ i ]);
		}
	}
}

//----------------------------------------------------------------//
KGEBoundsDeck::KGEBoundsDeck () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END
}

//----------------------------------------------------------------//
KGEBoundsDeck::~KGEBoundsDeck () {
}

//================================================================//
// KGEBoundsDeck: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEBoundsDeck::RegisterClassTable ( KGELuaState& state ) {
	KGEDeck::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEBoundsDeck::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserveBounds",      _reserveBounds },
		{ "reserveIndices",     _reserveIndices },
		{ "setBounds",          _setBounds },
		{ "setIndex",           _setIndex },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: deck:reserveBounds ( [ count ])
// Each new box is flat in x and z, its y pair the wrong way round, until
// setBounds gives it an ordered one.
int KGEBoundsDeck::_reserveBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEBoundsDeck, "UN" )
	USBox box;
	box.Init ( -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f );
	ReserveArg ( state, 2, self->mBoxes, box );
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:reserveIndices ( [ count ])
// The identity map.
int KGEBoundsDeck::_reserveIndices ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEBoundsDeck, "UN" )
	if ( ReserveArg ( state, 2, self->mIndexMap, 0u )) {
		for ( u32 i = 0; i < self->mIndexMap.Size (); ++i ) {
			self->mIndexMap [ i ] = i;
		}
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setBounds ( [ index, xMin, yMin, zMin, xMax, yMax, zMax ])
int KGEBoundsDeck::_setBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEBoundsDeck, "UN" )
	u32 slot = state.ValueOr < u32 >( 2, 1 ) - 1;
	if ( slot >= self->mBoxes.Size ()) return 0;
	USBox box = state.ReadBox ( 3 );
	box.Bless ();
	self->mBoxes [ slot ] = box;
	self->SetBoundsDirty ();
	return 0;
}

//----------------------------------------------------------------//
// lua: deck:setIndex ( [ index, boxNumber ])
// The box number is not tested: the lookup wraps it.
int KGEBoundsDeck::_setIndex ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEBoundsDeck, "UN" )
	u32 slot = state.ValueOr < u32 >( 2, 1 ) - 1;
	if ( slot >= self->mIndexMap.Size ()) return 0;
	self->mIndexMap [ slot ] = state.ValueOr < u32 >( 3, 1 ) - 1;
	return 0;
}
