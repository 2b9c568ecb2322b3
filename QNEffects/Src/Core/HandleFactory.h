#ifndef QN_EFFECTS_HANDLE_FACTORY_H
#define QN_EFFECTS_HANDLE_FACTORY_H

#include "QNEffects/Inc/Core/Array.h"

class HandleFactory;

//================================================================//
// Handle
//================================================================//
// A generational reference to an object of a HandleFactory, copied freely.
// It stays safe after its object is freed: the slot's generation moves on,
// and every lookup through the old handle answers no object. The null
// handle (the default) names no factory.
struct Handle {

	static constexpr u32 kuNone = 0xFFFFFFFF;

	HandleFactory*  m_pFactory;
	u32             m_uIndex;
	u32             m_uSerial;      // the slot's generation at issue (31 bits)

	//----------------------------------------------------------------//
	// Frees the object's slot in its factory (a stale handle changes nothing).
	void            Free            () const;
	// The object, or null for the null handle and a stale one.
	void*           Get             () const;
	bool            IsNull          () const { return this->m_pFactory == nullptr; }
	// Whether the handle names a live slot holding a non-null object.
	bool            IsValid         () const;
	// Handles are equal by index and serial; the factories are not compared.
	bool            operator ==     ( const Handle& rhs ) const;
	bool            operator !=     ( const Handle& rhs ) const { return !( *this == rhs ); }

	Handle () : m_pFactory ( nullptr ), m_uIndex ( kuNone ), m_uSerial ( kuNone ) {}
	Handle ( HandleFactory* pFactory, u32 uIndex, u32 uSerial ) : m_pFactory ( pFactory ), m_uIndex ( uIndex ), m_uSerial ( uSerial ) {}
};

//================================================================//
// HandleEntry
//================================================================//
// One slot: the object while live; while free, the index of the next free
// slot (-1 ends the list) in the same word.
struct HandleEntry {

	static constexpr u32 kuFreeBit      = 0x80000000;
	static constexpr u32 kuSerialMask   = 0x7FFFFFFF;

	union {
		void*       m_pObject;
		intptr_t    m_iNextFree;
	};
	u32             m_uSerial;      // bits 0-30 the generation, bit 31 free

	u32             GetGeneration   () const { return this->m_uSerial & kuSerialMask; }
	bool            IsFree          () const { return ( this->m_uSerial & kuFreeBit ) != 0; }
};

//================================================================//
// HandleFactory
//================================================================//
// Maps generational handles to object pointers. Freed slots form a stack
// through their own words and are reused most recent first; a slot's
// generation advances at every free (wrapping after 2^31), so a handle
// issued before a free never resolves to the slot's next object. The table
// never holds more slots than objects were ever alive at once, and never
// shrinks. No lock: the owner allocates and frees on one thread, and other
// threads only look up while it does neither.
class HandleFactory {
private:

	friend struct Handle;

	Array < HandleEntry >   m_aHandles;
	u32                     m_uNumAllocated;
	s32                     m_iFirstFree;

	//----------------------------------------------------------------//
	// The slot a handle of this factory names, or null.
	const HandleEntry*  FindEntry       ( u32 uIndex, u32 uSerial ) const;

public:

	//----------------------------------------------------------------//
	// Visits the live slots in index order.
	class Iterator {
	private:

		const HandleFactory*    m_pFactory;
		u32                     m_uIndex;
		u32                     m_uSerial;

		void                    SkipFree        ();

	public:

		Handle          GetHandle       () const;
		void*           GetObject       () const;
		Iterator&       operator ++     ();
		bool            operator ==     ( const Iterator& rhs ) const { return this->m_uIndex == rhs.m_uIndex; }
		bool            operator !=     ( const Iterator& rhs ) const { return this->m_uIndex != rhs.m_uIndex; }

		// On the first live slot at or after the start.
		                Iterator        ( const HandleFactory* pFactory, u32 uStart );
	};

	//----------------------------------------------------------------//
	// Stores the object in a slot; a null object is reported and stored as
	// a slot whose handle is not valid.
	Handle          Alloc           ( void* pPointer );
	Iterator        begin           () const { return Iterator ( this, 0 ); }
	Iterator        end             () const { return Iterator ( this, this->m_aHandles.Num ()); }
	// Frees the handle's slot when the handle is current; a stale or null
	// handle changes nothing, a foreign one or one beyond the table is
	// reported and changes nothing.
	void            Free            ( const Handle& hHandle );
	// The object of a live slot of that generation, or null.
	void*           Get             ( u32 uIndex, u32 uSerial ) const;
	u32             GetNumAllocated () const { return this->m_uNumAllocated; }
	u32             GetNumSlots     () const { return this->m_aHandles.Num (); }
	u32             GetSlotCapacity () const { return this->m_aHandles.Max (); }

	// The tag (0 to 63) marks the table's storage for the owner's accounting.
	explicit        HandleFactory   ( u32 uAllocTag = 0 );
	                HandleFactory   ( const HandleFactory& ) = delete;
	HandleFactory&  operator =      ( const HandleFactory& ) = delete;
};

#endif
