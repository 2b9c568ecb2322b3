// The BMFont text-description loader of KGEFont.

#include "kgecore/core/KGELogMgr.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEStaticGlyphCache.h"
#include "uslscore/stream/USFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

//----------------------------------------------------------------//
// Letters and digits as the C locale has them.
bool IsWordChar ( char c ) {
	return (( c >= '0' ) && ( c <= '9' )) || (( c >= 'a' ) && ( c <= 'z' )) || (( c >= 'A' ) && ( c <= 'Z' ));
}

bool IsBlank ( char c ) {
	return ( c == ' ' ) || ( c == '\t' ) || ( c == '\n' ) || ( c == '\r' ) || ( c == '\v' ) || ( c == '\f' );
}

bool IsLineEnd ( char c ) {
	return ( c == '\n' ) || ( c == '\r' ) || ( c == 0 );
}

//================================================================//
// BMFontToken
//================================================================//
struct BMFontToken {
	std::string     mKey;
	std::string     mValue;
	bool            mWhole = false;     // given "=" and a value, a quoted one closed
	bool            mEndsLine = true;
	bool            mEndsText = true;

	//----------------------------------------------------------------//
	bool Is ( const char* key, bool caseSensitive ) const {
		return caseSensitive ? this->mKey == key : strcasecmp ( this->mKey.c_str (), key ) == 0;
	}

	//----------------------------------------------------------------//
	// atoi, without its undefined overflow: out-of-range values saturate.
	s32 Int () const {
		long long value = strtoll ( this->mValue.c_str (), nullptr, 10 );
		return value < INT_MIN ? INT_MIN : ( value > INT_MAX ? INT_MAX : ( s32 )value );
	}

	// atof, beyond a float's range infinite rather than undefined.
	float Real () const {
		double value = atof ( this->mValue.c_str ());
		if ( std::isnan ( value ) || ( std::fabs ( value ) <= FLT_MAX )) return ( float )value;
		return value > 0.0 ? INFINITY : -INFINITY;
	}
};

//================================================================//
// BMFontTokenizer
//================================================================//
// Keys are runs of letters and digits; "=" after a key starts its value,
// quoted (the closing quote unescaped by a backslash, or the line's end)
// or running to the next blank. The text ends at its first NUL.
class BMFontTokenizer {
public:

	BMFontTokenizer ( const char* text ) : mCursor ( text ) {}

	//----------------------------------------------------------------//
	bool AtEnd () {
		while ( *this->mCursor && !IsWordChar ( *this->mCursor )) ++this->mCursor;
		return !*this->mCursor;
	}

	//----------------------------------------------------------------//
	// False at the end of the text.
	bool Next ( BMFontToken& token ) {

		token = BMFontToken ();
		if ( this->AtEnd ()) return false;

		const char* start = this->mCursor;
		while ( IsWordChar ( *this->mCursor )) ++this->mCursor;
		token.mKey.assign ( start, this->mCursor );

		if ( *this->mCursor == '=' ) {
			++this->mCursor;
			token.mWhole = this->ReadValue ( token.mValue );
		}
		token.mEndsLine = IsLineEnd ( *this->mCursor );
		token.mEndsText = !*this->mCursor;
		return true;
	}

private:

	const char*     mCursor;

	//----------------------------------------------------------------//
	// The cursor is left on the character that ends the value. Answers
	// whether the value is whole: not empty, or quoted and closed.
	bool ReadValue ( std::string& value ) {

		const char* start = this->mCursor;
		if ( *start != '"' ) {
			while ( *this->mCursor && !IsBlank ( *this->mCursor )) ++this->mCursor;
			value.assign ( start, this->mCursor );
			return !value.empty ();
		}
		if (( start [ 1 ] == '"' ) && ( start [ 2 ] == '"' )) {
			value = "\"";
			this->mCursor = start + 3;
			return true;
		}
		const char* end = start + 1;
		while ( !IsLineEnd ( *end ) && !(( *end == '"' ) && ( end [ -1 ] != '\\' ))) ++end;
		value.assign ( start + 1, end );
		this->mCursor = *end == '"' ? end + 1 : end;
		return *end == '"';
	}
};

