#ifndef US_STRING_EX_H
#define US_STRING_EX_H

#include "zlcore/zl_types.h"

#include <cstdarg>
#include <string>
#include <vector>

//================================================================//
// USStringEx
//================================================================//
// The engine's string: a standard string with formatting, hex and base64
// coding, number conversion, case change and tokenising.
class USStringEx : public std::string {
public:

	using std::string::string;
	USStringEx () = default;
	USStringEx ( const std::string& text ) : std::string ( text ) {}

	//----------------------------------------------------------------//
	USStringEx&     AppendFormat        ( const char* format, ... ) __attribute__ (( format ( printf, 2, 3 )));
	USStringEx&     AppendFormatV       ( const char* format, va_list args );

	// Each replaces the whole text.
	USStringEx&     Base64Encode        ( const void* bytes, u32 size );
	USStringEx&     FromDouble          ( double value );
	USStringEx&     FromInt             ( int value, int radix = 10 );
	USStringEx&     HexEncode           ( const void* bytes, u32 size );

	// Decodes the text into up to size bytes; answers the bytes decoded, and 0
	// when the text is not base64.
	u32             Base64Decode        ( void* buffer, u32 size ) const;

	double          ToDouble            () const;
	float           ToFloat             () const;
	int             ToInt               () const;
	void            ToLower             ();
	void            ToUpper             ();

	// Every maximal run of characters that are not delimiters, in order.
	void            Tokenize            ( std::vector < USStringEx >& tokens, const char* delimiters ) const;

	// Positions past the end are held to the end.
	USStringEx      Clip                ( size_t start, size_t end ) const;
	USStringEx      ClipToBack          ( size_t n ) const;
	USStringEx      ClipToFront         ( size_t n ) const;

	size_t          FindFirstNotOf      ( const char* set, size_t position = 0 ) const;
	size_t          FindFirstOf         ( const char* set, size_t position = 0 ) const;
	char            GetChar             ( size_t index ) const;
	// Replaces every occurrence of one character, up to the first NUL.
	void            Replace             ( char from, char to );
};

#endif
