#ifndef US_CALLBACK_H
#define US_CALLBACK_H

#include <list>

//================================================================//
// USCallback
//================================================================//
// An entry of the update and render callback lists.
class USCallback {
public:

	typedef void ( *Func )( void* userData );

	Func        mFunc;
	void*       mUserData;

	static void InvokeAll   ( const std::list < USCallback >& callbacks );

	USCallback ( Func func, void* userData ) : mFunc ( func ), mUserData ( userData ) {}
};

#endif
