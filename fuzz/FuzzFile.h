#ifndef FUZZ_FUZZ_FILE_H
#define FUZZ_FUZZ_FILE_H

// Inputs of the file-format harnesses: either a file (mode byte 0, then the
// file) or a recipe for a file made as the tests make theirs, followed by
// (position, mask) byte flips. A recipe's file that no flip changed is
// intact, and the reader must take it.

#include "FuzzInput.h"
#include "zlcore/zl_types.h"

#include <string>

struct FuzzFile {
	std::string     mBytes;
	bool            mIntact = false;    // made by a recipe and not damaged
};

//----------------------------------------------------------------//
// The rest of the input as (position, mask) pairs flipping bytes; true when
// any byte changed.
inline bool FuzzDamage ( FuzzInput& input, std::string& bytes ) {
	bool damaged = false;
	while ( !input.Empty () && !bytes.empty ()) {
		u32 position = (( u32 )input.Byte () << 8 ) | input.Byte ();
		u8 mask = input.Byte ();
		bytes [ position % bytes.size ()] ^= ( char )mask;
		damaged = damaged || mask;
	}
	return damaged;
}

//----------------------------------------------------------------//
// A file from the input: mode 0 takes the rest as it is; otherwise the
// recipe maker reads its choices and the rest damages the result.
template < typename MAKER >
FuzzFile FuzzMakeFile ( FuzzInput& input, MAKER make ) {
	FuzzFile file;
	if ( input.Byte () == 0 ) {
		file.mBytes = input.Rest ();
		return file;
	}
	file.mBytes = make ( input );
	file.mIntact = !FuzzDamage ( input, file.mBytes );
	return file;
}

#endif
