/*
 * Cuts a text box's marked-up string into spans of one style each. StyleText clears the old spans,
 * pushes the default style and runs one scan, which hands a "<" it meets to the tag reader. A tag
 * that reads whole closes the open span and may then change the style stack; a malformed one
 * rewinds the index so that its "<" is read as text. Closing comes first because a span takes the
 * style current at that moment.
 */
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGETextBox.h"
#include "kgecore/text/KGETextStyler.h"
#include "kgecore/text/UTF8.h"

#include <string>

namespace {

//----------------------------------------------------------------//
// Inside a tag after its first character these end it unread.
bool EndsTag ( u32 c ) {
	return ( c == 0 ) || ( c == '\t' ) || ( c == '\n' ) || ( c == '\r' ) || ( c == ' ' );
}

} // namespace

//================================================================//
// KGETextStyler
//================================================================//

//----------------------------------------------------------------//
// The "<" becomes text; reading goes on after it.
bool KGETextStyler::Abandon ( s32 tagStart ) {
	this->mIndex = tagStart;
	return false;
}

//----------------------------------------------------------------//
void KGETextStyler::CloseSpan () {

	// The end moves only with text characters, so the tag just read stays outside: "ab<r>cd" gives
	// bytes 0 to 2, and the next span starts at 5. Adjacent tags leave an empty span, which is
	// dropped.
	if ( this->mCurrentStyle && ( this->mSpanBegin < this->mSpanEnd )) {
		this->mTextBox.AddSpan (( u32 )this->mSpanBegin, ( u32 )this->mSpanEnd, *this->mCurrentStyle );
	}
	this->mSpanBegin = this->mIndex;
	this->mSpanEnd = this->mIndex;
}

//----------------------------------------------------------------//
// Two digits per channel from six on; a seventh is the alpha's high digit.
u32 KGETextStyler::ColorFromDigits ( const u8* digits, u32 count ) {

	u32 r = 255, g = 255, b = 255, a = 255;
	// Zero or five digits match no case and stay opaque white.
	switch ( count ) {
		case 1:
			// Times 17 doubles the digit: 8 becomes 0x88, 15 becomes 255.
			r = g = b = digits [ 0 ] * 17u;
			break;
		case 2:
			r = g = b = digits [ 0 ] * 16u + digits [ 1 ];
			break;
		case 3:
		case 4:
			r = digits [ 0 ] * 17u;
			g = digits [ 1 ] * 17u;
			b = digits [ 2 ] * 17u;
			a = count == 4 ? digits [ 3 ] * 17u : 255;
			break;
		case 6:
		case 7:
		case 8:
			r = digits [ 0 ] * 16u + digits [ 1 ];
			g = digits [ 2 ] * 16u + digits [ 3 ];
			b = digits [ 4 ] * 16u + digits [ 5 ];
			a = count == 6 ? 255 : ( count == 7 ? digits [ 6 ] * 16u : digits [ 6 ] * 16u + digits [ 7 ]);
			break;
	}
	return r | ( g << 8 ) | ( b << 16 ) | ( a << 24 );
}

//----------------------------------------------------------------//
// The set keeps the check for a style met before from walking the list:
// every colour tag brings a new style.
void KGETextStyler::EnterStyle ( KGETextStyle& style ) {

	++this->mWork;
	// Popping does not take a style out of this list, as its font is still to be processed after
	// the scan.
	if ( this->mActiveSet.insert ( &style ).second ) {
		this->mActiveStyles.push_back ( &style );
	}
	this->mStack.push_back ( &style );
	this->mCurrentStyle = &style;
}

//----------------------------------------------------------------//
u8 KGETextStyler::HexDigitValue ( u32 c ) {

	if (( c >= '0' ) && ( c <= '9' )) return ( u8 )( c - '0' );
	if (( c >= 'a' ) && ( c <= 'f' )) return ( u8 )( c - 'a' + 10 );
	if (( c >= 'A' ) && ( c <= 'F' )) return ( u8 )( c - 'A' + 10 );
	return 255;
}

//----------------------------------------------------------------//
KGETextStyler::KGETextStyler ( KGETextBox& textBox ) :
	mTextBox ( textBox ),
	mString ( textBox.GetText ()) {
}

//----------------------------------------------------------------//
// The default style at the bottom stays.
void KGETextStyler::LeaveStyle () {

	// Surplus pops are ignored, so the current style is never null while ScanText and ReadColorTag
	// use it unchecked.
	if ( this->mStack.size () < 2 ) return;
	this->mStack.pop_back ();
	this->mCurrentStyle = this->mStack.back ();
}

//----------------------------------------------------------------//
u32 KGETextStyler::ReadChar () {
	++this->mWork;
	// One step is remembered, so only the last read can be undone. Reading the NUL also moves the
	// index past it; callers must then stop or rewind.
	this->mPrevIndex = this->mIndex;
	return UTF8NextChar ( this->mString, this->mIndex );
}

