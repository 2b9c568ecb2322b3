#ifndef US_BASE64_H
#define US_BASE64_H

#include "zlcore/zl_types.h"

//================================================================//
// USBase64
//================================================================//
// The standard base64 alphabet, coded a group of 4 characters for 3 bytes.
class USBase64 {
public:

	static constexpr u32 INVALID_GROUP = 0xffffffff;

	// Writes 4 characters for 1 to 3 bytes, padded with '='.
	static void     EncodeGroup     ( const u8* bytes, u32 count, char* group );
	// Answers the bytes decoded (0 to 3; 0 for "====", the end of the data), or
	// INVALID_GROUP for a character outside the alphabet or misplaced padding.
	static u32      DecodeGroup     ( const char* group, u8* bytes );
};

#endif
