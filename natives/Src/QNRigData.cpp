/*
 * Turns the payload of a rig file into joints and meshes, and later the meshes' raw vertex bytes
 * into vertex buffers. ReadPayload has ReadDefs fill local lists, joints first since the meshes'
 * skin joints are checked against their number, and takes them over only when the reader has not
 * failed. The vertex bytes wait in their mesh until OnLoadFinished runs MakeVertexBuffers, which
 * frees them. Until the load has succeeded the getters report no joints and no meshes.
 */
#include "natives/Src/QNRigData.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "natives/Src/QNAssetFile.h"
#include "natives/Src/QNPayloadReader.h"

namespace {

// The fewest bytes each record takes in the file, for checking counts
// before anything is allocated for them.
const u32 MIN_JOINT_BYTES = 2 + 9 * 4 + 2;                 // empty name, pose, parent
// In file order: flags, skin joint count, subset count, attribute count, vertex count. That is 10
// bytes, so 200 meshes need at least 2000 more bytes in the payload.
const u32 MIN_MESH_BYTES = 1 + 2 + 2 + 1 + 4;               // flags and four counts
const u32 MIN_SUBSET_BYTES = 2 + 1 + 2 + 2 + 4 + 6 * 4 + 2; // empty name, no indices

const u8 MESH_SKIN_JOINTS_FLAG = 0x02;

//----------------------------------------------------------------//
USMetaVec3D < float > ReadVec3 ( QNPayloadReader& reader ) {
	// One statement per component keeps the reads in x, y, z order; as arguments of one call they
	// could run in any order.
	USMetaVec3D < float > vec;
	vec.mX = reader.Read < float >();
	vec.mY = reader.Read < float >();
	vec.mZ = reader.Read < float >();
	return vec;
}

//----------------------------------------------------------------//
template < typename TYPE >
void ReadArray ( QNPayloadReader& reader, u32 count, const char* what, std::vector < TYPE >& out ) {
	// The count is checked before the resize, so one that does not fit allocates nothing and
	// leaves out as it was.
	if ( !reader.Fits ( count, sizeof ( TYPE ), what )) return;
	out.resize ( count );
	for ( TYPE& item : out ) {
		item = reader.Read < TYPE >();
	}
}

//----------------------------------------------------------------//
// Every index of every subset names one of the mesh's vertices.
void CheckIndices ( QNPayloadReader& reader, const QNRigData::MeshDef& mesh ) {
	// Can only run once the vertex count is known, which the file gives after the subsets. In a
	// mesh of 0 vertices even index 0 fails.
	for ( const QNRigData::SubsetDef& subset : mesh.mSubsetDefs ) {
		for ( u16 index : subset.mIndices ) {
			if ( index >= mesh.mNumVertices ) {
				reader.Fail ( "a subset's index %u is not below the mesh's %u vertices", index, mesh.mNumVertices );
				return;
			}
		}
	}
}

} // namespace

//================================================================//
// QNRigData::MeshDef
//================================================================//

//----------------------------------------------------------------//
void QNRigData::VertexBufferRelease::operator () ( KGEVertexBuffer* buffer ) const {
	// Gives back the Retain made in MakeVertexBuffers.
	buffer->Release ();
}

//----------------------------------------------------------------//
// Every attribute is made of 32-bit floats.
u32 QNRigData::MeshDef::GetVertexStride () const {
	u32 components = 0;
	// The list holds (use, component count) pairs, so the counts sit at the odd positions. Counts
	// of 3 and 2 make 5 components and a stride of 20 bytes.
	for ( u32 i = 1; i < this->mVertexAttributes.size (); i += 2 ) {
		components += this->mVertexAttributes [ i ];
	}
	return components * 4;
}

//================================================================//
// QNRigData
//================================================================//

//----------------------------------------------------------------//
const QNRigData::JointDef* QNRigData::GetJointDef ( u16 index ) {
	// The count is 0 until the load succeeds, so this one test covers an unloaded rig too.
	// NO_PARENT gives null as well: a u16 count is never above 0xFFFF.
	return index < this->GetNumJoints () ? &this->mJointDefs [ index ] : nullptr;
}

//----------------------------------------------------------------//
u32 QNRigData::GetFileMagic () const {
	return QNAssetFile::RIG_MAGIC;
}

//----------------------------------------------------------------//
QNRigData::MeshDef* QNRigData::GetMeshDef ( u16 index ) {
	return index < this->GetNumMeshes () ? &this->mMeshDefs [ index ] : nullptr;
}

