#ifndef QN_EFFECTS_ARRAY_H
#define QN_EFFECTS_ARRAY_H

#include "zlcore/ZLAssert.h"
#include "zlcore/zl_mem.h"
#include "zlcore/zl_types.h"

#include <cstring>
#include <type_traits>

//================================================================//
// Array
//================================================================//
// The effects library's growable array of plain records (copied bytewise).
// It grows geometrically (Grow) and gives memory back only when the unused
// room exceeds twice a growth step, so alternating adds and removes never
// reallocate. Two words describe it:
// - the used word: the element count in bits 6-31, an allocation tag in
//   bits 0-5 (carried for the owner's accounting; the storage ignores it);
// - the capacity word: the capacity in bits 0-29, bit 30 "never shrink",
//   bit 31 "inline storage": the elements live inside the owner and are
//   never freed; growing past them moves the elements to the heap.
// Not synchronised: one thread owns an array at a time.
template < typename T >
class Array {
public:

	static_assert ( std::is_trivially_copyable < T >::value, "Array moves its elements bytewise" );

	static constexpr u32 kuTagBits          = 6;
	static constexpr u32 kuTagMask          = ( 1u << kuTagBits ) - 1;
	static constexpr u32 kuMaxCount         = 0xFFFFFFFFu >> kuTagBits;
	static constexpr u32 kuCapacityMask     = 0x3FFFFFFF;
	static constexpr u32 kuNoShrinkBit      = 0x40000000;
	static constexpr u32 kuInlineBit        = 0x80000000;

private:

	u32     m_uUsedWord;
	u32     m_uMaxWord;
	T*      m_pData;

	//----------------------------------------------------------------//
	bool IsInline () const {
		return ( this->m_uMaxWord & kuInlineBit ) != 0;
	}

	//----------------------------------------------------------------//
	void SetCount ( u32 uCount ) {
		this->m_uUsedWord = ( uCount << kuTagBits ) | ( this->m_uUsedWord & kuTagMask );
	}

	//----------------------------------------------------------------//
	// The capacity and the two flags; the inline bit is set by the owner only.
	void SetMaxWord ( u32 uCapacity, bool bInline ) {
		this->m_uMaxWord = uCapacity | ( this->m_uMaxWord & kuNoShrinkBit ) | ( bInline ? kuInlineBit : 0 );
	}

	//----------------------------------------------------------------//
	void Shrink () {
		u32 uCount = this->Num ();
		bool bWasteful = ( uCount == 0 ) || ( 2 * Grow ( uCount ) < this->Max () - uCount );
		if ( bWasteful && !( this->m_uMaxWord & kuNoShrinkBit )) {
			this->SetCapacity ( uCount, true );
		}
	}

public:

	//----------------------------------------------------------------//
	// The capacity that makes room for n elements: n + 3n/8 + 16 from 32 on,
	// the power of two above n from 4 to 31, and 4 below.
	static constexpr u32 Grow ( u32 n ) {
		if ( n >= 32 ) return n + ( 3 * n ) / 8 + 16;
		if ( n < 4 ) return 4;
		u32 uPower = 8;
		while ( uPower <= n ) {
			uPower <<= 1;
		}
		return uPower;
	}

	//----------------------------------------------------------------//
	// Appends a copy of the value; answers its index.
	u32 Add ( const T& value ) {
		u32 uIndex = this->Num ();
		if ( uIndex + 1 > this->Max ()) {
			this->SetCapacity ( uIndex + 1, false );
		}
		this->m_pData [ uIndex ] = value;
		this->SetCount ( uIndex + 1 );
		return uIndex;
	}

	//----------------------------------------------------------------//
	// Inline storage only forgets its elements; heap storage is freed. The
	// tag and the no-shrink bit stay.
	void Empty () {
		if ( !this->IsInline ()) {
			zl_free ( this->m_pData );
			this->m_pData = nullptr;
			this->SetMaxWord ( 0, false );
		}
		this->SetCount ( 0 );
	}

	//----------------------------------------------------------------//
	T*          GetData     () { return this->m_pData; }
	const T*    GetData     () const { return this->m_pData; }
	u32         GetTag      () const { return this->m_uUsedWord & kuTagMask; }
	u32         Max         () const { return this->m_uMaxWord & kuCapacityMask; }
	u32         Num         () const { return this->m_uUsedWord >> kuTagBits; }

