#ifndef QN_REFLECTION_LAYER_H
#define QN_REFLECTION_LAYER_H

#include "kgecore/core/KGEWeakPtr.h"
#include "kgecore/scene/KGELayer.h"

#include <vector>

//================================================================//
// QNReflectionLayer
//================================================================//
// A layer that first draws the props of other layers (its source layers)
// as reflections, then its own props. Each source layer's partition is
// drawn in turn with this layer's viewport, camera and settings, keeping
// only the props flagged reflectable; each of those is told through its
// flags that it draws as a reflection, and what it then draws is its own
// business (a mesh mirrors itself). The layer holds its sources weakly: a
// source that dies empties its slot.
class QNReflectionLayer :
	public KGELayer {
public:

	// Prop flags this layer gives a meaning to.
	static constexpr u32 FLAGS_REFLECTABLE          = 0x10;
	static constexpr u32 FLAGS_DRAWING_REFLECTION   = 0x20;   // only while the prop draws as one

	// Slots a script can ask for at once.
	static constexpr u32 MAX_SOURCE_LAYERS          = 0xffff;

private:

	std::vector < KGEWeakPtr < KGELayer >>  mSourceLayers;      // by slot; slots may be empty
	bool                                    mReflecting = false;

	//----------------------------------------------------------------//
	void            DrawReflection          ( KGELayer& source, s32 subPrimID );

	//----------------------------------------------------------------//
	static int      _reserveSourceLayers    ( lua_State* L );
	static int      _setSourceLayer         ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( QNReflectionLayer )

	//----------------------------------------------------------------//
	u32             CountSourceLayers       () const { return ( u32 )this->mSourceLayers.size (); }
	// Null for an empty slot or one beyond the slots.
	KGELayer*       GetSourceLayer          ( u32 slot );
	// Drops every slot and makes count empty ones.
	void            ReserveSourceLayers     ( u32 count );
	// False, setting nothing, for a slot beyond the slots.
	bool            SetSourceLayer          ( u32 slot, KGELayer* layer );

	void            Draw                    ( s32 subPrimID ) override;
	bool            DrawsDeckItem           () const override { return false; }
	void            DrawVisibleProps        ( KGEPartitionResultBuffer& buffer, u32 count ) override;

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                QNReflectionLayer       ();
	                ~QNReflectionLayer      () override;
};

#endif
