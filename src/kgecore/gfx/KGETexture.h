#ifndef KGE_TEXTURE_H
#define KGE_TEXTURE_H

#include "kgecore/core/KGEObjectHold.h"
#include "kgecore/gfx/KGETextureBase.h"
#include "uslscore/thread/USTask.h"

#include <string>

class KGEGfxState;
class USStream;

//================================================================//
// KGETexture
//================================================================//
// The texture scripts and engine objects load: from a file, an image or a
// rectangle of one, a data buffer, a stream or a memory block. It keeps a
// CPU copy (a decoded image, or the bytes of a GPU-ready texture file) until
// the GL texture is created at the first bind, and a texture with a file
// name reloads from it after its GL texture was dropped. A file can also
// load in the background: read on the simulation's IO thread, inflated on
// its task thread when it is gzip or TEX, finished on the main thread.
class KGETexture :
	public KGETextureBase {
public:

	// what a background load is doing
	enum {
		ASYNC_IDLE,
		ASYNC_STARTING,
		ASYNC_READING,
		ASYNC_INFLATING,
		ASYNC_HANDED_OVER,
		ASYNC_FINISHED,
		ASYNC_FAILED,
	};

	// how a background load treats the file, by its name
	enum {
		KIND_PLAIN,
		KIND_GZIP,
		KIND_TEX,
	};

	// Each task of a background load holds the texture from its creation to
	// its deletion, whether it is published or dropped with its thread, so the
	// load keeps its texture alive and never leaves it held.

	//================================================================//
	// AsyncLoadTask_LoadData: reads the file on the IO thread.
	class AsyncLoadTask_LoadData :
		public USTask < AsyncLoadTask_LoadData > {
	public:
		KGEObjectHold           mHold;
		std::string             mFilename;
		bool                    mWholeFile = true;
		u8                      mKind = KIND_PLAIN;
		USDataBuffer::Bytes     mData;
		bool                    mSuccess = false;
		const char*             mReason = nullptr;

		void    Execute         () override;
		void    Fail            ( const char* cause ) override { this->mReason = cause; }
		bool    ReadTex         ( USStream& file, u32 length );
		explicit AsyncLoadTask_LoadData ( KGETexture& texture ) : mHold ( &texture ) {}
	};

	//================================================================//
	// AsyncLoadTask_DecompressData: inflates the data on the task thread.
	class AsyncLoadTask_DecompressData :
		public USTask < AsyncLoadTask_DecompressData > {
	public:
		KGEObjectHold           mHold;
		std::string             mFilename;
		u8                      mKind = KIND_PLAIN;
		USDataBuffer::Bytes     mData;
		bool                    mSuccess = false;
		const char*             mReason = nullptr;

		void    Execute         () override;
		void    Fail            ( const char* cause ) override { this->mReason = cause; }
		explicit AsyncLoadTask_DecompressData ( KGETexture& texture ) : mHold ( &texture ) {}
	};

	class AsyncFinishTask;

private:

	std::string             mFilename;
	u32                     mTransform = KGEImage::TRUECOLOR;
	KGEImage                mImage;
	USDataBuffer::Bytes     mData;
	u32                     mCompressionType = KGETextureFormat::CTEX_TYPE_NONE;
	u32                     mAsyncState = ASYNC_IDLE;

	//----------------------------------------------------------------//
	void            FailAsync               ( const std::string& filename, const char* reason );
	bool            HoldsData               () const { return this->mData.Size () != 0; }
	void            KeepData                ( USDataBuffer::Bytes& data, u32 type );
	void            OnAsyncFinish           ( AsyncFinishTask* task );
	void            OnDecompressDone        ( AsyncLoadTask_DecompressData* task );
	void            OnLoadDataDone          ( AsyncLoadTask_LoadData* task );
	void            QueueAsyncFinish        ();
	void            ReadFile                ();
	void            ReleaseData             ();
	static u8       GetLoadKind             ( const std::string& filename );

	//----------------------------------------------------------------//
	static int      _affirm                 ( lua_State* L );
	static int      _getCompression         ( lua_State* L );
	static int      _isLoaded               ( lua_State* L );
	static int      _load                   ( lua_State* L );
	static int      _loadAsync              ( lua_State* L );
	static int      _loadSucceeded          ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	bool            CanRebuild              () override;
	void            CreateOnGPU             () override;
	void            DeleteOnGPU             () override;
	void            FreeCPUData             () override;
	bool            LoadCPUData             () override;

public:

	KGE_LUA_FACTORY_CLASS ( KGETexture )

	//----------------------------------------------------------------//
	u32             GetAsyncState           () const { return this->mAsyncState; }
	u32             GetCompressionType      () const { return this->mCompressionType; }
	const std::string& GetFilename          () const { return this->mFilename; }
	void            InitFromDataBuffer      ( USDataBuffer& buffer, u32 transform, const char* debugName );
	bool            InitFromFile            ( const char* filename, u32 transform, const char* debugName );
	void            InitFromImage           ( const KGEImage& image, const char* debugName );
	void            InitFromImageRect       ( const KGEImage& image, int x, int y, int width, int height, const char* debugName );
	bool            InitFromLuaArgs         ( KGELuaState& state, int index );
	// Takes the block over.
	void            InitFromMemory          ( USDataBuffer::Bytes& block, const char* name );
	void            InitFromStream          ( USStream& stream, u32 transform, const char* debugName );
	bool            IsLoaded                () const;
	bool            LoadSucceeded           () const;
	void            LoadAsync               ( const char* filename );
	// An existing texture or multi-texture at the index, or a new texture
	// loaded from it, which the caller then holds; null when none results.
	static KGEGfxState* TextureFromLuaArg   ( KGELuaState& state, int index );

	void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                KGETexture              ();
	                ~KGETexture             () override;
};

#endif
