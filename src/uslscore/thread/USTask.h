#ifndef US_TASK_H
#define US_TASK_H

#include "uslscore/util/USDelegate.h"
#include "uslscore/thread/USTaskBase.h"

#include <new>

//================================================================//
// USTask
//================================================================//
// A task whose completion calls back its owner and then deletes the task, so
// a published task no longer exists. TYPE is the concrete task class.
template < typename TYPE >
class USTask :
	public USTaskBase {
private:

	class AnyOwner {};
	typedef USDelegate < AnyOwner, TYPE* > AnyDelegate;

	USFunctor < TYPE* >*    mCallback = nullptr;
	// The delegate is built here in place; every owner's delegate has this size.
	alignas ( AnyDelegate ) unsigned char mDelegate [ sizeof ( AnyDelegate )];

	//----------------------------------------------------------------//
	void ClearCallback () {
		if ( this->mCallback ) {
			this->mCallback->~USFunctor ();
			this->mCallback = nullptr;
		}
	}

public:

	//----------------------------------------------------------------//
	void Publish () override {
		if ( this->mCallback ) {
			this->mCallback->Call ( static_cast < TYPE* >( this ));
		}
		delete this;
	}

	//----------------------------------------------------------------//
	template < typename OWNER >
	void SetCallback ( OWNER* owner, void ( OWNER::*func )( TYPE* task )) {
		typedef USDelegate < OWNER, TYPE* > Delegate;
		static_assert ( sizeof ( Delegate ) <= sizeof ( AnyDelegate ), "delegate does not fit" );
		static_assert ( alignof ( Delegate ) <= alignof ( AnyDelegate ), "delegate does not fit" );
		this->ClearCallback ();
		this->mCallback = new ( this->mDelegate ) Delegate ( owner, func );
	}

	//----------------------------------------------------------------//
	~USTask () override {
		this->ClearCallback ();
	}
};

#endif
