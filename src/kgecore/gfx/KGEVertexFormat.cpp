#include "kgecore/gfx/KGEVertexFormat.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/core/KGELogMgr.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Keeps a lone point or an axis-parallel line from making an empty box.
const float BOUNDS_PAD = 0.0000001f;

// Components the typed declarations give; 0 takes them from argument 4.
const u32 COMPONENTS_FROM_ARGS = 0;

//----------------------------------------------------------------//
USMetaVec3D < float > ReadPoint ( const u8* vertex, const KGEVertexFormatAttribute& coord ) {

	float components [ 3 ] = { 0.0f, 0.0f, 0.0f };
	u32 count = coord.mSize < 3 ? coord.mSize : 3;
	memcpy ( components, vertex + coord.mOffset, count * sizeof ( float ));
	USMetaVec3D < float > point;
	point.Init ( components [ 0 ], components [ 1 ], components [ 2 ]);
	return point;
}

} // namespace

//================================================================//
// KGEVertexFormat
//================================================================//

//----------------------------------------------------------------//
// Client-side vertices are read from memory, so the array buffer is unbound;
// without vertices the offsets point into the bound buffer object.
bool KGEVertexFormat::Bind ( const void* vertices ) const {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !( device && device->GetCaps ().IsProgrammable ())) return true;

	if ( vertices ) {
		KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, 0 );
	}
	const u8* base = static_cast < const u8* >( vertices );
	for ( u32 i = 0; i < this->mTotalAttributes; ++i ) {
		const KGEVertexFormatAttribute& attr = this->mAttributes [ i ];
		const u8* pointer = base ? base + attr.mOffset : reinterpret_cast < const u8* >(( uintptr_t )attr.mOffset );
		KGERenderState::VertexAttribPointer ( attr.mIndex, attr.mSize, attr.mType, attr.mNormalized, this->mVertexSize, pointer );
		KGERenderState::EnableVertexAttribArray ( attr.mIndex );
	}
	return true;
}

//----------------------------------------------------------------//
bool KGEVertexFormat::ComputeBounds ( const void* vertices, u32 length, USBox& bounds ) const {

	if ( !this->mVertexSize ) return false;
	u32 total = length / this->mVertexSize;
	const u8* bytes = static_cast < const u8* >( vertices );
	u32 stride = this->mVertexSize;
	return this->ComputeBoundsOf ( total, bounds, [ bytes, stride ]( u32 i ) { return bytes + i * stride; });
}

//----------------------------------------------------------------//
// Indices beyond the vertices are skipped rather than read, with one report.
bool KGEVertexFormat::ComputeBoundsIndexed ( const void* vertices, u32 length, const u16* indices, u32 totalIndices, USBox& bounds ) const {

	if ( !this->mVertexSize ) return false;
	u32 totalVertices = length / this->mVertexSize;
	std::vector < u16 > inside;
	inside.reserve ( totalIndices );
	for ( u32 i = 0; i < totalIndices; ++i ) {
		if ( indices [ i ] < totalVertices ) {
			inside.push_back ( indices [ i ]);
		}
	}
	if ( inside.size () < totalIndices ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEVertexFormat: %u of %u indices are beyond the %u vertices and are left out of the bounds", totalIndices - ( u32 )inside.size (), totalIndices, totalVertices );
	}
	const u8* bytes = static_cast < const u8* >( vertices );
	u32 stride = this->mVertexSize;
	const u16* valid = inside.data ();
	return this->ComputeBoundsOf (( u32 )inside.size (), bounds, [ bytes, stride, valid ]( u32 i ) { return bytes + valid [ i ] * stride; });
}

