#ifndef AUDIO_LINE_CODE_H
#define AUDIO_LINE_CODE_H

#include "zlcore/zl_types.h"

#include <string>
#include <unordered_map>
#include <vector>

//================================================================//
// LineCode
//================================================================//
// The process-wide table of voice line codes: each upper-cased text gets the
// index of its first use, for the life of the process.
class LineCode {
public:

	static constexpr s32    kInvalid = -1;
	static constexpr size_t kMaxLineCodeLength = 32;    // texts are shorter

private:

	static std::vector < std::string >                  sm_byIndex;
	// Keyed by hash; a hit is confirmed by the stored text, so two texts whose
	// hashes collide still get indices of their own.
	static std::unordered_multimap < u32, s32 >         sm_byString;

public:

	//----------------------------------------------------------------//
	// kInvalid for a null or empty text and (with a warning) for one of
	// kMaxLineCodeLength characters or more.
	static s32                  GetIndex        ( const char* text );
	static const std::string*   GetText         ( s32 index );
};

#endif
