#ifndef TESTS_ANIM_RIG_FILE_WRITER_H
#define TESTS_ANIM_RIG_FILE_WRITER_H

// Builds animation ("ANM ") and rig ("RIG ") files in memory from plain
// descriptions, for the loaders' tests and the fuzz harness's seeds:
//
//     AnimRigFiles::Clip clip;
//     clip.mJointGroups = {{ 2, {{ 3, {{{ 0, 1.5f }, { 65535, 2.5f }}}}}}};    // joint 2, attribute 3, two keys
//     std::string file = AnimRigFiles::Pack ( AnimRigFiles::ANIM_MAGIC, AnimRigFiles::Write ( clip ));
//
// A description holds what a file says, counts included where a test wants
// them to lie: a declared curve count or a vertex count that differs from the
// data that follows.

#include "support/TestArchiveWriter.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace AnimRigFiles {

const uint32_t ANIM_MAGIC = 0x204D4E41;     // "ANM "
const uint32_t RIG_MAGIC = 0x20474952;      // "RIG "

//================================================================//
// Bytes
//================================================================//
// Little-endian values appended to a string.
class Bytes {
public:

	std::string     mData;

	template < typename TYPE >
	Bytes& Put ( TYPE value ) {
		char raw [ sizeof ( TYPE )];
		memcpy ( raw, &value, sizeof ( TYPE ));
		mData.append ( raw, sizeof ( TYPE ));
		return *this;
	}

	Bytes& U8 ( uint8_t value )     { return Put ( value ); }
	Bytes& U16 ( uint16_t value )   { return Put ( value ); }
	Bytes& U32 ( uint32_t value )   { return Put ( value ); }
	Bytes& F32 ( float value )      { return Put ( value ); }

	// A 16-bit length, then the bytes.
	Bytes& Name ( const std::string& name ) {
		U16 (( uint16_t )name.size ());
		mData += name;
		return *this;
	}
};

//----------------------------------------------------------------//
// The 12-byte header and the deflated payload; the stated size is the
// payload's own unless a test says otherwise.
inline std::string Pack ( uint32_t magic, const std::string& payload, int64_t statedSize = -1 ) {
	Bytes header;
	header.U32 ( magic ).U32 (( uint32_t )( statedSize < 0 ? ( int64_t )payload.size () : statedSize )).U32 ( 0 );
	return header.mData + TestArchiveWriter::Deflate ( payload );
}

//================================================================//
// Clip
//================================================================//
struct Key {
	uint16_t    mTime;      // quantum of the clip's duration
	float       mValue;     // a float, or the quantum q of a u16 or byte encoding
};

// Keys, with the minimum and range that quantised encodings store first
// (a one-key body is a constant and stores neither).
struct CurveBody {
	std::vector < Key > mKeys;
	float       mMinimum = 0.0f;
	float       mRange = 1.0f;
};

struct JointCurve {
	uint8_t     mAttribute;
	CurveBody   mBody;
};

struct JointGroup {
	uint16_t    mJoint;
	std::vector < JointCurve > mCurves;
};

struct SubsetCurve {
	uint16_t    mSubset;
	CurveBody   mBody;
};

struct MeshGroup {
	uint8_t     mMesh;
	bool        mHasVisibility = false;
	CurveBody   mVisibility;
	std::vector < SubsetCurve > mSubsetCurves;
};

struct Clip {
	float       mStart = 0.0f;
	float       mDuration = 1.0f;
	uint8_t     mEncoding = 0;          // joint curves: 0 f32, 1 u16, other bytes
	int64_t     mDeclaredCurves = -1;   // the count of the curves below unless set
	std::vector < JointGroup > mJointGroups;
	std::vector < MeshGroup > mMeshGroups;
};

//----------------------------------------------------------------//
inline void WriteBody ( Bytes& out, const CurveBody& body, uint8_t encoding ) {
	out.U16 (( uint16_t )body.mKeys.size ());
	if ( body.mKeys.size () == 1 ) {
		out.U16 ( body.mKeys [ 0 ].mTime ).F32 ( body.mKeys [ 0 ].mValue );
		return;
	}
	if ( encoding != 0 ) {
		out.F32 ( body.mMinimum ).F32 ( body.mRange );
	}
	for ( const Key& key : body.mKeys ) {
		out.U16 ( key.mTime );
		if ( encoding == 0 ) out.F32 ( key.mValue );
		else if ( encoding == 1 ) out.U16 (( uint16_t )key.mValue );
		else out.U8 (( uint8_t )key.mValue );
	}
}

//----------------------------------------------------------------//
inline uint32_t CountCurves ( const Clip& clip ) {
	uint32_t count = 0;
	for ( const JointGroup& group : clip.mJointGroups ) count += ( uint32_t )group.mCurves.size ();
	for ( const MeshGroup& group : clip.mMeshGroups ) count += ( group.mHasVisibility ? 1 : 0 ) + ( uint32_t )group.mSubsetCurves.size ();
	return count;
}

