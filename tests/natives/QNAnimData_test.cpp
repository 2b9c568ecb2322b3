#include "AssetDataFixture.h"
#include "kgecore/anim/KGEAnimCurve.h"
#include "natives/Src/QNAnimData.h"
#include "natives/Src/QNAssetFile.h"
#include "uslscore/math/USEase.h"

namespace {

using namespace AnimRigFiles;

typedef QNAnimData::AnimCurve AnimCurve;

class QNAnimDataTest : public AssetDataFixture {
protected:

	// Loads a clip file made of the payload; the clip, or null.
	QNAnimData::AnimClip* LoadClip ( const std::string& payload ) {
		QNAnimData& data = this->Make < QNAnimData >();
		Load ( data, this->Put ( "clip.anm", Pack ( ANIM_MAGIC, payload )));
		return data.GetClip ();
	}

	static void ExpectKeys ( const AnimCurve& curve, const std::vector < std::pair < float, float >>& keys ) {
		ASSERT_NE ( curve.mCurve, nullptr );
		ASSERT_EQ ( curve.mCurve->GetKeyCount (), keys.size ());
		for ( u32 i = 0; i < keys.size (); ++i ) {
			EXPECT_FLOAT_EQ ( curve.mCurve->GetKey ( i ).mTime, keys [ i ].first ) << i;
			EXPECT_EQ ( curve.mCurve->GetKey ( i ).mMode, ( u32 )USEase::FLAT );
			EXPECT_EQ ( curve.mCurve->GetKey ( i ).mWeight, 1.0f );
			EXPECT_FLOAT_EQ ( curve.mCurve->GetSample ( i ), keys [ i ].second ) << i;
		}
	}

