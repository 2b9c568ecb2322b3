#include "QNEffects/Src/Core/HandleFactory.h"

//================================================================//
// Handle
//================================================================//

//----------------------------------------------------------------//
void Handle::Free () const {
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
	const HandleEntry* pEntry = this->m_pFactory ? this->m_pFactory->FindEntry ( this->m_uIndex, this->m_uSerial ) : nullptr;
	return pEntry && pEntry->m_pObject;
}

//----------------------------------------------------------------//
bool Handle::operator == ( const Handle& rhs ) const {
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
HandleFactory::Iterator::Iterator ( const HandleFactory* pFactory, u32 uStart ) :
	m_pFactory ( pFactory ),
	m_uIndex ( uStart ),
	m_uSerial ( Handle::kuNone ) {

	KGE_ASSERT_TEXT ( pFactory != nullptr, "m_pFactory != NULL" );
	this->SkipFree ();
}

//----------------------------------------------------------------//
HandleFactory::Iterator& HandleFactory::Iterator::operator ++ () {
	KGE_ASSERT_TEXT ( this->m_uIndex < this->m_pFactory->m_aHandles.Num (), "m_uIndex < m_pFactory->m_aHandles.Num()" );
	++this->m_uIndex;
	this->SkipFree ();
	return *this;
}

//----------------------------------------------------------------//
// At the end the index is the slot count and the serial kuNone.
void HandleFactory::Iterator::SkipFree () {
	const Array < HandleEntry >& aHandles = this->m_pFactory->m_aHandles;
	u32 uCount = aHandles.Num ();
	while ( this->m_uIndex < uCount && aHandles [ this->m_uIndex ].IsFree ()) {
		++this->m_uIndex;
	}
	if ( this->m_uIndex >= uCount ) {
		this->m_uIndex = uCount;
		this->m_uSerial = Handle::kuNone;
		return;
	}
	this->m_uSerial = aHandles [ this->m_uIndex ].GetGeneration ();
}

//================================================================//
// HandleFactory
//================================================================//

//----------------------------------------------------------------//
// A new slot starts at generation 0; a reused one keeps the generation its
// last free gave it.
Handle HandleFactory::Alloc ( void* pPointer ) {

	KGE_ASSERT_TEXT ( pPointer != nullptr, "pPointer != NULL" );
	++this->m_uNumAllocated;

	if ( this->m_iFirstFree < 0 ) {
		HandleEntry entry;
		entry.m_pObject = pPointer;
		entry.m_uSerial = 0;
		return Handle ( this, this->m_aHandles.Add ( entry ), 0 );
	}

	u32 uIndex = ( u32 )this->m_iFirstFree;
	HandleEntry& rEntry = this->m_aHandles [ uIndex ];
	KGE_ASSERT_TEXT ( rEntry.IsFree (), "rEntry.IsFree()" );
	rEntry.m_uSerial &= HandleEntry::kuSerialMask;
	this->m_iFirstFree = ( s32 )rEntry.m_iNextFree;
	rEntry.m_pObject = pPointer;
	return Handle ( this, uIndex, rEntry.m_uSerial );
}

//----------------------------------------------------------------//
const HandleEntry* HandleFactory::FindEntry ( u32 uIndex, u32 uSerial ) const {

	if ( uIndex >= this->m_aHandles.Num ()) return nullptr;
	const HandleEntry& rEntry = this->m_aHandles [ uIndex ];
	if ( rEntry.GetGeneration () != uSerial ) return nullptr;
	// a matching generation on a free slot means a forged or wrapped handle
	KGE_ASSERT_TEXT ( !rEntry.IsFree (), "!(entry.IsFree())" );
	return rEntry.IsFree () ? nullptr : &rEntry;
}

//----------------------------------------------------------------//
void HandleFactory::Free ( const Handle& hHandle ) {

	if ( !hHandle.m_pFactory ) return;
	KGE_ASSERT ( hHandle.m_pFactory == this );
	KGE_ASSERT_TEXT ( hHandle.m_uIndex < this->m_aHandles.Num (), "idx < m_Used" );
	if ( hHandle.m_pFactory != this || hHandle.m_uIndex >= this->m_aHandles.Num ()) return;

	HandleEntry& rEntry = this->m_aHandles [ hHandle.m_uIndex ];
	if ( rEntry.IsFree () || rEntry.m_uSerial != hHandle.m_uSerial ) return;

	rEntry.m_uSerial = (( rEntry.m_uSerial + 1 ) & HandleEntry::kuSerialMask ) | HandleEntry::kuFreeBit;
	rEntry.m_iNextFree = this->m_iFirstFree;
	this->m_iFirstFree = ( s32 )hHandle.m_uIndex;
	KGE_ASSERT_TEXT ( this->m_uNumAllocated > 0, "m_uNumAllocated > 0" );
	--this->m_uNumAllocated;
}

//----------------------------------------------------------------//
void* HandleFactory::Get ( u32 uIndex, u32 uSerial ) const {
	const HandleEntry* pEntry = this->FindEntry ( uIndex, uSerial );
	return pEntry ? pEntry->m_pObject : nullptr;
}

//----------------------------------------------------------------//
HandleFactory::HandleFactory ( u32 uAllocTag ) :
	m_aHandles ( uAllocTag ),
	m_uNumAllocated ( 0 ),
	m_iFirstFree ( -1 ) {
}
