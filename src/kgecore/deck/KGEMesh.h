#ifndef KGE_MESH_H
#define KGE_MESH_H

#include "kgecore/deck/KGEDeck.h"

class KGEGfxDevice;
class KGEIndexBuffer;
class KGEVertexBuffer;

//================================================================//
// KGEMesh
//================================================================//
// The deck that draws geometry from its own GPU buffers, a vertex buffer
// and optionally an index buffer, with one primitive type in one direct draw
// call. Every index draws the whole mesh. A prop's offsets and scales are
// not applied: its transforms reach the vertices through the device's
// vertex transforms in the shader.
class KGEMesh :
	public KGEDeck {
private:

	//----------------------------------------------------------------//
	static int      _setIndexBuffer         ( lua_State* L );
	static int      _setPenWidth            ( lua_State* L );
	static int      _setPointSize           ( lua_State* L );
	static int      _setPrimType            ( lua_State* L );
	static int      _setVertexBuffer        ( lua_State* L );

protected:

	KGELuaSharedPtr < KGEIndexBuffer >  mIndexBuffer;
	KGELuaSharedPtr < KGEVertexBuffer > mVertexBuffer;
	float           mPenWidth = 1.0f;
	float           mPointSize = 1.0f;
	u32             mPrimType = 0;          // GL_POINTS
	bool            mPrimTypeReported = false;  // a type GL does not draw, logged

	//----------------------------------------------------------------//
	// One glDrawElements of count indices from first, of a bound index
	// buffer; refused when they reach beyond the indices or the vertices.
	void            DrawElements            ( KGEGfxDevice& device, KGEIndexBuffer& indexBuffer, const char* name, u32 first, u32 count );
	// Whether the type is one GL draws; once a type, one line when it is not.
	bool            IsDrawablePrimType      ();

public:

	KGE_LUA_FACTORY_CLASS ( KGEMesh )

	//----------------------------------------------------------------//
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	void            DrawIndex               ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color ) override;
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	// The indexed draw; the index is the deck index being drawn.
	virtual void    OnDrawIndexed           ( KGEGfxDevice& device, u32 index );

	KGEIndexBuffer* GetIndexBuffer          () const { return this->mIndexBuffer.Get (); }
	float           GetPenWidth             () const { return this->mPenWidth; }
	u32             GetPrimType             () const { return this->mPrimType; }
	KGEVertexBuffer* GetVertexBuffer        () const { return this->mVertexBuffer.Get (); }
	// Any number is taken; one that is no GL primitive type draws nothing.
	void            SetPrimType             ( u32 primType );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEMesh                 ();
	                ~KGEMesh                () override;
};

#endif
