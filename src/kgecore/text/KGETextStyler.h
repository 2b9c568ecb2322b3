#ifndef KGE_TEXT_STYLER_H
#define KGE_TEXT_STYLER_H

#include "zlcore/zl_types.h"

#include <unordered_set>
#include <vector>

class KGETextBox;
class KGETextStyle;

//================================================================//
// KGETextStyler
//================================================================//
// One styling pass over a text box's string: cuts it into spans of one
// style each, leaving the tag bytes out, and makes every character's glyph
// available in its style's font. Mark-up: "<name>" pushes a named style
// (an unknown name the default), "<c:digits>" a copy of the current style
// in a colour of 0 to 8 hexadecimal digits, "</...>" and "<>" pop, "<<" is
// a "<". What is not a well-formed tag is text.
class KGETextStyler {
public:

	// The box's spans afresh; none when it has no default style. Answers
	// the work of the pass: characters read and styles looked up, which
	// stays within a few times the length of the text whatever it holds.
	static u64      StyleText               ( KGETextBox& textBox );

	// The packed colour (red in the low byte) of count digit values.
	static u32      ColorFromDigits         ( const u8* digits, u32 count );
	// 0 to 15 for a hexadecimal digit, else 255.
	static u8       HexDigitValue           ( u32 c );

private:

	KGETextBox&     mTextBox;
	const char*     mString;
	s32             mIndex = 0;
	s32             mPrevIndex = 0;
	s32             mSpanBegin = 0;
	s32             mSpanEnd = 0;
	// Where the last abandoned name or pop tag met the space, control
	// character or end of text that abandoned it. No ">" lies before it
	// after that tag's start, so a later tag whose rest starts before it is
	// abandoned there too, without reading the same bytes again.
	s32             mTagScanStop = -1;
	u64             mWork = 0;
	std::vector < KGETextStyle* > mStack;
	std::vector < KGETextStyle* > mActiveStyles;    // each pushed style once, in order of first push
	std::unordered_set < KGETextStyle* > mActiveSet;
	KGETextStyle*   mCurrentStyle = nullptr;

	//----------------------------------------------------------------//
	bool            Abandon                 ( s32 tagStart );
	void            CloseSpan               ();
	void            EnterStyle              ( KGETextStyle& style );
	void            LeaveStyle              ();
	bool            ReadColorTag            ( s32 tagStart );
	bool            ReadNameTag             ( s32 tagStart );
	bool            ReadPopTag              ( s32 tagStart );
	u32             ReadChar                ();
	bool            ReadTag                 ();
	// Reads up to the ">" that ends a name or pop tag; false at a space,
	// control character or the end of the text.
	bool            ReadToTagEnd            ();
	void            ScanText                ();
	// Back to before the last character read.
	void            UnreadChar              () { this->mIndex = this->mPrevIndex; }

	                KGETextStyler           ( KGETextBox& textBox );
};

#endif
