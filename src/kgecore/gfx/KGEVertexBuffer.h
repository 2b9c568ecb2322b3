#ifndef KGE_VERTEX_BUFFER_H
#define KGE_VERTEX_BUFFER_H

#include "kgecore/gfx/KGEGfxResource.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USBox.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/util/USLeanArray.h"

class KGEVertexFormat;

//================================================================//
// KGEVertexBuffer
//================================================================//
// Vertices in the layout of a vertex format, written once through a stream
// and drawn many times. The first bind makes a GL buffer of the bytes
// written so far and records the attribute layout in a vertex array object,
// so that a later bind costs one pending binding. The bytes stay in memory
// to rebuild the GL objects after a soft release or a lost context; once
// the GL buffer exists the bytes can no longer be written, since the draws
// count their vertices from them.
class KGEVertexBuffer :
	public KGEGfxResource {
public:

	// 256 MB of vertices; a larger reservation is refused.
	static constexpr u32 MAX_BYTES = 0x10000000;

private:

	KGELuaSharedPtr < KGEVertexFormat > mFormat;
	USLeanArray < u8 > mBytes;
	USByteStream    mStream;
	USBox           mBounds;
	bool            mClientSide = false;
	u32             mVertexArrayID = 0;
	u32             mGLBufferID = 0;

	//----------------------------------------------------------------//
	void            BindClientSide          ();
	void            BindVertexArray         ();
	void            RecordVertexArray       ();

	//----------------------------------------------------------------//
	template < typename TYPE >
	static int      WriteNumbers            ( lua_State* L );

	//----------------------------------------------------------------//
	static int      _bless                  ( lua_State* L );
	static int      _release                ( lua_State* L );
	static int      _reserve                ( lua_State* L );
	static int      _reserveVerts           ( lua_State* L );
	static int      _reset                  ( lua_State* L );
	static int      _setFormat              ( lua_State* L );
	static int      _writeColor32           ( lua_State* L );
	static int      _writeFloat             ( lua_State* L );
	static int      _writeInt8              ( lua_State* L );
	static int      _writeInt16             ( lua_State* L );
	static int      _writeInt32             ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	bool            CanRebuild              () override { return true; }
	void            BindOnGPU               () override;
	void            FreeCPUData             () override;
	void            CreateOnGPU             () override;
	void            DeleteOnGPU             () override;
	void            ForgetGPUHandle         () override;
	bool            LoadCPUData             () override { return true; }
	bool            HasGPUHandle            () override;

public:

	KGE_LUA_FACTORY_CLASS ( KGEVertexBuffer )

	//----------------------------------------------------------------//
	bool            ApplyState              () override { return this->Bind (); }
	void            Bless                   ();
	// Whether the bytes can still be written: no GL buffer was made of them.
	bool            CanWrite                () const { return this->mGLBufferID == 0; }
	USBox           ComputeIndexedBounds    ( const u16* indices, u32 totalIndices );
	const USBox&    GetBounds               () const { return this->mBounds; }
	const u8*       GetBytes                () const { return this->mBytes.Data (); }
	KGEVertexFormat* GetFormat              () const { return this->mFormat.Get (); }
	USByteStream&   GetStream               () { return this->mStream; }
	u32             GetVertexCount          ();
	bool            IsClientSide            () const { return this->mClientSide; }
	bool            IsDrawable              ();
	// As IsDrawable: a format is set and bytes were written.
	bool            IsStreamValid           () { return this->IsDrawable (); }
	bool            Reserve                 ( u32 size );
	// Rewinds the writes; the bytes stay.
	void            Reset                   ();
	// Native owners that draw from client memory: no GL buffer is made.
	void            SetClientSide           ( bool clientSide ) { this->mClientSide = clientSide; }
	void            SetFormat               ( KGEVertexFormat* format );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEVertexBuffer         ();
	                ~KGEVertexBuffer        () override;
};

#endif
