// The checked log formatter against snprintf: any format with any arguments
// formats without reading an argument as what it is not, and a format the
// check passes (with no length modifiers) formats exactly as snprintf does.

#include "FuzzInput.h"
#include "kgecore/core/KGELogFormat.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Also bounds the template recursion in Reference, where each further argument multiplies the
// instantiations by four.
const size_t MAX_ARGS = 4;

struct Arg {
	char            mKind = 0;
	bool            mWide = false;
	long long       mInt = 0;
	double          mFloat = 0.0;
	std::string     mString;
	const void*     mPointer = nullptr;
};

//----------------------------------------------------------------//
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template < typename... VALUES >
std::string Printf ( const char* format, VALUES... values ) {
	// The first call only measures. The buffer has one more byte for the terminator, which the
	// resize removes again: "abc" measures 3, is written into 4 and returned as 3.
	int length = snprintf ( nullptr, 0, format, values... );
	if ( length < 0 ) return "<error>";
	std::string out (( size_t )length + 1, '\0' );
	snprintf ( &out [ 0 ], out.size (), format, values... );
	out.resize (( size_t )length );
	return out;
}
#pragma GCC diagnostic pop

//----------------------------------------------------------------//
// snprintf given the arguments with their C types, one at a time.
template < typename... VALUES >
std::string Reference ( const char* format, const std::vector < Arg >& args, size_t next, VALUES... values ) {
	// Each step appends one argument under its real C type and recurses. The test must be made at
	// compile time, or the pack would grow without end.
	if constexpr ( sizeof... ( VALUES ) < MAX_ARGS ) {
		if ( next < args.size ()) {
			const Arg& arg = args [ next ];
			switch ( arg.mKind ) {
				// Narrowed just as LogArg narrows an argument that is not wide. Wide ones never
				// get here, since the caller skips the comparison for them.
				case 'D': return Reference ( format, args, next + 1, values..., ( int )arg.mInt );
				case 'F': return Reference ( format, args, next + 1, values..., arg.mFloat );
				case 'S': return Reference ( format, args, next + 1, values..., arg.mString.c_str ());
				default:  return Reference ( format, args, next + 1, values..., arg.mPointer );
			}
		}
	}
	return Printf ( format, values... );
}

//----------------------------------------------------------------//
KGELogArg LogArg ( const Arg& arg ) {
	switch ( arg.mKind ) {
		case 'D': return arg.mWide ? KGELogArg ( arg.mInt ) : KGELogArg (( int )arg.mInt );
		case 'F': return KGELogArg ( arg.mFloat );
		case 'S': return KGELogArg ( arg.mString.c_str ());
	}
	return KGELogArg ( arg.mPointer );
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	std::vector < Arg > args ( input.Byte () % ( MAX_ARGS + 1 ));
	std::string letters;
	bool anyWide = false;
	for ( Arg& arg : args ) {
		uint8_t kind = input.Byte ();
		// The kind byte holds three choices: the low two bits give the letter, bit 2 the width,
		// and the high four bits the string length. 0x36 is thus an 'S' with up to 3 characters.
		arg.mKind = "DFSP" [ kind % 4 ];
		uint64_t bits = ( uint64_t )input.U32 () << 32 | input.U32 ();
		arg.mWide = ( kind & 4 ) != 0;
		arg.mInt = ( long long )bits;
		memcpy ( &arg.mFloat, &bits, sizeof ( bits ));
		arg.mString = input.Take ( kind >> 4 );
		// Cut at the first NUL, so that the length agrees with what a C string reader sees.
		arg.mString.resize ( strnlen ( arg.mString.c_str (), arg.mString.size ()));
		// An arbitrary address that may be printed but must never be followed, so a %s that meets
		// a 'P' argument must not read it.
		arg.mPointer = ( const void* )( uintptr_t )bits;
		letters += arg.mKind;
		anyWide = anyWide || ( arg.mKind == 'D' && arg.mWide );
	}
	std::string format = input.Rest ();
	format.resize ( strnlen ( format.c_str (), format.size ()));

	std::vector < KGELogArg > logArgs;
	// The string arguments are built from pointers into args, so args must not change while
	// logArgs is in use.
	for ( const Arg& arg : args ) logArgs.push_back ( LogArg ( arg ));
	std::string formatted = KGELogFormat::Format ( format.c_str (), logArgs.data (), ( u32 )logArgs.size ());

	// Looks at the whole text, not just the conversions, so a plain "hello" also skips the
	// comparison. Format has still run on it by then.
	bool modifiers = format.find_first_of ( "hlLqjzt" ) != std::string::npos;
	if ( !anyWide && !modifiers && KGELogFormat::Matches ( format.c_str (), letters.c_str ())) {
		FUZZ_CHECK ( formatted == Reference ( format.c_str (), args, 0 ));
	}
	return 0;
}
