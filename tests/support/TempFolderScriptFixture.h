#ifndef TESTS_TEMP_FOLDER_SCRIPT_FIXTURE_H
#define TESTS_TEMP_FOLDER_SCRIPT_FIXTURE_H

#include "support/LuaScriptFixture.h"
#include "support/TempDir.h"
#include "zlcore/zl_file.h"

#include <unistd.h>

#include <climits>
#include <string>

// Scripts run with the file layer's working path in a fresh temporary
// folder; the process's own directory is put back after. A subclass's SetUp
// stops when this one failed (HasFatalFailure).
class TempFolderScriptFixture : public LuaScriptFixture {
protected:

	TempDir         mTemp;
	std::string     mProcessDir;

	void SetUp () override {
		char buffer [ PATH_MAX ];
		mProcessDir = getcwd ( buffer, sizeof ( buffer )) ? buffer : "";
		zl_init ();
		ASSERT_EQ ( zl_chdir ( mTemp.Path ().c_str ()), 0 );
		LuaScriptFixture::SetUp ();
	}

	void TearDown () override {
		LuaScriptFixture::TearDown ();
		zl_cleanup ();
		EXPECT_EQ ( chdir ( mProcessDir.c_str ()), 0 );
	}
};

#endif
