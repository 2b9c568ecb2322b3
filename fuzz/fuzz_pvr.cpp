// PVR files: recognition by the tag at offset 44, sizing from the data
// length, and whole-file reads from streams that end early.

#include "TextureFuzz.h"
#include "kgecore/image/KGEPvrHeader.h"

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	u32 cut = input.Byte ();
	FuzzFile file = FuzzMakeFile ( input, []( FuzzInput& in ) {
		u32 width = in.Byte ();
		u32 height = in.Byte ();
		return TextureFiles::Pvr ( width, height, in.Byte ());
	});
	std::string cutFile = file.mBytes.substr ( 0, file.mBytes.size () - ( cut < file.mBytes.size () ? cut : 0 ));
	u32 type = FuzzReadStream ( cutFile );
	FUZZ_CHECK ( !( file.mIntact && !cut && type != KGETextureFormat::CTEX_TYPE_PVR ));

	u32 width, height;
	if ( KGETextureFormat::GetDimensions ( KGETextureFormat::CTEX_TYPE_PVR, cutFile.data (), cutFile.size (), width, height )) {
		FUZZ_CHECK ( cutFile.size () >= KGEPvrHeader::SIZE );
	}
	return 0;
}
