#ifndef FUZZ_TEXTURE_FUZZ_H
#define FUZZ_TEXTURE_FUZZ_H

// What the texture file harnesses share: inputs are files or recipes
// (FuzzFile.h) for files made as the tests make theirs
// (support/TextureFileWriter.h). Every level a reader hands to the upload is
// read byte by byte, so a level outside the data shows as an overflow, and
// every stream read gives the whole declared file or nothing.

#include "FuzzFile.h"
#include "kgecore/image/KGETextureFormat.h"
#include "support/TextureFileWriter.h"
#include "uslscore/stream/USByteStream.h"

#include <cstdio>
#include <string>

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