//----------------------------------------------------------------//
u16 QNRigData::GetNumJoints () {
	return this->IsLoadSucceeded () ? this->mNumJoints : 0;
}

//----------------------------------------------------------------//
u16 QNRigData::GetNumMeshes () {
	return this->IsLoadSucceeded () ? this->mNumMeshes : 0;
}

//----------------------------------------------------------------//
void QNRigData::OnLoadFinished () {
	MakeVertexBuffers ( this->mMeshDefs );
}

//----------------------------------------------------------------//
// Meshes with equal attribute lists share a format. Without a context
// there is no format to take, and the buffer stays without one.
void QNRigData::MakeVertexBuffers ( std::vector < MeshDef >& meshes ) {

	KGEVertexFormatMgr* formats = KGEGlobals::GetOrCreate < KGEVertexFormatMgr >();
	for ( MeshDef& mesh : meshes ) {

		u32 size = ( u32 )mesh.mVertexBytes.size ();
		KGEVertexBuffer* buffer = new KGEVertexBuffer ();
		// Retained before the pointer takes it over, so that the Release of its deleter has a hold
		// to give back.
		buffer->Retain ();
		mesh.mVertexBuffer.reset ( buffer );
		buffer->Reserve ( size );
		buffer->SetFormat ( formats ? formats->FindOrCreate ( mesh.mNumVertexAttributes, mesh.mVertexAttributes.data ()) : nullptr );
		buffer->SetClientSide ( mesh.KeepsClientMemory ());
		buffer->GetStream ().WriteBytes ( mesh.mVertexBytes.data (), size );
		buffer->Bless ();
		// Swapping with a temporary frees the memory, where clear would keep the capacity. It also
		// means a mesh goes through here once: a second pass would replace its buffer with an
		// empty one.
		std::vector < u8 > ().swap ( mesh.mVertexBytes );
	}
}

//----------------------------------------------------------------//
// Each joint's parent comes before it, so walking the joints in order
// meets every parent first.
void QNRigData::ReadJoints ( QNPayloadReader& reader, std::vector < JointDef >& joints ) {

	u16 count = reader.Read < u16 >();
	if ( !reader.Fits ( count, MIN_JOINT_BYTES, "joints" )) return;
	joints.resize ( count );

	// Stops at the first failure. The joints not yet read keep their defaults, and ReadDefs then
	// drops the whole list.
	for ( u32 i = 0; ( i < count ) && !reader.HasFailed (); ++i ) {
		JointDef& joint = joints [ i ];
		joint.mName = USHashedString ( reader.ReadName ().c_str ());
		joint.mLoc = ReadVec3 ( reader );
		joint.mRot = ReadVec3 ( reader );
		joint.mScl = ReadVec3 ( reader );
		joint.mParentIndex = reader.Read < u16 >();
		// Joint 3 may have parent 0, 1 or 2. Joint 0 can only have NO_PARENT, as any other index
		// is at least 0.
		if (( joint.mParentIndex != NO_PARENT ) && ( joint.mParentIndex >= i )) {
			reader.Fail ( "joint %u has the parent %u, which does not come before it", i, joint.mParentIndex );
		}
	}
}

//----------------------------------------------------------------//
void QNRigData::ReadMesh ( QNPayloadReader& reader, u16 totalJoints, MeshDef& mesh ) {

	u8 flags = reader.Read < u8 >();
	mesh.mFlagBit0 = flags & 0x01;
	mesh.mHasSkinJoints = flags & MESH_SKIN_JOINTS_FLAG;
	mesh.mNumSkinJoints = reader.Read < u16 >();
	// Without the flag no list follows the count, so reading one would take the subsets' bytes for
	// joints.
	if ( mesh.mHasSkinJoints ) {
		ReadArray ( reader, mesh.mNumSkinJoints, "skin joints", mesh.mSkinJointIndices );
		// Checked here once, so that each entry can be used as an index into the rig's joints.
		for ( u16 joint : mesh.mSkinJointIndices ) {
			if ( joint >= totalJoints ) {
				reader.Fail ( "a skin joint is joint %u of a rig of %u joints", joint, totalJoints );
				return;
			}
		}
	}

	mesh.mNumSubsetDefs = reader.Read < u16 >();
	if ( !reader.Fits ( mesh.mNumSubsetDefs, MIN_SUBSET_BYTES, "subsets" )) return;
	mesh.mSubsetDefs.resize ( mesh.mNumSubsetDefs );
	for ( SubsetDef& subset : mesh.mSubsetDefs ) {
		ReadSubset ( reader, subset );
		if ( reader.HasFailed ()) return;
	}

	ReadVertices ( reader, mesh );
	// Comes last because the indices were read with the subsets, before the vertex count.
	CheckIndices ( reader, mesh );
}

