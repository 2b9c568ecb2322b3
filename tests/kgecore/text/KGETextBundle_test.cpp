/*
 * Checks that a text bundle loads compiled gettext catalogues, looks strings up in them and
 * rejects damaged ones. The catalogues are built in memory, in either byte order, and reach the
 * bundle through a data buffer, or through files in a temporary folder when a script does the
 * loading. The damage tests overwrite single words of a good catalogue at the offsets its builder
 * kept. Some damage must stop the load, while the rest is met only when a string is looked up.
 */
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/text/KGETextBundle.h"
#include "support/TempFolderScriptFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

//================================================================//
// Catalogue
//================================================================//
// Compiled gettext catalogues made here: the header, the two string tables,
// a hash table filled by the same double hashing the lookup uses, then the
// strings. Where each part landed is kept, so a test can damage one.
struct Catalogue {

	std::string     mBytes;
	u32             mCount = 0;
	// This and the offsets below count bytes from the start of mBytes, so they stay valid when the
	// string grows and its storage moves.
	u32             mSources = 0;
	u32             mTranslations = 0;
	u32             mHashSize = 0;
	// Byte offset of the hash table, not a hash value.
	u32             mHash = 0;
	bool            mBigEndian = false;

	//----------------------------------------------------------------//
	void PutWord ( u32 at, u32 value ) {
		// Overwrites four bytes that must already exist. The value 0x01020304 is stored as 01 02
		// 03 04 in big-endian order and as 04 03 02 01 otherwise.
		for ( u32 i = 0; i < 4; ++i ) {
			u32 shift = mBigEndian ? 8 * ( 3 - i ) : 8 * i;
			mBytes [ at + i ] = ( char )(( value >> shift ) & 0xff );
		}
	}

	//----------------------------------------------------------------//
	Catalogue ( const std::map < std::string, std::string >& messages, bool bigEndian = false, u32 hashSize = 0 ) :
		mBigEndian ( bigEndian ) {

		mCount = ( u32 )messages.size ();
		// Four messages give 11 slots. A size passed in must be at least 3, or the probe step
		// below divides by zero, and no smaller than the message count, or the search for a free
		// slot never ends.
		mHashSize = hashSize ? hashSize : mCount * 2 + 3;
		mSources = KGETextBundle::HEADER_SIZE;
		// Each string table entry takes 8 bytes, a length word and an offset word, so four
		// messages put the translations 32 bytes after the sources and the hash table 32 bytes
		// after those.
		mTranslations = mSources + 8 * mCount;
		mHash = mTranslations + 8 * mCount;
		u32 strings = mHash + 4 * mHashSize;
		// The whole fixed part is laid out as zeros first, because PutWord only overwrites and
		// AddString appends behind it.
		mBytes.assign ( strings, '\0' );

		PutWord ( 0, KGETextBundle::MAGIC );
		PutWord ( 8, mCount );
		PutWord ( 12, mSources );
		PutWord ( 16, mTranslations );
		PutWord ( 20, mHashSize );
		PutWord ( 24, mHash );

		std::vector < u32 > slots ( mHashSize, 0 );
		u32 index = 0;
		// The map yields its keys in sorted order, so the source table comes out sorted, as the
		// gettext format expects, and both tables share one index.
		for ( const auto& message : messages ) {
			AddString ( mSources + 8 * index, message.first );
			AddString ( mTranslations + 8 * index, message.second );
			u32 hash = KGETextBundle::HashPJW ( message.first.c_str ());
			u32 slot = hash % mHashSize;
			while ( slots [ slot ]) slot = ( slot + 1 + hash % ( mHashSize - 2 )) % mHashSize;
			// Slots hold the string's index plus one, since 0 marks a free slot; the increment
			// also moves on to the next message.
			slots [ slot ] = ++index;
		}
		for ( u32 slot = 0; slot < mHashSize; ++slot ) {
			PutWord ( mHash + 4 * slot, slots [ slot ]);
		}
	}

	//----------------------------------------------------------------//
	void AddString ( u32 entry, const std::string& text ) {
		// The length leaves out the closing NUL, which is still stored after the text. The offset
		// is taken before appending, while the end of the bytes is where this string will start.
		PutWord ( entry, ( u32 )text.size ());
		PutWord ( entry + 4, ( u32 )mBytes.size ());
		mBytes += text;
		mBytes.push_back ( '\0' );
	}
};

