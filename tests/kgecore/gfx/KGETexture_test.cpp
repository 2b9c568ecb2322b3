#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/gfx/KGEImageTexture.h"
#include "kgecore/gfx/KGEMultiTexture.h"
#include "kgecore/gfx/KGETexture.h"
#include "support/GfxDeviceFixture.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/serial/KGESerializer.h"
#include "kgecore/sim/KGESim.h"
#include "uslscore/system/USFileOps.h"
#include "support/ImageFixtures.h"
#include "support/TempDir.h"
#include "support/TextureFileWriter.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace TextureFiles;

namespace {

// The arguments of one recorded call as text, in GL's parameter order. The recorder's whole call
// list has the same type, a vector of strings, and one test below binds it to this name.
typedef std::vector < std::string > Args;

//================================================================//
// KGETextureTest
//================================================================//
// Textures over the GL recorder: what reaches GL for each upload, read from
// the recorded calls' arguments.
class KGETextureTest : public GfxDeviceFixture {
protected:

	// Google Test makes a new fixture object for each test, so files written by one test are not
	// shared with another through this member.
	TempDir     mTemp;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
		mGL->mStrings [ GL_EXTENSIONS ] = "GL_EXT_framebuffer_object GL_EXT_texture_compression_s3tc";
	}

	// Both settings are static and would leak into the next test: a leftover LOD of 2 would drop
	// levels from its uploads. They are reset before the base class takes the device down. The
	// mipmapping switch is not reset here, so a test that changes it must leave it on.
	void TearDown () override {
		KGETextureBase::SetTextureLod ( 0 );
		KGETextureBase::SetFilteringEnabled ( true );
		GfxDeviceFixture::TearDown ();
	}

	// The arguments of each recorded call of the name.
	std::vector < Args > CallsOf ( const std::string& name ) const {
		std::vector < Args > calls;
		for ( const std::string& call : mGL->All ()) {
			// Comparing one character more than the name takes in the opening bracket, so a call
			// whose name merely begins with the wanted one does not match.
			if ( call.compare ( 0, name.size () + 1, name + "(" ) != 0 ) continue;
			Args args;
			// Cuts out what lies between the brackets. For TexParameteri(3553,10242,10497) the
			// name has 13 characters and the call 31, so the text starts at 14 and runs 31 - 13 -
			// 2 = 16 characters: 3553,10242,10497.
			std::stringstream list ( call.substr ( name.size () + 1, call.size () - name.size () - 2 ));
			// Splits at each comma, so this suits plain values; an argument with a comma inside
			// would shift the indices after it. A call without arguments yields an empty list.
			for ( std::string arg; std::getline ( list, arg, ',' ); ) args.push_back ( arg );
			calls.push_back ( args );
		}
		return calls;
	}

	// "level:width x height" of every level upload, plain or compressed.
	std::vector < std::string > Uploads () const {
		std::vector < std::string > uploads;
		// Plain uploads are listed before compressed ones, so the result follows call order only
		// within one kind. That is enough here, where a texture's levels are of one kind.
		for ( const char* name : { "TexImage2D", "CompressedTexImage2D" }) {
			for ( const Args& args : CallsOf ( name )) {
				// Both GL functions put the level at index 1, the width at 3 and the height at 4,
				// so one expression serves the two. Their arguments differ from index 6 on.
				uploads.push_back ( args [ 1 ] + ":" + args [ 3 ] + "x" + args [ 4 ]);
			}
		}
		return uploads;
	}

	std::string Write ( const std::string& name, const std::string& bytes ) {
		std::string path = mTemp.Path () + "/" + name;
		// Binary mode keeps the bytes as given. The stream is a temporary, so it is flushed and
		// closed at the end of this statement and the file is complete before the path is handed
		// to a loader.
		std::ofstream ( path, std::ios::binary ) << bytes;
		return path;
	}

	// A texture made from the bytes as a memory block, created now.
	std::unique_ptr < KGETexture > Affirmed ( const std::string& bytes ) {
		// The caller owns the texture. The result of the creation is dropped on purpose, because
		// broken data comes through here too; callers look at the state, the GL name and the
		// recorded calls instead.
		std::unique_ptr < KGETexture > texture ( new KGETexture ());
		USDataBuffer::Bytes block;
		block.Resize (( u32 )bytes.size ());
		memcpy ( block.Data (), bytes.data (), bytes.size ());
		texture->InitFromMemory ( block, "test" );
		// Cleared between the init and the creation, so the record that callers read holds the
		// creation's calls and nothing from an earlier texture.
		mGL->Clear ();
		texture->AffirmGPU ();
		return texture;
	}
};

//----------------------------------------------------------------//
// The texture LOD leaves out the largest levels; the texture reports the
// size of the largest level it has.
TEST_F ( KGETextureTest, LodSkippingUploadsTheSmallerLevelsFromGLLevelZero ) {

	// The width column is what the texture reports afterwards, which need not be the width of the
	// first upload: a DDS with skipped levels still reports the size in its header.
	struct Case { const char* name; std::string file; u32 lod; std::vector < std::string > uploads; u32 width; };
	// Each skipped level halves the size and the remaining ones are renumbered from 0: LOD 2 of 16
	// x 16 starts at 16 / 4 = 4, giving 4, 2, 1. LOD 9 exceeds the five levels and leaves the
	// last. A missing high mip acts like one skipped level, so 8 x 8 becomes GL level 0. A 4 x 4
	// texture has three possible levels, so the other two of its five are left out. A DDS mip
	// count of 0 stands for one level.
	const Case cases [] = {
		{ "TEX, LOD 0", Tex ({ 16, 16, KGETexHeader::TYPE_RGBA, 5 }), 0, { "0:16x16", "1:8x8", "2:4x4", "3:2x2", "4:1x1" }, 16 },
		{ "TEX, LOD 2", Tex ({ 16, 16, KGETexHeader::TYPE_RGBA, 5 }), 2, { "0:4x4", "1:2x2", "2:1x1" }, 4 },
		{ "TEX, LOD 9", Tex ({ 16, 16, KGETexHeader::TYPE_RGBA, 5 }), 9, { "0:1x1" }, 1 },
		{ "TEX without high mip", Tex ({ 16, 16, KGETexHeader::TYPE_RGB, 3, false, false, false }), 0, { "0:8x8", "1:4x4" }, 8 },
		{ "TEX chain longer than its size", Tex ({ 4, 4, KGETexHeader::TYPE_RGB, 5 }), 0, { "0:4x4", "1:2x2", "2:1x1" }, 4 },
		{ "DDS, LOD 1 keeps the header's size", Dds ( BGRA8, 8, 4, 3 ), 1, { "0:4x2", "1:2x1" }, 8 },
		{ "DDS with mip count 0", Dds ( DXT1, 8, 8, 0 ), 0, { "0:8x8" }, 8 },
	};
	for ( const Case& c : cases ) {
		// Set before the texture is made, so that both its init and its creation run under the
		// case's LOD.
		KGETextureBase::SetTextureLod ( c.lod );
		std::unique_ptr < KGETexture > texture = this->Affirmed ( c.file );
		EXPECT_EQ ( texture->GetState (), ( u32 )KGEGfxResource::STATE_READY ) << c.name;
		EXPECT_EQ ( Uploads (), c.uploads ) << c.name;
		EXPECT_EQ ( texture->GetWidth (), c.width ) << c.name;
		// The highest level is an index, not a count: five uploads give 4, and a single upload
		// gives 0 and a texture that does not call itself mipmapped.
		EXPECT_EQ ( texture->GetMaxMipLevel (), ( s32 )c.uploads.size () - 1 ) << c.name;
		EXPECT_EQ ( texture->IsMipmapped (), c.uploads.size () > 1 ) << c.name;
	}
}

