#ifndef QN_KAVO_H
#define QN_KAVO_H

#include <string>

//================================================================//
// QNKavo
//================================================================//
// The game singleton's natives. The asset path redirect sends reads of files
// under a "/munged/" folder to their newer copy under "/_cache/".
class QNKavo {
public:

	// Paths this long or longer are never redirected.
	static constexpr size_t MAX_REMAP_PATH = 384;

	//----------------------------------------------------------------//
	static bool     RemapAssetPath      ( const char* path, std::string* out );
};

#endif
