#ifndef KGE_STREAM_WRITER_H
#define KGE_STREAM_WRITER_H

#include "kgecore/data/KGEStreamAdapter.h"
#include "uslscore/stream/USMemStream.h"

//================================================================//
// KGEStreamWriter
//================================================================//
// Base64 or deflate encoding into another script stream. The target holds
// the whole encoding only once the writer closes or goes away; base64 text
// is held back until then and goes to the target in one piece.
class KGEStreamWriter :
	public KGEStreamAdapter {
public:

	static constexpr int DEFAULT_LEVEL = 9;
	static constexpr int DEFAULT_WBITS = -15;

private:

	USMemStream     mHeldText;

	//----------------------------------------------------------------//
	void            OnCodecFinished         ( USStream& target ) override;

	//----------------------------------------------------------------//
	static int      _openBase64             ( lua_State* L );
	static int      _openDeflate            ( lua_State* L );

	static int      OpenFromArgs            ( lua_State* L, bool deflate );

public:

	KGE_LUA_FACTORY_CLASS ( KGEStreamWriter )

	//----------------------------------------------------------------//
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEStreamWriter         ();
	                ~KGEStreamWriter        () override;
};

#endif