//================================================================//
// BMFontLoad
//================================================================//
// One description being read into a font: the current glyph set, the
// kerning gathered per glyph (appended when the text ends, so that a long
// run of pairs for one glyph does not copy its table again and again), and
// what shows a description cut short: the lines counted against what the
// chars and kernings lines announce, a last line without a field it is read
// for, no line after the pages. Problems are logged under the description's
// name.
class BMFontLoad {
public:

	BMFontLoad ( const char* name, KGEFont& font, KGEStaticGlyphCache& cache, u32 textureCount, KGETexture** textures ) :
		mName ( name ? name : "" ),
		mFont ( font ),
		mCache ( cache ),
		mTextureCount ( textures ? textureCount : 0 ),
		mTextures ( textures ) {
	}

	//----------------------------------------------------------------//
	// Answers whether the text held any line of a description.
	bool Read ( const char* text ) {

		BMFontTokenizer tokens ( text );
		BMFontToken tag;
		bool described = false;
		while ( tokens.Next ( tag )) {
			const LineKind* kind = FindLineKind ( tag.mKey );
			if ( kind ) {
				this->ReadLine ( tokens, *kind );
			}
			described = described || kind;
		}
		this->AppendKerning ();
		if ( this->mNonFiniteLines ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: '%s' has %u lines with numbers that are not finite; they are skipped", this->mName.c_str (), this->mNonFiniteLines );
		}
		if ( described ) {
			this->ReportCutShort ();
		}
		return described;
	}

private:

	// The values of one line, each 0 (or empty) until read.
	struct Values {
		float       mSize = 0.0f;
		float       mLineHeight = 0.0f;
		float       mBase = 0.0f;
		s32         mPages = 0;
		s32         mID = 0;
		std::string mFile;
		s32         mX = 0;
		s32         mY = 0;
		float       mWidth = 0.0f;
		float       mHeight = 0.0f;
		float       mXOffset = 0.0f;
		float       mYOffset = 0.0f;
		float       mXAdvance = 0.0f;
		s32         mPage = 0;
		s32         mFirst = 0;
		s32         mSecond = 0;
		float       mAmount = 0.0f;
		s32         mCount = 0;

		//----------------------------------------------------------------//
		bool AreFinite () const {
			for ( float value : { mSize, mLineHeight, mBase, mWidth, mHeight, mXOffset, mYOffset, mXAdvance, mAmount }) {
				if ( !std::isfinite ( value )) return false;
			}
			return true;
		}
	};

	typedef void ( BMFontLoad::*LineHandler )( const Values& values );

	// A line of the description: its tag, what reads it, the keys it is read
	// for, where lines of its kind are counted, and whether it is one of the
	// glyph lines that follow the pages.
	struct LineKind {
		const char*                 mTag;
		LineHandler                 mHandler;
		std::vector < const char* > mKeys;
		u64 BMFontLoad::*           mCounted;
		bool                        mGlyphLine;
	};

	std::string             mName;
	KGEFont&                mFont;
	KGEStaticGlyphCache&    mCache;
	u32                     mTextureCount;
	KGETexture**            mTextures;
	KGEGlyphSet*            mGlyphSet = nullptr;
	bool                    mReportedNoSet = false;
	u32                     mNonFiniteLines = 0;
	u64                     mCharLines = 0;
	u64                     mCharsCounted = 0;      // by the chars lines
	u64                     mKerningLines = 0;
	u64                     mKerningsCounted = 0;   // by the kernings lines
	bool                    mReachedGlyphLines = false;
	std::string             mCutLastLine;           // what the last line lacks, said in words
	std::map < KGEGlyph*, std::vector < KGEGlyphKern >> mKerning;

