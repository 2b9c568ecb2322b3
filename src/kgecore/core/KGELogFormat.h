#ifndef KGE_LOG_FORMAT_H
#define KGE_LOG_FORMAT_H

#include "zlcore/zl_types.h"

#include <string>
#include <type_traits>

//================================================================//
// KGELogArg
//================================================================//
// One native argument of a log message with the letter of its kind:
// 'D' integer, 'S' string, 'F' float, 'P' pointer.
struct KGELogArg {

	char        mKind = 0;
	bool        mWide = false;      // 'D' made from an integer wider than 32 bits
	union {
		s64         mInt;
		double      mFloat;
		const char* mString;
		const void* mPointer;
	};

	//----------------------------------------------------------------//
	KGELogArg () : mInt ( 0 ) {}
	KGELogArg ( double value ) : mKind ( 'F' ), mFloat ( value ) {}
	KGELogArg ( const char* value ) : mKind ( 'S' ), mString ( value ) {}
	KGELogArg ( char* value ) : mKind ( 'S' ), mString ( value ) {}
	KGELogArg ( const std::string& value ) : mKind ( 'S' ), mString ( value.c_str ()) {}
	KGELogArg ( const void* value ) : mKind ( 'P' ), mPointer ( value ) {}

	template < typename TYPE, typename std::enable_if < std::is_integral < TYPE >::value, int >::type = 0 >
	KGELogArg ( TYPE value ) : mKind ( 'D' ), mWide ( sizeof ( TYPE ) > 4 ), mInt (( s64 )value ) {}
};

//================================================================//
// KGELogFormat
//================================================================//
// printf-style formatting in which every conversion is checked against the
// kind of the argument it takes, so a format that came from a script can never
// make the formatter read an argument as something it is not. Width and
// precision take at most three digits; '*' and "%n" are refused.
class KGELogFormat {
public:

	static constexpr u32 MAX_SPEC_DIGITS = 3;

	// Formats with the given arguments. A conversion that is malformed, has no
	// argument left or whose kind differs from its argument's is copied as text.
	static std::string  Format      ( const char* format, const KGELogArg* args, u32 count );

	// True when every conversion is well formed and the n-th takes the kind named
	// by the n-th letter; a format may use fewer conversions than there are letters.
	static bool         Matches     ( const char* format, const char* letters );
};

#endif
