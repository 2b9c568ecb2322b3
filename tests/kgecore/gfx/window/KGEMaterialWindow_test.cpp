/*
 * Checks the path from a value set on a material to a pixel in the window. The test gives a small
 * shader one vec4 uniform, sets that uniform through the material by hashed name, and starts a
 * modifier that moves it from red towards blue. The device's render time drives the blend, so it
 * is set before the modifier is added and advanced before the draw.
 */
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "support/GLFixture.h"

namespace {

// Materials drawing in the window's GL.
class KGEMaterialWindowTest : public GLFixture {
};

//----------------------------------------------------------------//
// A shader value of the material, blended by a modifier, is the colour
// the fragment shader writes.
TEST_F ( KGEMaterialWindowTest, AMaterialValueReachesTheFragmentColour ) {

	KGEGlobals::GetOrCreate < KGEShaderMgr >();
	KGEShader* shader = new KGEShader ();
	KGEMaterial* material = new KGEMaterial ();
	material->Retain ();
	shader->SetSource (
		"attribute vec4 position; void main () { gl_Position = position; }\n",
		"uniform vec4 tint; void main () { gl_FragColor = tint; }\n"
	);
	shader->SetVertexAttribute ( 0, "position" );
	shader->ReserveUniforms ( 1 );
	shader->DeclareUniform ( 0, "tint", KGEShaderUniform::UNIFORM_VEC4 );
	material->SetShader ( shader );
	const float red [ 4 ] = { 1.0f, 0.0f, 0.0f, 1.0f };
	const float blue [ 4 ] = { 0.0f, 0.0f, 1.0f, 1.0f };
	material->SetShaderValueVec ( USHashedString ( "tint" ), red, 4 );
	mDevice->SetRenderTime ( 0.0, 0.0 );
	material->SetValueModifier ( USHashedString ( "pulse" ), USHashedString ( "tint" ), blue, 2.0f, 0.0f, 0, 1.0f, 1.0f );
	mDevice->SetRenderTime ( 1.0, 1.0 );

	mDevice->ClearTargets ();
	mDevice->ResetState ();
	mDevice->SetViewportToWindow ();
	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	mDevice->ApplyGfxState ( material );
	const float corners [ 3 ][ 2 ] = {{ -1.0f, -1.0f }, { 0.0f, -1.0f }, { -1.0f, 1.0f }};
	mDevice->BeginPrim ( GL_TRIANGLES );
	for ( const float* corner : corners ) {
		mDevice->WriteVertex ( corner [ 0 ], corner [ 1 ], 0.0f );
		mDevice->Write < u32 >( 0xffffffff );
	}
	mDevice->EndPrim ();
	mDevice->Flush ();

	// The low byte is red and bits 16 to 23 are blue. Halfway from red to blue, both stand near
	// 255 / 2, with 2 either way for rounding.
	u32 pixel = ReadPixel ( 4, GLWindow::HEIGHT - 4 );
	EXPECT_NEAR (( int )( pixel & 0xff ), 128, 2 ) << std::hex << pixel;
	EXPECT_NEAR (( int )(( pixel >> 16 ) & 0xff ), 128, 2 ) << std::hex << pixel;
	EXPECT_EQ ( ReadPixel ( GLWindow::WIDTH - 4, GLWindow::HEIGHT - 4 ), 0xff000000u );
	EXPECT_EQ ( mDevice->ReportGLErrors (), 0u );
	// Takes the shader off the device before the test gives up its hold on the material.
	mDevice->SetShader ( nullptr, false );
	material->Release ();
}

} // namespace
