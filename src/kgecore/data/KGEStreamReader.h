#ifndef KGE_STREAM_READER_H
#define KGE_STREAM_READER_H

#include "kgecore/data/KGEStreamAdapter.h"

//================================================================//
// KGEStreamReader
//================================================================//
// Base64 or deflate decoding of another script stream, from that stream's
// cursor at opening on. Its length is unknown until the decoder meets the
// end of the data.
class KGEStreamReader :
	public KGEStreamAdapter {
public:

	static constexpr int DEFAULT_WBITS = -15;

private:

	//----------------------------------------------------------------//
	static int      _openBase64             ( lua_State* L );
	static int      _openDeflate            ( lua_State* L );

	static int      OpenFromArgs            ( lua_State* L, bool deflate );

public:

	KGE_LUA_FACTORY_CLASS ( KGEStreamReader )

	//----------------------------------------------------------------//
	u32             GetLength               () override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEStreamReader         ();
	                ~KGEStreamReader        () override;
};

#endif
