#ifndef KGE_SKINNED_MESH_H
#define KGE_SKINNED_MESH_H

#include "kgecore/deck/KGEMesh.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/util/USLeanArray.h"

class KGEGfxState;
class KGETransform;

//================================================================//
// KGEMeshJoint
//================================================================//
// A joint of the skeleton: the transform it follows, the index of its
// parent joint (-1 for none) and its bind pose in model coordinates.
struct KGEMeshJoint {
	KGELuaSharedPtr < KGETransform > mTransform;
	int             mParent = -1;
	USAffine3D      mBindMtx;

	KGEMeshJoint () { this->mBindMtx.Ident (); }
};

//================================================================//
// KGESkinJoint
//================================================================//
// A palette entry: the joint it follows (-1 for none) and the inverse of
// that joint's bind pose.
struct KGESkinJoint {
	int             mJoint = -1;
	USAffine3D      mInvBindMtx;

	KGESkinJoint () { this->mInvBindMtx.Ident (); }
};

//================================================================//
// KGEMeshSubset
//================================================================//
// Extra indices over the mesh's vertices with a texture of their own,
// shown or hidden (the parts of a character).
struct KGEMeshSubset {
	KGELuaSharedPtr < KGEIndexBuffer > mIndexBuffer;
	KGELuaSharedPtr < KGEGfxState > mTexture;
	bool            mVisible = true;
};

//================================================================//
// KGESkinnedMesh
//================================================================//
// A mesh whose vertices the skinned-mesh shader moves by a palette of bone
// matrices: each vertex by two palette entries chosen by its blend indices
// and weighted by its blend weights. The skeleton is a table of joints, each
// following a transform that scripts animate; the skin joints say which
// joint each palette entry follows. "prepareSkin", run with the skeleton in
// its bind pose, records the bind matrices; every draw then makes the
// palette from the joints' current world matrices, relative to the root
// joint (joint 0). The bounds are those of the undeformed vertices.
class KGESkinnedMesh :
	public KGEMesh {
public:

	// The skinned-mesh shader's palette; more skin joints are cut to it.
	static const u32 MAX_SKIN_JOINTS;
	// Larger joint and subset tables are refused.
	static constexpr u32 MAX_JOINTS = 0x10000;
	static constexpr u32 MAX_SUBSETS = 0x10000;

private:

	USLeanArray < KGEMeshJoint > mJoints;
	USLeanArray < KGESkinJoint > mSkinJoints;
	USLeanArray < USAffine3D > mPalette;        // empty until prepareSkin
	USLeanArray < KGEMeshSubset > mSubsets;

	//----------------------------------------------------------------//
	int             FindJoint               ( const KGETransform* transform ) const;
	KGETransform*   JointTransform          ( int j ) const;
	void            ReleaseJoints           ();
	void            ReleaseSubsets          ();

	//----------------------------------------------------------------//
	static int      _isSubsetVisible        ( lua_State* L );
	static int      _prepareSkin            ( lua_State* L );
	static int      _reserveJoints          ( lua_State* L );
	static int      _reserveSkinJoints      ( lua_State* L );
	static int      _reserveSubsets         ( lua_State* L );
	static int      _setJoint               ( lua_State* L );
	static int      _setSkinJoint           ( lua_State* L );
	static int      _setSubset              ( lua_State* L );
	static int      _showSubset             ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGESkinnedMesh )

	//----------------------------------------------------------------//
	void            OnDrawIndexed           ( KGEGfxDevice& device, u32 index ) override;

	const USLeanArray < KGEMeshJoint >& GetJoints () const { return this->mJoints; }
	const USLeanArray < USAffine3D >& GetPalette () const { return this->mPalette; }
	const USLeanArray < KGESkinJoint >& GetSkinJoints () const { return this->mSkinJoints; }
	bool            IsSubsetVisible         ( u32 index ) const;
	void            PrepareSkin             ();
	bool            ReserveJoints           ( u32 count );
	void            ReserveSkinJoints       ( u32 count );
	bool            ReserveSubsets          ( u32 count );
	void            SetJoint                ( u32 index, KGETransform* transform, KGETransform* parent );
	void            SetSkinJoint            ( u32 index, KGETransform* transform );
	void            SetSubset               ( u32 index, KGEIndexBuffer* indexBuffer, KGEGfxState* texture, bool visible );
	void            ShowSubset              ( u32 index, bool visible );
	void            UpdatePalette           ();

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGESkinnedMesh          ();
	                ~KGESkinnedMesh         () override;
};

#endif
