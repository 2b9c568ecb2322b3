#ifndef QN_ASSET_FILE_H
#define QN_ASSET_FILE_H

#include "zlcore/zl_types.h"

#include <string>
#include <vector>

//================================================================//
// QNAssetFile
//================================================================//
// The container of the game's animation ("ANM ") and rig ("RIG ") files:
// a 12-byte header (the magic, the payload's inflated size, a spare word)
// followed by the payload as raw deflate data. A payload inflates into
// exactly its stated size, which is checked before anything is allocated:
// against the caller's cap, and against the most that the deflate data
// present could make.
class QNAssetFile {
public:

	static constexpr u32 HEADER_SIZE = 12;
	static constexpr u32 ANIM_MAGIC = 0x204D4E41;   // "ANM "
	static constexpr u32 RIG_MAGIC = 0x20474952;    // "RIG "
	// Raw deflate makes at most 258 bytes of every 2 bits it is given
	// (1032 of a byte); a stated size beyond that ratio cannot be met.
	static constexpr u64 MAX_INFLATE_RATIO = 1032;

	//----------------------------------------------------------------//
	// The payload of a whole file held in memory: empty on success, else why not.
	static std::string  Inflate     ( const void* bytes, size_t size, u32 magic, u32 maxPayload, std::vector < u8 >& payload );
	// The payload of the file at path, read whole first.
	static std::string  Load        ( const char* path, u32 magic, u32 maxPayload, std::vector < u8 >& payload );
};

#endif
