#ifndef QN_EFFECTS_HANDLE_FACTORY_H
#define QN_EFFECTS_HANDLE_FACTORY_H

#include "QNEffects/Inc/Core/Array.h"
#include "uslscore/util/USHandleTable.h"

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
// HandleSlots
//================================================================//
// The slots of a HandleFactory in the effects library's array, so the table
// grows by its rule and carries its allocation tag.
class HandleSlots {
private:

	typedef USHandleSlot < void > Slot;

	Array < Slot >  m_aSlots;

public:

	u32             capacity        () const { return this->m_aSlots.Max (); }
	void            push_back       ( const Slot& slot ) { this->m_aSlots.Add ( slot ); }
	u32             size            () const { return this->m_aSlots.Num (); }
	Slot&           operator []     ( u32 uIndex ) { return this->m_aSlots [ uIndex ]; }
	const Slot&     operator []     ( u32 uIndex ) const { return this->m_aSlots [ uIndex ]; }

	explicit        HandleSlots     ( u32 uAllocTag ) : m_aSlots ( uAllocTag ) {}
};

//================================================================//
// HandleFactory
//================================================================//
// Maps generational handles to object pointers (USHandleTable's rules).
class HandleFactory {
private:

	USHandleTable < void, HandleSlots > m_table;

public:

	//----------------------------------------------------------------//
	// Visits the live slots in index order.
	class Iterator {
	private:

		const HandleFactory*    m_pFactory;
		u32                     m_uIndex;
		u32                     m_uSerial;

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
	Iterator        end             () const { return Iterator ( this, this->GetNumSlots ()); }
	// Frees the handle's slot when the handle is current; a stale or null
	// handle changes nothing, a foreign one or one beyond the table is
	// reported and changes nothing.
	void            Free            ( const Handle& hHandle );
	// The object of a live slot of that generation, or null.
	void*           Get             ( u32 uIndex, u32 uSerial ) const { return this->m_table.Get ( uIndex, uSerial ); }
	u32             GetNumAllocated () const { return this->m_table.GetNumAllocated (); }
	u32             GetNumSlots     () const { return this->m_table.GetNumSlots (); }
	u32             GetSlotCapacity () const { return this->m_table.GetSlots ().capacity (); }
	// Whether the indexed slot is live at that generation with an object.
	bool            IsValid         ( u32 uIndex, u32 uSerial ) const { return this->Get ( uIndex, uSerial ) != nullptr; }

	// The tag (0 to 63) marks the table's storage for the owner's accounting.
	explicit        HandleFactory   ( u32 uAllocTag = 0 ) : m_table ( uAllocTag ) {}
	                HandleFactory   ( const HandleFactory& ) = delete;
	HandleFactory&  operator =      ( const HandleFactory& ) = delete;
};

#endif