//----------------------------------------------------------------//
// After "<c:": at most eight digits, then ">".
bool KGETextStyler::ReadColorTag ( s32 tagStart ) {

	u8 digits [ 8 ];
	u32 count = 0;
	for ( u32 c = this->ReadChar (); c != '>'; c = this->ReadChar ()) {
		u8 value = HexDigitValue ( c );
		// The end of the text is no hexadecimal digit either, so it abandons the tag, as does a
		// ninth digit.
		if (( value == 255 ) || ( count == 8 )) return this->Abandon ( tagStart );
		digits [ count++ ] = value;
	}
	this->CloseSpan ();
	KGETextStyle& copy = this->mTextBox.CopyStyle ( *this->mCurrentStyle );
	copy.mColor = ColorFromDigits ( digits, count );
	this->EnterStyle ( copy );
	return true;
}

//----------------------------------------------------------------//
// The name's first character is read; the rest runs to ">".
bool KGETextStyler::ReadNameTag ( s32 tagStart ) {

	if ( !this->ReadToTagEnd ()) return this->Abandon ( tagStart );
	// The previous index is now at the ">": for "<red>" at 10 that is 14, giving 3 bytes from 11.
	std::string name ( this->mString + tagStart + 1, ( size_t )( this->mPrevIndex - tagStart - 1 ));
	this->CloseSpan ();
	KGETextStyle* style = this->mTextBox.FindStyle ( name.c_str ());
	// Without a style nothing is pushed, yet the tag is still consumed.
	if ( style ) {
		this->EnterStyle ( *style );
	}
	return true;
}

//----------------------------------------------------------------//
// After "</": anything up to ">".
bool KGETextStyler::ReadPopTag ( s32 tagStart ) {

	if ( !this->ReadToTagEnd ()) return this->Abandon ( tagStart );
	this->CloseSpan ();
	this->LeaveStyle ();
	return true;
}

//----------------------------------------------------------------//
// At a "<": true when a tag was read (the index after its ">"). "<<"
// leaves the span at the second "<", which is then text.
bool KGETextStyler::ReadTag () {

	s32 tagStart = this->mIndex;
	this->ReadChar ();
	u32 c = this->ReadChar ();
	switch ( c ) {
		case 0:
			return this->Abandon ( tagStart );
		case '<':
			// In "a<<b" the first span is 0 to 1 and the next starts at 2, on the second "<".
			this->mIndex = tagStart + 1;
			this->CloseSpan ();
			return false;
		case '/':
			return this->ReadPopTag ( tagStart );
		case '>':
			this->CloseSpan ();
			this->LeaveStyle ();
			return true;
		case 'c':
			if ( this->ReadChar () == ':' ) return this->ReadColorTag ( tagStart );
			// In "<c>" this character is the ">", which the name scan has to see.
			this->UnreadChar ();
			return this->ReadNameTag ( tagStart );
	}
	return this->ReadNameTag ( tagStart );
}

//----------------------------------------------------------------//
// Unterminated tags ("</a</a</a...") would otherwise each read to the end.
bool KGETextStyler::ReadToTagEnd () {

	// In "</a</a " the first scan stops at the space, 6; the second would start at 5 and fails at
	// once.
	if ( this->mIndex <= this->mTagScanStop ) return false;
	for ( u32 c = this->ReadChar (); c != '>'; c = this->ReadChar ()) {
		if ( EndsTag ( c )) {
			this->mTagScanStop = this->mPrevIndex;
			return false;
		}
	}
	return true;
}

//----------------------------------------------------------------//
void KGETextStyler::ScanText () {

	for ( ;; ) {
		// After false the "<" is read below without a second test, so a rewound tag cannot loop.
		if (( this->mString [ this->mIndex ] == '<' ) && this->ReadTag ()) continue;
		u32 c = this->ReadChar ();
		if ( !c ) break;
		this->mCurrentStyle->AffirmGlyph ( c );
		this->mSpanEnd = this->mIndex;
	}
	this->CloseSpan ();

	// Runs once the whole text has asked for its glyphs. Styles sharing a font process it once
	// each.
	for ( KGETextStyle* style : this->mActiveStyles ) {
		KGEFont* font = style->GetFont ();
		if ( font ) {
			font->ProcessGlyphs ();
		}
	}
}

//----------------------------------------------------------------//
u64 KGETextStyler::StyleText ( KGETextBox& textBox ) {

	textBox.ClearSpans ();
	KGETextStyle* style = textBox.DefaultStyle ();
	if ( !style ) return 0;

	KGETextStyler styler ( textBox );
	// Gives the scan its current style and counts as work: an empty text answers 2, this and
	// reading the NUL.
	styler.EnterStyle ( *style );
	styler.ScanText ();
	return styler.mWork;
}
