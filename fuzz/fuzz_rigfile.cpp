// Rig files: the header and capped inflation, then the joints, meshes,
// subsets and vertices, then the vertex buffers made of them (without a
// context, so with no vertex format). An intact generated file always loads,
// into the joints, indices and vertex bytes it was written with.

#include "FuzzFile.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "natives/Src/QNAssetFile.h"
#include "natives/Src/QNPayloadReader.h"
#include "natives/Src/QNRigData.h"
#include "support/AnimRigFileWriter.h"

#include <cstring>

namespace {

using namespace AnimRigFiles;

//----------------------------------------------------------------//
Joint MakeJoint ( FuzzInput& in, uint16_t index ) {
	Joint joint;
	joint.mName.assign ( in.Byte () % 8, 'j' );
	for ( float& value : joint.mPose ) value = in.Byte () / 16.0f;
	// The remainder runs from 0 to index, so a parent is an earlier joint or the joint itself, and
	// the latter is turned into 0xFFFF, no parent. Joint 0 can only draw 0 and so is always a
	// root; joint 2 gets 0, 1 or 0xFFFF.
	uint16_t parent = in.Byte () % ( index + 1 );
	joint.mParent = parent == index ? 0xFFFF : parent;
	return joint;
}

//----------------------------------------------------------------//
// Skin joints and indices that name what exists, so the rig is whole.
Mesh MakeMesh ( FuzzInput& in, uint16_t totalJoints ) {
	Mesh mesh;
	mesh.mFlags = in.Byte () % 4;
	// Without joints the count must be 0, since the next line takes a remainder by totalJoints.
	mesh.mSkinJointCount = totalJoints ? in.Byte () % 4 : 0;
	for ( uint16_t i = 0; i < mesh.mSkinJointCount; ++i ) mesh.mSkinJoints.push_back ( in.Byte () % totalJoints );

	u32 attributes = in.Byte () % 4;
	u32 components = 0;
	for ( u32 i = 0; i < attributes; ++i ) {
		uint8_t count = 1 + in.Byte () % 4;
		// Attributes are stored flat as pairs, a byte of 0 to 3 and then the component count of 1
		// to 4.
		mesh.mAttributes.push_back ( in.Byte () % 4 );
		mesh.mAttributes.push_back ( count );
		components += count;
	}
	// A mesh whose attributes add up to no components gets no vertices. Otherwise the floats are
	// vertices times components: attributes of 3 and 2 components with 4 vertices give 20 floats,
	// 80 bytes.
	mesh.mVertexCount = components ? in.Byte () % 6 : 0;
	for ( u32 i = 0; i < mesh.mVertexCount * components; ++i ) mesh.mVertexFloats.push_back ( in.Byte () / 4.0f );

	u32 subsets = in.Byte () % 3;
	for ( u32 i = 0; i < subsets; ++i ) {
		Subset subset;
		subset.mName.assign ( in.Byte () % 8, 's' );
		subset.mVisible = in.Byte () % 3;
		// No vertices means no indices, which also keeps the remainder below from dividing by
		// zero.
		u32 indices = mesh.mVertexCount ? in.Byte () % 7 : 0;
		for ( u32 j = 0; j < indices; ++j ) subset.mIndices.push_back ( in.Byte () % mesh.mVertexCount );
		mesh.mSubsets.push_back ( subset );
	}
	return mesh;
}

//----------------------------------------------------------------//
Rig MakeRig ( FuzzInput& in ) {
	Rig rig;
	uint16_t joints = in.Byte () % 6;
	for ( uint16_t i = 0; i < joints; ++i ) rig.mJoints.push_back ( MakeJoint ( in, i ));
	u32 meshes = in.Byte () % 4;
	for ( u32 i = 0; i < meshes; ++i ) rig.mMeshes.push_back ( MakeMesh ( in, joints ));
	return rig;
}

//----------------------------------------------------------------//
void CheckAgainst ( const Rig& written, const std::vector < QNRigData::JointDef >& joints, const std::vector < QNRigData::MeshDef >& meshes ) {
	// Sizes are compared first because the loops below index both sides by one count.
	FUZZ_CHECK ( joints.size () == written.mJoints.size ());
	FUZZ_CHECK ( meshes.size () == written.mMeshes.size ());
	for ( size_t i = 0; i < joints.size (); ++i ) {
		FUZZ_CHECK ( joints [ i ].mParentIndex == written.mJoints [ i ].mParent );
	}
	for ( size_t i = 0; i < meshes.size (); ++i ) {
		const Mesh& mesh = written.mMeshes [ i ];
		const QNRigData::MeshDef& def = meshes [ i ];
		FUZZ_CHECK ( def.mSubsetDefs.size () == mesh.mSubsets.size ());
		for ( size_t j = 0; j < mesh.mSubsets.size (); ++j ) {
			FUZZ_CHECK ( def.mSubsetDefs [ j ].mIndices == mesh.mSubsets [ j ].mIndices );
		}
		size_t bytes = mesh.mVertexFloats.size () * sizeof ( float );
		FUZZ_CHECK ( def.mVertexBuffer->GetStream ().GetLength () == bytes );
		// Compared as bytes, so the floats must arrive bit for bit; an empty mesh skips memcmp, as
		// its pointers may be null.
		FUZZ_CHECK ( !bytes || ( memcmp ( def.mVertexBuffer->GetBytes (), mesh.mVertexFloats.data (), bytes ) == 0 ));
	}
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	// Declared outside the lambda, which fills it by reference, so that the rig written is still
	// at hand for CheckAgainst.
	Rig recipe;
	FuzzFile file = FuzzMakeFile ( input, [ & ]( FuzzInput& in ) {
		recipe = MakeRig ( in );
		return Pack ( RIG_MAGIC, Write ( recipe ));
	});

	std::vector < u8 > payload;
	std::string error = QNAssetFile::Inflate ( file.mBytes.data (), file.mBytes.size (), QNAssetFile::RIG_MAGIC, QNRigData::MAX_PAYLOAD_SIZE, payload );
	// Holds in one direction only: an intact file must inflate, while a damaged one may fail or
	// still pass.
	FUZZ_CHECK ( !( file.mIntact && !error.empty ()));
	if ( !error.empty ()) return 0;

	std::vector < QNRigData::JointDef > joints;
	std::vector < QNRigData::MeshDef > meshes;
	QNPayloadReader reader ( payload.data (), ( u32 )payload.size ());
	QNRigData::ReadDefs ( reader, joints, meshes );
	FUZZ_CHECK ( !( file.mIntact && reader.HasFailed ()));
	// A failed read must leave both lists empty, so no half-read mesh reaches MakeVertexBuffers,
	// which runs either way.
	FUZZ_CHECK ( !reader.HasFailed () || ( joints.empty () && meshes.empty ()));

	QNRigData::MakeVertexBuffers ( meshes );
	// A damaged file can still load, but as a rig other than the recipe, so only intact ones are
	// compared.
	if ( file.mIntact ) {
		CheckAgainst ( recipe, joints, meshes );
	}
	return 0;
}
