#ifndef US_ZIP_H
#define US_ZIP_H

#include "uslscore/util/USLeanArray.h"
#include "zlcore/zl_types.h"

class USStream;

//================================================================//
// USZip
//================================================================//
// Raw deflate (window bits -15) of whole streams and memory blocks. Results are
// 0 or a zlib code: -3 bad or incomplete data, -4 out of memory, -1 an output
// that accepted fewer bytes than were produced.
class USZip {
public:

	static constexpr int DEFLATE_WINDOW_BITS = -15;
	static constexpr int DEFLATE_MEM_LEVEL = 7;
	static constexpr u32 BUFFER_SIZE = 16384;

	static int          Deflate             ( const void* bytes, u32 size, USLeanArray < u8 >& out, int level );
	static int          DeflateStream       ( USStream& input, USStream& output, int level );
	static const char*  GetErrorString      ( int code );
	static int          Inflate             ( const void* bytes, u32 size, USLeanArray < u8 >& out );
	static int          InflateStream       ( USStream& input, USStream& output );
};

#endif
