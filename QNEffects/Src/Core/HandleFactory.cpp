/*
 * Backs the handles that stand in for raw object pointers. A handle's lookups and frees go through
 * its factory to the slot table, which takes the index and serial together. Iterators pair a live
 * index with that slot's current generation, so the handles they give work like those Alloc
 * returned.
 */
#include "QNEffects/Src/Core/HandleFactory.h"

//================================================================//
// Handle
//================================================================//

//----------------------------------------------------------------//
void Handle::Free () const {
	// HandleFactory::Free lets a null handle pass silently, but this asserts on one; the test
	// below keeps the null factory from being dereferenced if execution goes on.
	KGE_ASSERT_TEXT ( this->m_pFactory != nullptr, "m_pFactory != NULL" );
	if ( this->m_pFactory ) {
		this->m_pFactory->Free ( *this );
	}
}

//----------------------------------------------------------------//
void* Handle::Get () const {
	return this->m_pFactory ? this->m_pFactory->Get ( this->m_uIndex, this->m_uSerial ) : nullptr;
}

//----------------------------------------------------------------//
bool Handle::IsValid () const {
	return this->m_pFactory && this->m_pFactory->IsValid ( this->m_uIndex, this->m_uSerial );
}

//----------------------------------------------------------------//
bool Handle::operator == ( const Handle& rhs ) const {
	// Two factories can both issue index 3 with serial 7 for unrelated objects, so the handles
	// must share a factory. A null handle may be compared with any other.
	KGE_ASSERT_TEXT ( !this->m_pFactory || !rhs.m_pFactory || this->m_pFactory == rhs.m_pFactory, "(m_pFactory == NULL) || (rhs.m_pFactory == NULL) || (m_pFactory == rhs.m_pFactory)" );
	return this->m_uIndex == rhs.m_uIndex && this->m_uSerial == rhs.m_uSerial;
}

//================================================================//
// HandleFactory::Iterator
//================================================================//

//----------------------------------------------------------------//
Handle HandleFactory::Iterator::GetHandle () const {
	return Handle ( const_cast < HandleFactory* >( this->m_pFactory ), this->m_uIndex, this->m_uSerial );
}

//----------------------------------------------------------------//
void* HandleFactory::Iterator::GetObject () const {
	return this->m_pFactory->Get ( this->m_uIndex, this->m_uSerial );
}

//----------------------------------------------------------------//
// At the end the index is the slot count and the serial kuNone.
HandleFactory::Iterator::Iterator ( const HandleFactory* pFactory, u32 uStart ) :
	m_pFactory ( pFactory ),
	m_uIndex ( pFactory->m_table.FindLive ( uStart )),
	m_uSerial ( Handle::kuNone ) {

	if ( this->m_uIndex < pFactory->GetNumSlots ()) {
		this->m_uSerial = pFactory->m_table.GetSlot ( this->m_uIndex ).GetGeneration ();
	}
}

//----------------------------------------------------------------//
HandleFactory::Iterator& HandleFactory::Iterator::operator ++ () {
	// The step searches again from the next index: with slots 0 and 3 live, it goes from 0
	// straight to 3. It doesn't use the serial, so the current object may be freed during a walk.
	KGE_ASSERT_TEXT ( this->m_uIndex < this->m_pFactory->GetNumSlots (), "m_uIndex < m_pFactory->m_aHandles.Num()" );
	*this = Iterator ( this->m_pFactory, this->m_uIndex + 1 );
	return *this;
}

//================================================================//
// HandleFactory
//================================================================//

//----------------------------------------------------------------//
Handle HandleFactory::Alloc ( void* pPointer ) {

	KGE_ASSERT_TEXT ( pPointer != nullptr, "pPointer != NULL" );
	u32 uSerial = 0;
	u32 uIndex = this->m_table.Alloc ( pPointer, uSerial );
	return Handle ( this, uIndex, uSerial );
}

//----------------------------------------------------------------//
void HandleFactory::Free ( const Handle& hHandle ) {

	if ( !hHandle.m_pFactory ) return;
	KGE_ASSERT ( hHandle.m_pFactory == this );
	KGE_ASSERT_TEXT ( hHandle.m_uIndex < this->GetNumSlots (), "idx < m_Used" );
	// An index and serial mean something only in the table that issued them; a foreign pair could
	// match a live slot here and free an unrelated object.
	if ( hHandle.m_pFactory != this ) return;
	this->m_table.Free ( hHandle.m_uIndex, hHandle.m_uSerial );
}