const std::map < std::string, std::string > sMessages = {
	{ "", "Content-Type: text/plain; charset=UTF-8\n" },
	{ "Hello", "Bonjour" },
	{ "Goodbye", "Au revoir" },
	{ "File", "Fichier" },
};

//----------------------------------------------------------------//
bool Load ( KGETextBundle& bundle, const std::string& bytes ) {
	// The buffer is gone when this returns, so later lookups work only if the bundle keeps its own
	// copy of the bytes.
	USDataBuffer buffer;
	buffer.SetBytes ( bytes.data (), ( u32 )bytes.size ());
	return bundle.LoadBuffer ( buffer );
}

//----------------------------------------------------------------//
std::string Translate ( const KGETextBundle& bundle, const char* key ) {
	const char* text = bundle.Translate ( key );
	// A missing string comes back as null, which must not be used to construct a std::string.
	return text ? text : "<none>";
}

//----------------------------------------------------------------//
TEST ( KGETextBundleTest, TranslatesInEitherByteOrder ) {
	for ( bool bigEndian : { false, true }) {
		KGETextBundle bundle;
		ASSERT_TRUE ( Load ( bundle, Catalogue ( sMessages, bigEndian ).mBytes ));
		EXPECT_EQ ( Translate ( bundle, "Hello" ), "Bonjour" );
		EXPECT_EQ ( Translate ( bundle, "Goodbye" ), "Au revoir" );
		EXPECT_EQ ( Translate ( bundle, "hello" ), "<none>" );
		EXPECT_EQ ( Translate ( bundle, "Missing" ), "<none>" );
		EXPECT_EQ ( Translate ( bundle, "" ), "Content-Type: text/plain; charset=UTF-8\n" );
	}
}

//----------------------------------------------------------------//
// Each damaged catalogue fails to load, or loads and fails to translate
// "Hello", without a read outside its bytes.
TEST ( KGETextBundleTest, DamagedCataloguesFailCleanly ) {

	struct Case {
		const char*     mName;
		// Whether the load itself succeeds; in both cases the lookup afterwards must find nothing.
		bool            mLoads;
		void            ( *mDamage )( Catalogue& );
	};
	// Several values are picked to wrap in 32 bits: 0x40000001 slots of 4 bytes come to 4, and
	// 0x20000000 entries of 8 bytes come to 0, so a size check done in 32-bit arithmetic would let
	// them pass.
	const Case cases [] = {
		{ "shorter than the header", false, []( Catalogue& c ) { c.mBytes.resize ( 27 ); }},
		{ "empty", false, []( Catalogue& c ) { c.mBytes.clear (); }},
		{ "wrong magic", false, []( Catalogue& c ) { c.PutWord ( 0, 0x950412df ); }},
		{ "no hash table", false, []( Catalogue& c ) { c.PutWord ( 20, 0 ); }},
		{ "hash size 1", false, []( Catalogue& c ) { c.PutWord ( 20, 1 ); }},
		{ "hash size 2", false, []( Catalogue& c ) { c.PutWord ( 20, 2 ); }},
		{ "hash table past the end", false, []( Catalogue& c ) { c.PutWord ( 24, ( u32 )c.mBytes.size () - 4 ); }},
		{ "huge hash size", false, []( Catalogue& c ) { c.PutWord ( 20, 0x40000001 ); }},
		{ "sources past the end", false, []( Catalogue& c ) { c.PutWord ( 12, 0xfffffff0 ); }},
		{ "translations past the end", false, []( Catalogue& c ) { c.PutWord ( 16, ( u32 )c.mBytes.size ()); }},
		{ "string count past the end", false, []( Catalogue& c ) { c.PutWord ( 8, 0x20000000 ); }},
		{ "hash words beyond the strings", true, []( Catalogue& c ) {
			for ( u32 slot = 0; slot < c.mHashSize; ++slot ) c.PutWord ( c.mHash + 4 * slot, 0x7fffffff );
		}},
		{ "string offsets past the end", true, []( Catalogue& c ) {
			// Only the offset word of each entry changes; the lengths stay plausible.
			for ( u32 i = 0; i < c.mCount; ++i ) c.PutWord ( c.mSources + 8 * i + 4, 0xffffff00 );
		}},
		{ "translation without its NUL", true, []( Catalogue& c ) {
			// Every translation now starts at the last byte of the catalogue, and that byte is no
			// longer a NUL, so neither the stored length nor a terminator fits inside the data.
			for ( u32 i = 0; i < c.mCount; ++i ) c.PutWord ( c.mTranslations + 8 * i + 4, ( u32 )c.mBytes.size () - 1 );
			c.mBytes.back () = 'x';
		}},
		{ "every slot taken by another string", true, []( Catalogue& c ) {
			// All slots name the first string in sorted order, which is not "Hello". No free slot
			// is left to end the probing, so the lookup has to limit its own steps.
			for ( u32 slot = 0; slot < c.mHashSize; ++slot ) c.PutWord ( c.mHash + 4 * slot, 1 );
		}},
	};
	for ( const Case& test : cases ) {
		// Built anew for each row, so that one row's damage does not reach the next.
		Catalogue catalogue ( sMessages );
		test.mDamage ( catalogue );
		KGETextBundle bundle;
		EXPECT_EQ ( Load ( bundle, catalogue.mBytes ), test.mLoads ) << test.mName;
		EXPECT_EQ ( bundle.IsLoaded (), test.mLoads ) << test.mName;
		EXPECT_EQ ( Translate ( bundle, "Hello" ), "<none>" ) << test.mName;
	}
}

