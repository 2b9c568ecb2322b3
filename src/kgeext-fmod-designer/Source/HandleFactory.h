#ifndef AUDIO_HANDLE_FACTORY_H
#define AUDIO_HANDLE_FACTORY_H

#include "zlcore/ZLAssert.h"
#include "zlcore/zl_types.h"

#include <cstddef>
#include <vector>

template < typename TYPE > class HandleFactory;

//================================================================//
// Handle
//================================================================//
// What scripts keep of an object that may go away: the entry's index and the
// serial it had when handed out. Once the entry is freed its serial moves on,
// so the handle resolves to nothing.
template < typename TYPE >
struct Handle {

	static constexpr u32 kINVALID = 0xffffffff;

	HandleFactory < TYPE >*     m_pFactory = NULL;
	u32                         m_uIndex = kINVALID;
	u32                         m_uSerial = kINVALID;

	//----------------------------------------------------------------//
	void Free () {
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
		KGE_ASSERT_TEXT (( m_pFactory == NULL ) || ( rhs.m_pFactory == NULL ) || ( m_pFactory == rhs.m_pFactory ), "(m_pFactory == NULL) || (rhs.m_pFactory == NULL) || (m_pFactory == rhs.m_pFactory)" );
		return ( m_uIndex == rhs.m_uIndex ) && ( m_uSerial == rhs.m_uSerial );
	}

	bool operator != ( const Handle& rhs ) const { return !( *this == rhs ); }
};

//================================================================//
// HandleFactory
//================================================================//
// Generational handles over a table whose entries are never removed: a freed
// entry joins a free list and is reused with its next serial.
template < typename TYPE >
class HandleFactory {
private:

	static constexpr u32 kFREE_BIT = 0x80000000;
	static constexpr u32 kSERIAL_MASK = 0x7fffffff;
	static constexpr u32 kNO_ENTRY = 0xffffffff;

	struct Entry {
		union {
			TYPE*   m_pObject;
			u32     m_uNextFree;
		};
		u32         m_uSerialAndFlag;

		bool        IsFree      () const { return ( m_uSerialAndFlag & kFREE_BIT ) != 0; }
		u32         Serial      () const { return m_uSerialAndFlag & kSERIAL_MASK; }
	};

	std::vector < Entry >   m_aHandles;
	u32                     m_uNumAllocated = 0;
	u32                     m_uFreeHead = kNO_ENTRY;

public:

	//================================================================//
	// Iterator
	//================================================================//
	// Walks the live entries in index order.
	class Iterator {
	private:

		friend class HandleFactory;

		HandleFactory*  m_pFactory;
		u32             m_uIndex;

		//----------------------------------------------------------------//
		Iterator ( HandleFactory* factory, u32 index ) : m_pFactory ( factory ), m_uIndex ( index ) {
			this->SkipFree ();
		}

		//----------------------------------------------------------------//
		void SkipFree () {
			while (( m_uIndex < m_pFactory->m_aHandles.size ()) && m_pFactory->m_aHandles [ m_uIndex ].IsFree ()) {
				++m_uIndex;
			}
		}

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
			return m_uIndex < m_pFactory->m_aHandles.size () ? m_pFactory->m_aHandles [ m_uIndex ].Serial () : kNO_ENTRY;
		}

		//----------------------------------------------------------------//
		Iterator& operator ++ () {
			KGE_ASSERT ( m_pFactory != NULL );
			KGE_ASSERT_TEXT ( m_uIndex < m_pFactory->m_aHandles.size (), "m_uIndex < m_pFactory->m_aHandles.size()" );
			if ( m_uIndex < m_pFactory->m_aHandles.size ()) {
				++m_uIndex;
				this->SkipFree ();
			}
			return *this;
		}

		TYPE* operator * () const { return m_pFactory->m_aHandles [ m_uIndex ].m_pObject; }
		bool operator != ( const Iterator& rhs ) const { return m_uIndex != rhs.m_uIndex; }
	};

	//----------------------------------------------------------------//
	Handle < TYPE > Allocate ( TYPE* pPointer ) {
		KGE_ASSERT ( pPointer != NULL );
		Handle < TYPE > handle;
		if ( !pPointer ) return handle;

		++m_uNumAllocated;
		if ( m_uFreeHead == kNO_ENTRY ) {
			Entry entry;
			entry.m_pObject = pPointer;
			entry.m_uSerialAndFlag = 0;
			m_aHandles.push_back ( entry );
			handle.m_uIndex = ( u32 )( m_aHandles.size () - 1 );
		}
		else {
			Entry& rEntry = m_aHandles [ m_uFreeHead ];
			KGE_ASSERT_TEXT ( rEntry.IsFree (), "rEntry.IsFree()" );
			handle.m_uIndex = m_uFreeHead;
			m_uFreeHead = rEntry.m_uNextFree;
			rEntry.m_uSerialAndFlag &= ~kFREE_BIT;
			rEntry.m_pObject = pPointer;
		}
		handle.m_pFactory = this;
		handle.m_uSerial = m_aHandles [ handle.m_uIndex ].Serial ();
		return handle;
	}

	//----------------------------------------------------------------//
	// Stale handles (an old serial) and foreign ones change nothing.
	void Free ( const Handle < TYPE >& hHandle ) {
		if ( !hHandle.m_pFactory ) return;
		KGE_ASSERT ( hHandle.m_pFactory == this );
		if (( hHandle.m_pFactory != this ) || ( hHandle.m_uIndex >= m_aHandles.size ())) return;

		Entry& entry = m_aHandles [ hHandle.m_uIndex ];
		if ( entry.IsFree () || ( entry.Serial () != hHandle.m_uSerial )) return;

		entry.m_uSerialAndFlag = (( entry.Serial () + 1 ) & kSERIAL_MASK ) | kFREE_BIT;
		entry.m_uNextFree = m_uFreeHead;
		m_uFreeHead = hHandle.m_uIndex;
		KGE_ASSERT ( m_uNumAllocated > 0 );
		if ( m_uNumAllocated > 0 ) --m_uNumAllocated;
	}

	//----------------------------------------------------------------//
	bool IsValid ( const Handle < TYPE >& handle ) const {
		return ( handle.m_pFactory != NULL ) && ( this->Resolve ( handle.m_uIndex, handle.m_uSerial ) != NULL );
	}

	//----------------------------------------------------------------//
	TYPE* Resolve ( u32 index, u32 serial ) const {
		if ( index >= m_aHandles.size ()) return NULL;
		const Entry& entry = m_aHandles [ index ];
		if ( entry.Serial () != serial ) return NULL;
		KGE_ASSERT_TEXT ( !( entry.IsFree ()), "!(entry.IsFree())" );
		return entry.IsFree () ? NULL : entry.m_pObject;
	}

	Iterator    begin           () { return Iterator ( this, 0 ); }
	Iterator    end             () { return Iterator ( this, ( u32 )m_aHandles.size ()); }
	u32         NumAllocated    () const { return m_uNumAllocated; }
	size_t      TableSize       () const { return m_aHandles.size (); }
};

#endif
