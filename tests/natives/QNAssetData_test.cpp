#include "AssetDataFixture.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/sim/KGESim.h"
#include "natives/Src/QNRigData.h"
#include "uslscore/thread/USSemaphore.h"
#include "uslscore/thread/USTask.h"
#include "uslscore/thread/USThread.h"
#include "support/RefusedThreadStarts.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace AnimRigFiles;

class QNAssetDataTest : public AssetDataFixture {};

// The Lua face of both classes: load, loadAsync with polling, sync and a
// missing file, then objects let go of while they load, which the next
// frames' publishing frees.
TEST_F ( QNAssetDataTest, ScriptsLoadClipsAndRigs ) {
	Clip clip;
	clip.mJointGroups = {{ 0, {{ 3, {{{ 0, 1.0f }, { 65535, 2.0f }}}}}}};
	Rig rig;
	rig.mJoints = {{ "root", { 0, 0, 0, 0, 0, 0, 1, 1, 1 }, 0xFFFF }};
	rig.mMeshes = { PlainMesh ( 3 )};

	std::string globals =
		"CLIP_PATH = '" + this->Put ( "a.anm", Pack ( ANIM_MAGIC, Write ( clip ))) + "' " +
		"RIG_PATH = '" + this->Put ( "a.rig", Pack ( RIG_MAGIC, Write ( rig ))) + "' " +
		"MISSING_PATH = '" + mTemp.Path ( "missing" ) + "'";
	AKURunString ( globals.c_str ());

	// the rig's vertex format, which the manager keeps
	const u8 layout [] = { 3, 3, 2, 2 };
	KGEGlobals::GetOrCreate < KGEVertexFormatMgr >()->FindOrCreate ( 2, layout );
	s32 before = KGEGlobals::Find < KGELuaRuntime >()->GetObjectCount ();
	EXPECT_EQ ( mHost.Run ( std::string ( NATIVES_SCRIPTS ) + "asset_data.lua" ), "" );
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
	EXPECT_EQ ( CountLines ( "was not found" ), 2u );

	for ( u32 frame = 0; ( frame < 1000 ) && ( KGEGlobals::Find < KGELuaRuntime >()->GetObjectCount () > before ); ++frame ) {
		mHost.Frames ( 1, 1.0 );
		KGEGlobals::Find < KGELuaRuntime >()->ForceFullCollect ();
		USThread::Sleep ( true );
	}
	EXPECT_EQ ( KGEGlobals::Find < KGELuaRuntime >()->GetObjectCount (), before );
}

//================================================================//
// BusyTask
//================================================================//
// Holds the task thread it runs on until opened, then tells it let go.
class BusyTask : public USTask < BusyTask > {
public:
	USSemaphore             mStarted;
	USSemaphore             mOpen;
	std::atomic < bool >*   mLetGo;

	void Execute () override {
		this->mStarted.Signal ( 1 );
		this->mOpen.Wait ( USSemaphore::INFINITE_WAIT );
		*this->mLetGo = true;
	}
	void Fail ( const char* cause ) override {}
};

// A wait that finds the "IO Thread" busy with other work waits for the
// thread to read the file, after that work, and the load succeeds.
TEST_F ( QNAssetDataTest, AWaitWaitsForTheBusyIOThreadToRead ) {
	Rig rig;
	rig.mMeshes = { PlainMesh ( 3 )};
	std::string path = this->Put ( "busy.rig", Pack ( RIG_MAGIC, Write ( rig )));
	const u8 layout [] = { 3, 3, 2, 2 };
	KGEGlobals::GetOrCreate < KGEVertexFormatMgr >()->FindOrCreate ( 2, layout );

	BusyTask* busy = new BusyTask ();
	busy->mThread = &KGESim::Get ()->GetDataIOThread ();
	busy->mPriority = USTaskBase::PRIORITY_ON_TASK_THREAD;
	std::atomic < bool > letGo { false };
	busy->mLetGo = &letGo;
	busy->Start ();
	busy->mStarted.Wait ( USSemaphore::INFINITE_WAIT );

	QNRigData& data = this->Make < QNRigData >();
	data.LoadAsync ( path.c_str ());
	std::thread opener ([ busy ]{
		std::this_thread::sleep_for ( std::chrono::milliseconds ( 50 ));
		busy->mOpen.Signal ( 1 );
	});
	EXPECT_TRUE ( data.WaitForLoad ());
	EXPECT_TRUE ( letGo );
	opener.join ();
	EXPECT_EQ ( data.GetState (), ( u32 )QNAssetData::STATE_LOADED );
	for ( u32 frame = 0; frame < 3; ++frame ) {
		mHost.Frames ( 1, 1.0 );
	}
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
}

// With the "IO Thread" refused by the platform from the simulation's start
// on, a background load fails, named in one line, and a wait for it returns.
TEST ( QNAssetDataRefusedThread, ALoadWhoseThreadCannotStartFailsInALine ) {
	TempDir temp;
	Rig rig;
	rig.mMeshes = { PlainMesh ( 3 )};
	ASSERT_TRUE ( temp.Write ( "a.rig", Pack ( RIG_MAGIC, Write ( rig ))));
	std::string path = temp.Path ( "a.rig" );

	static std::vector < std::string > lines;
	lines.clear ();
	RefusedThreadStarts refused;
	SimTestHost host;
	AKUQNKavoInit ();
	KGEHostCallbacks::Get ().mLogLine = []( const char* line ) { lines.push_back ( line ); };

	QNRigData* data = new QNRigData ();
	data->Retain ();
	data->LoadAsync ( path.c_str ());
	EXPECT_FALSE ( data->WaitForLoad ());
	EXPECT_EQ ( data->GetState (), ( u32 )QNAssetData::STATE_FAILED );
	host.Frames ( 2, 1.0 );
	data->Release ();
	KGEHostCallbacks::Get ().mLogLine = nullptr;
	EXPECT_EQ ( lines, std::vector < std::string > { "QNRigData: " + path + " could not be loaded: its thread could not start" });
}

// A context that ends while loads are under way drops their tasks, and
// with them the objects they held.
TEST ( QNAssetDataShutdown, AContextEndingDuringLoadsLetsTheObjectsGo ) {
	TempDir temp;
	Rig rig;
	rig.mMeshes = { PlainMesh ( 1000 )};
	ASSERT_TRUE ( temp.Write ( "big.rig", Pack ( RIG_MAGIC, Write ( rig ))));
	std::string path = temp.Path ( "big.rig" );

	SimTestHost host;
	AKUQNKavoInit ();
	std::string script = "for i = 1, 8 do QNRigData.new ():loadAsync ( '" + path + "' ) end";
	AKURunString ( script.c_str ());
	EXPECT_TRUE ( host.GetErrors ().empty ()) << host.GetErrors ().front ();
}

} // namespace
