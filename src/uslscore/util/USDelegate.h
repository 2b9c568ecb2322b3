/*
 * Wraps a member function and its object behind a virtual one-argument Call, so a caller holding a
 * USFunctor needs no knowledge of the owner's type.
 */
#ifndef US_DELEGATE_H
#define US_DELEGATE_H

//================================================================//
// USFunctor
//================================================================//
template < typename ARG >
class USFunctor {
public:
	virtual void    Call        ( ARG arg ) = 0;
	virtual         ~USFunctor  () = default;
};

//================================================================//
// USDelegate
//================================================================//
// A member function bound to its owner.
template < typename OWNER, typename ARG >
class USDelegate :
	public USFunctor < ARG > {
public:

	typedef void ( OWNER::*Func )( ARG arg );

private:

	// Not owned and not checked for null: the object has to be alive at each Call.
	OWNER*      mOwner;
	Func        mFunc;

public:

	void Call ( ARG arg ) override {
		( this->mOwner->*this->mFunc )( arg );
	}

	USDelegate ( OWNER* owner, Func func ) : mOwner ( owner ), mFunc ( func ) {}
};

#endif
