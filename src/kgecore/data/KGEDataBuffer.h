#ifndef KGE_DATA_BUFFER_H
#define KGE_DATA_BUFFER_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/stream/USDataBuffer.h"

class USStream;

//================================================================//
// KGEDataBuffer
//================================================================//
// The script's byte buffer: filled from a file or a string, transformed in
// place (base64, deflate, a 32-bit XOR salt), saved, or loaded and saved on
// the "IO Thread". The transforms also work on Lua strings as class
// functions, and toCppHeader dumps bytes as a C array.
//
// While a data-buffer stream has the bytes open, the calls that would
// replace them are refused: the stream reads and writes them in place.
class KGEDataBuffer :
	public USDataBuffer,
	public virtual KGELuaObject {
public:

	static constexpr u32 DEFAULT_COLUMNS = 12;
	static constexpr int DEFAULT_LEVEL = 9;
	static constexpr int DEFAULT_WINDOW_BITS = -15;
	// testHeader compares through a scratch area of this size, its zero included.
	static constexpr u32 HEADER_SCRATCH_SIZE = 128;

	// How loadAsync and saveAsync start their action, given by the
	// simulation layer (KGEDataIOAction): pushes the started action and
	// answers 1, or answers 0.
	typedef int ( *AsyncStarter )( KGELuaState& state, KGEDataBuffer& buffer, const char* filename, bool save );

private:

	static AsyncStarter sAsyncStarter;

	u32             mStreamHolds = 0;       // data-buffer streams open over the bytes

	//----------------------------------------------------------------//
	bool            CanReplaceBytes         ( const char* method ) const;

	//----------------------------------------------------------------//
	static int      _base64Decode           ( lua_State* L );
	static int      _base64Encode           ( lua_State* L );
	static int      _deflate                ( lua_State* L );
	static int      _getSize                ( lua_State* L );
	static int      _getString              ( lua_State* L );
	static int      _inflate                ( lua_State* L );
	static int      _load                   ( lua_State* L );
	static int      _loadAsync              ( lua_State* L );
	static int      _salt                   ( lua_State* L );
	static int      _save                   ( lua_State* L );
	static int      _saveAsync              ( lua_State* L );
	static int      _setString              ( lua_State* L );
	static int      _testHeader             ( lua_State* L );
	static int      _toCppHeader            ( lua_State* L );

	static int      Base64Form              ( lua_State* L, const char* method, bool ( KGELuaState::*stringForm )( int ), bool ( USDataBuffer::*bufferForm )());
	static int      StartAsync              ( lua_State* L, bool save );

public:

	static void     SetAsyncStarter         ( AsyncStarter starter ) { sAsyncStarter = starter; }

	KGE_LUA_FACTORY_CLASS ( KGEDataBuffer )

	//----------------------------------------------------------------//
	u32             GetSize                 ();
	void            HoldForStream           () { ++this->mStreamHolds; }
	bool            IsHeldByStream          () const { return this->mStreamHolds > 0; }
	void            ReleaseForStream        () { if ( this->mStreamHolds ) --this->mStreamHolds; }
	bool            TestHeader              ( const char* header );

	// The C header text for the bytes; false, writing nothing, for an empty
	// name or a column count of 0.
	static bool     WriteCppHeader          ( USStream& stream, const void* data, u32 size, const char* name, u32 columns );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEDataBuffer           ();
	                ~KGEDataBuffer          () override;
};

#endif
