/*
 * Assembles a whole archive as one byte string from queued entries, in the zip layout or its PACK
 * variant. The Add methods and SetComment only store what they are given and return the writer for
 * chaining. Build is const and lays out local records, central directory and end record in that
 * order, so one writer can produce both kinds. Deflate and the Put helpers also stand alone, for
 * making a payload or overwriting a field in a finished archive at an offset taken from Layout.
 */
#ifndef TESTS_TEST_ARCHIVE_WRITER_H
#define TESTS_TEST_ARCHIVE_WRITER_H

#include "zlcore/ZLZipArchive.h"
#include "zlcore/zl_types.h"

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

// Builds small zip and "PACK" archives in memory, so tests make their own
// fixtures. Deflated data is raw (no zlib header). Where each record landed is
// reported, so a test can damage exactly one field.
class TestArchiveWriter {
public:

	enum Kind {
		ZIP,
		PACK,
	};

	// Offsets in bytes from the start of the archive; the two header lists follow the order in
	// which entries were added.
	struct Layout {
		std::vector < size_t >  mLocalHeaders;
		std::vector < size_t >  mCentralHeaders;
		size_t                  mCentralDirectory = 0;
		size_t                  mEndRecord = 0;
	};

	//----------------------------------------------------------------//
	static std::string Deflate ( const std::string& data ) {

		z_stream stream = {};
		deflateInit2 ( &stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY );
		// deflateBound is the worst case for this input, so a single deflate call with Z_FINISH
		// has room to complete; total_out then trims the rest.
		std::string out ( deflateBound ( &stream, ( uLong )data.size ()), '\0' );
		stream.next_in = ( const Bytef* )data.data ();
		stream.avail_in = ( uInt )data.size ();
		stream.next_out = ( Bytef* )&out [ 0 ];
		stream.avail_out = ( uInt )out.size ();
		deflate ( &stream, Z_FINISH );
		out.resize ( stream.total_out );
		deflateEnd ( &stream );
		return out;
	}

	//----------------------------------------------------------------//
	static void PutU16 ( std::string& bytes, size_t at, u16 value ) {
		// Low byte first, overwriting in place: at and at + 1 must already exist. 0x1234 is stored
		// as 34 12.
		bytes [ at ] = ( char )( value & 0xff );
		bytes [ at + 1 ] = ( char )( value >> 8 );
	}

	//----------------------------------------------------------------//
	static void PutU32 ( std::string& bytes, size_t at, u32 value ) {
		PutU16 ( bytes, at, ( u16 )( value & 0xffff ));
		PutU16 ( bytes, at + 2, ( u16 )( value >> 16 ));
	}

	//----------------------------------------------------------------//
	static bool WriteFile ( const std::string& path, const std::string& bytes ) {
		FILE* file = fopen ( path.c_str (), "wb" );
		if ( !file ) return false;
		bool written = fwrite ( bytes.data (), 1, bytes.size (), file ) == bytes.size ();
		return ( fclose ( file ) == 0 ) && written;
	}

	//----------------------------------------------------------------//
	TestArchiveWriter& AddDirectory ( const std::string& name ) {
		mEntries.push_back ({ name, "", false });
		return *this;
	}

	//----------------------------------------------------------------//
	TestArchiveWriter& AddFile ( const std::string& name, const std::string& data, bool deflate = true ) {
		mEntries.push_back ({ name, data, deflate });
		return *this;
	}

	//----------------------------------------------------------------//
	TestArchiveWriter& SetComment ( const std::string& comment ) {
		mComment = comment;
		return *this;
	}