//----------------------------------------------------------------//
inline std::string Write ( const Clip& clip ) {
	Bytes out;
	out.F32 ( clip.mStart ).F32 ( clip.mDuration ).U8 ( clip.mEncoding );
	out.U32 (( uint32_t )( clip.mDeclaredCurves < 0 ? CountCurves ( clip ) : clip.mDeclaredCurves ));
	out.U16 (( uint16_t )clip.mJointGroups.size ());
	for ( const JointGroup& group : clip.mJointGroups ) {
		out.U16 ( group.mJoint ).U8 (( uint8_t )group.mCurves.size ());
		for ( const JointCurve& curve : group.mCurves ) {
			out.U8 ( curve.mAttribute );
			WriteBody ( out, curve.mBody, clip.mEncoding );
		}
	}
	out.U16 (( uint16_t )clip.mMeshGroups.size ());
	for ( const MeshGroup& group : clip.mMeshGroups ) {
		out.U8 ( group.mMesh ).U8 ( group.mHasVisibility ? 1 : 0 );
		if ( group.mHasVisibility ) WriteBody ( out, group.mVisibility, 2 );
		out.U16 (( uint16_t )group.mSubsetCurves.size ());
		for ( const SubsetCurve& curve : group.mSubsetCurves ) {
			out.U16 ( curve.mSubset );
			WriteBody ( out, curve.mBody, 2 );
		}
	}
	return out.mData;
}

//================================================================//
// Rig
//================================================================//
struct Joint {
	std::string mName;
	float       mPose [ 9 ];        // location, rotation (radians), scale
	uint16_t    mParent;            // 0xFFFF: none
};

struct Subset {
	std::string mName;
	uint8_t     mVisible = 1;
	uint16_t    mAux = 0;
	uint16_t    mDominantJoint = 0;
	float       mSortOffset = 0.0f;
	float       mBounds [ 6 ] = {}; // minimum, maximum
	std::vector < uint16_t > mIndices;
};

struct Mesh {
	uint8_t     mFlags = 0;                     // 1: the kept bit, 2: skin joints follow
	uint16_t    mSkinJointCount = 0;
	std::vector < uint16_t > mSkinJoints;       // written only with flag 2
	std::vector < Subset > mSubsets;
	std::vector < uint8_t > mAttributes;        // (use, component count) pairs
	uint32_t    mVertexCount = 0;
	std::vector < float > mVertexFloats;        // written as they are, whatever the count says
};

struct Rig {
	std::vector < Joint > mJoints;
	std::vector < Mesh > mMeshes;
};

//----------------------------------------------------------------//
inline std::string Write ( const Rig& rig ) {
	Bytes out;
	out.U16 (( uint16_t )rig.mJoints.size ());
	for ( const Joint& joint : rig.mJoints ) {
		out.Name ( joint.mName );
		for ( float value : joint.mPose ) out.F32 ( value );
		out.U16 ( joint.mParent );
	}
	out.U8 (( uint8_t )rig.mMeshes.size ());
	for ( const Mesh& mesh : rig.mMeshes ) {
		out.U8 ( mesh.mFlags ).U16 ( mesh.mSkinJointCount );
		if ( mesh.mFlags & 2 ) {
			for ( uint16_t joint : mesh.mSkinJoints ) out.U16 ( joint );
		}
		out.U16 (( uint16_t )mesh.mSubsets.size ());
		for ( const Subset& subset : mesh.mSubsets ) {
			out.Name ( subset.mName ).U8 ( subset.mVisible ).U16 ( subset.mAux ).U16 ( subset.mDominantJoint ).F32 ( subset.mSortOffset );
			for ( float value : subset.mBounds ) out.F32 ( value );
			out.U16 (( uint16_t )subset.mIndices.size ());
			for ( uint16_t index : subset.mIndices ) out.U16 ( index );
		}
		out.U8 (( uint8_t )( mesh.mAttributes.size () / 2 ));
		for ( uint8_t byte : mesh.mAttributes ) out.U8 ( byte );
		out.U32 ( mesh.mVertexCount );
		for ( float value : mesh.mVertexFloats ) out.F32 ( value );
	}
	return out.mData;
}

//----------------------------------------------------------------//
// A mesh of count vertices with a 3-float position and a 2-float UV, vertex
// i at ( i, 2i, 3i ) with UV ( i / 10, 1 ), and one subset drawing them all.
inline Mesh PlainMesh ( uint32_t count ) {
	Mesh mesh;
	mesh.mAttributes = { 3, 3, 2, 2 };
	mesh.mVertexCount = count;
	Subset subset;
	subset.mName = "all";
	for ( uint32_t i = 0; i < count; ++i ) {
		float vertex [] = {( float )i, 2.0f * i, 3.0f * i, i / 10.0f, 1.0f };
		mesh.mVertexFloats.insert ( mesh.mVertexFloats.end (), vertex, vertex + 5 );
		subset.mIndices.push_back (( uint16_t )i );
	}
	mesh.mSubsets.push_back ( subset );
	return mesh;
}

} // namespace AnimRigFiles

#endif
