// TEX files: recognition, block inflation bounded by the declared sizes,
// the level checks and the level walk of the upload. An intact generated
// file always inflates, passes its checks and walks to its own levels.

#include "TextureFuzz.h"

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	TextureFiles::TexSpec recipe = {};
	FuzzFile file = FuzzMakeFile ( input, [ & ]( FuzzInput& in ) {
		recipe.mWidth = in.Byte () % 64 + 1;
		recipe.mHeight = in.Byte () % 64 + 1;
		recipe.mType = in.Byte () % 5 + 1;
		recipe.mLevels = in.Byte () % 8 + 1;
		u8 flags = in.Byte ();
		recipe.mDeflateLow = flags & 1;
		recipe.mDeflateHigh = flags & 2;
		recipe.mWithHighMip = !( flags & 4 );
		return TextureFiles::Tex ( recipe );
	});
	FuzzReadStream ( file.mBytes );

	USDataBuffer::Bytes inflated;
	const char* reason = KGETexHeader::Inflate ( file.mBytes.data (), file.mBytes.size (), inflated );
	FUZZ_CHECK ( !( file.mIntact && reason ));
	if ( reason ) return 0;

	std::string plain = inflated.Size () ? std::string (( const char* )inflated.Data (), inflated.Size ()) : file.mBytes;
	KGETexHeader header;
	FUZZ_CHECK ( KGETexHeader::Read ( plain.data (), plain.size (), header ));
	reason = header.CheckLevels ( plain.size ());
	bool chainFits = recipe.mLevels <= KGETextureFormat::CountLevels ( recipe.mWidth, recipe.mHeight );
	FUZZ_CHECK ( !( file.mIntact && chainFits && reason ));
	if ( reason ) return 0;

	KGETextureLevels levels = header.GetLevels ();
	size_t first = header.mHighMipSize.mUncompressedSize ? 0 : 1;
	FuzzTouchLevels ( plain, KGETextureLevels ( levels.begin () + ( first < levels.size () ? first : levels.size ()), levels.end ()));
	return 0;
}
