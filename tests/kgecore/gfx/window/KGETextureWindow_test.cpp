/*
 * Builds texture files in memory, uploads them through KGETexture and compares the result with the
 * texels the file generator says it wrote. One test reads the levels back from GL, which covers
 * decoding, level selection and sizes; the other draws a textured quad and reads the window, which
 * covers orientation and sampling. Both compare channel by channel with a tolerance. The texture
 * LOD is static state shared by all textures, so it is set before an upload and put back after
 * each test.
 */
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "support/GLFixture.h"
#include "support/TextureFileWriter.h"

#include <cstdlib>

using namespace TextureFiles;

namespace {

typedef USMetaVec2D < float > Vec2;

//================================================================//
// KGETextureWindowTest
//================================================================//
// Generated texture files uploaded into a real context, every level read
// back from GL and drawn.
class KGETextureWindowTest : public GLFixture {
protected:

	// The LOD outlives the fixture; left at 1, it would make later tests upload without their
	// largest level.
	void TearDown () override {
		KGETextureBase::SetTextureLod ( 0 );
		GLFixture::TearDown ();
	}

	// Compares byte by byte, because a difference of the whole words would let one channel's error
	// carry into the next. Without alpha the loop stops at bit 24 and the top byte is ignored.
	static bool Near ( u32 a, u32 b, u32 tolerance, bool alpha ) {
		for ( int shift = 0; shift < ( alpha ? 32 : 24 ); shift += 8 ) {
			int d = ( int )(( a >> shift ) & 0xff ) - ( int )(( b >> shift ) & 0xff );
			if (( u32 )std::abs ( d ) > tolerance ) return false;
		}
		return true;
	}

	static std::unique_ptr < KGETexture > Upload ( const std::string& bytes ) {
		std::unique_ptr < KGETexture > texture ( new KGETexture ());
		USDataBuffer::Bytes block;
		block.Resize (( u32 )bytes.size ());
		memcpy ( block.Data (), bytes.data (), bytes.size ());
		texture->InitFromMemory ( block, "window" );
		// Creates the GL texture now, so that callers can check its state and read its levels
		// without drawing first.
		texture->AffirmGPU ();
		return texture;
	}

