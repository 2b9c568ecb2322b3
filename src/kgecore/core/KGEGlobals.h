#ifndef KGE_GLOBALS_H
#define KGE_GLOBALS_H

#include "kgecore/core/KGEObject.h"
#include "uslscore/util/USLeanArray.h"
#include "zlcore/ZLAssert.h"

#include <type_traits>

class KGEGlobals;

//================================================================//
// KGEGlobalsFinalizer
//================================================================//
// Base of objects that must hear of their context's end. Made and destroyed
// while their context is current.
class KGEGlobalsFinalizer {
private:

	friend class KGEGlobals;
	KGEGlobalsFinalizer*    mNext = nullptr;

public:

	virtual void    OnGlobalsFinalize       () {}
	virtual void    OnGlobalsRestore        () {}
	virtual void    OnGlobalsRetire         () {}

	                KGEGlobalsFinalizer     ();
	virtual         ~KGEGlobalsFinalizer    ();
};

//================================================================//
// KGEGlobalsSlot
//================================================================//
struct KGEGlobalsSlot {
	KGEObject*      mObject = nullptr;  // the context's retain
	void*           mPtr = nullptr;     // the global as its own class
};

//================================================================//
// KGEGlobalsCacheEntry
//================================================================//
// A copy of one slot's typed pointer at a fixed place in the context.
struct KGEGlobalsCacheEntry {
	u32             mIndex = 0xffffffff;    // the slot it copies
	void*           mPtr = nullptr;
};

//================================================================//
// KGEGlobals
//================================================================//
// One context's singletons, reached by a process-wide type index per class.
class KGEGlobals {
public:

	// The cache entries, one per global that a hot path looks up: such a class
	// names its entry in a static member GLOBALS_CACHE_ENTRY.
	enum {
		CACHE_NODE_MGR,
		TOTAL_CACHE_ENTRIES,
	};
	static constexpr u32 NO_CACHE_ENTRY = 0xffffffff;

private:

	friend class KGEGlobalsFinalizer;
	friend class KGEGlobalsRegistry;

	USLeanArray < KGEGlobalsSlot >  mSlots;
	KGEGlobalsFinalizer*            mFinalizers = nullptr;
	KGEGlobalsCacheEntry            mCache [ TOTAL_CACHE_ENTRIES ];

	static u32                      sTypeCount;
	static KGEGlobals*              sCurrent;

	//----------------------------------------------------------------//
	void        AffirmSlots         ( u32 index );
	void* FindSlot ( u32 index ) const {
		return index < this->mSlots.Size () ? this->mSlots [ index ].mPtr : nullptr;
	}
	void        SetSlot             ( u32 index, KGEObject* object, void* ptr );

	//----------------------------------------------------------------//
	template < typename TYPE, typename = void >
	struct CacheEntryOf {
		static constexpr u32 VALUE = NO_CACHE_ENTRY;
	};

	template < typename TYPE >
	struct CacheEntryOf < TYPE, std::void_t < decltype ( TYPE::GLOBALS_CACHE_ENTRY )>> {
		static constexpr u32 VALUE = TYPE::GLOBALS_CACHE_ENTRY;
	};

public:

	static constexpr u32 SLOT_CHUNK = 32;
	static constexpr u32 NO_TYPE_INDEX = 0xffffffff;

	//----------------------------------------------------------------//
	// Handed out on the first call; a constant-initialised static needs no
	// guard, so a lookup reads one word before the slot.
	template < typename TYPE >
	static u32 TypeIndex () {
		static u32 index = NO_TYPE_INDEX;
		if ( index == NO_TYPE_INDEX ) {
			index = sTypeCount++;
		}
		return index;
	}

	//----------------------------------------------------------------//
	template < typename TYPE >
	static TYPE* Find () {
		KGEGlobals* globals = KGEGlobals::Current ();
		return globals ? static_cast < TYPE* >( globals->FindSlot ( TypeIndex < TYPE >())) : nullptr;
	}

	//----------------------------------------------------------------//
	// Find for a class with a cache entry: the same answer, read from a fixed
	// place with no type index and no bounds test.
	template < typename TYPE >
	static TYPE* FindCached () {
		static_assert ( CacheEntryOf < TYPE >::VALUE < TOTAL_CACHE_ENTRIES, "the class names no cache entry" );
		KGEGlobals* globals = KGEGlobals::Current ();
		return globals ? static_cast < TYPE* >( globals->mCache [ TYPE::GLOBALS_CACHE_ENTRY ].mPtr ) : nullptr;
	}

	//----------------------------------------------------------------//
	template < typename TYPE >
	static bool Has () {
		return Find < TYPE >() != nullptr;
	}

	//----------------------------------------------------------------//
	template < typename TYPE >
	static TYPE* Get () {
		TYPE* global = Find < TYPE >();
		KGE_ASSERT ( global );
		return global;
	}

	//----------------------------------------------------------------//
	// The context holds one retain on each global it creates.
	template < typename TYPE >
	static TYPE* GetOrCreate () {
		KGEGlobals* globals = KGEGlobals::Current ();
		if ( !globals ) return nullptr;
		u32 index = TypeIndex < TYPE >();
		void* found = globals->FindSlot ( index );
		if ( found ) return static_cast < TYPE* >( found );

		TYPE* global = new TYPE ();
		KGEObject* object = static_cast < KGEObject* >( global );
		object->Retain ();
		globals->SetSlot ( index, object, global );
		if constexpr ( CacheEntryOf < TYPE >::VALUE != NO_CACHE_ENTRY ) {
			globals->mCache [ CacheEntryOf < TYPE >::VALUE ] = { index, global };
		}
		return global;
	}

	//----------------------------------------------------------------//
	template < typename TYPE >
	static TYPE* GetOrCreateChecked () {
		TYPE* global = GetOrCreate < TYPE >();
		KGE_ASSERT ( global );
		return global;
	}

	//----------------------------------------------------------------//
	static KGEGlobals*  Current         () { return sCurrent; }
	u32                 CountSlots      () const { return this->mSlots.Size (); }

	                    KGEGlobals      () = default;
	                    KGEGlobals      ( const KGEGlobals& ) = delete;
	KGEGlobals&         operator =      ( const KGEGlobals& ) = delete;
	                    ~KGEGlobals     ();
};

//================================================================//
// KGEGlobalsRegistry
//================================================================//
// Every live context of the process and the current one.
class KGEGlobalsRegistry {
public:

	static KGEGlobals*  Create          ();
	static void         Delete          ( KGEGlobals* globals );
	static void         DeleteAll       ();
	static KGEGlobals*  GetCurrent      ();
	static void         SetCurrent      ( KGEGlobals* globals );
};

#endif
