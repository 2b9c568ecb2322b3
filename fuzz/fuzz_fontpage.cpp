// The bitmap font reader's page scan over any page image: either a file as
// it comes (mode 1) or an image drawn from a four-colour palette (mode 0),
// so that markers, borders and content repeat as real pages have them. The
// glyphs found are then rendered into a dynamic cache. References: every
// box lies inside the image, inside its cell's borders, with one record per
// code at most, and rendering copies only inside the cache's pages.

#include "FuzzContext.h"
#include "FuzzInput.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/text/KGEBitmapFontReader.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "kgecore/text/UTF8.h"
#include "uslscore/stream/USFileStream.h"

#include <string>

namespace {

//----------------------------------------------------------------//
// Width and height (1 to 48), four RGBA colours, then 2-bit palette
// indices four to a byte, row after row; missing indices are colour 0.
std::string DrawPage ( FuzzInput& input ) {

	u32 width = 1 + input.Byte () % 48;
	u32 height = 1 + input.Byte () % 48;
	u32 colors [ 4 ];
	for ( u32& color : colors ) color = input.U32 ();

	KGEImage image;
	image.Init ( width, height, USColor::RGBA_8888, USPixel::TRUECOLOR );
	u32 pixel = 0;
	u8 packed = 0;
	for ( u32 y = 0; y < height; ++y ) {
		for ( u32 x = 0; x < width; ++x, ++pixel ) {
			if (( pixel & 3 ) == 0 ) packed = input.Byte ();
			image.SetColor ( x, y, colors [( packed >> (( pixel & 3 ) * 2 )) & 3 ]);
		}
	}
	std::string path = FuzzContext::Folder () + "page.png";
	USFileStream file;
	if ( file.OpenWrite ( path.c_str ())) image.WritePNG ( file );
	return path;
}

//----------------------------------------------------------------//
std::string WriteFile ( const std::string& bytes ) {
	std::string path = FuzzContext::Folder () + "page.bin";
	USFileStream file;
	if ( file.OpenWrite ( path.c_str ())) file.WriteBytes ( bytes.data (), ( u32 )bytes.size ());
	return path;
}

//----------------------------------------------------------------//
void CheckPage ( const KGEBitmapFontPage& page, const std::string& codes ) {

	s32 width = ( s32 )page.mImage.GetWidth ();
	s32 height = ( s32 )page.mImage.GetHeight ();
	FUZZ_CHECK ( page.mGlyphs.size () <= codes.size ());
	FUZZ_CHECK (( page.mAscent >= 0 ) && ( page.mHeight >= 0 ) && ( page.mHeight <= height ));
	for ( const auto& entry : page.mGlyphs ) {
		const KGEBitmapGlyph& glyph = entry.second;
		FUZZ_CHECK (( glyph.mX0 >= 1 ) && ( glyph.mX0 < glyph.mX1 ) && ( glyph.mX1 < width ));
		FUZZ_CHECK (( glyph.mY0 >= 1 ) && ( glyph.mY0 < glyph.mY1 ) && ( glyph.mY1 < height ));
	}
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	u8 mode = input.Byte () % 2;
	std::string codes = input.Take ( input.Byte () % 16 );

	FuzzContext context;
	std::string path = mode == 0 ? DrawPage ( input ) : WriteFile ( input.Rest ());

	KGEBitmapFontReader* reader = new KGEBitmapFontReader ();
	KGEFont* font = new KGEFont ();
	font->Retain ();
	font->SetReader ( reader );
	KGEGlyphCache* cache = new KGEGlyphCache ();
	cache->SetColorFormat ( USColor::RGBA_8888 );
	font->SetCache ( cache );

	const KGEBitmapFontPage& page = reader->LoadPage ( path.c_str (), codes.c_str (), 12.0f );
	CheckPage ( page, codes );

	s32 index = 0;
	for ( u32 code = UTF8NextChar ( codes.c_str (), index ); code; code = UTF8NextChar ( codes.c_str (), index )) {
		font->AffirmGlyphs ( 12.0f, code );
	}
	font->ProcessGlyphs ();
	for ( const KGEGlyph* glyph = font->GetGlyphSet ( 12.0f ) ? font->GetGlyphSet ( 12.0f )->mGlyphs : nullptr; glyph; glyph = glyph->mNext ) {
		KGEImage* image = cache->GetGlyphImage ( *glyph );
		FUZZ_CHECK ( !image || (( glyph->mSrcX + glyph->mWidth <= image->GetWidth ()) && ( glyph->mSrcY + glyph->mHeight <= image->GetHeight ())));
	}
	font->Release ();
	return 0;
}
