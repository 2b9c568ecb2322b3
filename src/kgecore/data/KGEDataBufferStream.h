#ifndef KGE_DATA_BUFFER_STREAM_H
#define KGE_DATA_BUFFER_STREAM_H

#include "kgecore/data/KGEStream.h"
#include "uslscore/stream/USByteStream.h"

class KGEDataBuffer;

//================================================================//
// KGEDataBufferStream
//================================================================//
// The bytes of a data buffer as a script stream: read and overwritten in
// place, never grown. The buffer stays alive and locked while the stream is
// open, so its bytes neither move nor change under the stream.
class KGEDataBufferStream :
	public KGEStream {
private:

	USByteStream                        mByteStream;
	KGELuaSharedPtr < KGEDataBuffer >   mData;

	//----------------------------------------------------------------//
	static int      _open                   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEDataBufferStream )

	//----------------------------------------------------------------//
	void            Close                   () override;
	bool            Open                    ( KGEDataBuffer& data );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEDataBufferStream     ();
	                ~KGEDataBufferStream    () override;
};

#endif
