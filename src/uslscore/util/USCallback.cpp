/*
 * Runs a list's callbacks in order, skipping null functions; a callback must not erase its own
 * entry, which the loop still stands on.
 */
#include "uslscore/util/USCallback.h"

//================================================================//
// USCallback
//================================================================//

//----------------------------------------------------------------//
void USCallback::InvokeAll ( const std::list < USCallback >& callbacks ) {

	for ( const USCallback& callback : callbacks ) {
		if ( callback.mFunc ) {
			callback.mFunc ( callback.mUserData );
		}
	}
}
