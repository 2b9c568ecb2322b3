// Animation clip files: the header and capped inflation, then the clip's
// groups and curve bodies, then the engine curves made of them. An intact
// generated file always loads, into the curves it was written with.

#include "FuzzFile.h"
#include "kgecore/anim/KGEAnimCurve.h"
#include "natives/Src/QNAnimData.h"
#include "natives/Src/QNAssetFile.h"
#include "natives/Src/QNPayloadReader.h"
#include "support/AnimRigFileWriter.h"

#include <vector>

namespace {

using namespace AnimRigFiles;

//----------------------------------------------------------------//
// Up to four keys; quantised encodings take the value byte as their quantum.
CurveBody MakeBody ( FuzzInput& in, uint8_t encoding ) {
	CurveBody body;
	// Zero to four keys. Zero and one are both kept as cases because CheckAgainst expects a
	// different engine result for each.
	u32 keys = in.Byte () % 5;
	for ( u32 i = 0; i < keys; ++i ) {
		// Multiplying by 257 repeats the byte in both halves, so times span the full 16 bits: 1
		// gives 257 and 255 gives 65535. Nothing sorts the keys, so times may fall or repeat.
		uint16_t time = ( uint16_t )( in.Byte () * 257 );
		u8 value = in.Byte ();
		// A value byte of 10 becomes 2.5 under encoding 0, 2570 under encoding 1 and stays 10
		// under the others.
		body.mKeys.push_back ({ time, encoding == 0 ? value / 4.0f : ( float )( encoding == 1 ? value * 257 : value )});
	}
	// Minimum and range both run from 0 to 31.875 in steps of an eighth, so the range can be zero
	// but neither is ever negative.
	body.mMinimum = in.Byte () / 8.0f;
	body.mRange = in.Byte () / 8.0f;
	return body;
}

//----------------------------------------------------------------//
Clip MakeClip ( FuzzInput& in ) {
	Clip clip;
	clip.mStart = in.Byte () / 16.0f;
	clip.mDuration = in.Byte () / 8.0f;
	// One encoding serves every joint curve of the clip; the visibility bodies below are made with
	// 2 whatever is chosen here.
	clip.mEncoding = in.Byte () % 4;
	u32 jointGroups = in.Byte () % 4;
	for ( u32 i = 0; i < jointGroups; ++i ) {
		JointGroup group { in.Byte (), {}};
		u32 curves = in.Byte () % 4;
		for ( u32 j = 0; j < curves; ++j ) {
			// Gives attributes 3 to 11; a byte of 10, for example, gives 3 + 1 = 4.
			uint8_t attribute = 3 + in.Byte () % 9;
			group.mCurves.push_back ({ attribute, MakeBody ( in, clip.mEncoding )});
		}
		clip.mJointGroups.push_back ( group );
	}
	u32 meshGroups = in.Byte () % 3;
	for ( u32 i = 0; i < meshGroups; ++i ) {
		MeshGroup group;
		group.mMesh = in.Byte ();
		group.mHasVisibility = in.Byte () & 1;
		if ( group.mHasVisibility ) group.mVisibility = MakeBody ( in, 2 );
		u32 subsets = in.Byte () % 3;
		for ( u32 j = 0; j < subsets; ++j ) {
			uint16_t subset = in.Byte ();
			group.mSubsetCurves.push_back ({ subset, MakeBody ( in, 2 )});
		}
		clip.mMeshGroups.push_back ( group );
	}
	return clip;
}

//----------------------------------------------------------------//
// The written curves in file order, as (type, key count).
std::vector < std::pair < u32, size_t >> WrittenCurves ( const Clip& clip ) {
	std::vector < std::pair < u32, size_t >> curves;
	// CheckAgainst pairs curves by index, so this order has to match the clip's: all joint curves
	// first, then for each mesh group its own visibility ahead of its subsets.
	for ( const JointGroup& group : clip.mJointGroups ) {
		for ( const JointCurve& curve : group.mCurves ) curves.push_back ({ QNAnimData::TARGET_JOINT, curve.mBody.mKeys.size ()});
	}
	for ( const MeshGroup& group : clip.mMeshGroups ) {
		if ( group.mHasVisibility ) curves.push_back ({ QNAnimData::TARGET_MESH_VISIBILITY, group.mVisibility.mKeys.size ()});
		for ( const SubsetCurve& curve : group.mSubsetCurves ) curves.push_back ({ QNAnimData::TARGET_SUBSET_VISIBILITY, curve.mBody.mKeys.size ()});
	}
	return curves;
}

//----------------------------------------------------------------//
void CheckAgainst ( const Clip& written, const QNAnimData::AnimClip& clip ) {
	std::vector < std::pair < u32, size_t >> curves = WrittenCurves ( written );
	FUZZ_CHECK ( clip.mCurves.size () == curves.size ());
	for ( size_t i = 0; i < curves.size (); ++i ) {
		const QNAnimData::AnimCurve& curve = clip.mCurves [ i ];
		FUZZ_CHECK ( curve.mTargetType == curves [ i ].first );
		// A single key must leave no engine curve, while an empty body must still have one, with a
		// key count of 0.
		FUZZ_CHECK (( curves [ i ].second == 1 ) == ( curve.mCurve == nullptr ));
		FUZZ_CHECK ( !curve.mCurve || ( curve.mCurve->GetKeyCount () == curves [ i ].second ));
	}
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	Clip recipe;
	FuzzFile file = FuzzMakeFile ( input, [ & ]( FuzzInput& in ) {
		// Kept outside the lambda so that the loaded clip can be compared with it after the file
		// is made.
		recipe = MakeClip ( in );
		return Pack ( ANIM_MAGIC, Write ( recipe ));
	});

	std::vector < u8 > payload;
	std::string error = QNAssetFile::Inflate ( file.mBytes.data (), file.mBytes.size (), QNAssetFile::ANIM_MAGIC, QNAnimData::MAX_PAYLOAD_SIZE, payload );
	// The check runs one way only: an intact file must inflate, but a damaged one may fail or
	// still get through.
	FUZZ_CHECK ( !( file.mIntact && !error.empty ()));
	if ( !error.empty ()) return 0;

	QNAnimData::AnimClip clip ( nullptr );
	QNPayloadReader reader ( payload.data (), ( u32 )payload.size ());
	clip.Read ( reader );
	FUZZ_CHECK ( !( file.mIntact && reader.HasFailed ()));
	if ( reader.HasFailed ()) return 0;

	FUZZ_CHECK ( clip.mCurves.size () == clip.mNumCurves );
	clip.MakeCurves ();
	// A damaged file that still loads has its curves made too, but the recipe no longer says what
	// they should be.
	if ( file.mIntact ) {
		CheckAgainst ( recipe, clip );
	}
	return 0;
}
