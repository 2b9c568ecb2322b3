#include "kgecore/text/KGEFont.h"
#include "zlcore/ZLAssert.h"

#include <cmath>

//================================================================//
// KGEFont
//================================================================//

//----------------------------------------------------------------//
void KGEFont::AffirmGlyphs ( float size, u32 code ) {

	KGEGlyphCacheBase* cache = this->mCache.Get ();
	if ( !cache || !cache->IsDynamic ()) return;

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

	KGEGlyphCacheBase* cache = this->mCache.Get ();
	KGE_ASSERT ( cache );
	return cache ? cache->GetGlyphTexture ( glyph ) : nullptr;
}

//----------------------------------------------------------------//
KGEFont::KGEFont () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// The reader goes first, then the cache, then the glyph sets.
KGEFont::~KGEFont () {

	this->mReader.Set ( *this, nullptr );
	this->mCache.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// The reader is opened once, before the first set with pending glyphs, and
// closed after the last.
void KGEFont::ProcessGlyphs () {

	KGEFontReader* reader = this->mReader.Get ();
	if ( !reader ) return;

	bool opened = false;
	for ( std::unique_ptr < KGEGlyphSet >& set : this->mGlyphSets ) {
		KGEGlyph* pending = set->mPending;
		set->mPending = nullptr;
		if ( !pending ) continue;

		if ( !opened ) {
			reader->OpenFont ( *this );
			opened = true;
		}
		this->RenderPending ( *reader, *set, pending );
	}
	if ( opened ) {
		reader->CloseFont ();
	}
}

//----------------------------------------------------------------//
// The most recently asked for first: each glyph moves to the front of the
// rendered list, then the reader renders it.
void KGEFont::RenderPending ( KGEFontReader& reader, KGEGlyphSet& glyphSet, KGEGlyph* pending ) {

	reader.SetFaceSize ( glyphSet.mSize );
	reader.GetFaceMetrics ( glyphSet );

	while ( pending ) {
		KGEGlyph& glyph = *pending;
		pending = glyph.mNext;
		glyph.mNext = glyphSet.mGlyphs;
		glyphSet.mGlyphs = &glyph;
		reader.RenderGlyph ( *this, glyph );
	}
}