//----------------------------------------------------------------//
// Memory counts the uploaded levels' bytes (whole blocks for DXT) and goes
// back when the texture is released.
TEST_F ( KGETextureTest, TextureMemoryCountsTheUploadedLevels ) {

	struct Case { const char* name; std::string file; u32 lod; u32 bytes; };
	// The sums are written level by level. RGBA takes 4 bytes a pixel, so 4 x 4 is 64. DXT1 stores
	// 4 x 4 blocks of 8 bytes: 8 x 8 is four blocks, 32 bytes, and the 4 x 4, 2 x 2 and 1 x 1
	// levels still cost a whole block of 8 each. 565 takes 2 bytes a pixel, so 8 x 2 is 32 and 4 x
	// 1 is 8.
	const Case cases [] = {
		{ "RGBA 4 x 4, 3 levels", Tex ({ 4, 4, KGETexHeader::TYPE_RGBA, 3 }), 0, 64 + 16 + 4 },
		{ "RGBA 4 x 4, 3 levels, LOD 1", Tex ({ 4, 4, KGETexHeader::TYPE_RGBA, 3 }), 1, 16 + 4 },
		{ "DXT1 8 x 8, 4 levels", Tex ({ 8, 8, KGETexHeader::TYPE_DXT1, 4 }), 0, 32 + 8 + 8 + 8 },
		{ "565 8 x 2, 2 levels", Dds ( RGB565, 8, 2, 2 ), 0, 32 + 8 },
		{ "DXT5 2 x 2", Dds ( DXT5, 2, 2, 1 ), 0, 16 },
	};
	// Lives outside the loop and is overwritten in each round, so after it the list belongs to the
	// last case, the 2 x 2 DXT5 file. A plain format added at the end of the table would leave it
	// empty and stop the check below.
	std::vector < Args > compressed;
	for ( const Case& c : cases ) {
		KGETextureBase::SetTextureLod ( c.lod );
		// Taken afresh for each case, so the checks measure this texture's share of the device's
		// total and also that clearing it gives back exactly that share.
		u32 before = mDevice->GetTextureMemoryUsage ();
		std::unique_ptr < KGETexture > texture = this->Affirmed ( c.file );
		EXPECT_EQ ( texture->GetTextureSize (), c.bytes ) << c.name;
		EXPECT_EQ ( mDevice->GetTextureMemoryUsage () - before, c.bytes ) << c.name;
		compressed = CallsOf ( "CompressedTexImage2D" );
		texture->Clear ();
		EXPECT_EQ ( mDevice->GetTextureMemoryUsage (), before ) << c.name;
	}
	ASSERT_FALSE ( compressed.empty ());
	// Index 6 of a compressed upload is the byte size GL is told to read; a wrong value there
	// would not show in the level sizes checked elsewhere.
	EXPECT_EQ ( compressed.back ()[ 6 ], "16" ) << "a 2 x 2 DXT5 level is one 16-byte block";
}

//----------------------------------------------------------------//
// Data that cannot become a texture ends without one, says why, and
// uploads nothing.
TEST_F ( KGETextureTest, BadDataFailsWithAReasonAndUploadsNothing ) {

	// The sound file that the edits start from: 8 x 8 with four levels, so each edited case
	// differs from valid data in one respect.
	std::string tex = Tex ({ 8, 8, KGETexHeader::TYPE_RGBA, 4 });
	// Rewrites only the header of a copy and leaves the blocks as they were, so the header
	// contradicts the data behind it. Working on a copy keeps one case's edit out of the next.
	auto texEdit = [ & ]( void ( *edit )( KGETexHeader& )) {
		KGETexHeader header;
		KGETexHeader::Read ( tex.data (), tex.size (), header );
		edit ( header );
		std::string file = tex;
		header.Write ( &file [ 0 ]);
		return file;
	};
	// Unlike the TEX helper, this edits the header first and then builds the file from it. Each
	// call starts from a new 8 x 8 header with two levels.
	auto ddsEdit = [ & ]( Layout layout, void ( *edit )( KGEDdsHeader& )) {
		KGEDdsHeader header = DdsHeader ( layout, 8, 8, 2 );
		edit ( header );
		return Dds ( header, layout );
	};

	struct Case { const char* name; std::string file; const char* reason; };
	// The cut DDS keeps its 128-byte header, the 256 bytes of level 0 (8 x 8 x 4) and 15 of the 64
	// bytes of level 1, so it fails on the second level with a sound first one. Nine levels are
	// more than the four that 8 x 8 can have. A green mask of 0x3E0 has five bits where 565 has
	// six. One TEX level with the high mip absent leaves nothing to upload.
	const Case cases [] = {
		{ "TEX of unknown type", texEdit ([]( KGETexHeader& h ) { h.mType = 7; }), "Unsupported pixel format" },
		{ "TEX of zero width", texEdit ([]( KGETexHeader& h ) { h.mWidth = 0; }), "zero width" },
		{ "TEX with sizes beyond the file", texEdit ([]( KGETexHeader& h ) { h.mHighMipSize = { 100000, 100000 }; }), "past the end" },
		{ "TEX with deflated blocks", Tex ({ 8, 8, KGETexHeader::TYPE_RGBA, 4, true, true }), "not inflated" },
		{ "TEX with a level 0 larger than its block", texEdit ([]( KGETexHeader& h ) { h.mWidth = 16; }), "past the" },
		{ "TEX whose only level is absent", Tex ({ 8, 8, KGETexHeader::TYPE_RGB, 1, false, false, false }), "No level" },
		{ "DDS with too many mip levels", ddsEdit ( BGRA8, []( KGEDdsHeader& h ) { h.mMipMapCount = 9; }), "too many mip levels" },
		{ "DDS short of its last level", Dds ( BGRA8, 8, 8, 2 ).substr ( 0, 128 + 256 + 15 ), "past the end" },
		{ "DDS of zero width", ddsEdit ( BGRA8, []( KGEDdsHeader& h ) { h.mWidth = 0; }), "zero width" },
		{ "DDS of an unsupported format", ddsEdit ( DXT1, []( KGEDdsHeader& h ) { memcpy ( &h.mFourCC, "ATC ", 4 ); }), "unsupported pixel format" },
		{ "DDS of 16 bits in other masks", ddsEdit ( RGB565, []( KGEDdsHeader& h ) { h.mGBitMask = 0x3E0; }), "unsupported pixel format" },
		{ "PVR", Pvr ( 8, 8, 32 ), "does not upload" },
		{ "KTX", Ktx ( 8, 8, 1 ), "does not upload" },
	};
	for ( const Case& c : cases ) {
		// The reasons go to standard output. The capture spans init and creation, so the test does
		// not depend on which of the two rejects the data.
		testing::internal::CaptureStdout ();
		std::unique_ptr < KGETexture > texture = this->Affirmed ( c.file );
		std::string log = testing::internal::GetCapturedStdout ();
		EXPECT_NE ( texture->GetState (), ( u32 )KGEGfxResource::STATE_READY ) << c.name;
		EXPECT_EQ ( texture->GetGLTexID (), 0u ) << c.name;
		EXPECT_EQ ( Uploads (), std::vector < std::string > ()) << c.name;
		// The reason is matched as a part of the log, so the wording around it may change without
		// touching the table; the log is printed when the match fails.
		EXPECT_NE ( log.find ( c.reason ), std::string::npos ) << c.name << ": " << log;
	}
	// Compared with zero and not with an earlier reading: the case textures are gone by now, and a
	// failed one must not have left a partial count behind.
	EXPECT_EQ ( mDevice->GetTextureMemoryUsage (), 0u );
}

