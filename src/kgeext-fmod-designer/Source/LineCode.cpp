/*
 * Turns voice line texts into small stable numbers and back. A text is upper-cased and hashed, and
 * the hash narrows the search to a few stored texts; an unknown text is appended and its position
 * becomes its index. Entries are never removed, which is what keeps an index valid.
 */
#include "kgeext-fmod-designer/Source/LineCode.h"

#include "kgecore/core/KGELogMgr.h"
#include "uslscore/util/USHashedString.h"

#include <cctype>
#include <cstring>

std::vector < std::string >             LineCode::sm_byIndex;
std::unordered_multimap < u32, s32 >    LineCode::sm_byString;

//----------------------------------------------------------------//
s32 LineCode::GetIndex ( const char* text ) {

	if ( !text || !text [ 0 ]) return kInvalid;
	// The bounded scan stops at the limit even in a much longer text: 31 characters pass, 32 are
	// refused.
	size_t length = strnlen ( text, kMaxLineCodeLength );
	if ( length >= kMaxLineCodeLength ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Line code %.31s... is %d characters or longer; it is refused", text, ( int )kMaxLineCodeLength );
		return kInvalid;
	}

	std::string upper ( text, length );
	for ( char& c : upper ) c = ( char )toupper (( unsigned char )c );
	u32 hash = USHashedString::Hash ( upper.data (), upper.size ());

	auto range = sm_byString.equal_range ( hash );
	for ( auto it = range.first; it != range.second; ++it ) {
		if ( sm_byIndex [ it->second ] == upper ) return it->second;
	}
	sm_byIndex.push_back ( upper );
	sm_byString.emplace ( hash, ( s32 )sm_byIndex.size () - 1 );
	KGE_ASSERT_TEXT ( sm_byIndex.size () == sm_byString.size (), "sm_byIndex.size() == sm_byString.size()" );
	return ( s32 )sm_byIndex.size () - 1;
}

//----------------------------------------------------------------//
const std::string* LineCode::GetText ( s32 index ) {
	// The pointer may dangle once GetIndex adds a text, since the vector can move its strings.
	return (( index >= 0 ) && (( size_t )index < sm_byIndex.size ())) ? &sm_byIndex [ index ] : nullptr;
}
