#ifndef RTTI_BASE_H
#define RTTI_BASE_H

#include "zlcore/zl_types.h"

#include <cstddef>
#include <new>
#include <type_traits>

// Pins the offset of a field, from inside a member function of its class
// (where private fields may be named). Classes with a table pointer are no
// standard layout, for which offsetof is conditionally supported; the
// compilers the engine is built with support it.
#define KGE_PIN_OFFSET(type, field, offset, why) \
	_Pragma ( "GCC diagnostic push" ) \
	_Pragma ( "GCC diagnostic ignored \"-Winvalid-offsetof\"" ) \
	static_assert ( offsetof ( type, field ) == ( offset ), why ); \
	_Pragma ( "GCC diagnostic pop" )

class RTTIBase;
class RTTITypeRecord;

//================================================================//
// RTTILinkBase
//================================================================//
// One link from a class to one of its direct bases.
class RTTILinkBase {
protected:

	friend class RTTITypeRecord;
	RTTITypeRecord*     mTarget;

	explicit RTTILinkBase ( RTTITypeRecord& target ) : mTarget ( &target ) {}

public:

	virtual         ~RTTILinkBase   () {}
	// Byte offset of the base subobject inside the derived object at ptr; 0 for null.
	virtual s32     GetOffset       ( void* ptr ) = 0;
};

//================================================================//
// RTTITypeRecord
//================================================================//
// The engine's own type record, one per participating class. The cast table of
// every ancestor with its offset is collected once, from the first object asked.
class RTTITypeRecord {
public:

	static constexpr u32 MAX = 16;

private:

	RTTILinkBase*       mLinks [ MAX ];
	u32                 mLinkCount = 0;
	bool                mComplete = false;

	RTTITypeRecord*     mCastRecords [ MAX ];
	s32                 mCastOffsets [ MAX ];
	u32                 mCastCount = 0;
	bool                mCastsBuilt = false;

	void            AddCasts        ( RTTITypeRecord* record, void* ptr, s32 offset );
	bool            FindCast        ( RTTITypeRecord& type, void* ptr, s32& offset );

public:

	//----------------------------------------------------------------//
	template < typename TYPE >
	static RTTITypeRecord& Get () {
		return Immortal < RTTITypeRecord, TYPE >();
	}

	// The record or link of a class outlives static destruction: contexts torn
	// down at exit (and the scripts they run then) still cast objects.
	template < typename RECORD, typename KEY >
	static RECORD& Immortal () {
		alignas ( RECORD ) static unsigned char storage [ sizeof ( RECORD )];
		static RECORD* record = new ( storage ) RECORD ();
		return *record;
	}

	//----------------------------------------------------------------//
	void            AddLink         ( RTTILinkBase& link );
	void            AffirmCasts     ( void* ptr );
	void*           AsType          ( RTTITypeRecord& type, void* ptr );
	bool            IsComplete      () const { return this->mComplete; }
	bool            IsType          ( RTTITypeRecord& type, void* ptr );
	void            MarkComplete    () { this->mComplete = true; }

	// The object's subobject of class TYPE, or null when it is not one.
	template < typename TYPE >
	static TYPE*    AsTypeOf        ( RTTIBase* object );

	u32             CountCasts      () const { return this->mCastCount; }
	u32             CountLinks      () const { return this->mLinkCount; }
	bool            AreCastsBuilt   () const { return this->mCastsBuilt; }
};

//================================================================//
// RTTILink
//================================================================//
template < typename TYPE, typename SUPER >
class RTTILink : public RTTILinkBase {
	friend class RTTITypeRecord;
	RTTILink () : RTTILinkBase ( RTTITypeRecord::Get < SUPER >()) {}
public:

	//----------------------------------------------------------------//
	static RTTILink& Get () {
		return RTTITypeRecord::Immortal < RTTILink, RTTILink >();
	}

	//----------------------------------------------------------------//
	// For a virtual base the conversion reads the offset from the object.
	s32 GetOffset ( void* ptr ) override {
		if ( !ptr ) return 0;
		TYPE* derived = static_cast < TYPE* >( ptr );
		SUPER* base = static_cast < SUPER* >( derived );
		return ( s32 )( reinterpret_cast < char* >( base ) - reinterpret_cast < char* >( derived ));
	}
};

//================================================================//
// RTTIBase
//================================================================//
// Every engine object carries one, so it is kept small: the subobject of the
// registered class is found from its distance to this one, which four bytes
// hold; classes that derive from RTTIBase may use the four bytes after it.
class RTTIBase {
private:

	RTTITypeRecord*     mTypeRecord;
	s32                 mObjectOffset;      // from this subobject to the registered class's

public:

	//----------------------------------------------------------------//
	// Called by each participating constructor, after its bases': the object
	// then reports the most-derived class constructed so far.
	template < typename TYPE >
	RTTITypeRecord& BeginRegistration ( TYPE* self ) {
		this->mObjectOffset = ( s32 )( reinterpret_cast < char* >( self ) - reinterpret_cast < char* >( this ));
		this->mTypeRecord = &RTTITypeRecord::Get < TYPE >();
		return *this->mTypeRecord;
	}

	//----------------------------------------------------------------//
	RTTITypeRecord&         GetTypeRecord () { return *this->mTypeRecord; }
	void*                   GetObjectPtr () { return reinterpret_cast < char* >( this ) + this->mObjectOffset; }

	//----------------------------------------------------------------//
	                        RTTIBase        ();
	virtual                 ~RTTIBase       () {}
	virtual const char*     TypeName        () const;
};

// The table pointer, the record and the offset: the four bytes after them
// are left for the derived class (the counted object keeps its count there).
static_assert ( sizeof ( RTTIBase ) == 24, "the type record's base is three words, its last four bytes spare" );

//----------------------------------------------------------------//
template < typename TYPE >
TYPE* RTTITypeRecord::AsTypeOf ( RTTIBase* object ) {
	RTTITypeRecord& type = RTTITypeRecord::Get < TYPE >();
	if ( !object ) return nullptr;
	RTTITypeRecord& record = object->GetTypeRecord ();
	if ( &record == &type ) return static_cast < TYPE* >( object->GetObjectPtr ());
	return static_cast < TYPE* >( record.AsType ( type, object->GetObjectPtr ()));
}

// A participating constructor lists its direct participating bases between
// RTTI_BEGIN and RTTI_END, in the order the class declares them:
//
//     KGEProp::KGEProp () {
//         RTTI_BEGIN
//             RTTI_EXTEND ( KGETransform )
//         RTTI_END
//     }
#define RTTI_BEGIN { \
	using RTTISelf = std::remove_pointer_t < decltype ( this )>; \
	RTTITypeRecord& rttiRecord = this->RTTIBase::BeginRegistration < RTTISelf >( this ); \
	if ( !rttiRecord.IsComplete ()) {

#define RTTI_EXTEND(base) \
		rttiRecord.AddLink ( RTTILink < RTTISelf, base >::Get ());

#define RTTI_END \
	} \
	rttiRecord.MarkComplete (); }

#endif
