#include "natives/Src/QNKavo.h"
#include "uslscore/system/USFileOps.h"

#include <cctype>
#include <cstring>

//================================================================//
// QNKavo
//================================================================//

//----------------------------------------------------------------//
// The cached copy is named by the lower-cased path with its first "/munged/"
// turned into "/_cache/". It answers when it exists and the original is
// missing or older. Only file status is read.
bool QNKavo::RemapAssetPath ( const char* path, std::string* out ) {

	if ( !path || !out ) return false;
	size_t length = strlen ( path );
	if ( length >= MAX_REMAP_PATH ) return false;

	std::string cached ( path, length );
	for ( char& c : cached ) c = ( char )tolower (( unsigned char )c );

	static const char MUNGED [] = "/munged/";
	static const char CACHE [] = "/_cache/";
	size_t found = cached.find ( MUNGED );
	if ( found == std::string::npos ) return false;
	cached.replace ( found, sizeof ( MUNGED ) - 1, CACHE );

	ZLSTAT cachedStat;
	if ( !USFileOps::GetFileStat ( cached.c_str (), cachedStat ) || !cachedStat.mExists ) return false;

	ZLSTAT originalStat;
	if ( USFileOps::GetFileStat ( path, originalStat ) && originalStat.mExists && originalStat.mTimeModified >= cachedStat.mTimeModified ) {
		return false;
	}

	*out = cached;
	return true;
}
