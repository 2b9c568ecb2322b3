#ifndef TESTS_STARTUP_FIXTURE_H
#define TESTS_STARTUP_FIXTURE_H

#include "kgecore/KGESystem.h"
#include "support/LuaScriptFixture.h"
#include "uslscore/system/USSystemInfo.h"

// A process brought up as the host does it, with one context filled by the
// engine's start-up; tests may name the machine the environment sees.
class StartupFixture : public LuaScriptFixture {
protected:

	// The machine's calls while the context is filled; null for the platform's.
	virtual const USSystemSource* Machine () { return nullptr; }

	void SetUp () override {
		LuaReports::Errors ().clear ();
		LuaReports::Lines ().clear ();
		KGEHostCallbacks& callbacks = KGEHostCallbacks::Get ();
		callbacks.mErrorTraceback = LuaReports::OnError;
		callbacks.mLogLine = LuaReports::OnLine;
		USSystemInfo::SetSource ( this->Machine ());

		kgecore::SystemInit ();
		mContext = this->FillContext ();
	}

	void TearDown () override {
		kgecore::SystemFinalize ();
		USSystemInfo::SetSource ( nullptr );
		KGEHostCallbacks::Get () = KGEHostCallbacks ();
	}

	// Makes and fills a context, which becomes the one the helpers run in.
	KGEGlobals* FillContext () {
		KGEGlobals* context = KGEGlobalsRegistry::Create ();
		kgecore::InitGlobals ( context );
		this->Enter ( context );
		return context;
	}

	void Enter ( KGEGlobals* context ) {
		KGEGlobalsRegistry::SetCurrent ( context );
		mRuntime = KGEGlobals::Get < KGELuaRuntime >();
		mLogMgr = KGEGlobals::Get < KGELogMgr >();
		mState = mRuntime->GetMainState ();
	}
};

#endif
