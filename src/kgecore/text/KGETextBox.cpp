#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGETextBox.h"

//================================================================//
// KGETextBox
//================================================================//

//----------------------------------------------------------------//
void KGETextBox::AddLine ( u32 start, u32 size, const USRect& rect, float ascent ) {
	this->mLines.push_back ( KGETextLineRecord { start, size, rect, ascent });
}

//----------------------------------------------------------------//
void KGETextBox::AddSpan ( u32 base, u32 top, KGETextStyle& style ) {
	this->mSpans.push_back ( KGETextSpanRecord { base, top, &style });
}

//----------------------------------------------------------------//
// The sprite takes the style's colour as it is now.
void KGETextBox::AddSprite ( u32 index, const KGEGlyph& glyph, KGETextStyle& style, float x, float y, float scale ) {

	KGEFont* font = style.GetFont ();
	KGETextureBase* texture = font ? font->GetGlyphTexture ( glyph ) : nullptr;
	this->mSprites.push_back ( KGETextSpriteRecord { &glyph, &style, texture, index, x, y, scale, style.mColor, 0 });
}

//----------------------------------------------------------------//
void KGETextBox::AssignText ( const char* text ) {

	this->mText = text ? text : "";
	this->ResetStyling ();
}

//----------------------------------------------------------------//
// The new style is held before the old one is let go.
void KGETextBox::BindStyle ( const char* name, KGETextStyle* style ) {

	std::string key = name ? name : "";
	auto found = this->mStyleTable.find ( key );
	KGETextStyle* old = found != this->mStyleTable.end () ? found->second.mStyle : nullptr;
	if ( old == style ) return;

	if ( style ) {
		this->HoldStyle ( *style );
	}
	if ( old ) {
		this->LetGoOfStyle ( *old );
	}
	if ( !style ) {
		this->mStyleTable.erase ( key );
		return;
	}
	KGETextStyleRef& ref = this->mStyleTable [ key ];
	ref.mStyle = style;
	ref.UpdateSnapshot ();
}

//----------------------------------------------------------------//
// A slot beyond the reserved ones is refused.
void KGETextBox::BindCurve ( u32 slot, KGEAnimCurve* curve ) {

	if ( slot >= this->mCurves.size ()) return;
	this->RetainMember ( curve );
	this->ReleaseMember ( this->mCurves [ slot ]);
	this->mCurves [ slot ] = curve;
}

//----------------------------------------------------------------//
void KGETextBox::ClearLayout () {

	this->mLines.clear ();
	this->mSprites.clear ();
}

//----------------------------------------------------------------//
KGETextStyle& KGETextBox::CopyStyle ( KGETextStyle& style ) {

	KGETextStyle* copy = new KGETextStyle ();
	copy->Init ( style );
	this->HoldStyle ( *copy );
	KGETextStyleRef ref;
	ref.mStyle = copy;
	ref.UpdateSnapshot ();
	this->mColoredStyles.push_back ( ref );
	return *copy;
}

//----------------------------------------------------------------//
KGETextStyle* KGETextBox::FindStyle ( const char* name ) {

	auto found = this->mStyleTable.find ( name ? name : "" );
	if ( found == this->mStyleTable.end ()) {
		found = this->mStyleTable.find ( "" );
	}
	return found != this->mStyleTable.end () ? found->second.mStyle : nullptr;
}

//----------------------------------------------------------------//
void KGETextBox::HoldStyle ( KGETextStyle& style ) {

	this->SetNodeLink ( style );
	this->RetainMember ( &style );
}

//----------------------------------------------------------------//
KGETextBox::KGETextBox () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGENode )
	RTTI_END
}

//----------------------------------------------------------------//
KGETextBox::~KGETextBox () {

	this->ReserveCurveSlots ( 0 );
	this->ResetStyling ();
	for ( auto& entry : this->mStyleTable ) {
		this->LetGoOfStyle ( *entry.second.mStyle );
	}
	this->mStyleTable.clear ();
}

//----------------------------------------------------------------//
void KGETextBox::LetGoOfStyle ( KGETextStyle& style ) {

	this->ClearNodeLink ( style );
	this->ReleaseMember ( &style );
}

//----------------------------------------------------------------//
void KGETextBox::ReserveCurveSlots ( u32 count ) {

	for ( KGEAnimCurve* curve : this->mCurves ) {
		this->ReleaseMember ( curve );
	}
	this->mCurves.assign ( count, nullptr );
}

//----------------------------------------------------------------//
void KGETextBox::ResetStyling () {

	for ( KGETextStyleRef& ref : this->mColoredStyles ) {
		this->LetGoOfStyle ( *ref.mStyle );
	}
	this->mColoredStyles.clear ();
	this->mSpans.clear ();
}

//================================================================//
// KGETextBox: Lua
//================================================================//

//----------------------------------------------------------------//
// The layout core has no Lua face of its own yet, nor does it offer the
// node's.
void KGETextBox::RegisterInterfaceTable ( KGELuaState& state ) {
	KGELuaObject::RegisterInterfaceTable ( state );
}
