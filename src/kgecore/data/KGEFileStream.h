#ifndef KGE_FILE_STREAM_H
#define KGE_FILE_STREAM_H

#include "kgecore/data/KGEStream.h"
#include "uslscore/stream/USFileStream.h"

//================================================================//
// KGEFileStream
//================================================================//
// A file of the file layer as a script stream, so mounted archives read like
// folders and the asset path redirect applies. After a failed open the stream
// counts as open but has no file: reads and writes move nothing and its length
// is 0. A write the file refuses (a full disk) answers the bytes it took, and
// the first such write, flush or close of an open file is said in one line
// with the cause.
class KGEFileStream :
	public KGEStream {
private:

	USFileStream    mFileStream;

	//----------------------------------------------------------------//
	static int      _open                   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEFileStream )

	//----------------------------------------------------------------//
	void            Close                   () override;
	bool            Open                    ( const char* filename, u32 mode );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEFileStream           ();
	                ~KGEFileStream          () override;
};

#endif
