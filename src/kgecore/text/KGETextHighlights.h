#ifndef KGE_TEXT_HIGHLIGHTS_H
#define KGE_TEXT_HIGHLIGHTS_H

#include "zlcore/zl_types.h"

#include <vector>

struct KGETextSpriteRecord;

//================================================================//
// KGETextHighlightRange
//================================================================//
// Bytes [mBase, mTop) of a text drawn in one colour; empty when mBase
// is not below mTop.
struct KGETextHighlightRange {
	u32         mBase;
	u32         mTop;
	u32         mColor;     // packed, red in the low byte
};

//================================================================//
// KGETextHighlights
//================================================================//
// A text box's highlighted byte ranges, kept in order of their first
// bytes, never overlapping, no two touching ranges of one colour. The
// ranges colour the sprites whose characters they hold; changing them
// needs no new layout.
class KGETextHighlights {
public:

	static constexpr u32 FLAG_HIGHLIGHTED = 0x01;
	// Every change walks the ranges: a text box keeps no more than this many.
	static constexpr size_t MAX_RANGES = 4096;

	//----------------------------------------------------------------//
	// [base, top) in the colour, over whatever was there.
	void            AddHighlight            ( u32 base, u32 top, u32 color );
	// Marks the sprites (in index order) whose characters lie in a range
	// and gives them its colour; clears the mark of every other sprite.
	void            ApplyHighlights         ( std::vector < KGETextSpriteRecord >& sprites ) const;
	// Takes [base, top) out of every range.
	void            CutHighlight            ( u32 base, u32 top );
	void            FreeHighlights          () { this->mRanges.clear (); }
	const std::vector < KGETextHighlightRange >& GetRanges () const { return this->mRanges; }
	// Removes empty ranges and joins touching or overlapping ranges of one
	// colour.
	void            MergeHighlights         ();

private:

	std::vector < KGETextHighlightRange > mRanges;
};

#endif