	// Every texel centre of every uploaded GL level against the file's
	// level of the same size; the count of texels that differ.
	static u32 CountWrongTexels ( KGETexture& texture, Layout layout, u32 firstLevel ) {
		u32 wrong = 0;
		KGERenderState::BindTexture ( GL_TEXTURE_2D, texture.GetGLTexID ());
		// The maximum level is an index, not a count, so the loop includes it.
		for ( s32 glLevel = 0; glLevel <= texture.GetMaxMipLevel (); ++glLevel ) {
			s32 width = 0, height = 0;
			glGetTexLevelParameteriv ( GL_TEXTURE_2D, glLevel, GL_TEXTURE_WIDTH, &width );
			glGetTexLevelParameteriv ( GL_TEXTURE_2D, glLevel, GL_TEXTURE_HEIGHT, &height );
			// Four bytes per texel, read as RGBA whatever the internal format, so one u32 holds
			// one texel and rows need no padding.
			std::vector < u32 > texels (( size_t )( width * height ));
			glGetTexImage ( GL_TEXTURE_2D, glLevel, GL_RGBA, GL_UNSIGNED_BYTE, texels.data ());
			for ( s32 y = 0; y < height; ++y ) {
				for ( s32 x = 0; x < width; ++x ) {
					// GL numbers its levels from 0 even when the file's first ones were left out.
					// With firstLevel 1, GL level 0 is held against file level 1.
					u32 want = Texel ( layout, x, y, firstLevel + glLevel );
					wrong += Near ( texels [ y * width + x ], want, 8, true ) ? 0 : 1;
				}
			}
		}
		return wrong;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGETextureWindowTest, EveryFormatUploadsEveryLevelAsWritten ) {

	// firstLevel is the file level that becomes GL level 0, and levels is the count expected in
	// GL. The 16 x 16 DXT5 file has 5 levels; LOD 1 skips one, leaving 4 that start at 8 x 8.
	struct Case { const char* name; std::string file; Layout layout; u32 lod; u32 firstLevel; s32 levels; };
	const Case cases [] = {
		{ "TEX RGB", Tex ({ 16, 8, KGETexHeader::TYPE_RGB, 5 }), RGB8, 0, 0, 5 },
		{ "TEX RGBA", Tex ({ 8, 8, KGETexHeader::TYPE_RGBA, 4 }), RGBA8, 0, 0, 4 },
		{ "TEX RGBA without high mip", Tex ({ 8, 8, KGETexHeader::TYPE_RGBA, 4, false, false, false }), RGBA8, 0, 1, 3 },
		{ "TEX DXT1", Tex ({ 16, 16, KGETexHeader::TYPE_DXT1, 5 }), DXT1, 0, 0, 5 },
		{ "TEX DXT3", Tex ({ 16, 8, KGETexHeader::TYPE_DXT3, 3 }), DXT3, 0, 0, 3 },
		{ "TEX DXT5, LOD 1", Tex ({ 16, 16, KGETexHeader::TYPE_DXT5, 5 }), DXT5, 1, 1, 4 },
		{ "DDS BGRA", Dds ( BGRA8, 8, 4, 4 ), RGBA8, 0, 0, 4 },
		{ "DDS BGRX", Dds ( BGRX8, 4, 4, 3 ), RGB8, 0, 0, 3 },
		{ "DDS BGR", Dds ( BGR8, 8, 8, 2 ), RGB8, 0, 0, 2 },
		{ "DDS 5551", Dds ( RGBA5551, 8, 8, 4 ), RGBA5551, 0, 0, 4 },
		{ "DDS 565", Dds ( RGB565, 4, 8, 4 ), RGB565, 0, 0, 4 },
		{ "DDS DXT1, 2 x 2 levels", Dds ( DXT1, 8, 8, 4 ), DXT1, 0, 0, 4 },
		{ "DDS DXT3", Dds ( DXT3, 8, 8, 1 ), DXT3, 0, 0, 1 },
		{ "DDS DXT5, mip count 0", Dds ( DXT5, 16, 8, 0 ), DXT5, 0, 0, 1 },
	};
	for ( const Case& c : cases ) {
		KGETextureBase::SetTextureLod ( c.lod );
		std::unique_ptr < KGETexture > texture = Upload ( c.file );
		ASSERT_EQ ( texture->GetState (), ( u32 )KGEGfxResource::STATE_READY ) << c.name;
		EXPECT_EQ ( texture->GetMaxMipLevel () + 1, c.levels ) << c.name;
		EXPECT_EQ ( CountWrongTexels ( *texture, c.layout, c.firstLevel ), 0u ) << c.name;
		EXPECT_EQ ( mDevice->ReportGLErrors (), 0u ) << c.name;
	}
}

//----------------------------------------------------------------//
// An 8 x 8 texture over the 64 x 64 window: each texel covers 8 x 8
// pixels, and the pixel at each texel's centre shows the texel.
TEST_F ( KGETextureWindowTest, ADrawnTextureShowsItsTexelsAtTheirCentres ) {

	struct Case { const char* name; std::string file; Layout layout; };
	const Case cases [] = {
		{ "TEX RGB", Tex ({ 8, 8, KGETexHeader::TYPE_RGB, 1 }), RGB8 },
		{ "DDS 565", Dds ( RGB565, 8, 8, 1 ), RGB565 },
		{ "DDS DXT1", Dds ( DXT1, 8, 8, 1 ), DXT1 },
	};
	KGEGlobals::GetOrCreate < KGEShaderMgr >();
	for ( const Case& c : cases ) {
		KGETexture texture;
		USDataBuffer::Bytes block;
		block.Resize (( u32 )c.file.size ());
		memcpy ( block.Data (), c.file.data (), c.file.size ());
		texture.InitFromMemory ( block, c.name );
		// Nearest filtering keeps neighbouring texels out of the pixel that is read.
		texture.SetMinMagFilter ( GL_NEAREST, GL_NEAREST );

		mDevice->ClearTargets ();
		mDevice->ResetState ();
		mDevice->SetViewportToWindow ();
		mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
		ASSERT_TRUE ( mDevice->SetTexture ( &texture, 0 )) << c.name;
		mDevice->UseBuiltInShader ( KGEShaderMgr::DECK2D_SHADER );
		mDevice->BeginPrim ( GL_TRIANGLES );
		const Vec2 corners [ 4 ] = {{ -1.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, -1.0f }, { -1.0f, -1.0f }};
		// v 0 goes with clip y 1, so the file's first row is drawn at the top of the window, where
		// ReadPixel starts counting y.
		const Vec2 uvs [ 4 ] = {{ 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }};
		mDevice->GetBatch ().WriteQuad ({ corners, uvs });
		mDevice->Flush ();

		u32 wrong = 0;
		for ( u32 y = 0; y < 8; ++y ) {
			for ( u32 x = 0; x < 8; ++x ) {
				// Texel 3 covers pixels 24 to 31 and is read at 3 * 8 + 4 = 28. Alpha is left out
				// of the comparison.
				wrong += Near ( ReadPixel ( x * 8 + 4, y * 8 + 4 ), Texel ( c.layout, x, y, 0 ), 8, false ) ? 0 : 1;
			}
		}
		EXPECT_EQ ( wrong, 0u ) << c.name;
		// The texture is a local of this pass, so the device must let go of it before it is
		// destroyed.
		mDevice->UnbindAllTextures ();
	}
}

} // namespace
