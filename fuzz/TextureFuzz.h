#ifndef FUZZ_TEXTURE_FUZZ_H
#define FUZZ_TEXTURE_FUZZ_H

// What the texture file harnesses share: inputs are either a file (mode byte
// 0, then the file) or a recipe for a file made as the tests make theirs
// (support/TextureFileWriter.h) followed by (position, mask) byte flips.
// Every level a reader hands to the upload is read byte by byte, so a level
// outside the data shows as an overflow, and every stream read gives the
// whole declared file or nothing.

#include "FuzzInput.h"
#include "kgecore/gfx/KGETextureFormat.h"
#include "support/TextureFileWriter.h"
#include "uslscore/stream/USByteStream.h"

#include <cstdio>
#include <string>

struct FuzzFile {
	std::string     mBytes;
	bool            mIntact = false;    // made by a recipe and not damaged
};

//----------------------------------------------------------------//
// The rest of the input as (position, mask) pairs flipping bytes; true when
// any byte changed.
inline bool FuzzDamage ( FuzzInput& input, std::string& bytes ) {
	bool damaged = false;
	while ( !input.Empty () && !bytes.empty ()) {
		u32 position = (( u32 )input.Byte () << 8 ) | input.Byte ();
		u8 mask = input.Byte ();
		bytes [ position % bytes.size ()] ^= ( char )mask;
		damaged = damaged || mask;
	}
	return damaged;
}

//----------------------------------------------------------------//
// A file from the input: mode 0 takes the rest as it is; otherwise the
// recipe maker reads its choices and the rest damages the result.
template < typename MAKER >
FuzzFile FuzzMakeFile ( FuzzInput& input, MAKER make ) {
	FuzzFile file;
	if ( input.Byte () == 0 ) {
		file.mBytes = input.Rest ();
		return file;
	}
	file.mBytes = make ( input );
	file.mIntact = !FuzzDamage ( input, file.mBytes );
	return file;
}

//----------------------------------------------------------------//
inline u32 FuzzTouchLevels ( const std::string& data, const KGETextureLevels& levels ) {
	u32 sum = 0;
	for ( const KGETextureLevel& level : levels ) {
		FUZZ_CHECK ( level.mOffset + level.mSize <= data.size ());
		for ( u64 i = 0; i < level.mSize; ++i ) {
			sum += ( u8 )data [ level.mOffset + i ];
		}
	}
	return sum;
}

//----------------------------------------------------------------//
// A stream read answers a whole file of the size its header declares, a
// prefix of the data, or nothing.
inline u32 FuzzReadStream ( const std::string& data ) {
	std::string bytes = data;
	USByteStream stream;
	stream.SetBuffer ( bytes.empty () ? nullptr : &bytes [ 0 ], ( u32 )bytes.size (), ( u32 )bytes.size ());
	USDataBuffer::Bytes out;
	const char* reason = nullptr;
	u32 type = KGETextureFormat::ReadFromStream ( stream, out, reason );
	if ( type == KGETextureFormat::CTEX_TYPE_NONE ) {
		FUZZ_CHECK ( out.Size () == 0 );
		return type;
	}
	const char* ignored = nullptr;
	FUZZ_CHECK ( out.Size () == KGETextureFormat::GetFileSize ( type, data.data (), data.size (), ignored ));
	FUZZ_CHECK ( out.Size () <= data.size ());
	FUZZ_CHECK ( data.compare ( 0, out.Size (), std::string (( const char* )out.Data (), out.Size ())) == 0 );
	return type;
}

#endif