	//----------------------------------------------------------------//
	void AppendKerning () {
		for ( auto& entry : this->mKerning ) {
			USLeanArray < KGEGlyphKern >& table = entry.first->mKernTable;
			u32 kept = table.Size ();
			table.Resize ( kept + ( u32 )entry.second.size ());
			for ( size_t i = 0; i < entry.second.size (); ++i ) {
				table [ kept + ( u32 )i ] = entry.second [ i ];
			}
		}
	}

	//----------------------------------------------------------------//
	static void AddProblem ( std::string& problems, const std::string& said ) {
		problems += ( problems.empty () ? "" : "; " ) + said;
	}

	//----------------------------------------------------------------//
	// "an" before a tag said with a vowel first ("an info line"), else "a".
	static const char* ArticleFor ( const char* tag ) {
		return ( tag [ 0 ] && strchr ( "aeiou", tag [ 0 ])) ? "an" : "a";
	}

	//----------------------------------------------------------------//
	// Lines missing from what a count line announced, said in words.
	static void AddShortfall ( std::string& problems, const char* tag, u64 lines, u64 counted ) {
		if ( lines >= counted ) return;
		char said [ 128 ];
		snprintf ( said, sizeof ( said ), "it has %llu of the %llu %s lines its %ss line counts",
			( unsigned long long )lines, ( unsigned long long )counted, tag, tag );
		AddProblem ( problems, said );
	}

	//----------------------------------------------------------------//
	void Char ( const Values& values ) {
		if ( !this->HasGlyphSet ( "char" )) return;
		KGEGlyph& glyph = this->mGlyphSet->EditGlyph (( u32 )values.mID );
		glyph.mWidth = values.mWidth;
		glyph.mHeight = values.mHeight;
		glyph.mSrcX = ( u32 )values.mX;
		glyph.mSrcY = ( u32 )values.mY;
		glyph.mAdvanceX = values.mXAdvance;
		glyph.mPageID = ( u32 )values.mPage;
		glyph.mBearingX = values.mXOffset;
		glyph.mBearingY = this->mGlyphSet->mAscent - values.mYOffset;
	}

	//----------------------------------------------------------------//
	// A negative count announces nothing.
	void Chars ( const Values& values ) {
		this->mCharsCounted += ( u64 )std::max ( values.mCount, 0 );
	}

	//----------------------------------------------------------------//
	static const LineKind* FindLineKind ( const std::string& tag ) {
		static const LineKind kinds [] = {
			{ "info", &BMFontLoad::Info, { "size" }, nullptr, false },
			{ "common", &BMFontLoad::Common, { "lineHeight", "base", "pages" }, nullptr, false },
			{ "page", &BMFontLoad::Page, { "id", "file" }, nullptr, false },
			{ "chars", &BMFontLoad::Chars, { "count" }, nullptr, true },
			{ "char", &BMFontLoad::Char, { "id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance", "page" }, &BMFontLoad::mCharLines, true },
			{ "kernings", &BMFontLoad::Kernings, { "count" }, nullptr, true },
			{ "kerning", &BMFontLoad::Kerning, { "first", "second", "amount" }, &BMFontLoad::mKerningLines, true },
		};
		for ( const LineKind& kind : kinds ) {
			if ( tag == kind.mTag ) return &kind;
		}
		return nullptr;
	}

