#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/space/KGETransform.h"

#include <cmath>
#include <cstring>

namespace {

// degrees to radians, as a float
constexpr float DEGREES_TO_RADIANS = ( float )0.01745329238474369;

//----------------------------------------------------------------//
float& Component ( KGEAttrVec3D& vector, u32 component ) {
	switch ( component ) {
		case 0:     return vector.mX;
		case 1:     return vector.mY;
	}
	return vector.mZ;
}

//----------------------------------------------------------------//
// Scales each axis column of the matrix to length 1; a zero column stays
// zero rather than turning into NaN.
void NormalizeAxes ( USAffine3D& mtx, KGEAttrVec3D* axes ) {
	for ( u32 i = 0; i < 3; ++i ) {
		float* column = &mtx.m [ i * 3 ];
		axes [ i ] = { column [ 0 ], column [ 1 ], column [ 2 ]};
		if ( axes [ i ].LengthSquared () > 0.0f ) {
			axes [ i ].Normalize ();
		}
		column [ 0 ] = axes [ i ].mX;
		column [ 1 ] = axes [ i ].mY;
		column [ 2 ] = axes [ i ].mZ;
	}
}

//----------------------------------------------------------------//
bool SameBits ( const void* a, const void* b, size_t size ) {
	return std::memcmp ( a, b, size ) == 0;
}

//----------------------------------------------------------------//
float ReadNumberField ( KGELuaState& state, const char* key, float fallback ) {
	return state.FieldValueOr < float >( -1, key, fallback );
}

//----------------------------------------------------------------//
void WriteNumberField ( KGELuaState& state, const char* key, float value ) {
	state.PushFloat ( value );
	lua_setfield ( state, -2, key );
}

} // namespace

//================================================================//
// KGETransform
//================================================================//

//----------------------------------------------------------------//
// Float writes only store the value: the writer schedules the update.
bool KGETransform::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	if ( !IsAttrOf < KGETransform >( attrID )) return KGETransformBase::ApplyAttr ( attrID, value, op );

	const u32 readWrite = ATTR_FLAG_READ | ATTR_FLAG_WRITE;
	u32 index = AttrIndex ( attrID );

	if ( index < ATTR_ROTATE_QUAT ) {
		this->FloatAttr ( index ).Apply ( value, op, readWrite );
		return true;
	}

	if ( index == ATTR_ROTATE_QUAT ) {
		USQuaternion rotation;
		rotation.FromEuler ( this->mRot.mX, this->mRot.mY, this->mRot.mZ );
		rotation = value.ApplyQuaternion ( rotation, op, readWrite );
		if (( op == ATTR_OP_ADD ) || ( op == ATTR_OP_SET )) {
			rotation.ToEuler ( this->mRot.mX, this->mRot.mY, this->mRot.mZ );
			this->mLinearChanged = true;
		}
		return true;
	}

	if ( index == ATTR_TRANSLATE ) {
		this->mLoc = value.ApplyVector ( this->mLoc, op, readWrite );
		return true;
	}
	// the inherit and offset targets are read through their links only
	return false;
}

