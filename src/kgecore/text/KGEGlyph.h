#ifndef KGE_GLYPH_H
#define KGE_GLYPH_H

#include "uslscore/math/USRect.h"
#include "uslscore/util/USLeanArray.h"

class KGEGfxDevice;
class KGELuaState;
class KGETextureBase;

//================================================================//
// KGEGlyphKern
//================================================================//
// The shift of the pen before one following code.
struct KGEGlyphKern {
	float       mX;         // added to the pen, times the drawing scale
	float       mY;         // kept, not applied by the layout
	u32         mName;      // the following code
};

//================================================================//
// KGEGlyph
//================================================================//
// One character code at one size of a font: its pixel box and where the box
// sits against the pen (y grows downward; mBearingY measures up from the
// baseline to the top of the box), the pen's advance, where the pixels lie
// in the page mPageID of the font's glyph cache, and the kerning against
// the codes that may follow. Its glyph set holds it by value at a fixed
// address and links it into one of its lists through mNext.
class KGEGlyph {
public:

	static constexpr u32 NO_PAGE = 0xFFFFFFFF;
	static constexpr u32 NO_CODE = 0xFFFFFFFF;
	// The most kerning entries one build pass of a font gathers for a glyph.
	static constexpr u32 MAX_KERN_TABLE_SIZE = 512;

	u32                 mCode = NO_CODE;
	u32                 mPageID = NO_PAGE;
	float               mWidth = 0.0f;
	float               mHeight = 0.0f;
	float               mAdvanceX = 0.0f;
	float               mBearingX = 0.0f;
	float               mBearingY = 0.0f;
	u32                 mSrcX = 0;          // on the page, in pixels
	u32                 mSrcY = 0;
	USLeanArray < KGEGlyphKern > mKernTable;   // in no particular order
	KGEGlyph*           mNext = nullptr;    // not owned

	//----------------------------------------------------------------//
	// One quad for the pen at (x, y), the texture bound on unit 0; the
	// vertex format, shader, colour and blending are the caller's.
	void                Draw                ( KGETextureBase& texture, float x, float y, float scale ) const;
	// The same quad into the device's batch in its final colour, over the
	// texture the caller bound (a texture without a size samples nothing).
	void                WriteQuad           ( KGEGfxDevice& device, const KGETextureBase& texture, float x, float y, float scale ) const;
	// The first entry for the code, or no shift with the name NO_CODE.
	KGEGlyphKern        GetKerning          ( u32 code ) const;
	u32                 GetPageID           () const { return this->mPageID; }
	// The box for the pen at (x, y) at scale 1.
	USRect              GetRect             ( float x, float y ) const;
	// The glyph as the table at the stack top; keys missing or of another
	// type leave their fields as they are.
	void                SerializeIn         ( KGELuaState& state );
	void                SerializeOut        ( KGELuaState& state ) const;
	void                SetSourceLoc        ( u32 x, u32 y );

	                    KGEGlyph            () = default;
	                    KGEGlyph            ( const KGEGlyph& ) = delete;
	KGEGlyph&           operator =          ( const KGEGlyph& ) = delete;
};

#endif
