/*
 * Splits a skinned mesh's index list into batches that each fit one palette, copying every vertex
 * a batch uses once. Begin sizes the buffers, keeps the source pointers and resets through
 * Restart; Add then counts a triangle's new joints before it writes any of its vertices. When Add
 * takes fewer indices than it was given, the palette is full: the batch has to be drawn, and
 * Restart called, before the remaining indices are added. The written bits and the joint map tie
 * the counting to the copying, so both are cleared together.
 */
#include "natives/Src/QNDynamicSkinning.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const u32 JOINT_FLOAT = 5;      // the first joint number; the weights follow both
const u32 WEIGHT_FLOAT = 7;
const u32 INFLUENCES = 2;
const u32 GROUP = 3;            // indices a triangle takes

} // namespace

//================================================================//
// QNDynamicSkinning
//================================================================//

//----------------------------------------------------------------//
u32 QNDynamicSkinning::Add ( const u16* indices, u32 count ) {

	if ( !this->mActive || !indices ) return 0;

	u32 taken = 0;
	while ( taken < count ) {
		u32 group = std::min ( GROUP, count - taken );
		u32 joints [ GROUP * INFLUENCES ];
		u32 fresh = this->CountNewJoints ( indices + taken, group, joints );
		// Tested before anything is written, so a refused triangle leaves no trace in the batch.
		// With 47 joints mapped, 3 new ones fit exactly; with 48 they would make 51 and the loop
		// stops.
		if ( this->mBoneCount + fresh > MAX_PALETTE ) break;

		for ( u32 i = 0; i < group; ++i ) {
			u32 vertex = indices [ taken + i ];
			// Must precede the bit test, since mWritten is only sized for the source's vertices.
			if ( vertex >= this->mSourceVertices ) continue;
			u32 bit = 1u << ( vertex & 31 );
			if ( this->mWritten [ vertex >> 5 ] & bit ) continue;
			this->mWritten [ vertex >> 5 ] |= bit;
			this->WriteVertex ( vertex );
		}
		taken += group;
	}
	return taken;
}

//----------------------------------------------------------------//
void QNDynamicSkinning::Begin ( const float* source, u32 vertexCount, const USAffine3D* skinMatrices, u32 skinJointCount ) {

	// Both arrays grow together by half: 100 vertices give room for 150, with 5 words of bits.
	if ( this->mVertices.Size () < vertexCount * VERTEX_FLOATS ) {
		u32 capacity = vertexCount + vertexCount / 2;
		this->mVertices.Init ( capacity * VERTEX_FLOATS );
		this->mWritten.Init (( capacity + 31 ) / 32 );
	}
	if ( this->mJointMap.Size () < skinJointCount ) {
		this->mJointMap.Init ( skinJointCount + skinJointCount / 2 );
	}
	// Only the pointers are kept, so the vertices and matrices must stay valid until the last Add.
	this->mSource = source;
	this->mSourceVertices = source ? vertexCount : 0;
	this->mSkinMatrices = skinMatrices;
	this->mSkinJointCount = skinMatrices ? skinJointCount : 0;
	this->Restart ();
}

//----------------------------------------------------------------//
// The distinct joints the group's vertices not yet copied would add to the
// palette; joints lists them.
u32 QNDynamicSkinning::CountNewJoints ( const u16* indices, u32 count, u32* joints ) const {

	u32 fresh = 0;
	for ( u32 i = 0; i < count; ++i ) {
		u32 vertex = indices [ i ];
		// A copied vertex already has its joints in the palette.
		if (( vertex >= this->mSourceVertices ) || ( this->mWritten [ vertex >> 5 ] & ( 1u << ( vertex & 31 )))) continue;
		const float* source = this->mSource + ( size_t )vertex * VERTEX_FLOATS;
		for ( u32 k = 0; k < INFLUENCES; ++k ) {
			s32 joint = this->JointOf ( source, k );
			if (( joint < 0 ) || ( this->mJointMap [ joint ] != NOT_MAPPED )) continue;
			// Joints shared within the triangle count once, so the list never exceeds its 6
			// places.
			if ( std::find ( joints, joints + fresh, ( u32 )joint ) == joints + fresh ) {
				joints [ fresh++ ] = ( u32 )joint;
			}
		}
	}
	return fresh;
}

//----------------------------------------------------------------//
// Never destroyed: meshes may give up their GPU data while the process ends.
QNDynamicSkinning& QNDynamicSkinning::Get () {
	static QNDynamicSkinning* skinning = new QNDynamicSkinning ();
	return *skinning;
}

//----------------------------------------------------------------//
// The skin joint an influence draws on, or -1 when it draws on none.
s32 QNDynamicSkinning::JointOf ( const float* vertex, u32 influence ) const {

	float joint = vertex [ JOINT_FLOAT + influence ];
	float weight = vertex [ WEIGHT_FLOAT + influence ];
	// The negated comparisons also reject NaN, and the range is checked before the cast; 3.7 reads
	// as joint 3.
	if ( !( weight > 0.0f ) || !( joint >= 0.0f ) || !( joint < ( float )this->mSkinJointCount )) return -1;
	return ( s32 )joint;
}

//----------------------------------------------------------------//
void QNDynamicSkinning::Release () {
	this->mVertices.Clear ();
	this->mWritten.Clear ();
	this->mJointMap.Clear ();
	this->mActive = false;
}

//----------------------------------------------------------------//
void QNDynamicSkinning::Restart () {

	if ( this->mWritten.Size ()) {
		memset ( this->mWritten.Data (), 0, this->mWritten.Size () * sizeof ( u32 ));
	}
	std::fill ( this->mJointMap.Data (), this->mJointMap.Data () + this->mJointMap.Size (), NOT_MAPPED );
	this->mBoneCount = 0;
	this->mActive = true;
}

//----------------------------------------------------------------//
void QNDynamicSkinning::WriteVertex ( u32 vertex ) {

	const float* source = this->mSource + ( size_t )vertex * VERTEX_FLOATS;
	// The copy keeps its source position, so the mesh's own indices still address it.
	float* copy = this->mVertices.Data () + ( size_t )vertex * VERTEX_FLOATS;
	memcpy ( copy, source, VERTEX_SIZE );

	for ( u32 k = 0; k < INFLUENCES; ++k ) {
		s32 joint = this->JointOf ( source, k );
		u16 slot = 0;
		if ( joint >= 0 ) {
			slot = this->mJointMap [ joint ];
			if ( slot == NOT_MAPPED ) {
				// Stays within the palette only because Add has already counted this joint.
				slot = ( u16 )this->mBoneCount++;
				this->mJointMap [ joint ] = slot;
				this->mPalette [ slot ] = this->mSkinMatrices [ joint ];
			}
		}
		else if ( source [ WEIGHT_FLOAT + k ] > 0.0f ) {
			// The other weight isn't rescaled: 0.6 and 0.4 with a bad second joint leave 0.6 and
			// 0.
			copy [ WEIGHT_FLOAT + k ] = 0.0f;   // a bad joint number: the influence is dropped
		}
		copy [ JOINT_FLOAT + k ] = ( float )slot;
	}
}