//----------------------------------------------------------------//
// A parent, the first link present of: the whole matrix, its location and
// rotation, its placement of the location alone.
void KGETransform::ApplyInheritance ( USAffine3D& mtx ) {

	if ( USAffine3D* parent = this->LinkedTransform ( INHERIT_TRANSFORM )) {
		mtx.Multiply ( mtx, *parent );
		return;
	}

	if ( USAffine3D* parent = this->LinkedTransform ( INHERIT_LOCROT )) {
		USAffine3D locRot = *parent;
		KGEAttrVec3D axes [ 3 ];
		NormalizeAxes ( locRot, axes );
		float skew = std::fabs ( axes [ 0 ].Dot ( axes [ 1 ])) + std::fabs ( axes [ 0 ].Dot ( axes [ 2 ])) + std::fabs ( axes [ 1 ].Dot ( axes [ 2 ]));
		if ( skew > 0.1f ) {
			// z × x keeps the handedness of the built matrices
			KGEAttrVec3D yAxis = axes [ 2 ];
			yAxis.Cross ( axes [ 0 ]);
			locRot.m [ 3 ] = yAxis.mX;
			locRot.m [ 4 ] = yAxis.mY;
			locRot.m [ 5 ] = yAxis.mZ;
		}
		mtx.Multiply ( mtx, locRot );
		return;
	}

	if ( USAffine3D* parent = this->LinkedTransform ( INHERIT_LOC )) {
		KGEAttrVec3D loc = this->mLoc;
		parent->Transform ( loc );
		mtx.m [ 9 ] = loc.mX;
		mtx.m [ 10 ] = loc.mY;
		mtx.m [ 11 ] = loc.mZ;
	}
}

//----------------------------------------------------------------//
// A whole offset matrix applies last; otherwise the axes take the offset
// scale and the translation the offset location. Unlinked, those are 1 and
// 0: x · 1 is x for every x, but x + 0 still turns a -0 into 0.
void KGETransform::ApplyOffset ( USAffine3D& mtx, bool linked ) {

	if ( !linked ) {
		for ( u32 row = 0; row < 3; ++row ) {
			mtx.m [ 9 + row ] += 0.0f;
		}
		return;
	}

	if ( USAffine3D* offset = this->LinkedTransform ( OFFSET_TRANSFORM )) {
		mtx.Multiply ( mtx, *offset );
		return;
	}

	USAffine3D* scaleSource = this->LinkedTransform ( OFFSET_SCL );
	USAffine3D* locSource = this->LinkedTransform ( OFFSET_LOC );
	KGEAttrVec3D scale = scaleSource ? scaleSource->GetScale () : KGEAttrVec3D { 1.0f, 1.0f, 1.0f };
	KGEAttrVec3D loc = locSource ? locSource->GetTranslation () : KGEAttrVec3D { 0.0f, 0.0f, 0.0f };

	for ( u32 row = 0; row < 3; ++row ) {
		mtx.m [ row ] *= scale.mX;
		mtx.m [ 3 + row ] *= scale.mY;
		mtx.m [ 6 + row ] *= scale.mZ;
		mtx.m [ 9 + row ] += Component ( loc, row );
	}
}

//----------------------------------------------------------------//
// Made from scale, rotation and shear as they stand. Its location sum is
// the product's translation column made with a translation of -0, as
// x + -0 is x for every x. Out of line: the check that calls it stays small.
__attribute__(( noinline )) void KGETransform::RebuildLinearPart () {

	LinearInputs& inputs = this->mLinearInputs;
	const float* s = this->mShear;
	bool current = inputs.mValid &&
		SameBits ( &this->mScale, &inputs.mValues [ 0 ], sizeof ( this->mScale )) &&
		SameBits ( &this->mRot, &inputs.mValues [ 3 ], sizeof ( this->mRot )) &&
		SameBits ( s, &inputs.mValues [ 6 ], sizeof ( this->mShear ));
	if ( current ) return;

	USAffine3D linear;
	linear.SetScaleRotateTranslate (
		this->mScale.mX, this->mScale.mY, this->mScale.mZ,
		this->mRot.mX * DEGREES_TO_RADIANS, this->mRot.mY * DEGREES_TO_RADIANS, this->mRot.mZ * DEGREES_TO_RADIANS,
		-0.0f, -0.0f, -0.0f
	);
	USAffine3D shear = {{ 1.0f, s [ 0 ], s [ 1 ], s [ 2 ], 1.0f, s [ 3 ], s [ 4 ], s [ 5 ], 1.0f, 0.0f, 0.0f, 0.0f }};
	linear.Multiply ( shear, linear );

	std::memcpy ( &inputs.mValues [ 0 ], &this->mScale, sizeof ( this->mScale ));
	std::memcpy ( &inputs.mValues [ 3 ], &this->mRot, sizeof ( this->mRot ));
	std::memcpy ( &inputs.mValues [ 6 ], s, sizeof ( this->mShear ));
	inputs.mValid = true;
	std::memcpy ( this->mLinearPart.mAxes, linear.m, sizeof ( this->mLinearPart.mAxes ));
	std::memcpy ( this->mLinearPart.mLocBase, &linear.m [ 9 ], sizeof ( this->mLinearPart.mLocBase ));
}