//----------------------------------------------------------------//
// A texture that cannot bind hands unit 0 to the device's error texture.
TEST_F ( KGETextureTest, TheErrorTextureStandsInForOneThatCannotBind ) {

	KGEImage image;
	ASSERT_TRUE ( image.Init ( 2, 2, USColor::RGBA_8888, USPixel::TRUECOLOR ));
	KGETexture* error = new KGETexture ();
	error->Retain ();
	// Only initialised here, not created. The state check further down therefore shows that
	// standing in for the broken texture is what brought this one to ready.
	error->InitFromImage ( image, "error" );
	mDevice->SetErrorTexture ( error );

	testing::internal::CaptureStdout ();
	std::unique_ptr < KGETexture > broken = this->Affirmed ( Pvr ( 4, 4, 8 ));
	// The answer is false although unit 0 ends up with a usable texture: it tells whether this
	// texture was bound, not whether something was.
	EXPECT_FALSE ( broken->ApplyState ());
	testing::internal::GetCapturedStdout ();
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 0 ), error );
	EXPECT_EQ ( error->GetState (), ( u32 )KGEGfxResource::STATE_READY );

	// The units and the device let go of the texture before the test gives up its own reference,
	// so the device is not left pointing at it.
	mDevice->UnbindAllTextures ();
	mDevice->SetErrorTexture ( nullptr );
	error->Release ();
}

//----------------------------------------------------------------//
TEST_F ( KGETextureTest, CompressedDataNeedsS3TC ) {

	// Set after the context is open, so the test relies on the extension being asked for later
	// than that, on the way to the upload.
	mGL->mHasFramebufferExtension = false;     // the recorder's answer to every extension
	testing::internal::CaptureStdout ();
	std::unique_ptr < KGETexture > texture = this->Affirmed ( Dds ( DXT1, 8, 8, 1 ));
	std::string log = testing::internal::GetCapturedStdout ();
	EXPECT_EQ ( texture->GetGLTexID (), 0u );
	EXPECT_NE ( log.find ( "S3TC" ), std::string::npos );
}

//----------------------------------------------------------------//
// Image colour formats upload as they are; indexed images through their
// palettes as RGBA8888.
TEST_F ( KGETextureTest, ImagesUploadInTheirColourFormat ) {

	struct Case { const char* name; u32 colorFormat; u32 pixelFormat; std::string format; std::string type; };
	// The expected values are GL enums in decimal, as the recorder writes arguments: 6408 is
	// GL_RGBA and 5121 GL_UNSIGNED_BYTE. The indexed case expects the same pair as RGBA8888, since
	// its palette is applied before the upload.
	const Case cases [] = {
		{ "A8", USColor::A_8, USPixel::TRUECOLOR, "6406", "5121" },
		{ "RGB888", USColor::RGB_888, USPixel::TRUECOLOR, "6407", "5121" },
		{ "RGB565", USColor::RGB_565, USPixel::TRUECOLOR, "6407", "33635" },
		{ "RGBA5551", USColor::RGBA_5551, USPixel::TRUECOLOR, "6408", "33638" },
		{ "RGBA4444", USColor::RGBA_4444, USPixel::TRUECOLOR, "6408", "32819" },
		{ "RGBA8888", USColor::RGBA_8888, USPixel::TRUECOLOR, "6408", "5121" },
		{ "indexed", USColor::RGBA_8888, USPixel::INDEX_8, "6408", "5121" },
	};
	for ( const Case& c : cases ) {
		KGEImage image;
		ASSERT_TRUE ( image.Init ( 4, 2, c.colorFormat, c.pixelFormat )) << c.name;
		KGETexture texture;
		texture.InitFromImage ( image, c.name );
		mGL->Clear ();
		EXPECT_TRUE ( texture.AffirmGPU ()) << c.name;
		std::vector < Args > uploads = CallsOf ( "TexImage2D" );
		ASSERT_EQ ( uploads.size (), 1u ) << c.name;
		// Index 2 is the internal format and index 7 the pixel type. The format at index 6 is not
		// checked.
		EXPECT_EQ ( uploads [ 0 ][ 2 ], c.format ) << c.name;
		EXPECT_EQ ( uploads [ 0 ][ 7 ], c.type ) << c.name;
	}
}

