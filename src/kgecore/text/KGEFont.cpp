#include "kgecore/text/KGEFont.h"
#include "zlcore/ZLAssert.h"

#include <cmath>

//================================================================//
// KGEFont
//================================================================//

//----------------------------------------------------------------//
void KGEFont::AffirmGlyphs ( float size, u32 code ) {

	if ( !this->mCache || !this->mCache->IsDynamic ()) return;

	if ( this->mGlyphSets.empty ()) {
		this->mDefaultSize = size;
	}
	this->AffirmGlyphSet ( size ).AffirmGlyph ( code );
}

//----------------------------------------------------------------//
KGEGlyphSet& KGEFont::AffirmGlyphSet ( float size ) {

	for ( std::unique_ptr < KGEGlyphSet >& set : this->mGlyphSets ) {
		if ( set->mSize == size ) return *set;
	}
	this->mGlyphSets.emplace_back ( new KGEGlyphSet ());
	this->mGlyphSets.back ()->mSize = size;
	return *this->mGlyphSets.back ();
}

//----------------------------------------------------------------//
KGEGlyphSet* KGEFont::GetGlyphSet ( float size ) {

	KGEGlyphSet* nearest = nullptr;
	float nearestDistance = 0.0f;
	for ( std::unique_ptr < KGEGlyphSet >& set : this->mGlyphSets ) {
		if (( size > 0.0f ) && ( set->mSize == size )) return set.get ();
		float distance = std::fabs ( set->mSize - size );
		if ( !nearest || ( distance < nearestDistance )) {
			nearest = set.get ();
			nearestDistance = distance;
		}
	}
	return nearest;
}

//----------------------------------------------------------------//
std::vector < KGEGlyphSet* > KGEFont::GetGlyphSets () {

	std::vector < KGEGlyphSet* > sets;
	for ( std::unique_ptr < KGEGlyphSet >& set : this->mGlyphSets ) {
		sets.push_back ( set.get ());
	}
	return sets;
}

//----------------------------------------------------------------//
KGETextureBase* KGEFont::GetGlyphTexture ( const KGEGlyph& glyph ) {

	KGE_ASSERT ( this->mCache );
	return this->mCache ? this->mCache->GetGlyphTexture ( glyph ) : nullptr;
}

//----------------------------------------------------------------//
KGEFont::KGEFont () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEFont::~KGEFont () {
}

//----------------------------------------------------------------//
void KGEFont::ProcessGlyphs () {

	if ( this->mCache ) {
		this->mCache->ProcessGlyphs ( *this );
	}
}