//----------------------------------------------------------------//
// T ( location ) · Rz · Ry · Rx · S ( scale ) · Shear, the shear acting on
// model coordinates first: the linear part's axes, and its sum added to
// the location.
void KGETransform::BuildLocalMtx ( USAffine3D& mtx ) {

	const LinearPart& part = this->UpdateLinearPart ();
	std::memcpy ( mtx.m, part.mAxes, sizeof ( part.mAxes ));
	mtx.m [ 9 ] = part.mLocBase [ 0 ] + this->mLoc.mX;
	mtx.m [ 10 ] = part.mLocBase [ 1 ] + this->mLoc.mY;
	mtx.m [ 11 ] = part.mLocBase [ 2 ] + this->mLoc.mZ;
}

//----------------------------------------------------------------//
// The parent, offset, attached matrix and pivot applied in turn.
void KGETransform::BuildLinkedTransforms () {

	bool linked = this->HasPullLinks ();
	bool pivoted = this->IsPivoted ();

	USAffine3D mtx;
	this->BuildLocalMtx ( mtx );

	if ( this->mAttachedMtx ) {
		mtx.Multiply ( mtx, *this->mAttachedMtx );
	}

	if ( linked ) {
		this->ApplyInheritance ( mtx );
	}
	this->ApplyOffset ( mtx, linked );

	if ( pivoted ) {
		USAffine3D pivot = {{ 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -this->mPiv.mX, -this->mPiv.mY, -this->mPiv.mZ }};
		mtx.Multiply ( pivot, mtx );
	}

	this->SetLocalToWorldMtx ( mtx );
}

//----------------------------------------------------------------//
// A z rotation outside [0, 360) is brought back into it.
void KGETransform::WrapRotation () {

	float& rz = this->mRot.mZ;
	rz = ( rz >= 360.0f ) ? std::fmod ( rz, 360.0f ) : std::fmod ( rz, 360.0f ) + 360.0f;
	this->mLinearChanged = true;
}

//----------------------------------------------------------------//
// The float attributes by index: pivot, location, rotation, scale; every
// operation on a rotation or scale marks the linear part.
KGEFloatAttr KGETransform::FloatAttr ( u32 index ) {

	VectorField field = FloatAttrVector ( index );
	bool linear = ( field == &KGETransform::mRot ) || ( field == &KGETransform::mScale );
	return KGEFloatAttr ( Component ( this->*field, index % 3 ), KGEFloatAttr::PLAIN, linear ? &this->mLinearChanged : nullptr );
}

//----------------------------------------------------------------//
KGETransform::VectorField KGETransform::FloatAttrVector ( u32 index ) {

	static const VectorField sFields [] = { &KGETransform::mPiv, &KGETransform::mLoc, &KGETransform::mRot, &KGETransform::mScale };
	return sFields [( index / 3 ) % 4 ];
}

//----------------------------------------------------------------//
KGEFloatAttr KGETransform::FindFloatAttr ( u32 attrID ) {

	if ( !IsAttrOf < KGETransform >( attrID ) || ( AttrIndex ( attrID ) >= ATTR_ROTATE_QUAT )) return KGETransformBase::FindFloatAttr ( attrID );
	return this->FloatAttr ( AttrIndex ( attrID ));
}