//----------------------------------------------------------------//
// A bind event of the GPU capture names the texture by its debug name.
TEST_F ( KGETextureTest, TheProfilerEventDescribesTheTexture ) {

	KGEImage image;
	ASSERT_TRUE ( image.Init ( 8, 4, USColor::RGBA_8888, USPixel::TRUECOLOR ));
	KGETexture texture;
	texture.InitFromImage ( image, "captured" );
	ASSERT_TRUE ( texture.AffirmGPU ());
	// The handle is read from the texture because GL names are handed out at run time. A texture
	// with one level reports zero mips, and the name is the debug name given at the init.
	EXPECT_EQ ( texture.FormatProfilerEvent (), "Handle: " + std::to_string ( texture.GetGLTexID ()) + "||Name: captured||Type: GL_RGBA||Width: 8||Height: 4||Num Mips: 0" );
}

//----------------------------------------------------------------//
// The debug switches, by either name: mipmapping and filtering (the last
// round leaves mipmapping on, and the fixture puts filtering back on).
TEST_F ( KGETextureTest, TheDebugSwitchesGoByEitherName ) {

	for ( bool on : { false, true }) {
		KGETextureBase::SetDebugMipMappingEnabled ( on );
		// Filtering gets the opposite value to mipmapping, so a getter that read the wrong switch
		// would fail in both rounds.
		KGETextureBase::SetDebugFilteringEnabled ( !on );
		EXPECT_EQ ( KGETextureBase::IsMipMappingEnabled (), on );
		EXPECT_EQ ( KGETextureBase::IsDebugMipMappingEnabled (), on );
		EXPECT_EQ ( KGETextureBase::IsFilteringEnabled (), !on );
		EXPECT_EQ ( KGETextureBase::IsDebugFilteringEnabled (), !on );
	}
}

//----------------------------------------------------------------//
TEST_F ( KGETextureTest, ANonPowerOfTwoImageUploadsAsItIsWithAWarning ) {

	KGEImage image;
	ASSERT_TRUE ( image.Init ( 100, 60, USColor::RGBA_8888, USPixel::TRUECOLOR ));
	KGETexture texture;
	texture.InitFromImage ( image, "odd" );
	testing::internal::CaptureStdout ();
	texture.AffirmGPU ();
	std::string log = testing::internal::GetCapturedStdout ();
	EXPECT_NE ( log.find ( "TEXTURE: 'odd' is not a power of two (w:100, h:60)" ), std::string::npos ) << log;
	// The size stays 100 x 60, with no padding to 128 x 64, so the memory is 100 x 60 x 4 = 24000
	// bytes. The log line is a warning and does not fail the creation.
	EXPECT_EQ ( texture.GetWidth (), 100u );
	EXPECT_EQ ( texture.GetHeight (), 60u );
	EXPECT_EQ ( texture.GetTextureSize (), 100u * 60u * 4u );
}

//----------------------------------------------------------------//
// Filters reach GL at the bind after they change; one level reduces a
// mipmap filter, and the filtering switch is put back a bind later.
TEST_F ( KGETextureTest, FiltersReachGLAtTheNextBind ) {

	KGEImage image;
	ASSERT_TRUE ( image.Init ( 4, 4, USColor::RGBA_8888, USPixel::TRUECOLOR ));
	KGETexture texture;
	texture.InitFromImage ( image, "filters" );
	// Returns the minifying filters sent since the last look, in order, and clears the record, so
	// each check covers just the binds made after the previous one. 10241 is
	// GL_TEXTURE_MIN_FILTER.
	auto minFilters = [ & ]() {
		std::vector < std::string > sent;
		for ( const Args& args : CallsOf ( "TexParameteri" )) {
			if ( args [ 1 ] == "10241" ) sent.push_back ( args [ 2 ]);
		}
		mGL->Clear ();
		return sent;
	};
	// Emptying the units first makes the next call a change of texture on unit 0 and not a repeat
	// of the one already there.
	auto bind = [ & ]() {
		mDevice->UnbindAllTextures ();
		mDevice->SetTexture ( &texture, 0 );
	};

	// The image has one level, so the mipmap filter asked for here reaches GL as 9729, plain
	// GL_LINEAR. A mipmap filter on a texture without its further levels would make it incomplete
	// in GL.
	texture.SetMinMagFilter ( GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR );
	mGL->Clear ();
	bind ();
	EXPECT_EQ ( minFilters (), std::vector < std::string > { "9729" });
	bind ();
	EXPECT_EQ ( minFilters (), std::vector < std::string > ()) << "clean parameters are not sent again";

	texture.SetMinMagFilter ( GL_LINEAR, GL_LINEAR );
	KGETextureBase::SetFilteringEnabled ( false );
	bind ();
	// Two values in one bind: the filter set again above is sent as 9729, then the switched-off
	// filtering overrides it with 9728, GL_NEAREST. Turning the switch on costs one more 9729 at
	// the next bind, and the bind after that sends nothing.
	EXPECT_EQ ( minFilters (), ( std::vector < std::string > { "9729", "9728" }));
	KGETextureBase::SetFilteringEnabled ( true );
	bind ();
	EXPECT_EQ ( minFilters (), std::vector < std::string > { "9729" });
	bind ();
	EXPECT_EQ ( minFilters (), std::vector < std::string > ());

	texture.SetWrap ( GL_REPEAT );
	bind ();
	// The record was emptied by the last look at the filters, so these six calls come from this
	// one bind: a changed wrap sends the parameters again together, not the wrap alone.
	EXPECT_EQ ( mGL->Count ( "TexParameteri" ), 6u );
	const Args& all = mGL->All ();
	EXPECT_NE ( std::find ( all.begin (), all.end (), "TexParameteri(3553,10242,10497)" ), all.end ()) << "the new wrap at the next bind";
}

