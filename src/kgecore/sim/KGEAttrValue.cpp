/*
 * Combines an attribute with the value held here and returns the result, or for a get stores the
 * attribute here; quaternions and vectors go through ApplyValue.
 */
#include "kgecore/sim/KGEAttrValue.h"

//================================================================//
// KGEAttrValue
//================================================================//

//----------------------------------------------------------------//
float KGEAttrValue::ApplyFloat ( float attr, u32 op, u32 flags ) {

	this->mFlags = flags;
	switch ( op ) {
		case ATTR_OP_ADD:
			// With no float held the attribute comes back unchanged; with 2 held, 3 gives 5.
			return this->IsType < float >() ? attr + this->GetValue ( attr ) : attr;
		case ATTR_OP_GET:
			this->SetValue ( attr );
			return attr;
		case ATTR_OP_SET:
			return this->GetValue ( attr );
	}
	// An op outside these three changes nothing.
	return attr;
}

//----------------------------------------------------------------//
USQuaternion KGEAttrValue::ApplyQuaternion ( const USQuaternion& attr, u32 op, u32 flags ) {
	return this->ApplyValue ( attr, op, flags );
}

//----------------------------------------------------------------//
KGEAttrVec3D KGEAttrValue::ApplyVector ( const KGEAttrVec3D& attr, u32 op, u32 flags ) {
	return this->ApplyValue ( attr, op, flags );
}
