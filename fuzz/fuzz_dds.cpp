// DDS files: recognition, the pixel-format table, sizing and the level walk
// of the upload, which must stay inside the data whenever the checks pass;
// an intact generated file always passes them.

#include "TextureFuzz.h"
#include "kgecore/image/KGEDdsHeader.h"

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	using namespace TextureFiles;
	static const Layout layouts [] = { BGRA8, BGRX8, BGR8, RGBA5551, RGB565, DXT1, DXT3, DXT5 };

	FuzzInput input ( data, size );
	FuzzFile file = FuzzMakeFile ( input, []( FuzzInput& in ) {
		Layout layout = layouts [ in.Byte () % 8 ];
		u32 width = in.Byte () % 40 + 1;
		u32 height = in.Byte () % 40 + 1;
		u32 levels = in.Byte () % ( KGETextureFormat::CountLevels ( width, height ) + 1 );
		return Dds ( layout, width, height, levels );
	});
	FuzzReadStream ( file.mBytes );

	KGEDdsHeader header;
	if ( !KGEDdsHeader::Read ( file.mBytes.data (), file.mBytes.size (), header )) {
		FUZZ_CHECK ( !file.mIntact );
		return 0;
	}
	FUZZ_CHECK ( !( file.mIntact && !header.GetFormat ()));
	const char* reason = header.CheckLevels ( file.mBytes.size ());
	FUZZ_CHECK ( !( file.mIntact && reason ));
	if ( !reason ) {
		FuzzTouchLevels ( file.mBytes, header.GetLevels ());
	}
	return 0;
}
