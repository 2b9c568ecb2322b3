/*
 * Opens the library with dlopen and finds its functions with dlsym. Symbol goes through IsOpen,
 * whose call_once runs Open in one thread while others wait. A failed open is not tried again, and
 * the handle is not closed here, so pointers already handed out stay valid.
 */
#include "uslscore/system/USSharedLibrary.h"

#include <cstdio>
#include <dlfcn.h>

//================================================================//
// USSharedLibrary
//================================================================//

//----------------------------------------------------------------//
bool USSharedLibrary::IsOpen () {
	std::call_once ( this->mOnce, &USSharedLibrary::Open, this );
	return this->mHandle != nullptr;
}

//----------------------------------------------------------------//
void* USSharedLibrary::Lookup ( const char* name ) {
	// Doesn't open the library, so the open callback can call it while call_once is still running.
	if ( !this->mHandle ) return nullptr;
	void* symbol = dlsym ( this->mHandle, name );
	if ( !symbol ) {
		fprintf ( stderr, "Unable to find %s in %s\n", name, this->mSoname );
	}
	return symbol;
}

//----------------------------------------------------------------//
void USSharedLibrary::Open () {
	// RTLD_NOW makes an unresolved function fail here rather than in a later call; RTLD_LOCAL
	// keeps the library's names from serving other libraries' lookups.
	this->mHandle = dlopen ( this->mSoname, RTLD_NOW | RTLD_LOCAL );
	if ( !this->mHandle ) {
		fprintf ( stderr, "Unable to load %s: %s\n", this->mSoname, dlerror ());
		return;
	}
	if ( this->mOnOpen ) {
		// The handle is set by now, which the callback's Lookup calls rely on.
		this->mOnOpen ( *this );
	}
}

//----------------------------------------------------------------//
void* USSharedLibrary::Symbol ( const char* name ) {
	return this->IsOpen () ? this->Lookup ( name ) : nullptr;
}

//----------------------------------------------------------------//
USSharedLibrary::USSharedLibrary ( const char* soname, OpenCallback onOpen ) :
	mSoname ( soname ),
	mOnOpen ( onOpen ),
	mHandle ( nullptr ) {
}
