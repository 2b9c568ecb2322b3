/*
 * Reads an asset container from disk and inflates its payload, checking each size before relying
 * on it. Load bounds the file's length and reads it whole, then Inflate checks the header and
 * unpacks the rest. Both answer an empty string on success or the reason for failure, and every
 * failure leaves payload empty.
 */
#include "natives/Src/QNAssetFile.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USFileStream.h"
#include "uslscore/stream/USZip.h"

#include <cstdarg>
#include <cstdio>

namespace {

//----------------------------------------------------------------//
u32 ReadU32 ( const u8* bytes ) {
	// Lowest byte first, whatever the machine's own order: 41 4E 4D 20 in hex gives 0x204D4E41,
	// which is ANIM_MAGIC. Each byte is widened before its shift so that the top one cannot run
	// into a sign bit.
	return ( u32 )bytes [ 0 ] | (( u32 )bytes [ 1 ] << 8 ) | (( u32 )bytes [ 2 ] << 16 ) | (( u32 )bytes [ 3 ] << 24 );
}

//----------------------------------------------------------------//
std::string Reason ( const char* format, ... ) __attribute__ (( format ( printf, 1, 2 )));
std::string Reason ( const char* format, ... ) {
	char text [ 160 ];
	va_list args;
	va_start ( args, format );
	vsnprintf ( text, sizeof ( text ), format, args );
	va_end ( args );
	return text;
}

} // namespace

//================================================================//
// QNAssetFile
//================================================================//

//----------------------------------------------------------------//
// The output holds exactly the stated size, so deflate data that makes
// more stops there and counts as a size that differs.
std::string QNAssetFile::Inflate ( const void* bytes, size_t size, u32 magic, u32 maxPayload, std::vector < u8 >& payload ) {

	payload.clear ();
	const u8* file = static_cast < const u8* >( bytes );
	// Also keeps the subtraction of HEADER_SIZE below from wrapping round.
	if ( !file || ( size < HEADER_SIZE )) return Reason ( "the file has %zu bytes, fewer than its %u-byte header", file ? size : 0, HEADER_SIZE );
	if ( ReadU32 ( file ) != magic ) return "the file does not begin with the expected magic";

	u32 stated = ReadU32 ( file + 4 );
	u64 deflated = size - HEADER_SIZE;
	if ( stated > maxPayload ) return Reason ( "the stated payload of %u bytes is above the limit of %u", stated, maxPayload );
	// Ten bytes of deflate data allow a stated size of up to 10320. The product is 64-bit, so it
	// does not wrap.
	if ( stated > deflated * MAX_INFLATE_RATIO ) return Reason ( "a payload of %u bytes cannot come from %llu bytes of deflate data", stated, ( unsigned long long )deflated );

	payload.resize ( stated );
	USByteStream input;
	input.SetBuffer ( const_cast < u8* >( file + HEADER_SIZE ), ( u32 )deflated, ( u32 )deflated );
	USByteStream output;
	output.SetBuffer ( payload.data (), stated, 0 );

	int result = USZip::InflateStream ( input, output );
	// The length check catches data that ends early, which would leave the tail of payload as
	// zeros.
	if (( result == -1 ) || ( output.GetLength () != stated )) {
		u32 made = output.GetLength ();
		payload.clear ();
		return result == -1
			? Reason ( "the payload inflates to more than the stated %u bytes", stated )
			: Reason ( "the payload inflates to %u bytes, not the stated %u", made, stated );
	}
	return std::string ();
}

//----------------------------------------------------------------//
// Deflate data is never much larger than what it holds: a file over twice
// the payload limit is refused unread.
std::string QNAssetFile::Load ( const char* path, u32 magic, u32 maxPayload, std::vector < u8 >& payload ) {

	payload.clear ();
	USFileStream file;
	if ( !file.OpenRead ( path )) return "the file could not be opened";

	u64 length = file.GetLength ();
	// With a limit of 1000 bytes, a file of 2012 passes and one of 2013 is refused. Widening
	// before doubling keeps a large limit from wrapping.
	if ( length > HEADER_SIZE + ( u64 )maxPayload * 2 ) return Reason ( "the file's %llu bytes are more than a payload of at most %u bytes can take", ( unsigned long long )length, maxPayload );

	std::vector < u8 > bytes (( size_t )length );
	// An empty file skips the read and is refused by Inflate as shorter than its header.
	if ( length && ( file.ReadBytes ( bytes.data (), ( u32 )length ) != length )) return "the file could not be read whole";
	return Inflate ( bytes.data (), bytes.size (), magic, maxPayload, payload );
}
