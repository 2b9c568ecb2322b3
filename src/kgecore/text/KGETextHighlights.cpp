#include "kgecore/text/KGETextHighlights.h"
#include "kgecore/text/KGETextLayout.h"

#include <algorithm>

//================================================================//
// KGETextHighlights
//================================================================//

//----------------------------------------------------------------//
void KGETextHighlights::ApplyHighlights ( std::vector < KGETextSpriteRecord >& sprites ) const {

	auto range = this->mRanges.begin ();
	for ( KGETextSpriteRecord& sprite : sprites ) {
		while (( range != this->mRanges.end ()) && ( range->mTop <= sprite.mIndex )) ++range;
		if (( range != this->mRanges.end ()) && ( range->mBase <= sprite.mIndex )) {
			sprite.mFlags |= FLAG_HIGHLIGHTED;
			sprite.mColor = range->mColor;
		}
		else {
			sprite.mFlags &= ~FLAG_HIGHLIGHTED;
		}
	}
}

//----------------------------------------------------------------//
// A range holding the whole cut is split in two, and no range after it
// can overlap the cut; ranges inside it become empty.
void KGETextHighlights::CutHighlight ( u32 base, u32 top ) {

	for ( size_t i = 0; i < this->mRanges.size (); ++i ) {
		KGETextHighlightRange& range = this->mRanges [ i ];
		if (( range.mTop <= base ) || ( range.mBase >= top )) continue;

		if (( range.mBase < base ) && ( range.mTop > top )) {
			KGETextHighlightRange after { top, range.mTop, range.mColor };
			range.mTop = base;
			this->mRanges.insert ( this->mRanges.begin () + ( long )i + 1, after );
			return;
		}
		if ( range.mBase < base ) {
			range.mTop = base;
		}
		else {
			range.mBase = std::min ( top, range.mTop );
		}
	}
}

//----------------------------------------------------------------//
// In place: the ranges kept are moved down over those removed.
void KGETextHighlights::MergeHighlights () {

	size_t kept = 0;
	for ( const KGETextHighlightRange& range : this->mRanges ) {
		if ( range.mBase >= range.mTop ) continue;
		if ( kept ) {
			KGETextHighlightRange& last = this->mRanges [ kept - 1 ];
			if (( last.mColor == range.mColor ) && ( range.mBase <= last.mTop )) {
				last.mTop = std::max ( last.mTop, range.mTop );
				continue;
			}
		}
		this->mRanges [ kept++ ] = range;
	}
	this->mRanges.resize ( kept );
}

//----------------------------------------------------------------//
// The new range goes after the last range that begins below it.
void KGETextHighlights::AddHighlight ( u32 base, u32 top, u32 color ) {

	this->CutHighlight ( base, top );
	auto after = std::find_if ( this->mRanges.rbegin (), this->mRanges.rend (), [ base ]( const KGETextHighlightRange& range ) {
		return range.mBase < base;
	});
	this->mRanges.insert ( after.base (), KGETextHighlightRange { base, top, color });
}
