#ifndef KGE_STREAM_H
#define KGE_STREAM_H

#include "kgecore/lua/KGELuaClass.h"

#include <vector>

class USStream;

//================================================================//
// KGEStream
//================================================================//
// The script's face of whatever byte stream a subclass has open: fixed-width
// values, raw bytes, whole streams and format-driven sequences, in the
// stream's little-endian byte order. Not a class of its own in Lua: each
// stream class gets its constants and methods.
//
// Readers and writers opened over this stream register here; closing or
// reopening this stream closes them first, while the stream they use still
// exists.
class KGEStream :
	public virtual KGELuaObject {
public:

	// The value types of the fixed-width methods and of format texts.
	enum ValueType {
		TYPE_S8,
		TYPE_S16,
		TYPE_S32,
		TYPE_U8,
		TYPE_U16,
		TYPE_U32,
		TYPE_FLOAT,
		TYPE_DOUBLE,
		TYPE_NONE,
	};

private:

	USStream*                   mStream = nullptr;      // not owned
	std::vector < KGEStream* >  mDependents;            // readers and writers over this stream

	//----------------------------------------------------------------//
	static int      _close                  ( lua_State* L );
	static int      _flush                  ( lua_State* L );
	static int      _getCursor              ( lua_State* L );
	static int      _getLength              ( lua_State* L );
	static int      _read                   ( lua_State* L );
	static int      _read8                  ( lua_State* L );
	static int      _read16                 ( lua_State* L );
	static int      _read32                 ( lua_State* L );
	static int      _readDouble             ( lua_State* L );
	static int      _readFloat              ( lua_State* L );
	static int      _readFormat             ( lua_State* L );
	static int      _readU8                 ( lua_State* L );
	static int      _readU16                ( lua_State* L );
	static int      _readU32                ( lua_State* L );
	static int      _seek                   ( lua_State* L );
	static int      _write                  ( lua_State* L );
	static int      _write8                 ( lua_State* L );
	static int      _write16                ( lua_State* L );
	static int      _write32                ( lua_State* L );
	static int      _writeDouble            ( lua_State* L );
	static int      _writeFloat             ( lua_State* L );
	static int      _writeFormat            ( lua_State* L );
	static int      _writeStream            ( lua_State* L );
	static int      _writeU8                ( lua_State* L );
	static int      _writeU16               ( lua_State* L );
	static int      _writeU32               ( lua_State* L );

	static int      ReadValues              ( lua_State* L, ValueType type );
	static int      WriteValues             ( lua_State* L, ValueType type );

protected:

	//----------------------------------------------------------------//
	// Closes the readers and writers over this stream; subclasses call it
	// before they close or swap their own stream.
	void            CloseDependents         ();
	void            SetStream               ( USStream* stream ) { this->mStream = stream; }

public:

	//----------------------------------------------------------------//
	void            AddDependent            ( KGEStream& dependent );
	// Ends what the object has open; a reader or writer also leaves its source.
	virtual void    Close                   () = 0;
	// The stream's length, or USStream::UNKNOWN_LENGTH while it cannot tell.
	virtual u32     GetLength               ();
	USStream*       GetUSStream             () const { return this->mStream; }
	bool            IsOpen                  () const { return this->mStream != nullptr; }
	void            RemoveDependent         ( KGEStream& dependent );

	// One token of a format text from the cursor on, which it advances past the
	// token and the commas after it; TYPE_NONE at the end of the text.
	static ValueType    NextFormatToken     ( const char*& cursor );
	static u32          ValueSize           ( ValueType type );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEStream               ();
	                ~KGEStream              () override;
};

#endif
