#ifndef TESTS_NATIVES_ASSET_DATA_FIXTURE_H
#define TESTS_NATIVES_ASSET_DATA_FIXTURE_H

#include "kgecore/core/KGEHostCallbacks.h"
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNAssetData.h"
#include "sim_host/SimTestHost.h"
#include "support/AnimRigFileWriter.h"
#include "support/AssertCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

//================================================================//
// AssetDataFixture
//================================================================//
// A context as the host builds it, with the natives registered, a folder
// for the files a test writes, and the log lines and assertions that the
// loads report.
class AssetDataFixture : public ::testing::Test {
protected:

	SimTestHost     mHost;
	TempDir         mTemp;
	AssertCapture   mAsserts;
	std::vector < KGEObject* > mMade;      // each held until the test ends

	static std::vector < std::string >& Lines () { static std::vector < std::string > lines; return lines; }
	static void OnLine ( const char* line ) { Lines ().push_back ( line ); }

	void SetUp () override {
		AKUQNKavoInit ();
		Lines ().clear ();
		KGEHostCallbacks::Get ().mLogLine = OnLine;
	}

	void TearDown () override {
		for ( KGEObject* object : mMade ) object->Release ();
		KGEHostCallbacks::Get ().mLogLine = nullptr;
	}

	template < typename TYPE >
	TYPE& Make () {
		TYPE* object = new TYPE ();
		object->Retain ();
		mMade.push_back ( object );
		return *object;
	}

	// Writes the file and answers its absolute path.
	std::string Put ( const std::string& name, const std::string& bytes ) {
		EXPECT_TRUE ( mTemp.Write ( name, bytes ));
		return mTemp.Path ( name );
	}

	// Loads the file into the object as the Lua method load does.
	template < typename TYPE >
	static void Load ( TYPE& data, const std::string& path ) {
		data.LoadAsync ( path.c_str ());
		data.WaitForLoad ();
	}

	// The log lines so far that hold the text.
	static size_t CountLines ( const std::string& text ) {
		size_t count = 0;
		for ( const std::string& line : Lines ()) count += line.find ( text ) != std::string::npos;
		return count;
	}
};

#endif
