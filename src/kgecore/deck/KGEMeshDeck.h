#ifndef KGE_MESH_DECK_H
#define KGE_MESH_DECK_H

#include "kgecore/deck/KGEMesh.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// KGEMeshDeckRange
//================================================================//
// One item of a mesh deck: indices first to last (inclusive) of the index
// buffer, the UV transform they are drawn with and their bounds, computed
// when the range is set.
struct KGEMeshDeckRange {
	USAffine3D      mUVTransform;
	u32             mFirst = 0;
	u32             mLast = 0;
	USBox           mBounds;

	KGEMeshDeckRange () {
		this->mUVTransform.Ident ();
		this->mBounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	}
};

//================================================================//
// KGEMeshDeck
//================================================================//
// A mesh whose deck indices select ranges of its index buffer, so one pair
// of buffers holds many sprites or pieces. Index i draws range
// (i - 1) mod count; without an index buffer every index draws the whole
// vertex buffer.
class KGEMeshDeck :
	public KGEMesh {
public:

	// A larger reservation is refused.
	static constexpr u32 MAX_RANGES = 0x100000;

private:

	USLeanArray < KGEMeshDeckRange > mRanges;

	//----------------------------------------------------------------//
	KGEMeshDeckRange* RangeFor              ( u32 index );

	//----------------------------------------------------------------//
	static int      _reserve                ( lua_State* L );
	static int      _setIndexRange          ( lua_State* L );
	static int      _setUVTransform         ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEMeshDeck )

	//----------------------------------------------------------------//
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            OnDrawIndexed           ( KGEGfxDevice& device, u32 index ) override;

	const USLeanArray < KGEMeshDeckRange >& GetRanges () const { return this->mRanges; }
	bool            Reserve                 ( u32 count );
	// First and last are 0-based; a range needs first below last and last
	// inside the index buffer.
	bool            SetIndexRange           ( u32 range, u32 first, u32 last );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEMeshDeck             ();
	                ~KGEMeshDeck            () override;
};

#endif