//----------------------------------------------------------------//
// Changed rectangles of an image texture reach the existing GL texture at
// the next bind, merged into one; the whole image wins over rectangles.
TEST_F ( KGETextureTest, ImageTexturesUploadWhatWasInvalidated ) {

	KGEImageTexture texture;
	ASSERT_TRUE ( texture.Init ( 16, 16, USColor::RGBA_8888, USPixel::TRUECOLOR ));
	ASSERT_TRUE ( texture.AffirmGPU ());
	// The GL name and the memory reading from before the loop are the yardstick for all cases:
	// updating pixels must neither make a new GL texture nor change the count.
	u32 name = texture.GetGLTexID ();
	u32 memory = mDevice->GetTextureMemoryUsage ();

	struct Case { const char* name; void ( *invalidate )( KGEImageTexture& ); std::string sub; };
	// A rectangle is given as x from, x to, y from, y to, with the ends left out; the expected
	// text is x, y, width, height. So -5, 3, 14, 30 on a 16 x 16 image is clamped to x 0 to 3 and
	// y 14 to 16, giving 0,14,3,2. The reversed 6, 2, 9, 1 becomes x 2 to 6 and y 1 to 9, giving
	// 2,1,4,8. The merge takes the bounding box, including the untouched pixels between the two.
	const Case cases [] = {
		{ "two rectangles merge", []( KGEImageTexture& t ) { t.InvalidateRegion ({ 0, 4, 0, 4 }); t.InvalidateRegion ({ 10, 12, 10, 12 }); }, "0,0,12,12" },
		{ "a rectangle partly outside is clamped", []( KGEImageTexture& t ) { t.InvalidateRegion ({ -5, 3, 14, 30 }); }, "0,14,3,2" },
		{ "reversed bounds are ordered", []( KGEImageTexture& t ) { t.InvalidateRegion ({ 6, 2, 9, 1 }); }, "2,1,4,8" },
		{ "the whole after a rectangle", []( KGEImageTexture& t ) { t.InvalidateRegion ({ 1, 2, 1, 2 }); t.Invalidate (); }, "0,0,16,16" },
		{ "a rectangle after the whole", []( KGEImageTexture& t ) { t.Invalidate (); t.InvalidateRegion ({ 1, 2, 1, 2 }); }, "0,0,16,16" },
	};
	for ( const Case& c : cases ) {
		c.invalidate ( texture );
		// Invalidating puts the texture back to waiting for creation while it keeps its GL name,
		// which is how the next affirm knows to update it in place.
		EXPECT_EQ ( texture.GetState (), ( u32 )KGEGfxResource::STATE_PRECREATE ) << c.name;
		mGL->Clear ();
		EXPECT_TRUE ( texture.AffirmGPU ()) << c.name;
		std::vector < Args > subs = CallsOf ( "TexSubImage2D" );
		ASSERT_EQ ( subs.size (), 1u ) << c.name;
		EXPECT_EQ ( subs [ 0 ][ 2 ] + "," + subs [ 0 ][ 3 ] + "," + subs [ 0 ][ 4 ] + "," + subs [ 0 ][ 5 ], c.sub ) << c.name;
		EXPECT_EQ ( texture.GetGLTexID (), name ) << c.name;
		EXPECT_EQ ( mGL->Count ( "GenTextures" ), 0u ) << c.name;
		EXPECT_EQ ( mDevice->GetTextureMemoryUsage (), memory ) << c.name;
	}

	// Updating in place works only while the size is the same. The smaller image cannot go through
	// as a partial update, so one new GL name is expected.
	ASSERT_TRUE ( texture.Init ( 8, 8, USColor::RGBA_8888, USPixel::TRUECOLOR ));
	texture.Invalidate ();
	mGL->Clear ();
	texture.AffirmGPU ();
	EXPECT_EQ ( mGL->Count ( "GenTextures" ), 1u ) << "a new size makes a new texture";
	// The qualified call asks the texture base for its width, which has to follow the new upload.
	EXPECT_EQ ( texture.KGETextureBase::GetWidth (), 8u );
}

//----------------------------------------------------------------//
// Binding stops at the first empty entry.
TEST_F ( KGETextureTest, MultiTexturesBindUpToTheFirstEmptyEntry ) {

	KGEImage image;
	ASSERT_TRUE ( image.Init ( 2, 2, USColor::RGBA_8888, USPixel::TRUECOLOR ));
	KGETexture* t = new KGETexture ();
	KGETexture* u = new KGETexture ();
	KGEMultiTexture* multi = new KGEMultiTexture ();
	for ( KGEObject* object : std::initializer_list < KGEObject* > { t, u, multi }) object->Retain ();
	t->InitFromImage ( image, "t" );
	u->InitFromImage ( image, "u" );
	multi->Reserve ( 2 );
	// Entry 0 is still empty, so binding stops before it reaches this one and unit 1 stays empty
	// although its entry is set.
	multi->SetTexture ( 1, t );
	multi->ApplyState ();
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 0 ), nullptr );
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 1 ), nullptr );

	multi->SetTexture ( 0, u );
	multi->ApplyState ();
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 0 ), u );
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 1 ), t );

	multi->SetTexture ( 1, nullptr );
	multi->ApplyState ();
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 0 ), u );
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 1 ), nullptr ) << "units past the entries are switched off";
	// The units are emptied before the references go, and the multi-texture is released ahead of
	// the textures it still refers to.
	mDevice->UnbindAllTextures ();
	for ( KGEObject* object : std::initializer_list < KGEObject* > { multi, t, u }) object->Release ();
}

} // namespace

namespace {

//================================================================//
// KGETextureAsyncTest
//================================================================//
// Background loads with the simulation's IO and task threads, published
// here by hand as the simulation's update would.
class KGETextureAsyncTest : public KGETextureTest {
protected:

	// Owned by the globals, not by the fixture, so it is not released here.
	KGESim*         mSim = nullptr;
	// The test holds one reference from the set-up on. A count of 1 therefore means that no load
	// holds the texture any more, which the waiting loop and several checks rely on.
	KGETexture*     mTexture = nullptr;

	void SetUp () override {
		KGETextureTest::SetUp ();
		mSim = KGEGlobals::GetOrCreate < KGESim >();
		mTexture = new KGETexture ();
		mTexture->Retain ();
	}

	void TearDown () override {
		// Comes first, so a load still running can end while the threads and the texture exist.
		// After it the test's reference is the last one.
		this->Finish ();
		mTexture->Release ();
		KGETextureTest::TearDown ();
	}

