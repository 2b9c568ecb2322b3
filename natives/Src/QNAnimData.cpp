#include "natives/Src/QNAnimData.h"
#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/core/KGELogMgr.h"
#include "natives/Src/QNAssetFile.h"
#include "natives/Src/QNPayloadReader.h"
#include "uslscore/math/USEase.h"

#include <climits>
#include <cmath>

namespace {

// The fewest bytes a curve takes in the file: a joint curve's attribute
// byte and a key count of 0 (its minimum and range need not follow).
const u32 MIN_CURVE_BYTES = 3;
const u16 MESH_CURVE_FLAG = 0x01;

typedef QNAnimData::AnimClip::KeyFormat KeyFormat;

//----------------------------------------------------------------//
// q / steps in single precision, as the files' writer quantised it.
float Fraction ( u32 q, double steps ) {
	return ( float )( q / steps );
}

//----------------------------------------------------------------//
u32 ValueBytes ( u32 encoding ) {
	return encoding == QNAnimData::ENCODING_F32 ? 4 : ( encoding == QNAnimData::ENCODING_U16 ? 2 : 1 );
}

//----------------------------------------------------------------//
float ReadValue ( QNPayloadReader& reader, u32 encoding, float minimum, float range ) {
	switch ( encoding ) {
		case QNAnimData::ENCODING_F32:  return reader.Read < float >();
		case QNAnimData::ENCODING_U16:  return minimum + Fraction ( reader.Read < u16 >(), 65535.0 ) * range;
		default:                        return minimum + Fraction ( reader.Read < u8 >(), 255.0 ) * range;
	}
}

//----------------------------------------------------------------//
// The keys of a curve body after its key count; quantised encodings
// first give the minimum and range of their values.
void ReadKeys ( QNPayloadReader& reader, u16 count, const KeyFormat& format, std::vector < QNAnimData::AnimKey >& keys ) {

	float minimum = 0.0f;
	float range = 0.0f;
	if ( format.mEncoding != QNAnimData::ENCODING_F32 ) {
		minimum = reader.Read < float >();
		range = reader.Read < float >();
	}
	if ( !reader.Fits ( count, 2 + ValueBytes ( format.mEncoding ), "keys" )) return;

	keys.resize ( count );
	for ( QNAnimData::AnimKey& key : keys ) {
		key.mTime = format.mStart + Fraction ( reader.Read < u16 >(), 65535.0 ) * format.mDuration;
		key.mValue = ReadValue ( reader, format.mEncoding, minimum, range );
	}
}

} // namespace

//================================================================//
// QNAnimData::AnimClip
//================================================================//

//----------------------------------------------------------------//
QNAnimData::AnimClip::~AnimClip () {
	for ( AnimCurve& curve : this->mCurves ) {
		if ( curve.mCurve ) {
			curve.mCurve->Release ();
		}
	}
}

//----------------------------------------------------------------//
// The table never grows beyond the count the file declares.
bool QNAnimData::AnimClip::AddCurve ( QNPayloadReader& reader, u32 type, u16 target, u16 attrOrSubset, const KeyFormat& format ) {

	if ( this->mCurves.size () >= this->mNumCurves ) {
		reader.Fail ( "the clip holds more curves than the %u it declares", this->mNumCurves );
		return false;
	}

	AnimCurve curve;
	curve.mTargetType = type;
	curve.mTargetIndex = target;
	curve.mAttrIdSubsetIdx = attrOrSubset;

	u16 count = reader.Read < u16 >();
	if ( count == 1 ) {
		reader.Read < u16 >();     // the key's time says nothing about a constant
		curve.mConstantValue = reader.Read < float >();
		curve.mIsConstant = true;
	}
	else {
		ReadKeys ( reader, count, format, curve.mKeys );
	}
	if ( reader.HasFailed ()) return false;
	this->mCurves.push_back ( std::move ( curve ));
	return true;
}

