#ifndef US_LEAN_ARRAY_H
#define US_LEAN_ARRAY_H

#include "zlcore/zl_types.h"

//================================================================//
// USLeanArray
//================================================================//
// An owning array of plain size and data whose storage operations are virtual,
// so a derived array can take its storage from elsewhere.
template < typename TYPE >
class USLeanArray {
protected:

	u32     mSize = 0;
	TYPE*   mData = nullptr;

	//----------------------------------------------------------------//
	virtual void Alloc ( u32 size ) {
		this->mData = new TYPE [ size ];
	}

	//----------------------------------------------------------------//
	virtual void Free () {
		delete [] this->mData;
	}

public:

	//----------------------------------------------------------------//
	USLeanArray () = default;
	USLeanArray ( const USLeanArray& ) = delete;
	USLeanArray& operator = ( const USLeanArray& ) = delete;

	//----------------------------------------------------------------//
	virtual ~USLeanArray () {
		// Virtual calls do not reach a derived class here, so free as the base does.
		if ( this->mSize && this->mData ) {
			delete [] this->mData;
		}
		this->mData = nullptr;
		this->mSize = 0;
	}

	//----------------------------------------------------------------//
	virtual void Clear () {
		if ( this->mSize && this->mData ) {
			this->Free ();
		}
		this->mData = nullptr;
		this->mSize = 0;
	}

	//----------------------------------------------------------------//
	// Empties the array, then allocates size new elements; nothing is copied,
	// so elements that cannot be copied are fine.
	void Init ( u32 size ) {
		this->Clear ();
		if ( size ) {
			this->Alloc ( size );
			this->mSize = size;
		}
	}

	//----------------------------------------------------------------//
	// Elements beyond the old size are left for the caller to fill. When the
	// new storage cannot be had (Alloc throws), the array stays as it was.
	void Resize ( u32 size ) {
		u32 oldSize = this->mSize;
		TYPE* oldData = this->mData;
		this->mSize = 0;
		this->mData = nullptr;

		if ( size ) {
			try {
				this->Alloc ( size );
			}
			catch ( ... ) {
				this->mSize = oldSize;
				this->mData = oldData;
				throw;
			}
			this->mSize = size;
			u32 kept = size < oldSize ? size : oldSize;
			for ( u32 i = 0; i < kept; ++i ) {
				this->mData [ i ] = oldData [ i ];
			}
		}

		if ( oldData ) {
			TYPE* newData = this->mData;
			this->mData = oldData;
			this->Free ();
			this->mData = newData;
		}
	}

	//----------------------------------------------------------------//
	u32             Size () const                   { return this->mSize; }
	TYPE*           Data ()                         { return this->mData; }
	const TYPE*     Data () const                   { return this->mData; }
	TYPE&           operator [] ( u32 i )           { return this->mData [ i ]; }
	const TYPE&     operator [] ( u32 i ) const     { return this->mData [ i ]; }
};

#endif
