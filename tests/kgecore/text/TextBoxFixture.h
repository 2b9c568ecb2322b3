#ifndef TESTS_TEXT_BOX_FIXTURE_H
#define TESTS_TEXT_BOX_FIXTURE_H

#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/text/KGETextBox.h"
#include "support/GfxDeviceFixture.h"
#include "support/TestFont.h"

#include <cstring>
#include <vector>

// Scripts with text boxes over the recording device. Globals: font, a
// static TestFontReader font of size 12 (glyphs 6 wide and 12 high
// standing 9 above the baseline, advancing 7; lines 15 high, ascent 9);
// font24, the same at size 24 alone; step ( seconds ), one simulation step
// (actions, then node updates); drawn ( textBox ), the quads its draw
// writes, in order, each { x = left, y = top, color = packed vertex colour };
// logged ( text ) and clearLog (); and the functions of helpers.lua.
// World coordinates are clip coordinates.
class TextBoxFixture : public GfxDeviceFixture {
protected:

	// One vertex as the quad brush writes it.
	struct Vertex {
		float   mX, mY, mZ, mW;
		float   mU, mV;
		u32     mColor;
	};

	//----------------------------------------------------------------//
	// The quads of the box's draw, from the recorder's last batch.
	static std::vector < Vertex > DrawBox ( KGETextBox& box ) {
		KGEGfxDevice& device = *KGEGfxDevice::Find ();
		device.Flush ();
		Current ().mGL->mDrawn.clear ();
		box.Draw ( -1 );
		device.Flush ();
		const std::vector < unsigned char >& bytes = Current ().mGL->mDrawn;
		std::vector < Vertex > vertices ( bytes.size () / sizeof ( Vertex ));
		if ( !vertices.empty ()) {
			memcpy ( vertices.data (), bytes.data (), vertices.size () * sizeof ( Vertex ));
		}
		return vertices;
	}

	static TextBoxFixture*& CurrentSlot () {
		static TextBoxFixture* current = nullptr;
		return current;
	}

	static TextBoxFixture& Current () { return *CurrentSlot (); }

	//----------------------------------------------------------------//
	static int _drawn ( lua_State* L ) {
		KGELuaState state ( L );
		KGETextBox* box = state.GetObjectArg < KGETextBox >( 1, false );
		if ( !box ) return luaL_error ( L, "drawn: no text box" );
		std::vector < Vertex > vertices = DrawBox ( *box );
		lua_newtable ( L );
		for ( size_t quad = 0; quad * 6 < vertices.size (); ++quad ) {
			float x = vertices [ quad * 6 ].mX;
			float y = vertices [ quad * 6 ].mY;
			for ( size_t i = 1; i < 6; ++i ) {
				x = std::min ( x, vertices [ quad * 6 + i ].mX );
				y = std::min ( y, vertices [ quad * 6 + i ].mY );
			}
			lua_newtable ( L );
			state.PushFloat ( x );
			lua_setfield ( L, -2, "x" );
			state.PushFloat ( y );
			lua_setfield ( L, -2, "y" );
			state.PushU32 ( vertices [ quad * 6 ].mColor );
			lua_setfield ( L, -2, "color" );
			lua_rawseti ( L, -2, ( int )quad + 1 );
		}
		return 1;
	}

	static int _step ( lua_State* L ) {
		KGEGlobals::Get < KGEActionMgr >()->Update (( float )luaL_checknumber ( L, 1 ));
		KGEGlobals::Get < KGENodeMgr >()->OnUpdate ();
		return 0;
	}

	//----------------------------------------------------------------//
	void PublishFont ( const char* name, float size ) {
		KGEFont* font = new KGEFont ();
		TestFontReader::Install ( *font, false );
		TestFontReader::AddGlyphSet ( *font, size );
		font->PushUserdata ( mState );
		lua_setglobal ( mState, name );
	}

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		CurrentSlot () = this;
		OpenContext ( 64, 64 );
		IdentityTransforms ();
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		KGEGlobals::GetOrCreate < KGEActionMgr >();
		RegisterClass < KGEAnimCurve >();
		RegisterClass < KGEFont >();
		RegisterClass < KGETextBox >();
		RegisterClass < KGETextStyle >();
		RegisterLogFunctions ();
		PublishFont ( "font", 12.0f );
		PublishFont ( "font24", 24.0f );
		lua_register ( mState, "drawn", _drawn );
		lua_register ( mState, "step", _step );
		ScriptFile ( "helpers.lua" );
	}

	void TearDown () override {
		CurrentSlot () = nullptr;
		GfxDeviceFixture::TearDown ();
	}

	// Runs one of the folder's scripts, which must finish without error.
	void ScriptFile ( const char* name ) {
		ScriptPath ( std::string ( TEXT_SCRIPT_DIR ) + name );
	}
};

#endif