	static void ExpectTarget ( const AnimCurve& curve, u32 type, u16 index, u16 attrOrSubset ) {
		EXPECT_EQ ( curve.mTargetType, type );
		EXPECT_EQ ( curve.mTargetIndex, index );
		EXPECT_EQ ( curve.mAttrIdSubsetIdx, attrOrSubset );
	}
};

// A clip of every kind of curve: joint curves with keys, one key and none,
// an empty joint group, a mesh-visibility curve and subset curves decoded
// as bytes though the joint curves are floats, and a mesh group that adds
// nothing.
TEST_F ( QNAnimDataTest, EveryFieldOfAClipIsRead ) {
	Clip clip;
	clip.mStart = 1.0f;
	clip.mDuration = 2.0f;
	clip.mJointGroups = {
		{ 4, {{ 3, {{{ 0, 1.5f }, { 32768, -2.0f }, { 65535, 2.5f }}}}, { 7, {{{ 123, 0.75f }}}}, { 5, {}}}},
		{ 9, {}},
	};
	MeshGroup mesh;
	mesh.mMesh = 2;
	mesh.mHasVisibility = true;
	mesh.mVisibility = {{{ 0, 0 }, { 65535, 255 }}, 0.0f, 1.0f };
	mesh.mSubsetCurves = {{ 6, {{{ 10, 1.0f }}}}, { 300, {{{ 0, 51 }}, 10.0f, 5.0f }}};
	MeshGroup quiet;
	quiet.mMesh = 3;
	clip.mMeshGroups = { mesh, quiet };

	QNAnimData& data = this->Make < QNAnimData >();
	Load ( data, this->Put ( "clip.anm", Pack ( ANIM_MAGIC, Write ( clip ))));
	QNAnimData::AnimClip* loaded = data.GetClip ();
	ASSERT_NE ( loaded, nullptr );
	EXPECT_EQ ( loaded->mOwner, &data );
	EXPECT_EQ ( loaded->mStartTime, 1.0f );
	EXPECT_EQ ( loaded->mEndTime, 3.0f );
	ASSERT_EQ ( loaded->mNumCurves, 6u );
	ASSERT_EQ ( loaded->mCurves.size (), 6u );

	const std::vector < AnimCurve >& curves = loaded->mCurves;
	ExpectTarget ( curves [ 0 ], QNAnimData::TARGET_JOINT, 4, 3 );
	ExpectKeys ( curves [ 0 ], {{ 1.0f, 1.5f }, { 1.0f + ( float )( 32768 / 65535.0 ) * 2.0f, -2.0f }, { 3.0f, 2.5f }});

	ExpectTarget ( curves [ 1 ], QNAnimData::TARGET_JOINT, 4, 7 );
	EXPECT_EQ ( curves [ 1 ].mCurve, nullptr );
	EXPECT_EQ ( curves [ 1 ].mConstantValue, 0.75f );

	ExpectTarget ( curves [ 2 ], QNAnimData::TARGET_JOINT, 4, 5 );
	ExpectKeys ( curves [ 2 ], {});

	ExpectTarget ( curves [ 3 ], QNAnimData::TARGET_MESH_VISIBILITY, 2, 0 );
	ExpectKeys ( curves [ 3 ], {{ 1.0f, 0.0f }, { 3.0f, 1.0f }});

	ExpectTarget ( curves [ 4 ], QNAnimData::TARGET_SUBSET_VISIBILITY, 2, 6 );
	EXPECT_EQ ( curves [ 4 ].mCurve, nullptr );
	EXPECT_EQ ( curves [ 4 ].mConstantValue, 1.0f );

	ExpectTarget ( curves [ 5 ], QNAnimData::TARGET_SUBSET_VISIBILITY, 2, 300 );
	EXPECT_EQ ( curves [ 5 ].mCurve, nullptr );
	EXPECT_EQ ( curves [ 5 ].mConstantValue, 51.0f );     // a constant is a plain float

	EXPECT_EQ ( CountLines ( "QNAnimData" ), 0u );
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
}

struct EncodingCase {
	const char*     mWhat;
	u8              mEncoding;
	float           mQuantum;
	float           mValue;
};

// Quantised values spread over [ minimum, minimum + range ]; any encoding
// byte above 1 means bytes.
const EncodingCase sEncodingCases [] = {
	{ "u16 top",        1,  65535,  6.0f },
	{ "u16 bottom",     1,  0,      2.0f },
	{ "u16 middle",     1,  16384,  2.0f + ( float )( 16384 / 65535.0 ) * 4.0f },
	{ "byte bottom",    2,  0,      2.0f },
	{ "byte top",       2,  255,    6.0f },
	{ "other as byte",  9,  51,     2.0f + ( float )( 51 / 255.0 ) * 4.0f },
};

// In every encoding a one-key curve is a constant stored as a float, and a
// curve without keys still stores its minimum and range.
TEST_F ( QNAnimDataTest, QuantisedValuesSpreadOverTheirRange ) {
	for ( const EncodingCase& test : sEncodingCases ) {
		Clip clip;
		clip.mEncoding = test.mEncoding;
		clip.mStart = -1.0f;
		clip.mDuration = 4.0f;
		clip.mJointGroups = {{ 0, {
			{ 6, {{{ 0, test.mQuantum }, { 65535, 0 }}, 2.0f, 4.0f }},
			{ 7, {{{ 9, -0.25f }}}},
			{ 8, {{}, 2.0f, 4.0f }},
			{ 9, {{{ 65535, 1 }}}},
		}}};
		QNAnimData::AnimClip* loaded = this->LoadClip ( Write ( clip ));
		ASSERT_NE ( loaded, nullptr ) << test.mWhat;
		ExpectKeys ( loaded->mCurves [ 0 ], {{ -1.0f, test.mValue }, { 3.0f, 2.0f }});
		EXPECT_EQ ( loaded->mCurves [ 1 ].mConstantValue, -0.25f ) << test.mWhat;
		ExpectKeys ( loaded->mCurves [ 2 ], {});
		EXPECT_EQ ( loaded->mCurves [ 3 ].mConstantValue, 1.0f ) << test.mWhat;
	}
}

// Files that hold what a clip cannot, or hold it damaged: each load ends
// failed, with a log line naming the file and what is wrong.
struct BadClipCase {
	const char*     mWhat;
	std::string     mFile;
	const char*     mReason;
};

std::vector < BadClipCase > BadClips () {
	Clip one;
	one.mJointGroups = {{ 0, {{ 3, {{{ 0, 1.0f }, { 65535, 2.0f }}}}}}};
	std::string payload = Write ( one );

	Clip tooMany = one;
	tooMany.mDeclaredCurves = 0;
	Clip tooFew = one;
	tooFew.mDeclaredCurves = 2;
	Clip huge = one;
	huge.mDeclaredCurves = 0xffffffff;
	Clip beyondPayload = one;
	beyondPayload.mDeclaredCurves = 60000;

	std::string packed = Pack ( ANIM_MAGIC, payload );
	std::string corrupt = packed;
	for ( size_t i = QNAssetFile::HEADER_SIZE; i < corrupt.size (); ++i ) corrupt [ i ] = ( char )0xff;
	std::string bomb = Pack ( ANIM_MAGIC, std::string ( QNAnimData::MAX_PAYLOAD_SIZE + 1, '\0' ));

	return {
		{ "wrong magic",            Pack ( RIG_MAGIC, payload ),                        "magic" },
		{ "shorter than a header",  packed.substr ( 0, 11 ),                            "fewer than its 12-byte header" },
		{ "header only",            packed.substr ( 0, 12 ),                            "cannot come from 0 bytes" },
		{ "corrupt deflate",        corrupt,                                            "inflates to" },
		{ "stated size larger",     Pack ( ANIM_MAGIC, payload, payload.size () + 1 ),  "inflates to" },
		{ "stated size smaller",    Pack ( ANIM_MAGIC, payload, payload.size () - 1 ),  "more than the stated" },
		{ "payload above the cap",  bomb,                                               "above the limit" },
		{ "beyond deflate's ratio", Pack ( ANIM_MAGIC, payload, 1000000 ),              "cannot come from" },
		{ "huge curve count",       Pack ( ANIM_MAGIC, Write ( huge )),                 "more than the 65536" },
		{ "curves beyond the data", Pack ( ANIM_MAGIC, Write ( beyondPayload )),        "60000 curves need more" },
		{ "more curves than said",  Pack ( ANIM_MAGIC, Write ( tooMany )),              "more curves than the 0" },
		{ "fewer curves than said", Pack ( ANIM_MAGIC, Write ( tooFew )),               "holds 1 curves, not the 2" },
		{ "truncated payload",      Pack ( ANIM_MAGIC, payload.substr ( 0, payload.size () - 2 )), "ends early" },
	};
}

TEST_F ( QNAnimDataTest, BadFilesFailWithALogLine ) {
	for ( const BadClipCase& test : BadClips ()) {
		QNAnimData& data = this->Make < QNAnimData >();
		std::string path = this->Put ( "bad.anm", test.mFile );
		size_t before = CountLines ( test.mReason );
		Load ( data, path );
		EXPECT_TRUE ( data.IsLoaded ()) << test.mWhat;
		EXPECT_EQ ( data.GetState (), ( u32 )QNAssetData::STATE_FAILED ) << test.mWhat;
		EXPECT_EQ ( data.GetClip (), nullptr ) << test.mWhat;
		EXPECT_EQ ( CountLines ( test.mReason ), before + 1 ) << test.mWhat << ": " << ( Lines ().empty () ? "" : Lines ().back ());
	}
}
// A missing clip fails at once, with one log line and no assertion report.
// A missing clip fails at once, reported as the files' tools report it.
TEST_F ( QNAnimDataTest, AMissingFileEndsLoadedButFailed ) {
	QNAnimData& data = this->Make < QNAnimData >();
	EXPECT_FALSE ( data.IsLoaded ());
	Load ( data, mTemp.Path ( "missing.anm" ));
	EXPECT_TRUE ( data.IsLoaded ());
	EXPECT_FALSE ( data.IsLoadSucceeded ());
	EXPECT_EQ ( data.GetClip (), nullptr );
	EXPECT_EQ ( CountLines ( "missing.anm was not found" ), 1u );
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
}

// An object loads once: a second request is reported and refused, and the
// first load's clip stays.
TEST_F ( QNAnimDataTest, ASecondLoadIsRefused ) {
	Clip clip;
	clip.mJointGroups = {{ 1, {{ 4, {{{ 0, 8.0f }}}}}}};
	QNAnimData& data = this->Make < QNAnimData >();
	std::string path = this->Put ( "clip.anm", Pack ( ANIM_MAGIC, Write ( clip )));
	Load ( data, path );
	QNAnimData::AnimClip* first = data.GetClip ();
	ASSERT_NE ( first, nullptr );

	Load ( data, this->Put ( "other.anm", "not a clip" ));
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
	EXPECT_EQ ( CountLines ( "an object loads once" ), 1u );
	EXPECT_TRUE ( data.IsLoadSucceeded ());
	EXPECT_EQ ( data.GetClip (), first );
	EXPECT_EQ ( first->mCurves [ 0 ].mConstantValue, 8.0f );
}

} // namespace
