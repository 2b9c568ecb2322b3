/*
 * Copies a PVR header out of raw bytes before testing its tag, so a false return can still leave
 * the output overwritten.
 */
#include "kgecore/image/KGEPvrHeader.h"

#include <cstring>

//================================================================//
// KGEPvrHeader
//================================================================//

//----------------------------------------------------------------//
bool KGEPvrHeader::Read ( const void* data, u64 size, KGEPvrHeader& header ) {

	if ( !data || ( size < SIZE )) return false;
	memcpy ( &header, data, SIZE );
	return header.mTag == TAG;
}
