#ifndef US_SHARED_LIBRARY_H
#define US_SHARED_LIBRARY_H

#include <mutex>

//================================================================//
// USSharedLibrary
//================================================================//
// A shared library opened on first use. Libraries most games never call
// (HTTP with its TLS and name-service chain, sample file decoders) are not
// linked: mapping and relocating them at start-up costs more than everything
// else the program does before its first script runs. Their entry points are
// defined by the engine as forwarders that look the real ones up here.
// The library is opened once, by whichever thread asks first, and the open
// callback (if any) runs then, before any symbol is answered. A library or
// symbol that can't be found answers null, reported on standard error.
class USSharedLibrary {
public:

	typedef void ( *OpenCallback )( USSharedLibrary& library );

	explicit        USSharedLibrary         ( const char* soname, OpenCallback onOpen = nullptr );

	bool            IsOpen                  ();
	// a symbol of the library, which is opened first
	void*           Symbol                  ( const char* name );
	// a symbol of the library as it stands; for the open callback
	void*           Lookup                  ( const char* name );

private:

	void            Open                    ();

	const char*     mSoname;
	OpenCallback    mOnOpen;
	std::once_flag  mOnce;
	void*           mHandle;
};

// Declares `var`, the library's definition of a function its header declares,
// looked up once; null when the library or the function is missing.
#define US_SHARED_FUNCTION( var, library, name ) \
	static decltype ( &::name ) const var = reinterpret_cast < decltype ( &::name )>(( library ).Symbol ( #name ))

#endif
