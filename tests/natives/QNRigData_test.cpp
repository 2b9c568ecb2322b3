/*
 * Writes rigs to files with the AnimRigFiles structs, loads them through QNRigData and compares
 * the result with what was written. SampleRig supplies the good rig, and BadRigs spoils one thing
 * in a copy of it for each case. Write makes the payload, Pack puts the magic number with it, and
 * Put stores the file that Load reads. Failures are judged by the object's state together with the
 * log lines counted by the fixture.
 */
#include "AssetDataFixture.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/gfx/KGEVertexFormat.h"
#include "natives/Src/QNRigData.h"

#include <cstring>

namespace {

using namespace AnimRigFiles;

typedef QNRigData::JointDef JointDef;
typedef QNRigData::MeshDef MeshDef;
typedef QNRigData::SubsetDef SubsetDef;

//----------------------------------------------------------------//
// Four joints, the last two children of the second; a skinned mesh of
// two subsets with position, normal and UV; two plain meshes alike.
Rig SampleRig () {
	Rig rig;
	// Each pose holds location, rotation and scale, three floats apiece. 0xFFFF stands for no
	// parent; any other parent has to be a joint listed earlier.
	rig.mJoints = {
		{ "root",   { 1, 2, 3, 0.1f, 0.2f, 0.3f, 1, 1, 1 }, 0xFFFF },
		{ "spine",  { 0, 1, 0, 0, 0, 1.5f, 2, 2, 2 },       0 },
		{ "head",   { 0, 0.5f, 0, 0, 0, 0, 1, 1, 1 },       1 },
		{ "hand",   { -1, 0, 0, 0, 3.0f, 0, 1, 1, 0.5f },   1 },
	};

	Mesh skinned;
	// Bit 0 is read back as mFlagBit0, and bit 1 says that the mesh lists its skin joints; 3 sets
	// both.
	skinned.mFlags = 3;
	skinned.mSkinJointCount = 2;
	// These index the rig's joints, here head and root, and their order has to survive loading.
	skinned.mSkinJoints = { 2, 0 };
	Subset body;
	body.mName = "body";
	body.mAux = 7;
	body.mDominantJoint = 1;
	body.mSortOffset = 0.5f;
	float bounds [] = { -1, -2, -3, 1, 2, 3 };
	memcpy ( body.mBounds, bounds, sizeof ( bounds ));
	body.mIndices = { 0, 1, 2, 2, 1, 3 };
	Subset cape;
	cape.mName = "cape";
	cape.mVisible = 2;
	// 3 is the highest index that four vertices allow.
	cape.mIndices = { 3 };
	skinned.mSubsets = { body, cape };
	// Three pairs, the second number of each being its count of floats: 3 + 3 + 2 makes 8 floats,
	// or 32 bytes a vertex.
	skinned.mAttributes = { 3, 3, 1, 3, 2, 2 };
	skinned.mVertexCount = 4;
	for ( u32 i = 0; i < 4; ++i ) {
		// The position depends on i so that the bounds can be foretold: the last vertex, i = 3,
		// stands at ( 3, -3, 1.5 ).
		float vertex [] = {( float )i, -( float )i, 0.5f * i, 0, 0, 1, 0.25f * i, 1 };
		skinned.mVertexFloats.insert ( skinned.mVertexFloats.end (), vertex, vertex + 8 );
	}

	Mesh plain = PlainMesh ( 3 );
	// Without bit 1 the joint count below is still read, but no list goes with it.
	plain.mFlags = 1;
	plain.mSkinJointCount = 7;       // counted, listed nowhere
	rig.mMeshes = { skinned, plain, PlainMesh ( 2 )};
	return rig;
}

class QNRigDataTest : public AssetDataFixture {
protected:

	QNRigData& LoadRig ( const std::string& payload, u32 magic = RIG_MAGIC ) {
		QNRigData& data = this->Make < QNRigData >();
		// Every call writes to the same file name but loads into a new object, so a test can hold
		// two rigs at once.
		Load ( data, this->Put ( "rig.rig", Pack ( magic, payload )));
		return data;
	}

