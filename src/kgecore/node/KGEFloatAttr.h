#ifndef KGE_FLOAT_ATTR_H
#define KGE_FLOAT_ATTR_H

#include "kgecore/node/KGEAttrValue.h"

#include <algorithm>

//================================================================//
// KGEFloatAttr
//================================================================//
// A float attribute that a node keeps in a field of its own: where the field
// lies and what every operation on it also does (keep it in [0, 1], mark a
// flag of the node). A node class answers it from KGENode::FindFloatAttr and
// its ApplyAttr operates through it, so that a writer holding the record (an
// ease link adding its change every step) and the attribute path can't
// differ. The field lives as long as its node.
class KGEFloatAttr {
public:

	enum Rule : u8 {
		PLAIN,
		UNIT_RANGE,     // clamped to [0, 1] on every operation
	};

private:

	float*      mField = nullptr;
	bool*       mMark = nullptr;        // set on every operation, when there is one
	Rule        mRule = PLAIN;

	//----------------------------------------------------------------//
	void Store ( float result ) {
		*this->mField = Ruled ( this->mRule, result );
		if ( this->mMark ) {
			*this->mMark = true;
		}
	}

public:

	//----------------------------------------------------------------//
	// What a field of the rule keeps of a result.
	static float Ruled ( Rule rule, float result ) {
		return rule == UNIT_RANGE ? std::min ( std::max ( result, 0.0f ), 1.0f ) : result;
	}

	//----------------------------------------------------------------//
	// ApplyAttr's work on the attribute, for every operation.
	void Apply ( KGEAttrValue& value, u32 op, u32 flags ) {
		this->Store ( value.ApplyFloat ( *this->mField, op, flags ));
	}

	// The same as Apply of a float change with ATTR_OP_ADD.
	void Add ( float change ) {
		this->Store ( *this->mField + change );
	}

	float Get () const { return *this->mField; }
	float* GetField () const { return this->mField; }
	bool* GetMark () const { return this->mMark; }
	Rule GetRule () const { return this->mRule; }
	bool IsValid () const { return this->mField != nullptr; }

	KGEFloatAttr () = default;
	KGEFloatAttr ( float& field, Rule rule = PLAIN, bool* mark = nullptr ) :
		mField ( &field ),
		mMark ( mark ),
		mRule ( rule ) {
	}
};

#endif
