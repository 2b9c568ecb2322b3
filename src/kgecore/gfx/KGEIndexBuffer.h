#ifndef KGE_INDEX_BUFFER_H
#define KGE_INDEX_BUFFER_H

#include "kgecore/gfx/KGEGfxResource.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// KGEIndexBuffer
//================================================================//
// 16-bit vertex indices for indexed mesh draws. The indices stay in memory
// after the GL buffer is made from them at the first bind, so a soft
// release or a lost context rebuilds it from the same data.
class KGEIndexBuffer :
	public KGEGfxResource {
public:

	// 256 MB of indices; a larger reservation is refused.
	static constexpr u32 MAX_INDICES = 0x8000000;

private:

	USLeanArray < u16 > mIndices;
	u32             mGLBufferID = 0;
	u32             mMaxIndex = 0;          // of all indices, while mMaxIndexValid
	bool            mMaxIndexValid = false;
	bool            mReportedBeyond = false;    // refused draws are logged once a change of the indices

	//----------------------------------------------------------------//
	void            IndicesChanged          ();
	bool            SpanFits                ( u32 first, u32 count, u32 totalVertices );

	//----------------------------------------------------------------//
	static int      _release                ( lua_State* L );
	static int      _reserve                ( lua_State* L );
	static int      _setIndex               ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	bool            CanRebuild              () override { return true; }
	void            BindOnGPU               () override;
	void            FreeCPUData             () override;
	void            CreateOnGPU             () override;
	void            DeleteOnGPU             () override;
	void            ForgetGPUHandle         () override { this->mGLBufferID = 0; }
	bool            LoadCPUData             () override { return true; }
	bool            HasGPUHandle            () override { return this->mGLBufferID != 0; }

public:

	KGE_LUA_FACTORY_CLASS ( KGEIndexBuffer )

	//----------------------------------------------------------------//
	bool            ApplyState              () override { return this->Bind (); }
	// Whether every index of the count from first names one of the
	// vertices; false, and logged, for a span beyond the indices or an index
	// beyond the vertices, which the caller must not draw.
	bool            FitsVertices            ( u32 first, u32 count, u32 totalVertices );
	u32             GetIndexCount           () const { return this->mIndices.Size (); }
	const u16*      GetIndices              () const { return this->mIndices.Data (); }
	// New indices are 0 until set.
	bool            Reserve                 ( u32 count );
	bool            ReserveIndices          ( u32 count ) { return this->Reserve ( count ); }
	void            SetIndex                ( u32 index, u16 value );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEIndexBuffer          ();
	                ~KGEIndexBuffer         () override;
};

#endif
