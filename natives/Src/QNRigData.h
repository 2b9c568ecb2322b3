#ifndef QN_RIG_DATA_H
#define QN_RIG_DATA_H

#include "natives/Src/QNAssetData.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/util/USHashedString.h"

#include <memory>
#include <vector>

class KGEVertexBuffer;

//================================================================//
// QNRigData
//================================================================//
// One rig read from a "RIG " file: a joint hierarchy in its rest pose and
// meshes whose vertices the joints carry, each split into subsets with
// index lists of their own. Meshes with the same vertex attributes share
// one vertex format. The rig does not change after loading; the animation
// controller and the dynamic meshes read it.
class QNRigData :
	public QNAssetData {
public:

	// A rig's payload may inflate to at most 128 MB, vertices included.
	static constexpr u32 MAX_PAYLOAD_SIZE = 0x8000000;
	// Joints a shader takes at once: meshes skinned by more keep their
	// vertices in client memory and are skinned on the CPU.
	static constexpr u32 MAX_SHADER_SKIN_JOINTS = 50;
	static constexpr u16 NO_PARENT = 0xFFFF;

	//================================================================//
	// JointDef
	//================================================================//
	struct JointDef {
		USHashedString          mName;
		USMetaVec3D < float >   mLoc;
		USMetaVec3D < float >   mRot;       // radians
		USMetaVec3D < float >   mScl;
		u16                     mParentIndex = NO_PARENT;   // always below the joint's own
	};

	//================================================================//
	// SubsetDef
	//================================================================//
	struct SubsetDef {
		USHashedString          mName;
		bool                    mVisible = false;
		u16                     mAuxIndex = 0;              // kept, not interpreted
		// for a skinned mesh a position in its skin joints, else a rig joint
		u16                     mDominantJointIndex = 0;
		float                   mSortOffset = 0.0f;
		USMetaVec3D < float >   mBoundsMin;
		USMetaVec3D < float >   mBoundsMax;
		u16                     mNumIndices = 0;
		std::vector < u16 >     mIndices;                   // each below the mesh's vertex count
	};

	// Gives back the hold a mesh definition has on its vertex buffer.
	struct VertexBufferRelease {
		void operator () ( KGEVertexBuffer* buffer ) const;
	};
	typedef std::unique_ptr < KGEVertexBuffer, VertexBufferRelease > VertexBufferPtr;

	//================================================================//
	// MeshDef
	//================================================================//
	struct MeshDef {
		bool                    mFlagBit0 = false;          // kept, not interpreted
		bool                    mHasSkinJoints = false;
		u16                     mNumSkinJoints = 0;         // read even without the flag
		std::vector < u16 >     mSkinJointIndices;          // rig joints, with the flag only
		u16                     mNumSubsetDefs = 0;
		std::vector < SubsetDef > mSubsetDefs;
		u8                      mNumVertexAttributes = 0;
		std::vector < u8 >      mVertexAttributes;          // (use, component count) pairs of floats
		VertexBufferPtr         mVertexBuffer;              // made when the load settles
		u32                     mNumVertices = 0;
		std::vector < u8 >      mVertexBytes;               // as read, until the buffer is made of them

		u32     GetVertexStride     () const;
		bool    KeepsClientMemory   () const { return this->mHasSkinJoints && ( this->mNumSkinJoints > MAX_SHADER_SKIN_JOINTS ); }
	};

private:

	u16                         mNumJoints = 0;
	std::vector < JointDef >    mJointDefs;
	u16                         mNumMeshes = 0;
	std::vector < MeshDef >     mMeshDefs;

	//----------------------------------------------------------------//
	static void     ReadJoints              ( QNPayloadReader& reader, std::vector < JointDef >& joints );
	static void     ReadMesh                ( QNPayloadReader& reader, u16 totalJoints, MeshDef& mesh );
	static void     ReadSubset              ( QNPayloadReader& reader, SubsetDef& subset );
	static void     ReadVertices            ( QNPayloadReader& reader, MeshDef& mesh );

protected:

	//----------------------------------------------------------------//
	u32             GetFileMagic            () const override;
	u32             GetMaxPayloadSize       () const override { return MAX_PAYLOAD_SIZE; }
	void            OnLoadFinished          () override;
	void            ReadPayload             ( QNPayloadReader& reader ) override;

public:

	KGE_LUA_FACTORY_CLASS ( QNRigData )

	//----------------------------------------------------------------//
	// On the main thread: the vertex buffers of meshes read from a file.
	static void     MakeVertexBuffers       ( std::vector < MeshDef >& meshes );
	// The joints and meshes of a payload; both are left empty when the
	// reader fails.
	static void     ReadDefs                ( QNPayloadReader& reader, std::vector < JointDef >& joints, std::vector < MeshDef >& meshes );

	// Null for an index not below the count, and before the rig has loaded.
	const JointDef* GetJointDef             ( u16 index );
	MeshDef*        GetMeshDef              ( u16 index );
	u16             GetNumJoints            ();
	u16             GetNumMeshes            ();

	                QNRigData               ();
	                ~QNRigData              () override;
};

#endif