	// Publishes finished tasks until the load is over: loaded, and its hold
	// on the texture given back by the finishing step. A bound that only a
	// broken load reaches.
	void Finish () {
		// Waits for both conditions, because a texture may count as loaded while the load still
		// holds it. Up to 10000 rounds with a pause of at least one millisecond make a bound of
		// ten seconds or more; reaching it raises no failure here, so the caller's own checks must
		// catch it.
		for ( int i = 0; ( i < 10000 ) && !( mTexture->IsLoaded () && ( mTexture->GetRefCount () == 1 )); ++i ) {
			mSim->GetDataIOThread ().Publish ();
			mSim->GetTaskThread ().Publish ();
			usleep ( 1000 );
		}
	}
};

//----------------------------------------------------------------//
// Each file loads in the background, by its name's kind; the finishing
// step creates the texture of GPU-ready data, an image waits for its bind.
TEST_F ( KGETextureAsyncTest, FilesLoadInTheBackground ) {

	PngSpec png = { 4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0, 0 };
	// levels 0: an image, not created by the finishing step
	struct Case { const char* name; std::string bytes; u32 lod; u32 width; u32 levels; };
	// The names mix upper and lower case and a double ending, since the name decides how a file is
	// read. The deflated TEX files load here, while the same kind of block is refused when given
	// from memory. With LOD 1 the five levels of 16 x 8 become four and the width 8.
	const Case cases [] = {
		{ "plain.tex", Tex ({ 16, 8, KGETexHeader::TYPE_RGBA, 5 }), 0, 16, 5 },
		{ "deflated.TEX", Tex ({ 16, 8, KGETexHeader::TYPE_DXT1, 5, true, true }), 0, 16, 5 },
		{ "lod.tex", Tex ({ 16, 8, KGETexHeader::TYPE_RGB, 5, true, true }), 1, 8, 4 },
		{ "zipped.dds.gz", Gzip ( Dds ( BGRA8, 8, 8, 4 )), 0, 8, 4 },
		{ "image.png", MakePng ( png ), 0, 4, 0 },
		{ "plain.dds", Dds ( DXT3, 8, 4, 3 ), 0, 8, 3 },
	};
	for ( const Case& c : cases ) {
		KGETextureBase::SetTextureLod ( c.lod );
		// The same texture object takes the cases in turn, so a load must also replace what the
		// one before left in it.
		mTexture->LoadAsync ( this->Write ( c.name, c.bytes ).c_str ());
		// Does not race with the threads: the load ends when its tasks are published, and that
		// happens in the waiting call below.
		EXPECT_FALSE ( mTexture->IsLoaded ()) << c.name;
		this->Finish ();
		EXPECT_TRUE ( mTexture->LoadSucceeded ()) << c.name;
		EXPECT_EQ ( mTexture->GetState (), ( u32 )( c.levels ? KGEGfxResource::STATE_READY : KGEGfxResource::STATE_PRECREATE )) << c.name;
		// For GPU-ready data the texture exists already and this just confirms it. For the image
		// it is the step that creates the texture, so the size and level checks must come after
		// it.
		EXPECT_TRUE ( mTexture->AffirmGPU ()) << c.name;
		EXPECT_EQ ( mTexture->GetWidth (), c.width ) << c.name;
		EXPECT_EQ ( mTexture->GetMaxMipLevel () + 1, ( s32 )( c.levels ? c.levels : 1 )) << c.name;
		EXPECT_EQ ( mTexture->GetRefCount (), 1u ) << c.name << ": the load's hold is given back";
	}
}

//----------------------------------------------------------------//
// The finishing step makes the GL texture, so a background load reports the
// size a synchronous one reports once bound: here level 1's, as the file has
// no high mip.
TEST_F ( KGETextureAsyncTest, ABackgroundLoadEndsWithItsGLTextureAndItsSize ) {

	const std::string tex = Tex ({ 8, 8, KGETexHeader::TYPE_RGB, 3, false, false, false });
	// The yardstick, loaded from memory and created at once. Three levels of 8 x 8 without the
	// high mip begin at 4 x 4, so the reported width is 4 and not the header's 8.
	std::unique_ptr < KGETexture > sync = this->Affirmed ( tex );
	ASSERT_EQ ( sync->GetWidth (), 4u );

	const struct { const char* mName; std::string mBytes; } cases [] = {
		{ "nohigh.tex", tex },
		{ "nohigh.tex.gz", Gzip ( tex ) },
	};
	for ( const auto& c : cases ) {
		mTexture->LoadAsync ( this->Write ( c.mName, c.mBytes ).c_str ());
		this->Finish ();
		EXPECT_TRUE ( mTexture->LoadSucceeded ()) << c.mName;
		EXPECT_EQ ( mTexture->GetState (), ( u32 )KGEGfxResource::STATE_READY ) << c.mName;
		EXPECT_EQ ( mTexture->GetWidth (), sync->GetWidth ()) << c.mName;
		EXPECT_EQ ( mTexture->GetHeight (), sync->GetHeight ()) << c.mName;
	}
}

//----------------------------------------------------------------//
TEST_F ( KGETextureAsyncTest, AMissingFileFailsAtOnce ) {

	mTexture->LoadAsync (( mTemp.Path () + "/missing.tex" ).c_str ());
	// Nothing is published between the load and this check, so the failure has to be settled
	// inside the call itself.
	EXPECT_TRUE ( mTexture->IsLoaded ());
	EXPECT_FALSE ( mTexture->LoadSucceeded ());
	EXPECT_EQ ( mTexture->GetGLTexID (), 0u );
}

//----------------------------------------------------------------//
// A second load while the first is in flight is refused and changes
// nothing; the first finishes as if alone.
TEST_F ( KGETextureAsyncTest, ASecondLoadInFlightIsRefused ) {

	std::string first = this->Write ( "first.tex", Tex ({ 8, 8, KGETexHeader::TYPE_RGBA, 4 }));
	// A different size from the first file, so the width checked at the end tells which of the two
	// was loaded.
	std::string second = this->Write ( "second.tex", Tex ({ 32, 32, KGETexHeader::TYPE_RGBA, 1 }));
	mTexture->LoadAsync ( first.c_str ());
	testing::internal::CaptureStdout ();
	// The first load cannot have ended yet, however quick its read was, because nothing has been
	// published since it started.
	mTexture->LoadAsync ( second.c_str ());
	std::string log = testing::internal::GetCapturedStdout ();
	EXPECT_NE ( log.find ( "KGETexture:loadAsync( " + second + " ) failed because it's still waiting for a previous load!" ), std::string::npos ) << log;
	this->Finish ();
	EXPECT_TRUE ( mTexture->LoadSucceeded ());
	EXPECT_EQ ( mTexture->GetWidth (), 8u );
	EXPECT_EQ ( mTexture->GetRefCount (), 1u );
}

//----------------------------------------------------------------//
// Broken files end the load as failed with the reason logged.
TEST_F ( KGETextureAsyncTest, BrokenFilesFailWithAReason ) {

	std::string zipped = Gzip ( Dds ( BGRA8, 8, 8, 1 ));
	// Exclusive-or with a non-zero value is sure to change the byte. In the middle of the file it
	// hits the packed data and not the gzip header.
	zipped [ zipped.size () / 2 ] ^= 0x55;
	std::string deflated = Tex ({ 16, 8, KGETexHeader::TYPE_RGBA, 3, true, true });
	// Byte 40 is the first one that the shortened case below leaves out, so that case carries no
	// damage except its length. It gets past the header check and fails on the absent blocks,
	// while the four-byte file fails on the header itself.
	deflated [ 40 ] ^= 0x77;

	struct Case { const char* name; std::string bytes; const char* reason; };
	const Case cases [] = {
		{ "corrupt.gz", zipped, "gzip" },
		{ "corrupt.tex", deflated, "inflate" },
		{ "short.tex", deflated.substr ( 0, 40 ), "past the end" },
		{ "header.tex", "TEX ", "no TEX header" },
	};
	for ( const Case& c : cases ) {
		// The capture begins before the load and ends after the last publishing step, so a reason
		// logged at either point is caught.
		testing::internal::CaptureStdout ();
		mTexture->LoadAsync ( this->Write ( c.name, c.bytes ).c_str ());
		this->Finish ();
		std::string log = testing::internal::GetCapturedStdout ();
		EXPECT_TRUE ( mTexture->IsLoaded ()) << c.name;
		EXPECT_FALSE ( mTexture->LoadSucceeded ()) << c.name;
		EXPECT_NE ( log.find ( c.reason ), std::string::npos ) << c.name << ": " << log;
		EXPECT_EQ ( mTexture->GetRefCount (), 1u ) << c.name;
	}
}

//----------------------------------------------------------------//
// A named pipe, read in the background, fails named with the cause, as the
// synchronous load names it: the file layer's line gives the cause, the
// load's own line names the file.
TEST_F ( KGETextureAsyncTest, ANamedPipeFailsNamedWithTheCause ) {

	std::string path = mTemp.Path () + "/pipe.png";
	// Nobody opens the pipe for writing, so an ordinary blocking open for reading would hang the
	// background thread. The test passes only if the file is refused for its kind.
	ASSERT_EQ ( mkfifo ( path.c_str (), 0600 ), 0 );
	testing::internal::CaptureStdout ();
	mTexture->LoadAsync ( path.c_str ());
	this->Finish ();
	std::string log = testing::internal::GetCapturedStdout ();
	EXPECT_FALSE ( mTexture->LoadSucceeded ());
	// The reports name the file by its absolute path, so the expected text is built from the same
	// conversion and not from the path given to the load.
	std::string named = USFileOps::GetAbsoluteFilePath ( path.c_str ());
	EXPECT_NE ( log.find ( "ZLFile: cannot open '" + named + "': not a regular file\n" ), std::string::npos ) << log;
	EXPECT_NE ( log.find ( "KGETexture:loadAsync( " + named + " ) failed: the file does not open\n" ), std::string::npos ) << log;
}

//----------------------------------------------------------------//
// A file that is no image, read in the background, is named in one line
// with the cause.
TEST_F ( KGETextureAsyncTest, AFileThatIsNoImageIsNamedInOneLine ) {

	std::string path = this->Write ( "noise.png", std::string ( 300, '\x11' ));
	testing::internal::CaptureStdout ();
	mTexture->LoadAsync ( path.c_str ());
	this->Finish ();
	std::string log = testing::internal::GetCapturedStdout ();
	// Counts line ends over the whole capture, so a second report of the same failure from another
	// layer would fail the test.
	EXPECT_EQ ( std::count ( log.begin (), log.end (), '\n' ), 1 ) << log;
	EXPECT_NE ( log.find ( "/noise.png' could not be read as an image: the data is no PNG or JPEG image\n" ), std::string::npos ) << log;
}

//================================================================//
// KGETextureScriptTest
//================================================================//
// The Lua faces of the texture classes, over files the test writes.
class KGETextureScriptTest : public KGETextureTest {
protected:

