/*
 * Compiles the header's ApplyValue for quaternions and vectors; the result is returned, attr
 * itself stays unchanged.
 */
#include "kgecore/node/KGEAttrValue.h"

//================================================================//
// KGEAttrValue
//================================================================//

//----------------------------------------------------------------//
USQuaternion KGEAttrValue::ApplyQuaternion ( const USQuaternion& attr, u32 op, u32 flags ) {
	// ATTR_OP_CHECK matches no case there: it records the flags and returns attr.
	return this->ApplyValue ( attr, op, flags );
}

//----------------------------------------------------------------//
KGEAttrVec3D KGEAttrValue::ApplyVector ( const KGEAttrVec3D& attr, u32 op, u32 flags ) {
	return this->ApplyValue ( attr, op, flags );
}
