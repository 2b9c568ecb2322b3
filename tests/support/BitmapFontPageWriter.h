#ifndef TESTS_BITMAP_FONT_PAGE_WRITER_H
#define TESTS_BITMAP_FONT_PAGE_WRITER_H

#include "kgecore/image/KGEImage.h"
#include "uslscore/stream/USFileStream.h"

#include <string>
#include <vector>

// A page image for the bitmap font reader, drawn in code: a transparent
// background, marker rows of opaque colours and content pixels of opaque
// white. A cell row puts the marker in column 0 and at each given column of
// the baseline row, with top and bottom borders in the column after each
// marker but the last.
class BitmapFontPageWriter {
public:

	static constexpr u32 RED = 0xff0000ff;
	static constexpr u32 GREEN = 0xff00ff00;
	static constexpr u32 WHITE = 0xffffffff;

	KGEImage        mImage;

	BitmapFontPageWriter ( u32 width, u32 height, u32 colorFormat = USColor::RGBA_8888 ) {
		mImage.Init ( width, height, colorFormat, USPixel::TRUECOLOR );
	}

	void CellRow ( u32 baseline, u32 top, u32 bottom, const std::vector < u32 >& markers, u32 color = RED ) {
		mImage.SetColor ( 0, baseline, color );
		for ( size_t i = 0; i < markers.size (); ++i ) {
			mImage.SetColor ( markers [ i ], baseline, color );
			if ( i + 1 == markers.size ()) break;
			mImage.SetColor ( markers [ i ] + 1, top, color );
			mImage.SetColor ( markers [ i ] + 1, bottom, color );
		}
	}

	// Content over [x0, x1) x [y0, y1).
	void Fill ( u32 x0, u32 y0, u32 x1, u32 y1, u32 color = WHITE ) {
		for ( u32 y = y0; y < y1; ++y ) {
			for ( u32 x = x0; x < x1; ++x ) mImage.SetColor ( x, y, color );
		}
	}

	bool WritePNG ( const std::string& path ) {
		USFileStream file;
		return file.OpenWrite ( path.c_str ()) && mImage.WritePNG ( file );
	}
};

#endif
