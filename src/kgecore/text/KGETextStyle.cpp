#include "kgecore/lua/KGENumberArgs.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGETextStyle.h"

//================================================================//
// KGETextStyle
//================================================================//

//----------------------------------------------------------------//
void KGETextStyle::AffirmGlyph ( u32 code ) {

	if ( this->mFont ) {
		this->mFont->AffirmGlyphs ( this->mSize, code );
	}
}

//----------------------------------------------------------------//
void KGETextStyle::Init ( KGETextStyle& source ) {

	this->SetFont ( source.mFont );
	this->mSize = source.mSize;
	this->mColor = source.mColor;
}

//----------------------------------------------------------------//
KGETextStyle::KGETextStyle () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGENode )
	RTTI_END
}

//----------------------------------------------------------------//
KGETextStyle::~KGETextStyle () {
	this->SetFont ( nullptr );
}

//----------------------------------------------------------------//
// The new font is retained before the old one is released.
void KGETextStyle::SetFont ( KGEFont* font ) {

	if ( font == this->mFont ) return;
	this->RetainMember ( font );
	this->ReleaseMember ( this->mFont );
	this->mFont = font;
}

//----------------------------------------------------------------//
void KGETextStyle::SetSize ( float size ) {

	if ( size != this->mSize ) {
		this->mSize = size;
	}
}

//================================================================//
// KGETextStyle: Lua
//================================================================//

//----------------------------------------------------------------//
// Only the style's own methods: the node's are not offered.
void KGETextStyle::RegisterInterfaceTable ( KGELuaState& state ) {

	KGELuaObject::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "getColor",           _getColor },
		{ "getFont",            _getFont },
		{ "getScale",           _getScale },
		{ "getSize",            _getSize },
		{ "setColor",           _setColor },
		{ "setFont",            _setFont },
		{ "setScale",           _setScale },
		{ "setSize",            _setSize },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: r, g, b, a = style:getColor ()
int KGETextStyle::_getColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextStyle, "U" )
	for ( u32 shift = 0; shift < 32; shift += 8 ) {
		state.PushFloat ( float (( self->mColor >> shift ) & 0xFF ) / 255.0f );
	}
	return 4;
}

//----------------------------------------------------------------//
// lua: font = style:getFont ()
int KGETextStyle::_getFont ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextStyle, "U" )
	if ( !self->mFont ) return 0;
	state.PushObject ( self->mFont );
	return 1;
}

//----------------------------------------------------------------//
// lua: scale = style:getScale ()
int KGETextStyle::_getScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextStyle, "U" )
	state.PushFloat ( self->mScale );
	return 1;
}

//----------------------------------------------------------------//
// lua: size = style:getSize ()
int KGETextStyle::_getSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextStyle, "U" )
	state.PushFloat ( self->mSize );
	return 1;
}

//----------------------------------------------------------------//
// lua: style:setColor ([ r, g, b [, a ]])
// Missing components read as 0, a missing alpha as 1. Takes effect when a
// text box next draws: no update is scheduled.
int KGETextStyle::_setColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextStyle, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 5 )) return 0;
	self->mColor = state.ReadColor32 ( 2, 0.0f, 0.0f, 0.0f, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: style:setFont ( font )
// Anything but a font leaves the style without one.
int KGETextStyle::_setFont ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextStyle, "U" )
	self->SetFont ( state.GetObjectArg < KGEFont >( 2, true ));
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: style:setScale ([ scale ])
// Takes effect at a text box's next layout, which this does not cause.
int KGETextStyle::_setScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextStyle, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;
	self->mScale = state.ValueOr < float >( 2, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: style:setSize ([ points [, dpi ]])
// The size is points * dpi / 72; missing points read as 0, and so do points
// of another type while type checks are off (a dpi as 72).
int KGETextStyle::_setSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextStyle, "U" )
	float size = 0.0f;
	if ( !KGEFont::ReadPointSize ( state, 2, size )) return 0;
	self->SetSize ( size );
	self->ScheduleUpdate ();
	return 0;
}
