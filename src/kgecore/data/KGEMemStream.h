#ifndef KGE_MEM_STREAM_H
#define KGE_MEM_STREAM_H

#include "kgecore/data/KGEStream.h"
#include "uslscore/stream/USMemStream.h"

//================================================================//
// KGEMemStream
//================================================================//
// A growable memory stream for scripts; it starts empty at every open and
// its bytes go at close.
class KGEMemStream :
	public KGEStream {
public:

	static constexpr u32 DEFAULT_CHUNK_SIZE = USMemStream::DEFAULT_CHUNK_SIZE;
	// A reservation is only a head start: beyond this many bytes or chunks
	// the stream grows as it is written, so a script's number can't claim
	// memory by itself. A chunk is one allocation: larger ones are refused.
	static constexpr u32 MAX_RESERVE = 16 * 1024 * 1024;
	static constexpr u32 MAX_RESERVE_CHUNKS = 4096;
	static constexpr u32 MAX_CHUNK_SIZE = 16 * 1024 * 1024;

private:

	USMemStream     mMemStream;

	//----------------------------------------------------------------//
	static int      _open                   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEMemStream )

	//----------------------------------------------------------------//
	void            Close                   () override;
	// False, and closed, for a chunk size of 0 or above MAX_CHUNK_SIZE.
	bool            Open                    ( u32 reserve, u32 chunkSize );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEMemStream            ();
	                ~KGEMemStream           () override;
};

#endif
