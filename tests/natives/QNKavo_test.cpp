/*
 * Checks how an asset path is redirected from a "munged" folder to a "_cache" folder, by setting
 * modification times on small files in a temporary tree. The first tests call
 * QNKavo::RemapAssetPath directly for times, folder matching and path length. The last one goes
 * through zl_fopen and whole-file reads after AKUQNKavoInit has installed the redirect, where
 * opening for reading may be redirected but appending must not be.
 */
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNKavo.h"
#include "sim_host/SimTestHost.h"
#include "support/AssertCapture.h"
#include "support/FileSystemFixture.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <algorithm>
#include <string>

namespace {

// Files under "munged" folders are answered from "_cache" folders when the
// cached copy is newer. The cache tree is lower-case on disk.
class QNKavoTest : public FileSystemFixture {
protected:

	// Sets access and modification time alike, in seconds since 1970, so cases need not wait for
	// the clock. It returns void because ASSERT_EQ requires that.
	void SetModified ( const std::string& relative, time_t when ) {
		utimbuf times = { when, when };
		ASSERT_EQ ( utime ( mTemp.Path ( relative ).c_str (), &times ), 0 );
	}

	void Put ( const std::string& relative, const std::string& text, time_t when ) {
		ASSERT_TRUE ( mTemp.Write ( relative, text ));
		this->SetModified ( relative, when );
	}
};

struct RedirectCase {
	const char*     mWhat;
	long            mOriginalTime;      // 0: no original file
	long            mCacheTime;         // 0: no cached file
	bool            mRedirected;
};

// The cached copy has to be strictly newer; equal times keep the original. A missing original does
// not prevent the redirect, a missing cached copy does.
const RedirectCase sRedirectCases [] = {
	{ "cache newer",        1000,   2000,   true },
	{ "same time",          2000,   2000,   false },
	{ "original newer",     3000,   2000,   false },
	{ "no original",        0,      2000,   true },
	{ "no cache",           1000,   0,      false },
	// times compare unsigned: before 1970 is later than any other
	{ "original before 1970", -1000, 2000,  false },
	{ "cache before 1970",  1000,   -1000,  true },
};

TEST_F ( QNKavoTest, RedirectFollowsModificationTimes ) {
	for ( const RedirectCase& test : sRedirectCases ) {
		std::error_code ignored;
		// Both trees are removed so that a file from the case before cannot answer. Errors are
		// ignored because either tree may be absent.
		std::filesystem::remove_all ( mTemp.Path ( "Data" ), ignored );
		std::filesystem::remove_all ( mTemp.Path ( "data" ), ignored );
		if ( test.mOriginalTime ) this->Put ( "Data/Munged/Tex/A.PNG", "original", test.mOriginalTime );
		if ( test.mCacheTime ) this->Put ( "data/_cache/tex/a.png", "cached", test.mCacheTime );

		// A refused redirect must leave the output string as it was, which this marker makes
		// visible.
		std::string out = "unchanged";
		EXPECT_EQ ( QNKavo::RemapAssetPath ( "Data/Munged/Tex/A.PNG", &out ), test.mRedirected ) << test.mWhat;
		EXPECT_EQ ( out, test.mRedirected ? "data/_cache/tex/a.png" : "unchanged" ) << test.mWhat;
	}
}

TEST_F ( QNKavoTest, OnlyTheFirstMungedFolderOfAShortPathIsRedirected ) {
	this->Put ( "a/_cache/munged/x.bin", "cached", 2000 );
	std::string out;
	EXPECT_TRUE ( QNKavo::RemapAssetPath ( "a/munged/munged/x.bin", &out ));
	EXPECT_EQ ( out, "a/_cache/munged/x.bin" );

	EXPECT_FALSE ( QNKavo::RemapAssetPath ( "a/_cache/munged-x.bin", &out ));
	EXPECT_FALSE ( QNKavo::RemapAssetPath ( "munged/x.bin", &out ));       // needs the leading '/'
	EXPECT_FALSE ( QNKavo::RemapAssetPath ( "a\\munged\\munged/x.bin", &out ));

	// Long paths, made of folders short enough for the file system.
	std::string longPath = "a/munged/";
	while ( longPath.size () < 384 ) longPath += "folder/";
	// The loop stops at 387 characters, ending in "folder/"; cutting to 384 and 383 leaves "fold"
	// and "fol" as file names, so neither path ends in a slash.
	longPath.resize ( 384 );
	for ( size_t length : { ( size_t )383, ( size_t )384 }) {
		std::string path = longPath.substr ( 0, length );
		// Nine characters are the length of "a/munged/". The cached file exists for both lengths,
		// so only the length can cause the refusal at 384, which also raises one assertion.
		this->Put ( "a/_cache/" + path.substr ( 9 ), "c", 2000 );
		AssertCapture asserts;
		EXPECT_EQ ( QNKavo::RemapAssetPath ( path.c_str (), &out ), length < 384 ) << length;
		EXPECT_EQ ( asserts.Expressions (), length < 384 ? std::vector < std::string >{} : std::vector < std::string >{ "0" }) << length;
	}
	EXPECT_FALSE ( QNKavo::RemapAssetPath ( nullptr, &out ));
}

TEST_F ( QNKavoTest, InitInstallsTheRedirectForReads ) {
	this->Put ( "d/munged/level.lua", "original", 1000 );
	this->Put ( "d/_cache/level.lua", "cached", 2000 );

	SimTestHost host;
	AKUQNKavoInit ();
	// The original holds different text, so the result shows which file was opened.
	EXPECT_EQ ( ReadAll ( "d/munged/level.lua" ), "cached" );
	ZLFile* file = zl_fopen ( "d/munged/level.lua", "r+" );
	ASSERT_NE ( file, nullptr );
	zl_fclose ( file );

	// Writes go to the name given.
	file = zl_fopen ( "d/munged/level.lua", "a" );
	ASSERT_NE ( file, nullptr );
	zl_fputs ( "+", file );
	zl_fclose ( file );
	// The append reached the original although the cached copy was newer when the file was opened.
	EXPECT_EQ ( mTemp.Read ( "d/munged/level.lua" ), "original+" );

	// a name too long for the redirect is read as it is named, and reported
	std::string folder ( 200, 'f' );
	// The name has 9 + 200 + 1 + 200 + 4 = 414 characters, over the limit of 383, while each
	// folder name stays short. The newer cached copy below must therefore be passed over.
	this->Put ( "d/munged/" + folder + "/" + folder + ".lua", "long original", 1000 );
	this->Put ( "d/_cache/" + folder + "/" + folder + ".lua", "long cached", 2000 );
	AssertCapture asserts;
	EXPECT_EQ ( ReadAll (( "d/munged/" + folder + "/" + folder + ".lua" ).c_str ()), "long original" );
	EXPECT_FALSE ( asserts.Expressions ().empty ());
	// One read may report more than once, so the count is left open, but each report must be the
	// expression "0".
	EXPECT_EQ ( std::count ( asserts.Expressions ().begin (), asserts.Expressions ().end (), "0" ), ( long )asserts.Expressions ().size ());
}

} // namespace