//----------------------------------------------------------------//
// Every writer of a vector field passes here before writing.
void KGETransform::MarkIfLinear ( VectorField field ) {
	if (( field == &KGETransform::mRot ) || ( field == &KGETransform::mScale )) {
		this->mLinearChanged = true;
	}
}

//----------------------------------------------------------------//
void KGETransform::GetBillboardMtx ( USAffine3D& out, const USAffine3D& billboard ) const {

	USAffine3D rotScale = this->GetLocalToWorldMtx ();
	rotScale.m [ 9 ] = rotScale.m [ 10 ] = rotScale.m [ 11 ] = 0.0f;

	KGEAttrVec3D worldPivot = this->mPiv;
	this->GetLocalToWorldMtx ().Transform ( worldPivot );

	out.Multiply ( rotScale, billboard );

	KGEAttrVec3D pivot = this->mPiv;
	out.Transform ( pivot );
	out.m [ 9 ] = worldPivot.mX - pivot.mX;
	out.m [ 10 ] = worldPivot.mY - pivot.mY;
	out.m [ 11 ] = worldPivot.mZ - pivot.mZ;
}

//----------------------------------------------------------------//
KGETransform::KGETransform () {
	KGE_PIN_OFFSET ( KGETransform, mLoc, 92, "the location is read with the pivot, on the second line" );
	KGE_PIN_OFFSET ( KGETransform, mScale, 168, "what an update reads ends with the linear part, inside the first three lines" );
	RTTI_BEGIN
		RTTI_EXTEND ( KGETransformBase )
	RTTI_END
}

//----------------------------------------------------------------//
// The matrix linked to one of the inherit or offset attributes, if any.
USAffine3D* KGETransform::LinkedTransform ( u32 index ) {
	return this->GetLinkedTransform ( AttrID < KGETransform >( index ), nullptr );
}

//----------------------------------------------------------------//
// Missing keys read as 0, the scales as 1; nothing is scheduled.
void KGETransform::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {

	if ( !state.IsOfType ( -1, LUA_TTABLE )) return;

	this->mPiv.mX = ReadNumberField ( state, "mPiv.mX", 0.0f );
	this->mPiv.mY = ReadNumberField ( state, "mPiv.mY", 0.0f );
	this->mLoc.mX = ReadNumberField ( state, "mLoc.mX", 0.0f );
	this->mLoc.mY = ReadNumberField ( state, "mLoc.mY", 0.0f );
	this->mScale.mX = ReadNumberField ( state, "mScale.mX", 1.0f );
	this->mScale.mY = ReadNumberField ( state, "mScale.mY", 1.0f );
	this->mRot.mZ = ReadNumberField ( state, "mDegrees", 0.0f );
	this->mLinearChanged = true;
}

//----------------------------------------------------------------//
// The placement in the plane only: z components, x and y rotation and
// shear are not kept.
void KGETransform::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {

	if ( !state.IsOfType ( -1, LUA_TTABLE )) return;

	WriteNumberField ( state, "mPiv.mX", this->mPiv.mX );
	WriteNumberField ( state, "mPiv.mY", this->mPiv.mY );
	WriteNumberField ( state, "mLoc.mX", this->mLoc.mX );
	WriteNumberField ( state, "mLoc.mY", this->mLoc.mY );
	WriteNumberField ( state, "mScale.mX", this->mScale.mX );
	WriteNumberField ( state, "mScale.mY", this->mScale.mY );
	WriteNumberField ( state, "mDegrees", this->mRot.mZ );
}

//================================================================//
// KGETransform: Lua
//================================================================//