	void SetUp () override {
		KGETextureTest::SetUp ();
		RegisterClass < KGEDataBuffer >();
		RegisterClass < KGEImage >();
		RegisterClass < KGEImageTexture >();
		RegisterClass < KGEMultiTexture >();
		RegisterClass < KGETexture >();
		// Scripts build their paths from this global, since the folder differs from test to test.
		// The files are written before a script runs.
		mState.PushString ( mTemp.Path ().c_str ());
		lua_setglobal ( mState, "FOLDER" );
		this->Write ( "levels.tex", Tex ({ 16, 8, KGETexHeader::TYPE_RGBA, 5, true, false }));
		this->Write ( "levels.dds", Dds ( DXT5, 16, 16, 5 ));
		this->Write ( "levels.pvr", Pvr ( 8, 4, 40 ));
		this->Write ( "levels.ktx", Ktx ( 16, 8, 1 ));
		this->Write ( "noise.bin", std::string ( 300, '\x11' ));
	}
};

//----------------------------------------------------------------//
TEST_F ( KGETextureScriptTest, LoadsFromEverySourceScript ) {
	// The damaged buffer keeps 200 bytes of the DDS file: the 128-byte header and 72 of the 256
	// bytes that level 0 of 16 x 16 DXT5 needs, so the load is refused and the compression reads
	// as none. Setting entry 3 of a multi-texture with two reserved must not stop the script, as
	// the assertion after it still has to run. 32856 is GL_RGBA8.
	Script ( R"(
		local function loaded ( source, ... )
			local texture = KGETexture.new ()
			texture:load ( source, ... )
			return texture
		end

		-- a TEX file holds its data until the first bind, then none
		local tex = loaded ( FOLDER .. "/levels.tex" )
		assert ( tex:getCompression () == KGETexture.CTEX_TYPE_TEX )
		local w, h = tex:getSize ()
		assert ( w == 16 and h == 8 )
		tex:affirm ()
		assert ( tex:getCompression () == KGETexture.CTEX_TYPE_NONE )

		assert ( loaded ( FOLDER .. "/levels.dds" ):getCompression () == KGETexture.CTEX_TYPE_DXT )
		assert ( loaded ( FOLDER .. "/levels.ktx" ):getCompression () == KGETexture.CTEX_TYPE_ETC1 )

		-- PVR data is sized but never drawable
		local pvr = loaded ( FOLDER .. "/levels.pvr" )
		w, h = pvr:getSize ()
		assert ( pvr:getCompression () == KGETexture.CTEX_TYPE_PVR and w == 8 and h == 4 )
		pvr:affirm ()
		assert ( pvr:getCompression () == KGETexture.CTEX_TYPE_NONE )

		-- missing files and noise
		w, h = loaded ( FOLDER .. "/missing.tex" ):getSize ()
		assert ( w == 0 and h == 0 )
		local noise = loaded ( FOLDER .. "/noise.bin" )
		assert ( noise:getCompression () == KGETexture.CTEX_TYPE_NONE )

		-- images, buffers and their bad forms
		local image = KGEImage.new ()
		image:init ( 4, 2 )
		w, h = loaded ( image, 99 ):getSize ()
		assert ( w == 4 and h == 2 )
		local buffer = KGEDataBuffer.new ()
		buffer:load ( FOLDER .. "/levels.dds" )
		assert ( loaded ( buffer ):getCompression () == KGETexture.CTEX_TYPE_DXT )
		buffer:setString ( string.sub ( buffer:getString (), 1, 200 ))
		assert ( loaded ( buffer ):getCompression () == KGETexture.CTEX_TYPE_NONE )

		-- background loads of a missing file end at once
		local async = KGETexture.new ()
		async:loadAsync ( FOLDER .. "/missing.tex" )
		assert ( async:isLoaded () and not async:loadSucceeded ())

		-- filters, wrap and release on any texture
		tex:setFilter ( KGETexture.GL_LINEAR_MIPMAP_LINEAR )
		tex:setWrap ( true )
		tex:release ()
		w, h = tex:getSize ()
		assert ( w == 0 and h == 0 )

		-- image textures and multi-textures
		local canvas = KGEImageTexture.new ()
		canvas:init ( 8, 8 )
		canvas:invalidate ( 1, 1, 2, 2 )
		canvas:invalidate ()
		local multi = KGEMultiTexture.new ()
		multi:reserve ( 2 )
		multi:setTexture ( 2, canvas )
		multi:setTexture ( 3, canvas )
		assert ( KGEImageTexture.GL_RGBA8 == 32856 and KGEImageTexture.FILTER_NEAREST ~= nil, "both bases' constants" )
	)" );
}

//----------------------------------------------------------------//
// A typo or a file that is no image says which file, whether a texture, an
// image or a deck's texture asked for it; the objects stay empty as before.
TEST_F ( KGETextureScriptTest, MissingAndUnreadableFilesNameTheFile ) {

	RegisterClass < KGEGfxQuad2D >();
	RegisterLogFunctions ();
	// The helper clears the log before each load, so a text left by an earlier one cannot satisfy
	// the check. The noise cases for texture and deck affirm before the log is searched, because
	// the report may come as late as the creation. The sizes at the end belong to the objects
	// whose last load was the noise file.
	Script ( R"(
		local function says ( text, load )
			clearLog ()
			load ()
			return logged ( text )
		end
		local texture = KGETexture.new ()
		local image = KGEImage.new ()
		local deck = KGEGfxQuad2D.new ()
		local missing, noise = FOLDER .. "/misspelt.png", FOLDER .. "/noise.bin"

		-- (the reports give the path as the file layer makes it absolute)
		assert ( says ( "misspelt.png was not found", function () texture:load ( missing ) end ))
		assert ( says ( "misspelt.png was not found", function () deck:setTexture ( missing ) end ))
		assert ( says ( "misspelt.png ) failed: the file was not found", function () texture:loadAsync ( missing ) end ))
		assert ( says ( "misspelt.png'", function () image:load ( missing ) end ))

		assert ( says ( "noise.bin' could not be read as an image", function () image:load ( noise ) end ))
		assert ( says ( "noise.bin' could not be read as an image", function () texture:load ( noise ) texture:affirm () end ))
		assert ( says ( "noise.bin' could not be read as an image", function () deck:setTexture ( noise ):affirm () end ))
		local w, h = texture:getSize ()
		local iw, ih = image:getSize ()
		assert ( w == 0 and h == 0 and iw == 0 and ih == 0 )
	)" );
}

//----------------------------------------------------------------//
// A load with the texture LOD set reports the header's size until the
// texture exists and the size of its largest uploaded level after.
TEST_F ( KGETextureScriptTest, SizesBeforeAndAfterAffirmScript ) {

	// Skipping two levels divides both sides by 4, so 16 x 8 becomes 4 x 2 once the TEX texture
	// exists. The DDS texture goes through the same LOD and still answers 16 x 16. The base
	// fixture sets the LOD back to 0.
	KGETextureBase::SetTextureLod ( 2 );
	Script ( R"(
		local tex = KGETexture.new ()
		tex:load ( FOLDER .. "/levels.tex" )
		local w, h = tex:getSize ()
		assert ( w == 16 and h == 8 )
		tex:affirm ()
		w, h = tex:getSize ()
		assert ( w == 4 and h == 2, w .. " x " .. h )

		local dds = KGETexture.new ()
		dds:load ( FOLDER .. "/levels.dds" )
		dds:affirm ()
		w, h = dds:getSize ()
		assert ( w == 16 and h == 16, "DDS keeps the header's size" )
	)" );
}

//----------------------------------------------------------------//
// A texture from a file writes its path relative to the working folder and
// loads from it again.
TEST_F ( KGETextureScriptTest, SerializedTexturesKeepTheirPath ) {

	KGESerializer* serializer = new KGESerializer ();
	KGEDeserializer* deserializer = new KGEDeserializer ();
	serializer->Retain ();
	deserializer->Retain ();

	KGETexture written;
	ASSERT_TRUE ( written.InitFromFile (( mTemp.Path () + "/levels.dds" ).c_str (), KGEImage::TRUECOLOR, nullptr ));
	// The texture writes its fields into the table on top of the stack, which stays there to be
	// read back below.
	lua_newtable ( mState );
	written.WriteSerialized ( mState, *serializer );
	lua_getfield ( mState, -1, "mPath" );
	std::string path = mState.ValueOr < std::string >( -1, "" );
	// Takes off just the path, so the table is on top again when the second texture reads from it.
	// A field that was not written would have read as an empty text and failed the comparison.
	lua_pop ( mState, 1 );
	EXPECT_EQ ( path, USFileOps::GetRelativePath ( written.GetFilename ().c_str ()));

	KGETexture read;
	read.ReadSerialized ( mState, *deserializer );
	// The stored path is relative, so this match depends on the working folder being the same for
	// writing and reading.
	EXPECT_EQ ( read.GetFilename (), written.GetFilename ());
	EXPECT_EQ ( read.GetCompressionType (), ( u32 )KGETextureFormat::CTEX_TYPE_DXT );
	mState.SetStackTop ( 0 );

	serializer->Release ();
	deserializer->Release ();
}

} // namespace
