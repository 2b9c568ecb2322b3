// KTX files: recognition by identifier and byte order, sizing from the
// header (refusing key-value data), and whole-file reads from streams.

#include "TextureFuzz.h"
#include "kgecore/image/KGEKtxHeader.h"

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	FuzzFile file = FuzzMakeFile ( input, []( FuzzInput& in ) {
		u32 width = in.Byte () % 64 + 1;
		u32 height = in.Byte () % 64 + 1;
		// The + 1 lets the level count run from 0 up to and including the full chain for this
		// size.
		u32 levels = in.Byte () % ( KGETextureFormat::CountLevels ( width, height ) + 1 );
		// Gives 0, 4 or 8 bytes of key-value data, so some recipes exercise the refusal.
		u32 keyValue = in.Byte () % 3 * 4;
		return TextureFiles::Ktx ( width, height, levels, keyValue );
	});
	u32 type = FuzzReadStream ( file.mBytes );

	const char* reason = nullptr;
	u64 fileSize = KGETextureFormat::GetFileSize ( KGETextureFormat::CTEX_TYPE_ETC1, file.mBytes.data (), file.mBytes.size (), reason );
	FUZZ_CHECK (( fileSize == 0 ) == ( reason != nullptr ));
	FUZZ_CHECK ( fileSize <= KGETextureFormat::MAX_DATA_SIZE );
	// A stream read that reports ETC1 must agree with the sizing. The reverse is not demanded.
	FUZZ_CHECK ( !( type == KGETextureFormat::CTEX_TYPE_ETC1 && reason ));
	u32 width, height;
	// The results go unchecked; the call is there to run the header reading over damaged bytes.
	KGETextureFormat::GetDimensions ( KGETextureFormat::Recognize ( file.mBytes.data (), file.mBytes.size ()), file.mBytes.data (), file.mBytes.size (), width, height );
	return 0;
}
