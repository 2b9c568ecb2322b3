#ifndef KGE_VERTEX_FORMAT_H
#define KGE_VERTEX_FORMAT_H

#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USBox.h"
#include "uslscore/util/USLeanArray.h"

//================================================================//
// KGEVertexFormatAttribute
//================================================================//
struct KGEVertexFormatAttribute {
	u32         mIndex;         // GL attribute index
	u32         mSize;          // components
	u32         mType;          // GL component type
	bool        mNormalized;
	u32         mOffset;        // bytes from the start of the vertex
};

//================================================================//
// KGEVertexFormat
//================================================================//
// The layout of one interleaved vertex: its attributes in order, the vertex
// size and which attribute plays which role. Binding it only feeds the
// deferred attribute state of the render state cache, so binding the same
// layout again costs no GL call. A format only grows.
class KGEVertexFormat :
	public virtual KGELuaObject {
public:

	enum {
		ARRAY_COLOR,
		ARRAY_NORMAL,
		ARRAY_TEX_COORD,
		ARRAY_VERTEX,
		TOTAL_ARRAY_TYPES = 7,
	};

	static constexpr u32 NO_ATTRIBUTE = 0xffffffff;
	static constexpr u32 INITIAL_ATTRIBUTES = 7;

private:

	USLeanArray < KGEVertexFormatAttribute > mAttributes;
	u32             mTotalAttributes = 0;
	u32             mVertexSize = 0;
	u32             mAttributeUseTable [ TOTAL_ARRAY_TYPES ];

	//----------------------------------------------------------------//
	template < typename POINT_SOURCE >
	bool            ComputeBoundsOf         ( u32 count, USBox& bounds, POINT_SOURCE vertexAt ) const;
	const KGEVertexFormatAttribute* FloatCoordAttribute () const;
	static int      DeclareFromLua          ( lua_State* L, u32 use, u32 components, bool normalized );

	//----------------------------------------------------------------//
	static int      _declareAttribute       ( lua_State* L );
	static int      _declareColor           ( lua_State* L );
	static int      _declareCoord           ( lua_State* L );
	static int      _declareNormal          ( lua_State* L );
	static int      _declareUV              ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEVertexFormat )

	//----------------------------------------------------------------//
	bool            Bind                    ( const void* vertices ) const;
	bool            ComputeBounds           ( const void* vertices, u32 length, USBox& bounds ) const;
	bool            ComputeBoundsIndexed    ( const void* vertices, u32 length, const u16* indices, u32 totalIndices, USBox& bounds ) const;
	void            DeclareAttribute        ( u32 index, u32 type, u32 size, u32 use, bool normalized );
	const KGEVertexFormatAttribute* GetAttribute ( u32 position ) const;
	u32             GetAttributeForUse      ( u32 use ) const;
	u32             GetTotalAttributes      () const { return this->mTotalAttributes; }
	u32             GetVertexSize           () const { return this->mVertexSize; }
	// Whether the layout is exactly these float attributes: pairs of (use, components).
	bool            IsCompatible            ( u8 totalPairs, const u8* pairs ) const;
	void            Unbind                  () const;

	// Bytes a component of a GL type takes; 0 for types the format does not know.
	static u32      GetComponentSize        ( u32 type );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEVertexFormat         ();
	                ~KGEVertexFormat        () override;
};

#endif