//----------------------------------------------------------------//
void KGETransform::RegisterClassTable ( KGELuaState& state ) {

	KGETransformBase::RegisterClassTable ( state );

	static const char* const sNames [ TOTAL_ATTRIBUTES ] = {
		"ATTR_X_PIV", "ATTR_Y_PIV", "ATTR_Z_PIV",
		"ATTR_X_LOC", "ATTR_Y_LOC", "ATTR_Z_LOC",
		"ATTR_X_ROT", "ATTR_Y_ROT", "ATTR_Z_ROT",
		"ATTR_X_SCL", "ATTR_Y_SCL", "ATTR_Z_SCL",
		"ATTR_ROTATE_QUAT", "ATTR_TRANSLATE",
		"INHERIT_LOC", "INHERIT_LOCROT", "INHERIT_TRANSFORM",
		"OFFSET_LOC", "OFFSET_SCL", "OFFSET_TRANSFORM",
	};
	for ( u32 index = 0; index < TOTAL_ATTRIBUTES; ++index ) {
		state.SetConstant ( -1, sNames [ index ], AttrID < KGETransform >( index ));
	}
}

//----------------------------------------------------------------//
void KGETransform::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETransformBase::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "addLoc",             _addLoc },
		{ "addPiv",             _addPiv },
		{ "addRot",             _addRot },
		{ "addScl",             _addScl },
		{ "getLoc",             _getLoc },
		{ "getPiv",             _getPiv },
		{ "getRot",             _getRot },
		{ "getScl",             _getScl },
		{ "modelToWorld",       _modelToWorld },
		{ "move",               _move },
		{ "moveLoc",            _moveLoc },
		{ "movePiv",            _movePiv },
		{ "moveRot",            _moveRot },
		{ "moveScl",            _moveScl },
		{ "seek",               _seek },
		{ "seekLoc",            _seekLoc },
		{ "seekPiv",            _seekPiv },
		{ "seekRot",            _seekRot },
		{ "seekScl",            _seekScl },
		{ "setLoc",             _setLoc },
		{ "setParent",          _setParent },
		{ "setPiv",             _setPiv },
		{ "setRot",             _setRot },
		{ "setScl",             _setScl },
		{ "setShearByX",        _setShearByX },
		{ "setShearByY",        _setShearByY },
		{ "setShearByZ",        _setShearByZ },
		{ "worldToModel",       _worldToModel },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// The body of transform:addLoc, addPiv and addRot ( [ dx, [ dy, [ dz ]]]).