//----------------------------------------------------------------//
template < typename POINT_SOURCE >
bool KGEVertexFormat::ComputeBoundsOf ( u32 count, USBox& bounds, POINT_SOURCE vertexAt ) const {

	const KGEVertexFormatAttribute* coord = this->FloatCoordAttribute ();
	if ( !( coord && count )) return false;

	bounds.InitPoint ( ReadPoint ( vertexAt ( 0 ), *coord ));
	bounds.Inflate ( BOUNDS_PAD );
	for ( u32 i = 1; i < count; ++i ) {
		bounds.GrowToPoint ( ReadPoint ( vertexAt ( i ), *coord ));
	}
	return true;
}

//----------------------------------------------------------------//
// An attribute of an unknown type takes no room: the next one shares its offset.
void KGEVertexFormat::DeclareAttribute ( u32 index, u32 type, u32 size, u32 use, bool normalized ) {

	u32 position = this->mTotalAttributes;
	if ( position >= this->mAttributes.Size ()) {
		this->mAttributes.Resize ( position + 1 );
	}

	KGEVertexFormatAttribute& attr = this->mAttributes [ position ];
	attr.mIndex = index;
	attr.mSize = size;
	attr.mType = type;
	attr.mNormalized = normalized;
	attr.mOffset = this->mVertexSize;

	this->mVertexSize += size * GetComponentSize ( type );
	this->mTotalAttributes = position + 1;
	if ( use < TOTAL_ARRAY_TYPES ) {
		this->mAttributeUseTable [ use ] = position;
	}
	// the device keeps what fits into its batch for the format it holds
	if ( KGEGfxDevice* device = KGEGfxDevice::Find ()) {
		device->OnVertexFormatGrown ( *this );
	}
}

//----------------------------------------------------------------//
// The coordinate attribute, when it is a float one with at least x and y.
const KGEVertexFormatAttribute* KGEVertexFormat::FloatCoordAttribute () const {

	const KGEVertexFormatAttribute* coord = this->GetAttribute ( this->mAttributeUseTable [ ARRAY_VERTEX ]);
	if ( !coord || ( coord->mType != GL_FLOAT ) || ( coord->mSize < 2 )) return nullptr;
	return coord;
}

//----------------------------------------------------------------//
const KGEVertexFormatAttribute* KGEVertexFormat::GetAttribute ( u32 position ) const {
	return position < this->mTotalAttributes ? &this->mAttributes [ position ] : nullptr;
}

//----------------------------------------------------------------//
u32 KGEVertexFormat::GetAttributeForUse ( u32 use ) const {
	return use < TOTAL_ARRAY_TYPES ? this->mAttributeUseTable [ use ] : NO_ATTRIBUTE;
}

//----------------------------------------------------------------//
u32 KGEVertexFormat::GetComponentSize ( u32 type ) {

	switch ( type ) {
		case GL_BYTE:
		case GL_UNSIGNED_BYTE:
			return 1;
		case GL_SHORT:
		case GL_UNSIGNED_SHORT:
			return 2;
		case GL_FLOAT:
			return 4;
	}
	return 0;
}

//----------------------------------------------------------------//
// The use table is compared whole with the one the pairs declare: as in
// DeclareAttribute, the last attribute of a repeated use (a skinned mesh's
// UV, joints and weights) holds its entry, and a use beyond the table
// leaves none, so such layouts are found again rather than made anew.
bool KGEVertexFormat::IsCompatible ( u8 totalPairs, const u8* pairs ) const {

	if ( this->mTotalAttributes != totalPairs ) return false;
	u32 declared [ TOTAL_ARRAY_TYPES ];
	std::fill_n ( declared, TOTAL_ARRAY_TYPES, NO_ATTRIBUTE );
	for ( u32 i = 0; i < totalPairs; ++i ) {
		u32 use = pairs [ i * 2 ];
		u32 components = pairs [ i * 2 + 1 ];
		const KGEVertexFormatAttribute& attr = this->mAttributes [ i ];
		if (( attr.mSize != components ) || ( attr.mType != GL_FLOAT ) || attr.mNormalized ) return false;
		if ( use < TOTAL_ARRAY_TYPES ) {
			declared [ use ] = i;
		}
	}
	return std::equal ( declared, declared + TOTAL_ARRAY_TYPES, this->mAttributeUseTable );
}

