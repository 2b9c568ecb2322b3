#ifndef KGE_ATTR_VALUE_H
#define KGE_ATTR_VALUE_H

#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USQuaternion.h"
#include "uslscore/util/USTypeOrdinal.h"

#include <cstring>
#include <type_traits>

// Access flags an attribute's owner reports; stored ids of links carry them.
inline constexpr u32 ATTR_FLAG_READ     = 0x40000000;
inline constexpr u32 ATTR_FLAG_WRITE    = 0x80000000;
inline constexpr u32 ATTR_FLAGS_MASK    = ATTR_FLAG_READ | ATTR_FLAG_WRITE;

// The operations every attribute-bearing class answers in KGENode::ApplyAttr.
inline constexpr u32 ATTR_OP_ADD        = 1;
inline constexpr u32 ATTR_OP_CHECK      = 2;
inline constexpr u32 ATTR_OP_GET        = 3;
inline constexpr u32 ATTR_OP_SET        = 4;

typedef USMetaVec3D < float > KGEAttrVec3D;

//================================================================//
// KGEAttrValue
//================================================================//
// Carries one value of any small plain type into and out of an attribute
// operation, tagged with the type's ordinal (0 = no value), and the access
// flags of the class that owned the attribute (0 = no class did).
class KGEAttrValue {
public:

	static constexpr size_t VALUE_SIZE = 64;

private:

	u32                 mType = 0;
	u32                 mFlags = 0;
	alignas ( 16 ) u8   mValue [ VALUE_SIZE ];

	//----------------------------------------------------------------//
	// ADD, GET and SET of a value type whose sum is its own Add.
	template < typename TYPE >
	TYPE ApplyValue ( const TYPE& attr, u32 op, u32 flags ) {
		this->mFlags = flags;
		switch ( op ) {
			case ATTR_OP_ADD: {
				// A value of another type adds nothing (reading it as the
				// attribute's own value would double the attribute).
				TYPE sum = attr;
				if ( this->IsType < TYPE >()) {
					sum.Add ( this->GetValue ( attr ));
				}
				return sum;
			}
			case ATTR_OP_GET:
				this->SetValue ( attr );
				return attr;
			case ATTR_OP_SET:
				return this->GetValue ( attr );
		}
		return attr;
	}

public:

	//----------------------------------------------------------------//
	void    Clear       () { this->mType = 0; this->mFlags = 0; }
	u32     GetFlags    () const { return this->mFlags; }
	u32     GetType     () const { return this->mType; }
	void    SetFlags    ( u32 flags ) { this->mFlags = flags; }

	//----------------------------------------------------------------//
	template < typename TYPE >
	bool IsType () const {
		return this->mType == USTypeOrdinal::Get < TYPE >();
	}

	//----------------------------------------------------------------//
	template < typename TYPE >
	TYPE GetValue ( const TYPE& fallback ) const {
		if ( !this->IsType < TYPE >()) return fallback;
		TYPE value;
		memcpy ( &value, this->mValue, sizeof ( TYPE ));
		return value;
	}

	//----------------------------------------------------------------//
	template < typename TYPE >
	void SetValue ( const TYPE& value ) {
		static_assert ( sizeof ( TYPE ) <= VALUE_SIZE, "attribute value too large" );
		static_assert ( std::is_trivially_copyable < TYPE >::value, "attribute values are plain records" );
		memcpy ( this->mValue, &value, sizeof ( TYPE ));
		this->mType = USTypeOrdinal::Get < TYPE >();
	}

	//----------------------------------------------------------------//
	// GET hands out the pointer; SET takes a carried pointer of the same type.
	template < typename TYPE >
	TYPE* ApplyPointer ( TYPE* attr, u32 op, u32 flags ) {
		this->mFlags = flags;
		if ( op == ATTR_OP_GET ) {
			this->SetValue ( attr );
			return attr;
		}
		return op == ATTR_OP_SET ? this->GetValue ( attr ) : attr;
	}

	//----------------------------------------------------------------//
	// Inline: every float attribute of every node goes through it.
	float ApplyFloat ( float attr, u32 op, u32 flags ) {
		this->mFlags = flags;
		switch ( op ) {
			case ATTR_OP_ADD:
				return this->IsType < float >() ? attr + this->GetValue ( attr ) : attr;
			case ATTR_OP_GET:
				this->SetValue ( attr );
				return attr;
			case ATTR_OP_SET:
				return this->GetValue ( attr );
		}
		return attr;
	}

	USQuaternion    ApplyQuaternion     ( const USQuaternion& attr, u32 op, u32 flags );
	KGEAttrVec3D    ApplyVector         ( const KGEAttrVec3D& attr, u32 op, u32 flags );
};

#endif
