/*
 * Lets code refer to objects by index and serial instead of by raw pointer, so a reference kept
 * too long resolves to NULL rather than to a dead object. The factory stores the pointers in a
 * slot table and hands out handles; a handle carries a pointer back to its factory and forwards
 * its own calls there. Handles are plain values that may be copied freely, but they must not be
 * used after their factory is destroyed, since each call goes through that pointer.
 */
#ifndef AUDIO_HANDLE_FACTORY_H
#define AUDIO_HANDLE_FACTORY_H

#include "uslscore/util/USHandleTable.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/zl_types.h"

#include <cstddef>

// Declared ahead because Handle points to its factory while the factory returns handles by value.
template < typename TYPE > class HandleFactory;

//================================================================//
// Handle
//================================================================//
// What scripts keep of an object that may go away: the entry's index and the
// serial it had when handed out. Once the entry is freed its serial moves on,
// so the handle resolves to nothing.
template < typename TYPE >
struct Handle {

	// Marks the index and serial of a handle that was never allocated.
	static constexpr u32 kINVALID = 0xffffffff;

	HandleFactory < TYPE >*     m_pFactory = NULL;
	u32                         m_uIndex = kINVALID;
	u32                         m_uSerial = kINVALID;

	//----------------------------------------------------------------//
	void Free () {
		// The handle itself is not reset: it and its copies keep the old serial, which no longer
		// matches the entry. The test after the assert keeps an empty handle harmless where the
		// assert lets execution go on.
		KGE_ASSERT ( m_pFactory != NULL );
		if ( m_pFactory ) m_pFactory->Free ( *this );
	}

	//----------------------------------------------------------------//
	bool IsValid () const {
		return m_pFactory && m_pFactory->IsValid ( *this );
	}

	//----------------------------------------------------------------//
	TYPE* Resolve () const {
		return m_pFactory ? m_pFactory->Resolve ( m_uIndex, m_uSerial ) : NULL;
	}

	//----------------------------------------------------------------//
	bool operator == ( const Handle& rhs ) const {
		// Index and serial are unique only within one factory: entry 3 with serial 1 may exist in
		// two of them, and the comparison below would call those equal. Empty handles may be
		// compared with anything, and two empty ones are equal.
		KGE_ASSERT_TEXT (( m_pFactory == NULL ) || ( rhs.m_pFactory == NULL ) || ( m_pFactory == rhs.m_pFactory ), "(m_pFactory == NULL) || (rhs.m_pFactory == NULL) || (m_pFactory == rhs.m_pFactory)" );
		return ( m_uIndex == rhs.m_uIndex ) && ( m_uSerial == rhs.m_uSerial );
	}

	bool operator != ( const Handle& rhs ) const { return !( *this == rhs ); }
};

//================================================================//
// HandleFactory
//================================================================//
// Generational handles over a table whose entries are never removed
// (USHandleTable's rules): a freed entry is reused with its next serial.
template < typename TYPE >
class HandleFactory {
private:

	// Same value as Handle's kINVALID, so a handle taken from an end iterator carries an invalid
	// serial.
	static constexpr u32 kNO_ENTRY = 0xffffffff;

	USHandleTable < TYPE >  m_table;

public:

	//================================================================//
	// Iterator
	//================================================================//
	// Walks the live entries in index order.
	class Iterator {
	private:

		friend class HandleFactory;

		HandleFactory*  m_pFactory;
		// Equals the number of slots once the walk is over.
		u32             m_uIndex;

		//----------------------------------------------------------------//
		Iterator ( HandleFactory* factory, u32 index ) : m_pFactory ( factory ), m_uIndex ( factory->m_table.FindLive ( index )) {}

	public:

		//----------------------------------------------------------------//
		Handle < TYPE > GetHandle () const {
			Handle < TYPE > handle;
			handle.m_pFactory = m_pFactory;
			handle.m_uIndex = m_uIndex;
			handle.m_uSerial = this->GetSerial ();
			return handle;
		}

		//----------------------------------------------------------------//
		u32 GetSerial () const {
			// The range check lets this be called on an end iterator, which has no slot to read.
			return m_uIndex < m_pFactory->m_table.GetNumSlots () ? m_pFactory->m_table.GetSlot ( m_uIndex ).GetGeneration () : kNO_ENTRY;
		}

		//----------------------------------------------------------------//
		Iterator& operator ++ () {
			KGE_ASSERT ( m_pFactory != NULL );
			KGE_ASSERT_TEXT ( m_uIndex < m_pFactory->m_table.GetNumSlots (), "m_uIndex < m_pFactory->m_aHandles.size()" );
			if ( m_uIndex < m_pFactory->m_table.GetNumSlots ()) {
				// The search starts one past the current index, or it would find the same live
				// entry again. At the end nothing moves.
				m_uIndex = m_pFactory->m_table.FindLive ( m_uIndex + 1 );
			}
			return *this;
		}

		// Has no range check, unlike GetSerial, so it must not be used on an end iterator.
		TYPE* operator * () const { return m_pFactory->m_table.GetSlot ( m_uIndex ).mObject; }
		// Compares indices alone; both iterators must come from the same factory.
		bool operator != ( const Iterator& rhs ) const { return m_uIndex != rhs.m_uIndex; }
	};

	//----------------------------------------------------------------//
	Handle < TYPE > Allocate ( TYPE* pPointer ) {
		KGE_ASSERT ( pPointer != NULL );
		Handle < TYPE > handle;
		// A null object takes no entry and yields an empty handle, whose Resolve gives NULL.
		if ( !pPointer ) return handle;
		// Alloc returns the index and fills in the serial through its second argument.
		handle.m_uIndex = m_table.Alloc ( pPointer, handle.m_uSerial );
		handle.m_pFactory = this;
		return handle;
	}

	//----------------------------------------------------------------//
	// Stale handles (an old serial) and foreign ones change nothing.
	void Free ( const Handle < TYPE >& hHandle ) {
		if ( !hHandle.m_pFactory ) return;
		KGE_ASSERT ( hHandle.m_pFactory == this );
		// A foreign handle's index and serial could match a live entry here, so it must be turned
		// away before it reaches the table.
		if ( hHandle.m_pFactory != this ) return;
		m_table.Free ( hHandle.m_uIndex, hHandle.m_uSerial );
	}

	//----------------------------------------------------------------//
	bool IsValid ( const Handle < TYPE >& handle ) const {
		return ( handle.m_pFactory != NULL ) && ( this->Resolve ( handle.m_uIndex, handle.m_uSerial ) != NULL );
	}

	//----------------------------------------------------------------//
	TYPE* Resolve ( u32 index, u32 serial ) const {
		return m_table.Get ( index, serial );
	}

	Iterator    begin           () { return Iterator ( this, 0 ); }
	Iterator    end             () { return Iterator ( this, m_table.GetNumSlots ()); }
	u32         NumAllocated    () const { return m_table.GetNumAllocated (); }
	// Counts freed entries too, so it can exceed NumAllocated.
	size_t      TableSize       () const { return m_table.GetNumSlots (); }
};

#endif
