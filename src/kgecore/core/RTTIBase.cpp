/*
 * Answers whether an object is of a given class and where that subobject lies. Constructors add
 * links to their direct bases; the first cast to another class walks those links depth-first
 * through a live object and flattens them into a table of ancestors and byte offsets. Later casts
 * only search it, so links must come first.
 */
#include "kgecore/core/RTTIBase.h"

#include "zlcore/ZLAssert.h"

//================================================================//
// RTTITypeRecord
//================================================================//

//----------------------------------------------------------------//
void RTTITypeRecord::AddCasts ( RTTITypeRecord* record, void* ptr, s32 offset ) {

	// The class itself gets no entry: FindCast answers it with offset 0.
	if ( record != this ) {
		// An ancestor reached by a second path keeps its first offset, and its bases are not
		// walked again.
		for ( u32 i = 0; i < this->mCastCount; ++i ) {
			if ( this->mCastRecords [ i ] == record ) return;
		}
		u32 castCount = this->mCastCount;
		KGE_ASSERT ( castCount < MAX );
		if ( castCount >= MAX ) return;
		this->mCastRecords [ castCount ] = record;
		this->mCastOffsets [ castCount ] = offset;
		this->mCastCount = castCount + 1;
	}

	for ( u32 i = 0; i < record->mLinkCount; ++i ) {
		RTTILinkBase* link = record->mLinks [ i ];
		s32 step = link->GetOffset ( ptr );
		// Offsets add up along the path: a base 8 bytes into an ancestor at 16 is stored at 24.
		// The pointer moves along because a virtual base's offset is read from the object.
		this->AddCasts ( link->mTarget, static_cast < char* >( ptr ) + step, offset + step );
	}
}

//----------------------------------------------------------------//
void RTTITypeRecord::AddLink ( RTTILinkBase& link ) {

	// The first finished construction fixes the links; later objects add none.
	if ( this->mComplete ) return;

	u32 linkCount = this->mLinkCount;
	KGE_ASSERT ( linkCount < MAX );
	if ( linkCount >= MAX ) return;
	this->mLinks [ linkCount ] = &link;
	this->mLinkCount = linkCount + 1;
}

//----------------------------------------------------------------//
void RTTITypeRecord::AffirmCasts ( void* ptr ) {

	if ( !this->mCastsBuilt ) {
		this->AddCasts ( this, ptr, 0 );
		this->mCastsBuilt = true;
	}
}

//----------------------------------------------------------------//
void* RTTITypeRecord::AsType ( RTTITypeRecord& type, void* ptr ) {

	s32 offset;
	return this->FindCast ( type, ptr, offset ) ? static_cast < char* >( ptr ) + offset : nullptr;
}

//----------------------------------------------------------------//
bool RTTITypeRecord::FindCast ( RTTITypeRecord& type, void* ptr, s32& offset ) {

	offset = 0;
	if ( &type == this ) return true;

	this->AffirmCasts ( ptr );
	for ( u32 i = 0; i < this->mCastCount; ++i ) {
		if ( this->mCastRecords [ i ] == &type ) {
			offset = this->mCastOffsets [ i ];
			return true;
		}
	}
	return false;
}

//----------------------------------------------------------------//
bool RTTITypeRecord::IsType ( RTTITypeRecord& type, void* ptr ) {

	s32 offset;
	return this->FindCast ( type, ptr, offset );
}

//================================================================//
// RTTIBase
//================================================================//

//----------------------------------------------------------------//
RTTIBase::RTTIBase () {
	KGE_PIN_OFFSET ( RTTIBase, mObjectOffset, 16, "the offset follows the table pointer and the record" );
	// Derived constructors that register later overwrite this record and offset.
	RTTITypeRecord& record = this->BeginRegistration ( this );
	record.MarkComplete ();
}

//----------------------------------------------------------------//
const char* RTTIBase::TypeName () const {
	return "RTTIBase";
}