//----------------------------------------------------------------//
KGEVertexFormat::KGEVertexFormat () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END

	this->mAttributes.Resize ( INITIAL_ATTRIBUTES );
	for ( u32& entry : this->mAttributeUseTable ) {
		entry = NO_ATTRIBUTE;
	}
}

//----------------------------------------------------------------//
// The device may still draw with the format: it stops being current there.
KGEVertexFormat::~KGEVertexFormat () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->ForgetVertexFormat ( *this );
	}
}

//----------------------------------------------------------------//
void KGEVertexFormat::Unbind () const {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device && device->GetCaps ().IsProgrammable ()) {
		KGERenderState::DisableVertexAttribArrays ();
	}
}

//================================================================//
// KGEVertexFormat: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEVertexFormat::RegisterClassTable ( KGELuaState& state ) {

	KGELuaObject::RegisterClassTable ( state );
	KGE_LUA_CONSTANT ( state, GL_BYTE );
	KGE_LUA_CONSTANT ( state, GL_FLOAT );
	KGE_LUA_CONSTANT ( state, GL_SHORT );
	KGE_LUA_CONSTANT ( state, GL_UNSIGNED_BYTE );
	KGE_LUA_CONSTANT ( state, GL_UNSIGNED_SHORT );
}

//----------------------------------------------------------------//
void KGEVertexFormat::RegisterInterfaceTable ( KGELuaState& state ) {

	KGELuaObject::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "declareAttribute",   _declareAttribute },
		{ "declareColor",       _declareColor },
		{ "declareCoord",       _declareCoord },
		{ "declareNormal",      _declareNormal },
		{ "declareUV",          _declareUV },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// The shared body of the typed declarations: ( self, index, type [, components ]).
int KGEVertexFormat::DeclareFromLua ( lua_State* L, u32 use, u32 components, bool normalized ) {
	KGE_LUA_SETUP ( KGEVertexFormat, components == COMPONENTS_FROM_ARGS ? "UNNN" : "UNN" )

	u32 index = state.ValueOr < u32 >( 2, 1 ) - 1;
	u32 type = state.ValueOr < u32 >( 3, 0 );
	u32 size = components == COMPONENTS_FROM_ARGS ? state.ValueOr < u32 >( 4, 0 ) : components;
	self->DeclareAttribute ( index, type, size, use, normalized );
	return 0;
}

//----------------------------------------------------------------//
// lua: format:declareAttribute ( index, type, components [, normalized ])
// Records the colour use, as the plain declaration always has.
int KGEVertexFormat::_declareAttribute ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEVertexFormat, "UNNN" )
	u32 index = state.ValueOr < u32 >( 2, 1 ) - 1;
	self->DeclareAttribute ( index, state.ValueOr < u32 >( 3, 0 ), state.ValueOr < u32 >( 4, 0 ), ARRAY_COLOR, state.ValueOr < bool >( 5, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: format:declareColor ( index, type )
int KGEVertexFormat::_declareColor ( lua_State* L ) {
	return DeclareFromLua ( L, ARRAY_COLOR, 4, true );
}

//----------------------------------------------------------------//
// lua: format:declareCoord ( index, type, components )
int KGEVertexFormat::_declareCoord ( lua_State* L ) {
	return DeclareFromLua ( L, ARRAY_VERTEX, COMPONENTS_FROM_ARGS, false );
}

//----------------------------------------------------------------//
// lua: format:declareNormal ( index, type )
int KGEVertexFormat::_declareNormal ( lua_State* L ) {
	return DeclareFromLua ( L, ARRAY_NORMAL, 3, false );
}

//----------------------------------------------------------------//
// lua: format:declareUV ( index, type, components )
int KGEVertexFormat::_declareUV ( lua_State* L ) {
	return DeclareFromLua ( L, ARRAY_TEX_COORD, COMPONENTS_FROM_ARGS, false );
}