//================================================================//
// the Lua face
//================================================================//

class KGETextBundleScript : public TempFolderScriptFixture {
protected:
	void SetUp () override {
		TempFolderScriptFixture::SetUp ();
		// A fatal failure in the base SetUp returns only from that function, so it has to be
		// checked here before its folder and Lua state are used.
		if ( HasFatalFailure ()) return;
		RegisterClass < KGEDataBuffer >();
		RegisterClass < KGETextBundle >();
		ASSERT_TRUE ( mTemp.Write ( "fr.mo", Catalogue ( sMessages ).mBytes ));
		// Big-endian and without "File", so the script can tell from a lookup of "File" that this
		// catalogue has replaced the French one instead of adding to it.
		ASSERT_TRUE ( mTemp.Write ( "de.mo", Catalogue ({{ "Hello", "Hallo" }}, true ).mBytes ));
	}
};

TEST_F ( KGETextBundleScript, LoadsFromFilesAndBuffersAndLooksUp ) {
	// The steps build on each other. A failed load also drops the catalogue loaded before, so
	// "Hello" comes back as its own key, and fr.mo is loaded again to give the call with 42
	// something to drop. The name fr is never set, so that call passes nil, and the buffer holds
	// "changed" by then, which is no catalogue. With type checks off, a lookup of a number returns
	// exactly one nil.
	Script ( R"(
		local bundle = KGETextBundle.new ()
		assert ( select ( 2, bundle:lookup ( "Hello" )) == false )          -- nothing loaded: the key
		assert ( bundle:load ( "fr.mo" ))
		local text, found = bundle:lookup ( "Hello" )
		assert ( text == "Bonjour" and found == true )
		text, found = bundle:lookup ( "HELLO" )
		assert ( text == "HELLO" and found == false )
		assert ( bundle:lookup ( "" ):find ( "charset=UTF-8", 1, true ))

		local buffer = KGEDataBuffer.new ()
		assert ( buffer:load ( "de.mo" ) and bundle:load ( buffer ))
		assert ( bundle:lookup ( "Hello" ) == "Hallo" and bundle:lookup ( "File" ) == "File" )
		buffer:setString ( "changed" )                                       -- the bundle has its own copy
		assert ( bundle:lookup ( "Hello" ) == "Hallo" )

		assert ( bundle:load ( "missing.mo" ) == false and bundle:lookup ( "Hello" ) == "Hello" )
		assert ( bundle:load ( fr ) == false and bundle:load ( buffer ) == false )
		bundle:load ( "fr.mo" )
		assert ( bundle:load ( 42 ) == false and bundle:lookup ( "Hello" ) == "Hello" )
		KGELogMgr.setTypeCheckLuaParams ( false )
		assert ( bundle:lookup ( 42 ) == nil and select ( '#', bundle:lookup ( 42 )) == 1 )
		KGELogMgr.setTypeCheckLuaParams ( true )
	)" );
}

} // namespace
