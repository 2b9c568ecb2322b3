#ifndef TESTS_NATIVES_DYNAMIC_MESH_RIGS_H
#define TESTS_NATIVES_DYNAMIC_MESH_RIGS_H

// Rigs of skinned squares for the dynamic mesh's tests. Every vertex is
// nine floats (position, UV, two skin joints, two weights) and follows one
// skin joint with weight 1; every joint sits at the origin in its rest pose.

#include "support/AnimRigFileWriter.h"

#include <algorithm>
#include <string>

namespace DynamicMeshRigs {

using AnimRigFiles::Rig;

//----------------------------------------------------------------//
// A square subset from ( x0, -8 ) to ( x1, 8 ) following one skin joint,
// whose vertices are appended to the mesh.
inline void AddSquare ( AnimRigFiles::Mesh& mesh, const std::string& name, float x0, float x1, uint16_t skinJoint ) {

	uint16_t base = ( uint16_t )mesh.mVertexCount;
	const float corners [ 4 ][ 2 ] = {{ x0, -8.0f }, { x1, -8.0f }, { x1, 8.0f }, { x0, 8.0f }};
	for ( const auto& corner : corners ) {
		float vertex [] = { corner [ 0 ], corner [ 1 ], 0.0f, 0.5f, 0.5f, ( float )skinJoint, 0.0f, 1.0f, 0.0f };
		mesh.mVertexFloats.insert ( mesh.mVertexFloats.end (), vertex, vertex + 9 );
	}
	mesh.mVertexCount += 4;

	AnimRigFiles::Subset subset;
	subset.mName = name;
	subset.mDominantJoint = skinJoint;
	float bounds [] = { x0, -8.0f, 0.0f, x1, 8.0f, 0.0f };
	std::copy ( bounds, bounds + 6, subset.mBounds );
	subset.mIndices = { base, ( uint16_t )( base + 1 ), ( uint16_t )( base + 2 ), base, ( uint16_t )( base + 2 ), ( uint16_t )( base + 3 )};
	mesh.mSubsets.push_back ( subset );
}

//----------------------------------------------------------------//
// jointCount joints: "root", then "joint2", "joint3"... each under the
// root; one mesh skinned by all of them in order, without subsets yet.
inline AnimRigFiles::Rig SkinnedRig ( uint16_t jointCount ) {

	AnimRigFiles::Rig rig;
	AnimRigFiles::Mesh mesh;
	mesh.mFlags = 2;
	mesh.mSkinJointCount = jointCount;
	mesh.mAttributes = { 3, 3, 2, 2, 2, 2, 2, 2 };
	for ( uint16_t i = 0; i < jointCount; ++i ) {
		rig.mJoints.push_back ({ i ? "joint" + std::to_string ( i + 1 ) : "root", { 0, 0, 0, 0, 0, 0, 1, 1, 1 }, ( uint16_t )( i ? 0 : 0xFFFF )});
		mesh.mSkinJoints.push_back ( i );
	}
	rig.mMeshes = { mesh };
	return rig;
}

//----------------------------------------------------------------//
// Two joints; subset "body" from x -20 to -4 on the root, subset "arm"
// from x 4 to 20 on joint 2.
inline AnimRigFiles::Rig TwoSquares () {
	AnimRigFiles::Rig rig = SkinnedRig ( 2 );
	AddSquare ( rig.mMeshes [ 0 ], "body", -20.0f, -4.0f, 0 );
	AddSquare ( rig.mMeshes [ 0 ], "arm", 4.0f, 20.0f, 1 );
	return rig;
}

//----------------------------------------------------------------//
// The file's bytes.
inline std::string File ( const AnimRigFiles::Rig& rig ) {
	return AnimRigFiles::Pack ( AnimRigFiles::RIG_MAGIC, AnimRigFiles::Write ( rig ));
}

} // namespace DynamicMeshRigs

#endif