int KGETransform::AddVector ( lua_State* L, VectorField field ) {
	KGE_LUA_SETUP ( KGETransform, "U" )
	KGEAttrVec3D delta;
	if ( !KGENumberArgs::ReadFiniteVec3 ( state, 2, { 0.0f, 0.0f, 0.0f }, delta )) return 0;

	self->MarkIfLinear ( field );
	( self->*field ).Add ( delta );
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// The body of transform:getLoc, getPiv, getRot and getScl.
int KGETransform::GetVector ( lua_State* L, VectorField field ) {
	KGE_LUA_SETUP ( KGETransform, "U" )

	return state.PushVec3 ( self->*field );
}

//----------------------------------------------------------------//
// The body of transform:modelToWorld and worldToModel.
int KGETransform::MapPoint ( lua_State* L, bool toWorld ) {
	KGE_LUA_SETUP ( KGETransform, "U" )
	KGEAttrVec3D point;
	if ( !KGENumberArgs::ReadFiniteVec3 ( state, 2, { 0.0f, 0.0f, 0.0f }, point )) return 0;
	( toWorld ? self->GetLocalToWorldMtx () : self->GetWorldToLocalMtx ()).Transform ( point );
	return state.PushVec3 ( point );
}

//----------------------------------------------------------------//
// The float attributes first ... first + count - 1, in argument order.
int KGETransform::MoveAttrs ( lua_State* L, u32 first, u32 count, bool seek ) {
	KGE_LUA_SETUP ( KGETransform, "U" )

	EaseChannel channels [ ATTR_ROTATE_QUAT ];
	for ( u32 i = 0; i < count; ++i ) {
		u32 index = first + i;
		VectorField field = FloatAttrVector ( index );
		self->MarkIfLinear ( field );
		channels [ i ] = { AttrID < KGETransform >( index ), &Component ( self->*field, index % 3 ), index >= ATTR_X_SCL ? 1.0f : 0.0f };
	}
	return PushEaseMove ( state, *self, channels, count, seek );
}

//----------------------------------------------------------------//
// The body of transform:setShearByX, setShearByY and setShearByZ.
int KGETransform::SetShearPair ( lua_State* L, u32 first ) {
	KGE_LUA_SETUP ( KGETransform, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 3 )) return 0;

	self->SetShear ( first, state.ValueOr < float >( 2, 0.0f ));
	self->SetShear ( first + 1, state.ValueOr < float >( 3, 0.0f ));
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// The body of transform:setLoc, setPiv and setRot.
// An argument that is not a number stores nothing.
int KGETransform::SetVector ( lua_State* L, VectorField field ) {
	KGE_LUA_SETUP ( KGETransform, "U" )
	KGEAttrVec3D vec;
	if ( !KGENumberArgs::ReadFiniteVec3 ( state, 2, { 0.0f, 0.0f, 0.0f }, vec )) return 0;

	self->MarkIfLinear ( field );
	self->*field = vec;
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: transform:addLoc ( [ dx, [ dy, [ dz ]]])
int KGETransform::_addLoc ( lua_State* L ) {
	return AddVector ( L, &KGETransform::mLoc );
}

//----------------------------------------------------------------//
// lua: transform:addPiv ( [ dx, [ dy, [ dz ]]])
int KGETransform::_addPiv ( lua_State* L ) {
	return AddVector ( L, &KGETransform::mPiv );
}

//----------------------------------------------------------------//
// lua: transform:addRot ( [ rx, [ ry, [ rz ]]])
int KGETransform::_addRot ( lua_State* L ) {
	return AddVector ( L, &KGETransform::mRot );
}

//----------------------------------------------------------------//
// lua: transform:addScl ( [ dx, [ dy, [ dz ]]])
// dy defaults to dx, dz to 0.
int KGETransform::_addScl ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETransform, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 4 )) return 0;

	float dx = state.ValueOr < float >( 2, 0.0f );
	self->mLinearChanged = true;
	self->mScale.mX += dx;
	self->mScale.mY += state.ValueOr < float >( 3, dx );
	self->mScale.mZ += state.ValueOr < float >( 4, 0.0f );
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: x, y, z = transform:getLoc ()
int KGETransform::_getLoc ( lua_State* L ) {
	return GetVector ( L, &KGETransform::mLoc );
}

//----------------------------------------------------------------//
// lua: x, y, z = transform:getPiv ()
int KGETransform::_getPiv ( lua_State* L ) {
	return GetVector ( L, &KGETransform::mPiv );
}

//----------------------------------------------------------------//
// lua: rx, ry, rz = transform:getRot ()
int KGETransform::_getRot ( lua_State* L ) {
	return GetVector ( L, &KGETransform::mRot );
}

//----------------------------------------------------------------//
// lua: sx, sy, sz = transform:getScl ()
int KGETransform::_getScl ( lua_State* L ) {
	return GetVector ( L, &KGETransform::mScale );
}

//----------------------------------------------------------------//
// lua: x, y, z = transform:modelToWorld ( [ x, [ y, [ z ]]])
int KGETransform::_modelToWorld ( lua_State* L ) {
	return MapPoint ( L, true );
}

//----------------------------------------------------------------//
// lua: driver = transform:move ( dx, dy, dz, rx, ry, rz, sx, sy, sz, [ length, [ easeType ]])
int KGETransform::_move ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_LOC, 9, false );
}

//----------------------------------------------------------------//
// lua: driver = transform:moveLoc ( dx, dy, dz, [ length, [ easeType ]])
int KGETransform::_moveLoc ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_LOC, 3, false );
}

//----------------------------------------------------------------//
// lua: driver = transform:movePiv ( dx, dy, dz, [ length, [ easeType ]])
int KGETransform::_movePiv ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_PIV, 3, false );
}

