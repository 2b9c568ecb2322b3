/*
 * Reads figures out of status table text: ParseKibibytes finds the line and checks its number and
 * unit, and ParseKibibyteField turns the result into bytes. Both leave the output untouched when
 * they answer false.
 */
#include "uslscore/system/USProcessMemory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

//================================================================//
// USProcessMemory
//================================================================//

//----------------------------------------------------------------//
// Only a key at the start of a line counts, followed by a number and "kB".
bool USProcessMemory::ParseKibibytes ( const std::string& text, const char* key, u64& kibibytes ) {

	size_t at = 0;
	while (( at = text.find ( key, at )) != std::string::npos ) {
		// A match inside a line is passed over, and the search resumes one character on.
		if ( at == 0 || text [ at - 1 ] == '\n' ) break;
		at += 1;
	}
	if ( at == std::string::npos ) return false;

	const char* start = text.c_str () + at + strlen ( key );
	while ( *start == ' ' || *start == '\t' ) ++start;
	// strtoull would skip a line break or accept a minus sign, so the first character must be a
	// digit.
	if ( *start < '0' || *start > '9' ) return false;

	char* end = nullptr;
	// strtoull sets errno only on failure, so an old ERANGE has to be cleared first.
	errno = 0;
	unsigned long long figure = strtoull ( start, &end, 10 );
	if ( errno == ERANGE ) return false;
	while ( *end == ' ' || *end == '\t' ) ++end;
	if ( strncmp ( end, "kB", 2 ) != 0 ) return false;

	kibibytes = figure;
	return true;
}

//----------------------------------------------------------------//
bool USProcessMemory::ParseKibibyteField ( const std::string& text, const char* key, u64& bytes ) {

	u64 kibibytes;
	// Larger figures would lose their top bits in the shift. 123 kB gives 125952 bytes.
	if ( !ParseKibibytes ( text, key, kibibytes ) || kibibytes > ( ~0ull >> 10 )) return false;
	bytes = kibibytes << 10;
	return true;
}