//----------------------------------------------------------------//
// Before the engine curves are made of the keys.
u32 QNAnimData::AnimClip::CountNonFiniteJointValues () const {

	u32 count = 0;
	for ( const AnimCurve& curve : this->mCurves ) {
		if ( curve.mTargetType != TARGET_JOINT ) continue;
		count += ( curve.mIsConstant && !std::isfinite ( curve.mConstantValue )) ? 1 : 0;
		for ( const AnimKey& key : curve.mKeys ) {
			count += std::isfinite ( key.mValue ) ? 0 : 1;
		}
	}
	return count;
}

//----------------------------------------------------------------//
// On the main thread: every curve with keys becomes an engine curve whose
// keys hold their value until the next.
void QNAnimData::AnimClip::MakeCurves () {

	for ( AnimCurve& curve : this->mCurves ) {
		if ( curve.mIsConstant ) continue;
		KGEAnimCurve* made = new KGEAnimCurve ();
		made->Retain ();
		u32 total = ( u32 )curve.mKeys.size ();
		made->ReserveKeys ( total );
		for ( u32 i = 0; i < total; ++i ) {
			made->SetKey ( i, curve.mKeys [ i ].mTime, USEase::FLAT, 1.0f );
			made->SetSample ( i, curve.mKeys [ i ].mValue );
		}
		curve.mCurve = made;
		std::vector < AnimKey > ().swap ( curve.mKeys );
	}
}

//----------------------------------------------------------------//
// The header, then the joint groups and the mesh groups; the curves fill
// the table in file order and must fill it exactly.
void QNAnimData::AnimClip::Read ( QNPayloadReader& reader ) {

	this->mStartTime = reader.Read < float >();
	float duration = reader.Read < float >();
	this->mEndTime = this->mStartTime + duration;
	u8 encoding = reader.Read < u8 >();
	this->mNumCurves = reader.Read < u32 >();

	if ( this->mNumCurves > MAX_CURVES ) {
		reader.Fail ( "the clip declares %u curves, more than the %u a clip may hold", this->mNumCurves, MAX_CURVES );
		return;
	}
	if ( !reader.Fits ( this->mNumCurves, MIN_CURVE_BYTES, "curves" )) return;
	this->mCurves.reserve ( this->mNumCurves );

	KeyFormat jointKeys = { encoding <= ENCODING_U16 ? encoding : ( u32 )ENCODING_BYTE, this->mStartTime, duration };
	this->ReadGroups ( reader, jointKeys );
	if ( !reader.HasFailed () && ( this->mCurves.size () != this->mNumCurves )) {
		reader.Fail ( "the clip holds %u curves, not the %u it declares", ( u32 )this->mCurves.size (), this->mNumCurves );
	}
}

//----------------------------------------------------------------//
// Key times are spread over the clip's duration as read, not as the
// difference of its start and end times.
void QNAnimData::AnimClip::ReadGroups ( QNPayloadReader& reader, const KeyFormat& jointKeys ) {

	KeyFormat meshKeys = jointKeys;
	meshKeys.mEncoding = ENCODING_BYTE;

	u16 jointGroups = reader.Read < u16 >();
	for ( u32 group = 0; ( group < jointGroups ) && !reader.HasFailed (); ++group ) {
		u16 joint = reader.Read < u16 >();
		u8 curves = reader.Read < u8 >();
		for ( u32 i = 0; ( i < curves ) && !reader.HasFailed (); ++i ) {
			u8 attribute = reader.Read < u8 >();
			this->AddCurve ( reader, TARGET_JOINT, joint, attribute, jointKeys );
		}
	}

	u16 meshGroups = reader.Read < u16 >();
	for ( u32 group = 0; ( group < meshGroups ) && !reader.HasFailed (); ++group ) {
		u8 mesh = reader.Read < u8 >();
		u8 flags = reader.Read < u8 >();
		if ( flags & MESH_CURVE_FLAG ) {
			this->AddCurve ( reader, TARGET_MESH_VISIBILITY, mesh, 0, meshKeys );
		}
		u16 subsets = reader.Read < u16 >();
		for ( u32 i = 0; ( i < subsets ) && !reader.HasFailed (); ++i ) {
			u16 subset = reader.Read < u16 >();
			this->AddCurve ( reader, TARGET_SUBSET_VISIBILITY, mesh, subset, meshKeys );
		}
	}
}