//----------------------------------------------------------------//
// lua: driver = transform:moveRot ( rx, ry, rz, [ length, [ easeType ]])
int KGETransform::_moveRot ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_ROT, 3, false );
}

//----------------------------------------------------------------//
// lua: driver = transform:moveScl ( sx, sy, sz, [ length, [ easeType ]])
int KGETransform::_moveScl ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_SCL, 3, false );
}

//----------------------------------------------------------------//
// lua: driver = transform:seek ( x, y, z, rx, ry, rz, sx, sy, sz, [ length, [ easeType ]])
int KGETransform::_seek ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_LOC, 9, true );
}

//----------------------------------------------------------------//
// lua: driver = transform:seekLoc ( x, y, z, [ length, [ easeType ]])
int KGETransform::_seekLoc ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_LOC, 3, true );
}

//----------------------------------------------------------------//
// lua: driver = transform:seekPiv ( x, y, z, [ length, [ easeType ]])
int KGETransform::_seekPiv ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_PIV, 3, true );
}

//----------------------------------------------------------------//
// lua: driver = transform:seekRot ( rx, ry, rz, [ length, [ easeType ]])
int KGETransform::_seekRot ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_ROT, 3, true );
}

//----------------------------------------------------------------//
// lua: driver = transform:seekScl ( sx, sy, sz, [ length, [ easeType ]])
int KGETransform::_seekScl ( lua_State* L ) {
	return MoveAttrs ( L, ATTR_X_SCL, 3, true );
}

//----------------------------------------------------------------//
// lua: transform:setLoc ( [ x, [ y, [ z ]]])
int KGETransform::_setLoc ( lua_State* L ) {
	return SetVector ( L, &KGETransform::mLoc );
}

//----------------------------------------------------------------//
// lua: transform:setParent ( [ parent ])
// Anything but a node removes the parent; the call schedules nothing.
int KGETransform::_setParent ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETransform, "U" )

	KGENode* parent = state.GetObjectArg < KGENode >( 2, true );
	self->SetAttrLink ( AttrID < KGETransform >( INHERIT_TRANSFORM ), parent, AttrID < KGETransformBase >( TRANSFORM_TRAIT ));
	return 0;
}

//----------------------------------------------------------------//
// lua: transform:setPiv ( [ x, [ y, [ z ]]])
int KGETransform::_setPiv ( lua_State* L ) {
	return SetVector ( L, &KGETransform::mPiv );
}

//----------------------------------------------------------------//
// lua: transform:setRot ( [ rx, [ ry, [ rz ]]])
int KGETransform::_setRot ( lua_State* L ) {
	return SetVector ( L, &KGETransform::mRot );
}

//----------------------------------------------------------------//
// lua: transform:setScl ( [ x, [ y, [ z ]]])
// y and z default to x.
int KGETransform::_setScl ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETransform, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 4 )) return 0;

	float x = state.ValueOr < float >( 2, 0.0f );
	self->SetScl ( x, state.ValueOr < float >( 3, x ), state.ValueOr < float >( 4, x ));
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: transform:setShearByX ( [ s0, [ s1 ]])
int KGETransform::_setShearByX ( lua_State* L ) {
	return SetShearPair ( L, 0 );
}

//----------------------------------------------------------------//
// lua: transform:setShearByY ( [ s0, [ s1 ]])
int KGETransform::_setShearByY ( lua_State* L ) {
	return SetShearPair ( L, 2 );
}

//----------------------------------------------------------------//
// lua: transform:setShearByZ ( [ s0, [ s1 ]])
int KGETransform::_setShearByZ ( lua_State* L ) {
	return SetShearPair ( L, 4 );
}

//----------------------------------------------------------------//
// lua: x, y, z = transform:worldToModel ( [ x, [ y, [ z ]]])
int KGETransform::_worldToModel ( lua_State* L ) {
	return MapPoint ( L, false );
}