	//----------------------------------------------------------------//
	// Removes number elements from the index on, keeping the order of the
	// rest; a range beyond the count changes nothing.
	void RemoveAt ( u32 uIndex, u32 uNumber = 1 ) {
		u32 uCount = this->Num ();
		KGE_ASSERT_TEXT ( uIndex <= uCount && uNumber <= uCount - uIndex, "Idx+Num <= m_Used" );
		if ( uIndex > uCount || uNumber > uCount - uIndex ) return;

		u32 uTail = uCount - uIndex - uNumber;
		if ( uTail > 0 && uNumber > 0 ) {
			memmove ( this->m_pData + uIndex, this->m_pData + uIndex + uNumber, uTail * sizeof ( T ));
		}
		this->SetCount ( uCount - uNumber );
		this->Shrink ();
	}

	//----------------------------------------------------------------//
	// Removes one element by moving the last one into its place.
	void RemoveAtSwap ( u32 uIndex ) {
		u32 uCount = this->Num ();
		KGE_ASSERT_TEXT ( uIndex < uCount, "start >= 0 && start < (int)m_Used" );
		if ( uIndex >= uCount ) return;

		if ( uIndex == uCount - 1 ) {
			this->RemoveAt ( uIndex, 1 );
			return;
		}
		this->m_pData [ uIndex ] = this->m_pData [ uCount - 1 ];
		this->SetCount ( uCount - 1 );
		this->Shrink ();
	}

	//----------------------------------------------------------------//
	// Gives the array room for n elements (Grow ( n ) unless exact), moving
	// the elements that fit; the count is clamped to the new capacity.
	// Inline storage large enough stays where it is.
	void SetCapacity ( u32 n, bool bExact ) {
		if ( !bExact ) {
			n = Grow ( n );
		}
		KGE_ASSERT_FATAL ( n <= kuCapacityMask );
		if ( n == this->Max ()) return;

		u32 uKept = this->Num () < n ? this->Num () : n;
		if ( this->IsInline () && this->Max () >= n ) {
			this->SetCount ( uKept );
			return;
		}

		T* pData = nullptr;
		if ( n > 0 ) {
			pData = static_cast < T* >( zl_malloc (( size_t )n * sizeof ( T )));
			KGE_ASSERT_FATAL ( pData );
			if ( uKept > 0 ) {
				memcpy ( pData, this->m_pData, uKept * sizeof ( T ));
			}
		}
		if ( !this->IsInline ()) {
			zl_free ( this->m_pData );
		}
		this->m_pData = pData;
		this->SetMaxWord ( n, false );
		this->SetCount ( uKept );
	}

	//----------------------------------------------------------------//
	// Sets the count; growing reserves (exactly or by Grow), shrinking an
	// exact array also cuts its capacity to the count. New elements are
	// left as the storage holds them.
	void SetNum ( u32 n, bool bExact ) {
		KGE_ASSERT_FATAL ( n <= kuMaxCount );
		if ( n > this->Max ()) {
			this->SetCapacity ( n, bExact );
		}
		this->SetCount ( n );
		if ( bExact && n < this->Max ()) {
			this->SetCapacity ( n, true );
		}
	}

	//----------------------------------------------------------------//
	void SetNoShrink ( bool bNoShrink ) {
		this->m_uMaxWord = bNoShrink ? ( this->m_uMaxWord | kuNoShrinkBit ) : ( this->m_uMaxWord & ~kuNoShrinkBit );
	}

	//----------------------------------------------------------------//
	T& operator [] ( u32 uIndex ) {
		KGE_ASSERT_TEXT ( uIndex < this->Num (), "idx < m_Used" );
		return this->m_pData [ uIndex ];
	}

	//----------------------------------------------------------------//
	const T& operator [] ( u32 uIndex ) const {
		KGE_ASSERT_TEXT ( uIndex < this->Num (), "idx < m_Used" );
		return this->m_pData [ uIndex ];
	}

	//----------------------------------------------------------------//
	// An empty heap array; the tag (0 to 63) travels with it.
	explicit Array ( u32 uTag = 0 ) :
		m_uUsedWord ( uTag & kuTagMask ),
		m_uMaxWord ( 0 ),
		m_pData ( nullptr ) {
	}

	//----------------------------------------------------------------//
	// An empty array over the owner's storage of the given capacity, which
	// must outlive the array.
	Array ( T* pInline, u32 uInlineCapacity, u32 uTag = 0 ) :
		m_uUsedWord ( uTag & kuTagMask ),
		m_uMaxWord (( uInlineCapacity & kuCapacityMask ) | kuInlineBit ),
		m_pData ( pInline ) {
	}

	Array ( const Array& ) = delete;
	Array& operator = ( const Array& ) = delete;

	//----------------------------------------------------------------//
	~Array () {
		KGE_ASSERT_TEXT ( this->Max () >= this->Num (), "m_Max >= m_Used" );
		this->Empty ();
	}
};

#endif