	// Expects a pointer to at least three floats; callers step through a pose or a bounds array by
	// adding 3 or 6.
	static void ExpectVec3 ( const USMetaVec3D < float >& vec, const float* expected, const char* what ) {
		EXPECT_EQ ( vec.mX, expected [ 0 ]) << what;
		EXPECT_EQ ( vec.mY, expected [ 1 ]) << what;
		EXPECT_EQ ( vec.mZ, expected [ 2 ]) << what;
	}
};

TEST_F ( QNRigDataTest, EveryFieldOfARigIsRead ) {
	Rig rig = SampleRig ();
	QNRigData& data = this->LoadRig ( Write ( rig ));
	ASSERT_TRUE ( data.IsLoadSucceeded ());
	ASSERT_EQ ( data.GetNumJoints (), 4u );
	ASSERT_EQ ( data.GetNumMeshes (), 3u );
	// Joints 0 to 3 and meshes 0 to 2 exist, so these ask for the first index past the end, which
	// gives null.
	EXPECT_EQ ( data.GetJointDef ( 4 ), nullptr );
	EXPECT_EQ ( data.GetMeshDef ( 3 ), nullptr );

	for ( u16 i = 0; i < 4; ++i ) {
		const JointDef& joint = *data.GetJointDef ( i );
		const Joint& written = rig.mJoints [ i ];
		EXPECT_EQ ( joint.mName, USHashedString ( written.mName.c_str ()));
		ExpectVec3 ( joint.mLoc, written.mPose, "location" );
		ExpectVec3 ( joint.mRot, written.mPose + 3, "rotation" );
		ExpectVec3 ( joint.mScl, written.mPose + 6, "scale" );
		EXPECT_EQ ( joint.mParentIndex, written.mParent );
	}

	const MeshDef& skinned = *data.GetMeshDef ( 0 );
	EXPECT_TRUE ( skinned.mFlagBit0 );
	EXPECT_TRUE ( skinned.mHasSkinJoints );
	EXPECT_EQ ( skinned.mNumSkinJoints, 2u );
	// The extra parentheses are needed because the preprocessor would split the macro's arguments
	// at the comma inside the braces.
	EXPECT_EQ ( skinned.mSkinJointIndices, ( std::vector < u16 > { 2, 0 }));
	ASSERT_EQ ( skinned.mNumSubsetDefs, 2u );
	ASSERT_EQ ( skinned.mSubsetDefs.size (), 2u );

	const SubsetDef& body = skinned.mSubsetDefs [ 0 ];
	EXPECT_EQ ( body.mName, USHashedString ( "body" ));
	EXPECT_TRUE ( body.mVisible );
	EXPECT_EQ ( body.mAuxIndex, 7u );
	EXPECT_EQ ( body.mDominantJointIndex, 1u );
	EXPECT_EQ ( body.mSortOffset, 0.5f );
	ExpectVec3 ( body.mBoundsMin, rig.mMeshes [ 0 ].mSubsets [ 0 ].mBounds, "bounds minimum" );
	ExpectVec3 ( body.mBoundsMax, rig.mMeshes [ 0 ].mSubsets [ 0 ].mBounds + 3, "bounds maximum" );
	EXPECT_EQ ( body.mNumIndices, 6u );
	EXPECT_EQ ( body.mIndices, ( std::vector < u16 > { 0, 1, 2, 2, 1, 3 }));

	const SubsetDef& cape = skinned.mSubsetDefs [ 1 ];
	EXPECT_EQ ( cape.mName, USHashedString ( "cape" ));
	EXPECT_FALSE ( cape.mVisible );     // only a byte of 1 is visible
	EXPECT_EQ ( cape.mIndices, ( std::vector < u16 > { 3 }));

	EXPECT_EQ ( skinned.mNumVertexAttributes, 3u );
	EXPECT_EQ ( skinned.mVertexAttributes, ( std::vector < u8 > { 3, 3, 1, 3, 2, 2 }));
	EXPECT_EQ ( skinned.mNumVertices, 4u );
	KGEVertexBuffer* buffer = skinned.mVertexBuffer.get ();
	ASSERT_NE ( buffer, nullptr );
	ASSERT_NE ( buffer->GetFormat (), nullptr );
	EXPECT_EQ ( buffer->GetFormat ()->GetVertexSize (), 32u );
	EXPECT_EQ ( buffer->GetVertexCount (), 4u );
	EXPECT_FALSE ( buffer->IsClientSide ());
	// Compares all 128 bytes, so the floats have to reach the buffer in the file's order and
	// unchanged.
	EXPECT_EQ ( memcmp ( buffer->GetBytes (), rig.mMeshes [ 0 ].mVertexFloats.data (), 4 * 32 ), 0 );
	// The box comes from the vertex positions, not from the bounds stored in the subset: body's
	// box starts at x = -1, this one at 0.
	const USBox& box = buffer->GetBounds ();
	EXPECT_NEAR ( box.mMin.mX, 0.0f, 1e-6f );
	EXPECT_NEAR ( box.mMax.mX, 3.0f, 1e-6f );
	EXPECT_NEAR ( box.mMin.mY, -3.0f, 1e-6f );
	EXPECT_NEAR ( box.mMax.mZ, 1.5f, 1e-6f );

	const MeshDef& plain = *data.GetMeshDef ( 1 );
	EXPECT_TRUE ( plain.mFlagBit0 );
	EXPECT_FALSE ( plain.mHasSkinJoints );
	EXPECT_EQ ( plain.mNumSkinJoints, 7u );
	EXPECT_TRUE ( plain.mSkinJointIndices.empty ());
	EXPECT_EQ ( plain.mVertexBuffer->GetVertexCount (), 3u );
	// A good rig loads without a log line that mentions QNRigData.
	EXPECT_EQ ( CountLines ( "QNRigData" ), 0u );
}

// Meshes with the same attribute list share one vertex format.
TEST_F ( QNRigDataTest, MeshesShareVertexFormats ) {
	QNRigData& first = this->LoadRig ( Write ( SampleRig ()));
	QNRigData& second = this->LoadRig ( Write ( SampleRig ()));
	// Pointers are compared, not contents: the same format object has to serve both meshes of one
	// rig and also a rig loaded separately.
	KGEVertexFormat* plain = first.GetMeshDef ( 1 )->mVertexBuffer->GetFormat ();
	EXPECT_EQ ( first.GetMeshDef ( 2 )->mVertexBuffer->GetFormat (), plain );
	EXPECT_EQ ( second.GetMeshDef ( 1 )->mVertexBuffer->GetFormat (), plain );
	EXPECT_EQ ( second.GetMeshDef ( 0 )->mVertexBuffer->GetFormat (), first.GetMeshDef ( 0 )->mVertexBuffer->GetFormat ());
	// The skinned mesh has a normal and UV layout of its own, so it must not be given the plain
	// meshes' format.
	EXPECT_NE ( first.GetMeshDef ( 0 )->mVertexBuffer->GetFormat (), plain );
}

// Meshes skinned by more joints than a shader takes keep their vertices in
// client memory; the skin joints count only where the mesh lists them.
TEST_F ( QNRigDataTest, HeavySkinningKeepsVerticesInClientMemory ) {
	// The rig needs 51 joints because a skin joint has to be below the rig's joint count, and the
	// heaviest mesh lists 0 to 50.
	Rig rig;
	for ( u16 i = 0; i < 51; ++i ) {
		rig.mJoints.push_back ({ "j", { 0, 0, 0, 0, 0, 0, 1, 1, 1 }, 0xFFFF });
	}
	// 50 joints is the most that stays out of client memory and 51 the first that goes there. The
	// third case has 51 as well, but without bit 1 they do not count.
	struct { u8 mFlags; u16 mSkinJoints; bool mClientSide; } cases [] = {{ 2, 51, true }, { 2, 50, false }, { 0, 51, false }};
	for ( auto& test : cases ) {
		Mesh mesh = PlainMesh ( 2 );
		mesh.mFlags = test.mFlags;
		mesh.mSkinJointCount = test.mSkinJoints;
		for ( u16 i = 0; i < test.mSkinJoints; ++i ) mesh.mSkinJoints.push_back ( i );
		rig.mMeshes.push_back ( mesh );
	}
	QNRigData& data = this->LoadRig ( Write ( rig ));
	ASSERT_TRUE ( data.IsLoadSucceeded ());
	for ( u16 i = 0; i < 3; ++i ) {
		EXPECT_EQ ( data.GetMeshDef ( i )->mVertexBuffer->IsClientSide (), cases [ i ].mClientSide ) << i;
	}
}

struct BadRigCase {
	const char*     mWhat;
	std::string     mFile;
	// A piece of the expected log line, matched by CountLines.
	const char*     mReason;
};

std::vector < BadRigCase > BadRigs () {
	// Takes a plain function pointer, so the lambdas passed in cannot capture anything. Each
	// starts from a fresh sample, which keeps the faults of one case out of the next.
	auto change = []( void ( *edit )( Rig& )) {
		Rig rig = SampleRig ();
		edit ( rig );
		return Pack ( RIG_MAGIC, Write ( rig ));
	};
	std::string payload = Write ( SampleRig ());
	std::string manyJoints = payload;
	// The payload opens with the 16-bit joint count. Both bytes are set to 0xff, which reads as
	// 65535 while the data still holds four joints.
	manyJoints [ 0 ] = manyJoints [ 1 ] = ( char )0xff;

	// Several cases sit right at a limit: index 3 in a mesh of 3 vertices, joint 4 in a rig of 4.
	// At 32 bytes a vertex, 2^32 - 1 vertices come to more bytes than 32 bits can count, so the
	// size has to be worked out in a wider type.
	return {
		{ "wrong magic",            Pack ( ANIM_MAGIC, payload ),   "magic" },
		{ "huge joint count",       Pack ( RIG_MAGIC, manyJoints ), "65535 joints need more" },
		{ "joint name of 300",      change ([]( Rig& rig ) { rig.mJoints [ 1 ].mName.assign ( 300, 'n' ); }), "a name of 300 bytes" },
		{ "subset name of 65535",   change ([]( Rig& rig ) { rig.mMeshes [ 0 ].mSubsets [ 1 ].mName.assign ( 65535, 'n' ); }), "a name of 65535 bytes" },
		{ "parent is itself",       change ([]( Rig& rig ) { rig.mJoints [ 2 ].mParent = 2; }), "joint 2 has the parent 2" },
		{ "parent comes later",     change ([]( Rig& rig ) { rig.mJoints [ 0 ].mParent = 3; }), "joint 0 has the parent 3" },
		{ "skin joint beyond",      change ([]( Rig& rig ) { rig.mMeshes [ 0 ].mSkinJoints [ 1 ] = 4; }), "joint 4 of a rig of 4" },
		{ "index at vertex count",  change ([]( Rig& rig ) { rig.mMeshes [ 1 ].mSubsets [ 0 ].mIndices [ 2 ] = 3; }), "index 3 is not below the mesh's 3" },
		{ "vertices past the data", change ([]( Rig& rig ) { rig.mMeshes [ 2 ].mVertexCount = 1000; }), "1000 vertices need more" },
		{ "a vertex count of 2^32 - 1", change ([]( Rig& rig ) { rig.mMeshes [ 0 ].mVertexCount = 0xffffffff; }), "4294967295 vertices need more" },
		{ "vertices without layout", change ([]( Rig& rig ) { rig.mMeshes [ 2 ].mAttributes.clear (); }), "2 vertices have no attributes" },
	};
}

TEST_F ( QNRigDataTest, BadFilesFailWithALogLine ) {
	for ( const BadRigCase& test : BadRigs ()) {
		QNRigData& data = this->Make < QNRigData >();
		std::string path = this->Put ( "bad.rig", test.mFile );
		// Earlier cases may have logged the same words, so only the increase counts, and it has to
		// be exactly one line.
		size_t before = CountLines ( test.mReason );
		Load ( data, path );
		// Loaded means only that the attempt is over; whether there is data to use is told by
		// IsLoadSucceeded.
		EXPECT_TRUE ( data.IsLoaded ()) << test.mWhat;
		EXPECT_FALSE ( data.IsLoadSucceeded ()) << test.mWhat;
		// A failed load keeps nothing, not even the joints that were valid when the fault lies in
		// a later mesh.
		EXPECT_EQ ( data.GetNumJoints (), 0u ) << test.mWhat;
		EXPECT_EQ ( data.GetMeshDef ( 0 ), nullptr ) << test.mWhat;
		EXPECT_EQ ( CountLines ( test.mReason ), before + 1 ) << test.mWhat << ": " << ( Lines ().empty () ? "" : Lines ().back ());
	}
}

// A missing rig fails at once with a log line and no assertion.
TEST_F ( QNRigDataTest, AMissingFileEndsLoadedButFailed ) {
	QNRigData& data = this->Make < QNRigData >();
	EXPECT_FALSE ( data.WaitForLoad ());        // nothing asked for: no wait
	Load ( data, mTemp.Path ( "missing.rig" ));
	EXPECT_TRUE ( data.IsLoaded ());
	EXPECT_FALSE ( data.IsLoadSucceeded ());
	EXPECT_EQ ( CountLines ( "missing.rig was not found" ), 1u );
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
}

} // namespace