//================================================================//
// QNAnimData::AnimInstance
//================================================================//

//----------------------------------------------------------------//
// Looping modes wrap in one step, however many lengths the time went past;
// a time that is no longer finite starts the clip again.
void QNAnimData::AnimInstance::Advance ( float step ) {

	float length = this->mClip.mEndTime - this->mClip.mStartTime;
	if ( !this->mPlaying || ( step == 0.0f ) || ( length == 0.0f )) return;

	this->mTime += step * this->mSpeed;
	if ( !std::isfinite ( this->mTime )) {
		this->mTime = this->mClip.mStartTime;
		return;
	}

	switch ( this->mLoopMode ) {
		case LOOP_ONCE:
			if ( this->mTime >= this->mClip.mEndTime ) {
				this->mTime = this->mClip.mEndTime;
			}
			break;
		case LOOP:
		case LOOP_ALT:
			this->Wrap ( length );
			break;
		default:
			break;      // the script that set the mode was told it does not wrap
	}
}

//----------------------------------------------------------------//
bool QNAnimData::AnimInstance::IsFinished () const {

	switch ( this->mLoopMode ) {
		case LOOP_ONCE:
			return ( this->mTime < this->mClip.mStartTime ) || ( this->mTime >= this->mClip.mEndTime );
		case LOOP_ONCE_REVERSE:
			return ( this->mTime <= this->mClip.mStartTime ) || ( this->mTime > this->mClip.mEndTime );
	}
	return false;
}

//----------------------------------------------------------------//
void QNAnimData::AnimInstance::Start () {
	this->mPlaying = true;
	this->mTime = this->mClip.mStartTime;
	this->mLoopCount = 0;
}

//----------------------------------------------------------------//
// From the end on, the time goes back by whole lengths until it is before
// the end again, each counting a loop. A length that is not positive and
// finite never brings it back: the clip starts again instead.
void QNAnimData::AnimInstance::Wrap ( float length ) {

	if ( this->mTime < this->mClip.mEndTime ) return;
	if ( !( length > 0.0f ) || !std::isfinite ( length )) {
		this->mTime = this->mClip.mStartTime;
		return;
	}

	double past = ( double )this->mTime - ( double )this->mClip.mEndTime;
	double loops = floor ( past / length ) + 1.0;
	double time = ( double )this->mClip.mEndTime + fmod ( past, ( double )length ) - ( double )length;
	this->mTime = ( float )time < this->mClip.mEndTime ? ( float )time : this->mClip.mStartTime;

	double count = ( double )this->mLoopCount + loops;
	this->mLoopCount = count < ( double )INT_MAX ? ( s32 )count : INT_MAX;
}

//================================================================//
// QNAnimData
//================================================================//

//----------------------------------------------------------------//
QNAnimData::AnimClip* QNAnimData::GetClip () {
	return this->IsLoadSucceeded () ? this->mClip.get () : nullptr;
}

//----------------------------------------------------------------//
u32 QNAnimData::GetFileMagic () const {
	return QNAssetFile::ANIM_MAGIC;
}

//----------------------------------------------------------------//
// Joint values that are no finite numbers are written to the joints as
// they are, which a file should not ask for: said once, for the file.
void QNAnimData::OnLoadFinished () {

	u32 nonFinite = this->mClip->CountNonFiniteJointValues ();
	if ( nonFinite ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "QNAnimData: %s holds %u joint values that are no finite numbers; the joints take them as they are",
			this->GetFilename ().c_str (), nonFinite );
	}
	this->mClip->MakeCurves ();
}


//----------------------------------------------------------------//
void QNAnimData::ReadPayload ( QNPayloadReader& reader ) {
	std::unique_ptr < AnimClip > clip ( new AnimClip ( this ));
	clip->Read ( reader );
	if ( !reader.HasFailed ()) {
		this->mClip = std::move ( clip );
	}
}

//----------------------------------------------------------------//
QNAnimData::QNAnimData () {
	RTTI_BEGIN
		RTTI_EXTEND ( QNAssetData )
	RTTI_END
}

//----------------------------------------------------------------//
QNAnimData::~QNAnimData () {
}
