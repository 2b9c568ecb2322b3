/*
 * Checks KGETextStyle from scripts and from C++: its defaults, its setters' handling of missing
 * and bad numbers, its hold on the font and what a copy takes over. The script tests assert inside
 * Lua, so a failure shows as a script error. The C++ test follows the font's reference count as
 * styles take and give up the font, and uses a KGETextStyleState snapshot to tell which changes
 * call for a new layout.
 */
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "kgecore/text/KGETextStyle.h"
#include "support/LuaScriptFixture.h"

namespace {

class KGETextStyleTest : public LuaScriptFixture {
protected:

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		RegisterClass < KGEFont >();
		RegisterClass < KGETextStyle >();
		RegisterLogFunctions ();
	}
};

//----------------------------------------------------------------//
TEST_F ( KGETextStyleTest, ScriptsSetFontSizeScaleAndColour ) {

	// With a second argument the size is multiplied by it over 72: 12 * 144 / 72 = 24. Setting an
	// object that isn't a font logs its type and also clears the font held before.
	Script ( R"(
		local style = KGETextStyle.new ()
		assert ( style:getFont () == nil and style:getSize () == 0 and style:getScale () == 1 )
		local r, g, b, a = style:getColor ()
		assert ( r == 1 and g == 1 and b == 1 and a == 1 )

		style:setSize ( 12 )
		assert ( style:getSize () == 12 )
		style:setSize ( 12, 144 )
		assert ( style:getSize () == 24 )

		style:setColor ( 1, 0, 0 )
		r, g, b, a = style:getColor ()
		assert ( r == 1 and g == 0 and b == 0 and a == 1 )
		style:setScale ( 2 )
		assert ( style:getScale () == 2 )
		style:setScale ()
		assert ( style:getScale () == 1 )

		local font = KGEFont.new ()
		style:setFont ( font )
		assert ( style:getFont () == font )
		clearLog ()
		style:setFont ( style )
		assert ( style:getFont () == nil and logged ( 'KGETextStyle' ))
		assert ( style.setLoc == nil and style.scheduleUpdate == nil )
	)" );
}

//----------------------------------------------------------------//
// Missing arguments read as their defaults with the type check on; numbers
// that are not finite or out of a float's range, or a size that overflows,
// are refused and logged as what they are.
TEST_F ( KGETextStyleTest, MissingArgumentsTakeDefaultsAndNonFiniteNumbersAreRefused ) {

	// Each refused entry holds the expected log text, the method and then its arguments, which
	// unpack passes on from the third item. 1e30 fits a float, but the product of two doesn't, so
	// that size is refused for its result; 2 ^ 200 is already too large by itself.
	Script ( R"(
		local style = KGETextStyle.new ()
		style:setSize ( 12 )
		style:setSize ()
		assert ( style:getSize () == 0, 'missing points read as 0' )
		style:setColor ( 0.5, 0.5, 0.5, 0.5 )
		style:setColor ()
		local r, g, b, a = style:getColor ()
		assert ( r == 0 and g == 0 and b == 0 and a == 1, 'missing colour components' )

		style:setSize ( 12 )
		style:setScale ( 2 )
		local finite, range = 'not a finite number', 'out of range'
		local refused = {
			{ finite, 'setSize', 0 / 0 }, { finite, 'setSize', 1 / 0 }, { finite, 'setSize', 12, -1 / 0 },
			{ 'finite', 'setSize', 1e30, 1e30 }, { range, 'setSize', 2 ^ 200 }, { finite, 'setScale', 0 / 0 },
			{ finite, 'setScale', 1 / 0 }, { finite, 'setScale', -1 / 0 }, { finite, 'setColor', 0 / 0, 0, 0 },
		}
		for _, call in ipairs ( refused ) do
			clearLog ()
			style [ call [ 2 ]]( style, unpack ( call, 3 ))
			assert ( logged ( call [ 1 ]), call [ 2 ] .. ' ' .. tostring ( call [ 3 ]) .. ' logs ' .. call [ 1 ])
		end
		assert ( style:getSize () == 12 and style:getScale () == 2, 'refused values change nothing' )
		r, g, b, a = style:getColor ()
		assert ( r == 0 and g == 0 and b == 0 and a == 1, 'refused colour changes nothing' )
	)" );
}

//----------------------------------------------------------------//
TEST_F ( KGETextStyleTest, TheFontIsRetainedOnceAndCopiesKeepTheirScale ) {

	KGEFont* font = new KGEFont ();
	font->Retain ();
	KGETextStyle* source = new KGETextStyle ();
	source->Retain ();
	source->SetFont ( font );
	source->SetFont ( font );
	// One reference is the test's and one the style's; setting the same font again must not add
	// another.
	EXPECT_EQ ( font->GetRefCount (), 2u );
	source->SetSize ( 16.0f );
	source->mScale = 2.0f;
	source->mColor = 0x800000FF;

	KGETextStyle* copy = new KGETextStyle ();
	copy->Retain ();
	copy->Init ( *source );
	EXPECT_EQ ( copy->GetFont (), font );
	EXPECT_EQ ( copy->mSize, 16.0f );
	EXPECT_EQ ( copy->mColor, 0x800000FFu );
	// Init takes over font, size and colour but not scale: the copy stays at the default 1
	// although the source has 2.
	EXPECT_EQ ( copy->mScale, 1.0f );
	EXPECT_EQ ( font->GetRefCount (), 3u );

	KGETextStyleState snapshot = *copy;
	snapshot.mScale = 3.0f;
	snapshot.mColor = 0;
	// Differences in scale and colour alone don't ask for a new layout; the size changed next
	// does.
	EXPECT_FALSE ( snapshot.NeedsLayout ( *copy ));
	snapshot.mSize = 12.0f;
	EXPECT_TRUE ( snapshot.NeedsLayout ( *copy ));

	// Glyphs are asked at the style's size; without a font nothing is asked.
	font->SetCache ( new KGEGlyphCache ());
	copy->AffirmGlyph ( 'a' );
	ASSERT_TRUE ( font->GetGlyphSet ( 16.0f ));
	// The request creates the set for size 16 and leaves it pending, with no glyph processed yet.
	EXPECT_TRUE ( font->GetGlyphSet ( 16.0f )->mPending );
	KGETextStyle bare;
	bare.AffirmGlyph ( 'a' );

	copy->Release ();
	source->Release ();
	// Both styles have given their references back. The snapshot is still in scope, so it holds no
	// counted reference to the font.
	EXPECT_EQ ( font->GetRefCount (), 1u );
	font->Release ();
}

} // namespace
