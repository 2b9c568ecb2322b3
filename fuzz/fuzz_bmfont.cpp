// The BMFont description loader over any text: a font loads what it can,
// with page files kept inside the harness's folder (every name but
// "page.png", a real page image, is mapped to a file that does not exist)
// and a list of up to three textures handed over. References: a glyph
// named by a page has a page id, and every page slot is in the bound.

#include "FuzzContext.h"
#include "FuzzInput.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEStaticGlyphCache.h"
#include "uslscore/stream/USFileStream.h"
#include "zlcore/ZLFileSystem.h"

#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
// The page's own path, once mapped, is opened again through the remap: it
// stays as it is.
bool KeepInFolder ( const char* path, std::string* out ) {
	const std::string page = FuzzContext::Folder () + "page.png";
	std::string name ( path );
	*out = (( name == "page.png" ) || ( name == page )) ? page : FuzzContext::Folder () + "absent";
	return true;
}

//----------------------------------------------------------------//
void WritePage () {
	KGEImage image;
	image.Init ( 4, 4, USColor::RGBA_8888, USPixel::TRUECOLOR );
	USFileStream file;
	if ( file.OpenWrite (( FuzzContext::Folder () + "page.png" ).c_str ())) image.WritePNG ( file );
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	u32 textureCount = input.Byte () % 4;
	std::string text = input.Rest ();

	FuzzContext context;
	ZLFileSystem::Get ().SetPathRemapCallback ( KeepInFolder );
	WritePage ();

	std::vector < KGETexture* > textures;
	for ( u32 i = 0; i < textureCount; ++i ) {
		textures.push_back ( i == 1 ? nullptr : new KGETexture ());
		if ( textures.back ()) textures.back ()->Retain ();
	}

	KGEFont* font = new KGEFont ();
	font->Retain ();
	font->InitWithBMFontText ( "fuzz.fnt", text.data (), text.size (), textureCount, textures.data ());

	KGEStaticGlyphCache* cache = dynamic_cast < KGEStaticGlyphCache* >( font->GetCache ());
	FUZZ_CHECK ( cache && ( cache->CountTextures () <= KGEFont::MAX_BMFONT_PAGES ));
	for ( const auto& entry : font->GetGlyphSets ()) {
		for ( const KGEGlyph* glyph = entry.second.mGlyphs; glyph; glyph = glyph->mNext ) {
			font->GetGlyphTexture ( *glyph );
			glyph->GetKerning ( 'A' );
		}
		FUZZ_CHECK ( !entry.second.mPending );
	}

	font->Release ();
	for ( KGETexture* texture : textures ) {
		if ( texture ) texture->Release ();
	}
	ZLFileSystem::Get ().SetPathRemapCallback ( nullptr );
	return 0;
}
