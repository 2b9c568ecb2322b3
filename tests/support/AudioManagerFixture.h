#ifndef TESTS_AUDIO_MANAGER_FIXTURE_H
#define TESTS_AUDIO_MANAGER_FIXTURE_H

#include "kgeext-fmod-designer/Source/EventManager.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"
#include "support/AudioKitTestSupport.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"

#include <algorithm>

// An event manager of the test's own, started with default settings on the
// kit's manual clock, with the fixture project written to a real folder so
// that it loads through the extension's file callbacks.
class AudioManagerFixture : public LuaFixture {
protected:

	KitClock        mClock;
	TempDir         mFolder;
	EventManager    mManager;

	void SetUp () override {
		LuaFixture::SetUp ();
		mFolder.Write ( "kgetest.json", FixtureProjectJson ());
	}

	void TearDown () override {
		mManager.Finalize ();
		audiokit::ClearFaults ();
		audiokit::ResetOutputDrivers ();
		LuaFixture::TearDown ();
	}

	void Start ( const EventManagerInitParams& params = EventManagerInitParams ()) {
		ASSERT_TRUE ( mManager.Init ( params ));
		ASSERT_TRUE ( mManager.LoadProject ( mFolder.Path ( "kgetest.json" ).c_str ()));
	}

	// Whether a logged line contains the text.
	static bool Logged ( const std::string& text ) {
		const std::vector < std::string >& lines = LuaReports::Lines ();
		return std::any_of ( lines.begin (), lines.end (), [ & ]( const std::string& line ) { return line.find ( text ) != std::string::npos; });
	}
};

#endif
