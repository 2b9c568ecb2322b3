/*
 * Draws one textured quad on a real GL context while the GPU profiler captures a frame, then reads
 * the capture back as XML. The working directory is moved to a temporary one first, because the
 * capture file lands there and must be the only file in it. The capture is requested before the
 * frame begins, and further frames run before the file is looked for. The checks then go from the
 * zone to the events recorded inside it.
 */
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/profile/KGEGpuProfiler.h"
#include "support/GLFixture.h"
#include "support/TempDir.h"
#include "support/TextureFileWriter.h"
#include "zlcore/zl_dir.h"

#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace TextureFiles;

namespace {

typedef USMetaVec2D < float > Vec2;

class KGEGpuProfilerWindowTest : public GLFixture {};

//----------------------------------------------------------------//
// A textured quad drawn in a zone of a captured frame, on a real context
// with real timestamp queries: the capture holds the zone, the draw call and
// the texture bind and program use it caused (the deck shader has no
// uniforms of its own; uniform events are shown over the recorder).
TEST_F ( KGEGpuProfilerWindowTest, ACaptureRecordsTheBindsAndProgramsOfADraw ) {

	TempDir temp;
	ASSERT_EQ ( zl_chdir ( temp.Path ().c_str ()), 0 );
	KGEGlobals::GetOrCreate < KGEShaderMgr >();

	KGETexture texture;
	std::string file = Tex ({ 8, 8, KGETexHeader::TYPE_RGB, 1 });
	USDataBuffer::Bytes block;
	block.Resize (( u32 )file.size ());
	memcpy ( block.Data (), file.data (), file.size ());
	// The angle brackets in the name are deliberate: they must be escaped in the XML for the
	// document to parse and the name to come back unchanged.
	texture.InitFromMemory ( block, "captured <texture>" );

	KGEGpuProfiler& profiler = KGEGpuProfiler::Get ();
	profiler.RequestCapture ( true );
	profiler.BeginFrame ();
	{
		// The scope object closes the zone at the end of this block, which must come before
		// EndFrame. The capture names the zone by the second argument, "quad layer".
		KGEGpuZoneScope zone ( USHashedString ( "KGELayer" ), "quad layer" );
		mDevice->ClearTargets ();
		mDevice->ResetState ();
		mDevice->SetViewportToWindow ();
		mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
		ASSERT_TRUE ( mDevice->SetTexture ( &texture, 0 ));
		mDevice->UseBuiltInShader ( KGEShaderMgr::DECK2D_SHADER );
		mDevice->BeginPrim ( GL_TRIANGLES );
		// The corners run clockwise from the top left and span -1 to 1 on both axes; the texture
		// coordinates follow the same order, with v growing downwards.
		const Vec2 corners [ 4 ] = {{ -1.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, -1.0f }, { -1.0f, -1.0f }};
		const Vec2 uvs [ 4 ] = {{ 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }};
		mDevice->GetBatch ().WriteQuad ({ corners, uvs });
		// Flushed inside the block so that the draw call is issued while the zone is still open
		// and is recorded as its child.
		mDevice->Flush ();
	}
	profiler.EndFrame ();
	// Timestamp results arrive after the frame that asked for them, so empty frames give the
	// profiler time to collect them and write the file.
	for ( int i = 0; i < 3; ++i ) {
		profiler.BeginFrame ();
		profiler.EndFrame ();
	}
	// Done while the local texture still exists.
	mDevice->UnbindAllTextures ();

	std::vector < std::string > names;
	for ( const auto& entry : std::filesystem::directory_iterator ( temp.Path ())) names.push_back ( entry.path ().filename ().string ());
	ASSERT_EQ ( names.size (), 1u );
	std::ifstream stream ( temp.Path ( names [ 0 ]));
	std::stringstream text;
	text << stream.rdbuf ();
	std::string capture = text.str ();

	TiXmlDocument document;
	document.Parse ( capture.c_str ());
	ASSERT_FALSE ( document.Error ()) << document.ErrorDesc ();
	TiXmlElement* zone = document.RootElement ()->FirstChildElement ( "Events" )->FirstChildElement ( "Zone" );
	ASSERT_NE ( zone, nullptr ) << capture;
	EXPECT_STREQ ( zone->Attribute ( "name" ), "quad layer" );

	// emplace keeps the first event of each type and ignores later ones. Draw calls carry no
	// details, so their primitive type is stored instead. A type that was not recorded reads as an
	// empty string, which fails the checks below without a crash.
	std::map < std::string, std::string > firstOfType;
	for ( TiXmlElement* child = zone->FirstChildElement (); child; child = child->NextSiblingElement ()) {
		firstOfType.emplace ( child->Attribute ( "type" ), child->Attribute ( "details" ) ? child->Attribute ( "details" ) : child->Attribute ( "primitiveType" ));
	}
	EXPECT_EQ ( firstOfType [ "glDrawArrays" ], "GL_TRIANGLES" ) << capture;
	EXPECT_EQ ( firstOfType [ "glBindTexture" ], "Handle: " + std::to_string ( texture.GetGLTexID ()) + "||Name: captured <texture>||Type: GL_RGB||Width: 8||Height: 8||Num Mips: 0" ) << capture;
	EXPECT_EQ ( firstOfType [ "glUseProgram" ].compare ( 0, 8, "Handle: " ), 0 ) << capture;
	EXPECT_NE ( firstOfType [ "glUseProgram" ].find ( "||Permutation: N/A" ), std::string::npos ) << capture;

	// Starts at -1 so that a value left unset fails the check; zero is accepted because the frame
	// may be very short.
	int duration = -1;
	document.RootElement ()->FirstChildElement ( "TimingInfo" )->Attribute ( "duration", &duration );
	EXPECT_GE ( duration, 0 );
}

} // namespace
