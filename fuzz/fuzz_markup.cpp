// The style mark-up parser over any text: a text box with a default style
// and the styles "b" and "c" (the last without a font) cuts it into spans.
// References: the spans come in string order inside the text, never
// overlap, and each has a style.

#include "FuzzContext.h"
#include "FuzzInput.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "kgecore/text/KGETextBox.h"
#include "kgecore/text/KGETextStyler.h"

#include <cstring>
#include <string>

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	std::string text = input.Rest ();

	FuzzContext context;
	KGEFont* font = new KGEFont ();
	font->Retain ();
	font->SetCache ( new KGEGlyphCache ());

	KGETextBox* textBox = new KGETextBox ();
	textBox->Retain ();
	const char* names [] = { "", "b", "c" };
	KGETextStyle* styles [ 3 ];
	for ( u32 i = 0; i < 3; ++i ) {
		styles [ i ] = new KGETextStyle ();
		styles [ i ]->SetFont ( i < 2 ? font : nullptr );
		styles [ i ]->SetSize ( 10.0f + i );
		textBox->BindStyle ( names [ i ], styles [ i ]);
	}

	textBox->AssignText ( text.c_str ());
	KGETextStyler::StyleText ( *textBox );

	size_t length = strlen ( textBox->GetText ());
	u32 previousTop = 0;
	for ( const KGETextSpanRecord& span : textBox->GetLayout ().mSpans ) {
		FUZZ_CHECK (( span.mBase >= previousTop ) && ( span.mBase < span.mTop ) && ( span.mTop <= length ));
		FUZZ_CHECK ( span.mStyle );
		previousTop = span.mTop;
	}

	textBox->Release ();
	font->Release ();
	return 0;
}
