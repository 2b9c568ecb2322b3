#ifndef TESTS_GLYPH_LISTS_H
#define TESTS_GLYPH_LISTS_H

#include "kgecore/text/KGEGlyph.h"

#include <vector>

// The codes of a glyph set's list (pending or rendered), in list order.
inline std::vector < u32 > GlyphListCodes ( const KGEGlyph* list ) {
	std::vector < u32 > codes;
	for ( ; list; list = list->mNext ) {
		codes.push_back ( list->mCode );
	}
	return codes;
}

#endif
