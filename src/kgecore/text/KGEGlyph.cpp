#include "kgecore/deck/KGEQuadBrush.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGETextureBase.h"
#include "kgecore/text/KGEGlyph.h"

//================================================================//
// KGEGlyph
//================================================================//

//----------------------------------------------------------------//
void KGEGlyph::Draw ( KGETextureBase& texture, float x, float y, float scale ) const {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->SetTexture ( &texture, 0 );

	float left = x + this->mBearingX * scale;
	float top = y - this->mBearingY * scale;
	float textureWidth = ( float )texture.GetWidth ();
	float textureHeight = ( float )texture.GetHeight ();

	KGEQuadBrush brush;
	brush.SetVerts ( left, top, left + this->mWidth * scale, top + this->mHeight * scale );
	if (( textureWidth > 0.0f ) && ( textureHeight > 0.0f )) {
		brush.SetUVs ( this->mSrcX / textureWidth, this->mSrcY / textureHeight, ( this->mSrcX + this->mWidth ) / textureWidth, ( this->mSrcY + this->mHeight ) / textureHeight );
	}
	else {
		brush.SetUVs ( 0.0f, 0.0f, 0.0f, 0.0f );
	}
	brush.Draw ();
}

//----------------------------------------------------------------//
USMetaVec2D < float > KGEGlyph::GetKerning ( u32 nextCode ) const {

	for ( const Kerning& kerning : this->mKernings ) {
		if ( kerning.mNextCode == nextCode ) return kerning.mOffset;
	}
	return USMetaVec2D < float > { 0.0f, 0.0f };
}