	//----------------------------------------------------------------//
	std::string Build ( Kind kind = ZIP, Layout* layout = nullptr ) const {

		Layout where;
		std::string archive;
		std::vector < std::string > packed;

		for ( const Entry& entry : mEntries ) {
			std::string data = entry.mDeflate ? Deflate ( entry.mData ) : entry.mData;
			where.mLocalHeaders.push_back ( archive.size ());
			archive += Header ( kind == PACK ? ZLZipEntryHeader::SIGNATURE_ALT : ZLZipEntryHeader::SIGNATURE, entry, data, false, 0 );
			archive += entry.mName;
			archive += data;
			// Kept for the second pass, whose central headers must state the same packed sizes as
			// the local ones.
			packed.push_back ( data );
		}

		where.mCentralDirectory = archive.size ();
		for ( size_t i = 0; i < mEntries.size (); ++i ) {
			u32 offset = ( u32 )where.mLocalHeaders [ i ];
			where.mCentralHeaders.push_back ( archive.size ());
			archive += Header ( kind == PACK ? ZLZipFileHeader::SIGNATURE_ALT : ZLZipFileHeader::SIGNATURE, mEntries [ i ], packed [ i ], true, offset );
			archive += kind == PACK ? Scramble ( mEntries [ i ].mName, offset ) : mEntries [ i ].mName;
		}
		size_t centralSize = archive.size () - where.mCentralDirectory;

		where.mEndRecord = archive.size ();
		std::string end ( ZLZipArchiveHeader::SIZE, '\0' );
		PutU32 ( end, 0, kind == PACK ? ZLZipArchiveHeader::SIGNATURE_PACK : ZLZipArchiveHeader::SIGNATURE_ZIP );
		PutU16 ( end, 8, ( u16 )mEntries.size ());
		PutU16 ( end, 10, ( u16 )mEntries.size ());
		PutU32 ( end, 12, ( u32 )centralSize );
		PutU32 ( end, 16, ( u32 )where.mCentralDirectory );
		PutU16 ( end, 20, ( u16 )mComment.size ());
		archive += end + mComment;

		if ( layout ) *layout = where;
		return archive;
	}

private:

	struct Entry {
		std::string     mName;
		std::string     mData;
		bool            mDeflate;
	};

	std::vector < Entry >   mEntries;
	std::string             mComment;

	//----------------------------------------------------------------//
	// The central header is the local one with five more fields and the offset.
	static std::string Header ( u32 signature, const Entry& entry, const std::string& data, bool central, u32 offset ) {

		// The checksum and the size at at + 18 describe the original data; at + 14 holds the
		// stored size, equal to it when the entry is not deflated.
		u32 crc = ( u32 )crc32 ( 0, ( const Bytef* )entry.mData.data (), ( uInt )entry.mData.size ());
		std::string header ( central ? ZLZipFileHeader::SIZE : ZLZipEntryHeader::SIZE, '\0' );
		size_t at = central ? 6 : 4;        // central headers carry "version made by" first

		// The shared fields sit at the same distance from at in both headers: the CRC is at 4 + 10
		// = 14 in a local one and at 6 + 10 = 16 in a central one.
		PutU32 ( header, 0, signature );
		PutU16 ( header, at, 20 );
		PutU16 ( header, at + 4, entry.mDeflate ? 8 : 0 );
		PutU32 ( header, at + 10, crc );
		PutU32 ( header, at + 14, ( u32 )data.size ());
		PutU32 ( header, at + 18, ( u32 )entry.mData.size ());
		PutU16 ( header, at + 22, ( u16 )entry.mName.size ());
		if ( central ) PutU32 ( header, 42, offset );
		return header;
	}

	//----------------------------------------------------------------//
	static std::string Scramble ( const std::string& name, u32 offset ) {
		// The key is the low byte of the local header's offset when its top bit is set, else the
		// fixed one: offset 0x190 gives key 0x90, offset 0x110 gives PACK_NAME_KEY. XOR with the
		// same key restores the name.
		u8 low = ( u8 )( offset & 0xff );
		u8 key = ( low & 0x80 ) ? low : ZLZipArchive::PACK_NAME_KEY;
		std::string out = name;
		for ( char& c : out ) c = ( char )( c ^ key );
		return out;
	}
};

#endif