	//----------------------------------------------------------------//
	// The page count is bounded: each page is a slot of the static cache.
	void Common ( const Values& values ) {
		if ( this->HasGlyphSet ( "common" )) {
			this->mGlyphSet->mHeight = values.mLineHeight;
			this->mGlyphSet->mAscent = values.mBase;
		}
		s32 pages = values.mPages;
		if (( pages < 0 ) || (( u32 )pages > KGEFont::MAX_BMFONT_PAGES )) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: '%s' gives %d pages; a font has 0 to %u, so none are kept", this->mName.c_str (), pages, KGEFont::MAX_BMFONT_PAGES );
			pages = 0;
		}
		this->mCache.ReserveTextures (( u32 )pages );
	}

	//----------------------------------------------------------------//
	// Lines that need a size before any was given are skipped, reported once.
	bool HasGlyphSet ( const char* tag ) {
		if ( this->mGlyphSet ) return true;
		if ( !this->mReportedNoSet ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: '%s' has a %s line before an info line with a size; lines that need the size are skipped until one comes", this->mName.c_str (), tag );
			this->mReportedNoSet = true;
		}
		return false;
	}

	//----------------------------------------------------------------//
	void Info ( const Values& values ) {
		if ( values.mSize > 0.0f ) {
			this->mGlyphSet = &this->mFont.AffirmGlyphSet ( values.mSize );
		}
	}

	//----------------------------------------------------------------//
	// Pairs repeat as often as the description gives them.
	void Kerning ( const Values& values ) {
		if ( !values.mFirst || !values.mSecond || ( values.mAmount == 0.0f )) return;
		if ( !this->HasGlyphSet ( "kerning" )) return;
		KGEGlyph& glyph = this->mGlyphSet->EditGlyph (( u32 )values.mFirst );
		this->mKerning [ &glyph ].push_back ( KGEGlyphKern { values.mAmount, 0.0f, ( u32 )values.mSecond });
	}

	//----------------------------------------------------------------//
	void Kernings ( const Values& values ) {
		this->mKerningsCounted += ( u64 )std::max ( values.mCount, 0 );
	}

	//----------------------------------------------------------------//
	// A given texture list names the texture of the page; a page it lacks
	// is reported and loaded from its file. Pages beyond the reserved count
	// are reported and skipped.
	void Page ( const Values& values ) {

		if (( values.mID < 0 ) || (( u32 )values.mID >= this->mCache.CountTextures ())) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: '%s' names page %d of %u pages; the page is skipped", this->mName.c_str (), values.mID, this->mCache.CountTextures ());
			return;
		}
		u32 id = ( u32 )values.mID;
		if ( this->mTextureCount ) {
			if (( id < this->mTextureCount ) && this->mTextures [ id ]) {
				this->mCache.SetTexture ( id, this->mTextures [ id ]);
				return;
			}
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: no texture was given for page %u; it is loaded from '%s'", id, values.mFile.c_str ());
		}
		KGETexture* texture = new KGETexture ();
		texture->InitFromFile ( values.mFile.c_str (), KGEImage::TRUECOLOR, nullptr );
		this->mCache.SetTexture ( id, texture );
	}

	//----------------------------------------------------------------//
	// The line the text ends in, without its line break, is whole when it
	// gives every key its kind is read for; else the cut fell in or before
	// the first one it lacks. A field beyond those is not looked at: a cut
	// there loses nothing.
	void NoteLastLine ( const LineKind& kind, u32 wholeKeys ) {
		for ( size_t i = 0; i < kind.mKeys.size (); ++i ) {
			if ( wholeKeys & ( 1u << i )) continue;
			this->mCutLastLine = std::string ( "its last line, " ) + ArticleFor ( kind.mTag ) + " " + kind.mTag + " line, ends without a whole " + kind.mKeys [ i ] + " field";
			return;
		}
	}

	//----------------------------------------------------------------//
	// A description cut short loses the glyphs of its missing lines without
	// a trace: it is named once, with what shows the cut. Without the lines
	// that follow the pages it draws nothing.
	void ReportCutShort () {
		std::string problems = this->mCutLastLine;
		AddShortfall ( problems, "char", this->mCharLines, this->mCharsCounted );
		AddShortfall ( problems, "kerning", this->mKerningLines, this->mKerningsCounted );
		if ( !this->mReachedGlyphLines ) {
			AddProblem ( problems, "it ends before its chars line" );
		}
		if ( !problems.empty ()) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: '%s' is cut short: %s", this->mName.c_str (), problems.c_str ());
		}
	}

	//----------------------------------------------------------------//
	// At least one key-value token, then up to the one that ends the line.
	// Keys of page lines are matched case-sensitively. A line with a number
	// that is not finite is skipped whole (a glyph, a pair, metrics or a
	// size), and counted for the one report of the load.
	void ReadLine ( BMFontTokenizer& tokens, const LineKind& kind ) {

		bool caseSensitive = kind.mHandler == &BMFontLoad::Page;
		if ( kind.mCounted ) ++( this->*kind.mCounted );
		this->mReachedGlyphLines = this->mReachedGlyphLines || kind.mGlyphLine;

		Values values;
		u32 wholeKeys = 0;      // a bit per key of the kind
		bool lineBreak = false;
		BMFontToken token;
		while ( tokens.Next ( token )) {
			ReadValue ( token, caseSensitive, values );
			wholeKeys |= WholeKeyBit ( token, kind, caseSensitive );
			if ( token.mEndsLine ) {
				lineBreak = !token.mEndsText;
				break;
			}
		}
		if ( !lineBreak ) {
			this->NoteLastLine ( kind, wholeKeys );
		}
		if ( !values.AreFinite ()) {
			++this->mNonFiniteLines;
			return;
		}
		( this->*kind.mHandler )( values );
	}

	//----------------------------------------------------------------//
	static void ReadValue ( const BMFontToken& token, bool caseSensitive, Values& values ) {

		const struct { const char* mKey; float Values::*mField; } reals [] = {
			{ "size", &Values::mSize }, { "lineHeight", &Values::mLineHeight }, { "base", &Values::mBase },
			{ "width", &Values::mWidth }, { "height", &Values::mHeight }, { "xoffset", &Values::mXOffset },
			{ "yoffset", &Values::mYOffset }, { "xadvance", &Values::mXAdvance }, { "amount", &Values::mAmount },
		};
		const struct { const char* mKey; s32 Values::*mField; } integers [] = {
			{ "pages", &Values::mPages }, { "id", &Values::mID }, { "x", &Values::mX }, { "y", &Values::mY },
			{ "page", &Values::mPage }, { "first", &Values::mFirst }, { "second", &Values::mSecond },
			{ "count", &Values::mCount },
		};
		for ( const auto& real : reals ) {
			if ( token.Is ( real.mKey, caseSensitive )) values.*real.mField = token.Real ();
		}
		for ( const auto& integer : integers ) {
			if ( token.Is ( integer.mKey, caseSensitive )) values.*integer.mField = token.Int ();
		}
		if ( token.Is ( "file", caseSensitive )) values.mFile = token.mValue;
	}

	//----------------------------------------------------------------//
	// The bit of the kind's key the token gives whole, if any.
	static u32 WholeKeyBit ( const BMFontToken& token, const LineKind& kind, bool caseSensitive ) {
		if ( !token.mWhole ) return 0;
		for ( size_t i = 0; i < kind.mKeys.size (); ++i ) {
			if ( token.Is ( kind.mKeys [ i ], caseSensitive )) return 1u << i;
		}
		return 0;
	}
};

} // namespace

//================================================================//
// KGEFont: BMFont descriptions
//================================================================//

//----------------------------------------------------------------//
void KGEFont::InitWithBMFont ( const char* filename, u32 textureCount, KGETexture** textures ) {

	USFileStream file;
	if ( !filename || !file.OpenRead ( filename )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: cannot open the BMFont description '%s'", filename ? filename : "" );
		return;
	}

	std::vector < char > text (( size_t )file.GetLength () + 1, 0 );
	u32 read = file.ReadBytes ( text.data (), file.GetLength ());
	file.Close ();
	if ( !this->InitWithBMFontText ( filename, text.data (), read, textureCount, textures )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEFont: '%s' is no BMFont text description: it has no info, common, page or char line", filename );
	}
}

//----------------------------------------------------------------//
// The font's cache becomes a new static cache and it keeps no reader.
bool KGEFont::InitWithBMFontText ( const char* name, const char* text, size_t length, u32 textureCount, KGETexture** textures ) {

	KGEStaticGlyphCache* cache = new KGEStaticGlyphCache ();
	this->SetCache ( cache );
	this->SetReader ( nullptr );

	std::string copy ( text, length );
	return BMFontLoad ( name, *this, *cache, textureCount, textures ).Read ( copy.c_str ());
}
