#include "kgecore/text/KGEGlyphSet.h"

#include <algorithm>

//================================================================//
// KGEGlyphSet
//================================================================//

//----------------------------------------------------------------//
void KGEGlyphSet::AffirmGlyph ( u32 code ) {

	if ( this->mGlyphs.count ( code )) return;
	if ( std::find ( this->mPending.begin (), this->mPending.end (), code ) != this->mPending.end ()) return;
	this->mPending.push_back ( code );
}

//----------------------------------------------------------------//
KGEGlyph& KGEGlyphSet::EditGlyph ( u32 code ) {

	KGEGlyph& glyph = this->mGlyphs [ code ];
	glyph.mCode = code;
	return glyph;
}

//----------------------------------------------------------------//
const KGEGlyph* KGEGlyphSet::GetGlyph ( u32 code ) const {

	auto found = this->mGlyphs.find ( code );
	return found != this->mGlyphs.end () ? &found->second : nullptr;
}

//----------------------------------------------------------------//
std::vector < u32 > KGEGlyphSet::TakePending () {

	std::vector < u32 > pending;
	pending.swap ( this->mPending );
	return pending;
}