//----------------------------------------------------------------//
// The joints, then the meshes.
void QNRigData::ReadDefs ( QNPayloadReader& reader, std::vector < JointDef >& joints, std::vector < MeshDef >& meshes ) {

	joints.clear ();
	meshes.clear ();
	// A failure among the joints is not looked for here; the test at the end empties both lists
	// for either part.
	ReadJoints ( reader, joints );

	u8 meshCount = reader.Read < u8 >();
	if ( reader.Fits ( meshCount, MIN_MESH_BYTES, "meshes" )) {
		meshes.resize ( meshCount );
		for ( MeshDef& mesh : meshes ) {
			// The cast loses nothing, since ReadJoints takes its count from a u16.
			ReadMesh ( reader, ( u16 )joints.size (), mesh );
			if ( reader.HasFailed ()) break;
		}
	}
	if ( reader.HasFailed ()) {
		joints.clear ();
		meshes.clear ();
	}
}

//----------------------------------------------------------------//
void QNRigData::ReadPayload ( QNPayloadReader& reader ) {

	// Read into locals, so a failed payload leaves the rig's members as they were.
	std::vector < JointDef > joints;
	std::vector < MeshDef > meshes;
	ReadDefs ( reader, joints, meshes );
	if ( reader.HasFailed ()) return;

	// The count is taken before the swap, after which the local list holds the member's former
	// contents.
	this->mNumJoints = ( u16 )joints.size ();
	this->mJointDefs.swap ( joints );
	this->mNumMeshes = ( u16 )meshes.size ();
	this->mMeshDefs.swap ( meshes );
}

//----------------------------------------------------------------//
void QNRigData::ReadSubset ( QNPayloadReader& reader, SubsetDef& subset ) {

	subset.mName = USHashedString ( reader.ReadName ().c_str ());
	// Only the value 1 means visible; 0, 2 or any other byte means hidden.
	subset.mVisible = reader.Read < u8 >() == 1;
	subset.mAuxIndex = reader.Read < u16 >();
	subset.mDominantJointIndex = reader.Read < u16 >();
	subset.mSortOffset = reader.Read < float >();
	subset.mBoundsMin = ReadVec3 ( reader );
	subset.mBoundsMax = ReadVec3 ( reader );
	subset.mNumIndices = reader.Read < u16 >();
	ReadArray ( reader, subset.mNumIndices, "indices", subset.mIndices );
}

//----------------------------------------------------------------//
// A vertex count needs attributes to take up room: without them no
// vertex could be drawn.
void QNRigData::ReadVertices ( QNPayloadReader& reader, MeshDef& mesh ) {

	mesh.mNumVertexAttributes = reader.Read < u8 >();
	// Two bytes for each attribute: 3 attributes take 6 bytes.
	ReadArray ( reader, mesh.mNumVertexAttributes * 2u, "vertex attribute bytes", mesh.mVertexAttributes );

	u32 stride = mesh.GetVertexStride ();
	mesh.mNumVertices = reader.Read < u32 >();
	// The stride is 0 with no attributes, and also when every component count is 0.
	if ( mesh.mNumVertices && !stride ) {
		reader.Fail ( "%u vertices have no attributes", mesh.mNumVertices );
		return;
	}
	if ( !reader.Fits ( mesh.mNumVertices, stride, "vertices" )) return;
	// Multiplied only after Fits has accepted the count with this stride: 100 vertices of 20 bytes
	// take 2000 bytes.
	u32 size = mesh.mNumVertices * stride;
	const u8* bytes = reader.Take ( size );
	if ( bytes ) {
		// Copied, because the vertex buffer is made of them only in OnLoadFinished, after the
		// reading is done.
		mesh.mVertexBytes.assign ( bytes, bytes + size );
	}
}

//----------------------------------------------------------------//
QNRigData::QNRigData () {
	RTTI_BEGIN
		RTTI_EXTEND ( QNAssetData )
	RTTI_END
}

//----------------------------------------------------------------//
QNRigData::~QNRigData () {
}
