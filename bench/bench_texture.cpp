// Texture loading against the libraries doing the same work, in one run:
// a synchronous load of a deflated TEX file (read, both blocks inflated,
// levels checked) against zlib inflating the same blocks from memory; and,
// with a display, affirming a 1024 x 1024 image texture (the whole image
// written into its GL texture) against a raw glTexImage2D of the same bytes.

#include "RatioReporter.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEImageTexture.h"
#include "kgecore/gfx/KGETexture.h"
#include "support/TempDir.h"
#include "support/TextureFileWriter.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>

namespace {

const u16 TEX_SIDE = 512;
const u32 IMAGE_SIDE = 1024;

//----------------------------------------------------------------//
// A deflated TEX file of a 512 x 512 RGBA chain, written once.
struct TexFile {
	TempDir         mTemp;
	std::string     mBytes = TextureFiles::Tex ({ TEX_SIDE, TEX_SIDE, KGETexHeader::TYPE_RGBA, 10, true, true });
	std::string     mPath = mTemp.Path () + "/bench.tex";

	TexFile () { std::ofstream ( mPath, std::ios::binary ) << mBytes; }
};

TexFile& File () {
	static TexFile file;
	return file;
}

//----------------------------------------------------------------//
void TexLoad ( benchmark::State& state ) {
	KGEGlobals* context = KGEGlobalsRegistry::Create ();
	for ( auto _ : state ) {
		KGETexture texture;
		texture.InitFromFile ( File ().mPath.c_str (), KGEImage::TRUECOLOR, "bench" );
		benchmark::DoNotOptimize ( texture.GetCompressionType ());
	}
	KGEGlobalsRegistry::Delete ( context );
}

//----------------------------------------------------------------//
void ZlibInflate ( benchmark::State& state ) {
	const std::string& bytes = File ().mBytes;
	KGETexHeader header;
	KGETexHeader::Read ( bytes.data (), bytes.size (), header );
	std::vector < u8 > low ( header.mLowMipsSize.mUncompressedSize );
	std::vector < u8 > high ( header.mHighMipSize.mUncompressedSize );
	const u8* lowIn = ( const u8* )bytes.data () + KGETexHeader::SIZE;
	const u8* highIn = lowIn + header.mLowMipsSize.mCompressedSize;
	for ( auto _ : state ) {
		for ( auto block : {
			std::make_tuple ( lowIn, header.mLowMipsSize.mCompressedSize, &low ),
			std::make_tuple ( highIn, header.mHighMipSize.mCompressedSize, &high ) }) {
			z_stream strm = {};
			inflateInit2 ( &strm, -15 );
			strm.next_in = ( const Bytef* )std::get < 0 >( block );
			strm.avail_in = std::get < 1 >( block );
			strm.next_out = std::get < 2 >( block )->data ();
			strm.avail_out = ( uInt )std::get < 2 >( block )->size ();
			inflate ( &strm, Z_FINISH );
			inflateEnd ( &strm );
		}
		benchmark::DoNotOptimize ( high.data ());
	}
}

//----------------------------------------------------------------//
// A window for the GL benchmarks, when there is a display; freeglut ends
// the process without one, so the display is probed first and kept open.
bool OpenWindow () {
	static Display* probe = getenv ( "DISPLAY" ) ? XOpenDisplay ( nullptr ) : nullptr;
	static bool opened = false;
	if ( opened || !probe ) return opened;
	int argc = 1;
	char name [] = "bench_texture";
	char* argv [] = { name, nullptr };
	glutInit ( &argc, argv );
	glutInitDisplayMode ( GLUT_RGBA | GLUT_DOUBLE );
	glutInitWindowSize ( 64, 64 );
	glutCreateWindow ( name );
	opened = true;
	return true;
}

//----------------------------------------------------------------//
void AffirmImageTexture ( benchmark::State& state ) {
	if ( !OpenWindow ()) {
		state.SkipWithError ( "no display" );
		return;
	}
	KGEGlobals* context = KGEGlobalsRegistry::Create ();
	KGEGfxDevice* device = KGEGlobals::GetOrCreate < KGEGfxDevice >();
	device->ReadContextCaps ();
	{
		KGEImageTexture texture;
		texture.Init ( IMAGE_SIDE, IMAGE_SIDE, USColor::RGBA_8888, USPixel::TRUECOLOR );
		texture.AffirmGPU ();
		for ( auto _ : state ) {
			texture.Invalidate ();
			texture.AffirmGPU ();
			glFinish ();
		}
	}
	device->RunQueuedGLDeletes ();
	KGEGlobalsRegistry::Delete ( context );
}

//----------------------------------------------------------------//
void RawTexImage ( benchmark::State& state ) {
	if ( !OpenWindow ()) {
		state.SkipWithError ( "no display" );
		return;
	}
	std::vector < u8 > pixels ( IMAGE_SIDE * IMAGE_SIDE * 4 );
	GLuint name = 0;
	glGenTextures ( 1, &name );
	glBindTexture ( GL_TEXTURE_2D, name );
	for ( auto _ : state ) {
		glTexImage2D ( GL_TEXTURE_2D, 0, GL_RGBA, IMAGE_SIDE, IMAGE_SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data ());
		glFinish ();
	}
	glBindTexture ( GL_TEXTURE_2D, 0 );
	glDeleteTextures ( 1, &name );
}

BENCHMARK ( TexLoad );
BENCHMARK ( ZlibInflate );
BENCHMARK ( AffirmImageTexture );
BENCHMARK ( RawTexImage );

} // namespace

int main ( int argc, char** argv ) {
	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	reporter.PrintRatio ( "TEX load / zlib inflate time ratio", "TexLoad", "ZlibInflate" );
	reporter.PrintRatio ( "image texture affirm / glTexImage2D time ratio", "AffirmImageTexture", "RawTexImage" );
	return 0;
}
