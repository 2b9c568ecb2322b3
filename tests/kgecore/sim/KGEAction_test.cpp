/*
 * Checks how the action tree is walked: the order of updates, the step each action receives, and
 * what happens when actions are paused, blocked, started or stopped, also in the middle of a walk.
 * The C++ tests build a tree of recorders, call the manager's Update and compare the shared log
 * with each recorder's own steps and counters. The Lua tests drive the same tree from scripts and
 * count the lines reported for refused calls. An action's first update gets a step of 0, so a test
 * that wants a real step has to update at least twice.
 */
#include "SimFixture.h"

#include <functional>

namespace {

//================================================================//
// Recorder
//================================================================//
// An action that notes its updates in a shared log and stays until told.
class Recorder :
	public KGEAction {
public:

	std::string                 mName;
	// Has to be set before the first update, because OnUpdate writes through it without a check.
	// Make does this; a recorder created by hand needs it done by its test.
	std::vector < std::string >* mLog = nullptr;
	std::vector < float >       mSteps;
	// Optional. It runs after the name and step are noted, so an update that stops its own action
	// or a sibling is still on record.
	std::function < void () >   mOnUpdate;
	u32                         mStarts = 0;
	u32                         mStops = 0;
	bool                        mDone = false;

	void OnUpdate ( float step ) override {
		this->mLog->push_back ( this->mName );
		this->mSteps.push_back ( step );
		if ( this->mOnUpdate ) this->mOnUpdate ();
	}
	void OnStart () override { ++this->mStarts; }
	// Counts first, then passes the stop on to the base class so that its own handling still runs.
	void OnStop () override { ++this->mStops; KGEAction::OnStop (); }
	// A plain action with no children is finished in its first update. This override keeps a
	// childless recorder in the tree until a test sets mDone.
	bool IsDone () override { return this->mDone; }
};

// Owns the log that the recorders write to and one hold on each recorder from Make, which TearDown
// gives back.
class KGEActionTest : public SimFixture {
protected:

	std::vector < std::string >     mLog;
	std::vector < Recorder* >       mHeld;

	// A recorder the test holds until it ends.
	Recorder* Make ( const char* name ) {
		Recorder* action = new Recorder ();
		action->mName = name;
		action->mLog = &mLog;
		// The tree lets go of an action that stops or is detached. With this extra hold a test can
		// still read the counters of a recorder that has left the tree.
		action->Retain ();
		mHeld.push_back ( action );
		return action;
	}

	void TearDown () override {
		// Each recorder leaves the tree while the test's hold still keeps it alive, and only then
		// is that hold released. The base fixture is torn down last, after the recorders are out
		// of its tree.
		for ( Recorder* action : mHeld ) {
			action->Detach ();
			action->Release ();
		}
		SimFixture::TearDown ();
	}

	KGEAction& Root () { return mActionMgr->AffirmRoot (); }
};

//----------------------------------------------------------------//
// Parents update before their children; a new action's first step is 0
// and later steps are scaled by the throttles on the way down.
TEST_F ( KGEActionTest, ParentsFirstWithScaledSteps ) {
	Recorder* parent = Make ( "parent" );
	Recorder* first = Make ( "first" );
	Recorder* second = Make ( "second" );
	parent->Start ();
	first->Attach ( parent );
	second->Attach ( parent );
	// The throttles multiply on the way down: the parent gets 0.1 * 2 = 0.2, "first" gets 0.2 *
	// 0.5 = 0.1, and "second", with no throttle of its own set, gets the parent's 0.2. Factors
	// that are powers of two keep the float results exact, so the vectors can be compared with ==.
	parent->SetThrottle ( 2.0f );
	first->SetThrottle ( 0.5f );
	// The scale of the gameplay type multiplies in as well; at 1 only the throttles show in the
	// steps.
	KGEAction::SetTimeScaleByType ( KGEAction::ACTIONTYPE_GAMEPLAY, 1.0f );

	mActionMgr->Update ( 0.1f );
	mActionMgr->Update ( 0.1f );

	EXPECT_EQ ( mLog, ( std::vector < std::string >{ "parent", "first", "second", "parent", "first", "second" }));
	EXPECT_EQ ( parent->mSteps, ( std::vector < float >{ 0.0f, 0.2f }));
	EXPECT_EQ ( first->mSteps, ( std::vector < float >{ 0.0f, 0.1f })) << "0.5 under 2 gives the full step";
	EXPECT_EQ ( second->mSteps, ( std::vector < float >{ 0.0f, 0.2f }));
	EXPECT_EQ ( parent->mStarts, 1u );
}

//----------------------------------------------------------------//
// Pausing a type skips its actions with their whole subtrees.
TEST_F ( KGEActionTest, PauseByTypeSkipsSubtrees ) {
	Recorder* game = Make ( "game" );
	Recorder* uiUnderGame = Make ( "uiUnderGame" );
	Recorder* ui = Make ( "ui" );
	game->Start ();
	uiUnderGame->Attach ( game );
	uiUnderGame->SetActionType ( KGEAction::ACTIONTYPE_UI );
	ui->Start ();
	ui->SetActionType ( KGEAction::ACTIONTYPE_UI );

	KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, true );
	mActionMgr->Update ( 0.1f );
	EXPECT_TRUE ( mLog.empty ()) << "the root is a gameplay action";

	// With the root no longer of the paused type the walk gets past it. "game" is still skipped,
	// and "uiUnderGame" with it although its own type is not paused, so only "ui" runs.
	Root ().SetActionType ( KGEAction::ACTIONTYPE_UI );
	mActionMgr->Update ( 0.1f );
	EXPECT_EQ ( mLog, ( std::vector < std::string >{ "ui" }));

	// 2 is not a known type: it reads as not paused, and setting its time scale changes nothing,
	// so 1 is read back instead of 5.
	EXPECT_FALSE ( KGEAction::IsPausedByType ( 2 ));
	KGEAction::SetTimeScaleByType ( 2, 5.0f );
	EXPECT_EQ ( KGEAction::GetTimeScaleByType ( 2 ), 1.0f );
}

//----------------------------------------------------------------//
TEST_F ( KGEActionTest, StoppingTheNextSiblingSkipsIt ) {
	Recorder* first = Make ( "first" );
	Recorder* second = Make ( "second" );
	first->Start ();
	second->Start ();
	// "first" was started earlier and so is visited earlier; the sibling the walk would visit next
	// leaves the tree during this call.
	first->mOnUpdate = [ second ]() { second->Stop (); };

	mActionMgr->Update ( 0.1f );
	EXPECT_EQ ( mLog, ( std::vector < std::string >{ "first" }));
	// OnStop runs even though the action never had an update.
	EXPECT_EQ ( second->mStops, 1u );
	EXPECT_FALSE ( second->IsActive ());
}

//----------------------------------------------------------------//
// The loop's hold keeps an action that stops itself alive to the end of its update.
TEST_F ( KGEActionTest, AnActionMayStopItselfInItsUpdate ) {
	// Makes the root before objects are counted; otherwise the Start below could create it and the
	// final count would be one too high.
	Root ();
	s32 before = mRuntime->GetObjectCount ();
	// Not created through Make, since the test's own hold would hide whether the loop keeps the
	// action alive.
	Recorder* self = new Recorder ();
	self->mLog = &mLog;
	self->mOnUpdate = [ self ]() { self->Stop (); };
	self->Start ();
	EXPECT_EQ ( self->GetRefCount (), 1u ) << "held by its parent only";

	mActionMgr->Update ( 0.1f );
	EXPECT_EQ ( mLog.size (), 1u );
	// The count can still be read at 0 because the Lua side keeps the object until it is
	// collected. After ForceCollect the pointer must not be used.
	EXPECT_EQ ( self->GetRefCount (), 0u ) << "alive until the loop let go";
	ForceCollect ();
	EXPECT_EQ ( mRuntime->GetObjectCount (), before ) << "its Lua face, made by the parent's hold, was all that was left";
}

//----------------------------------------------------------------//
// Attaching under itself or its subtree would loop the tree: refused.
TEST_F ( KGEActionTest, AttachingUnderItsOwnSubtreeIsRefused ) {
	Recorder* parent = Make ( "parent" );
	Recorder* child = Make ( "child" );
	Recorder* grandchild = Make ( "grandchild" );
	parent->Start ();
	child->Attach ( parent );
	grandchild->Attach ( child );

	EXPECT_FALSE ( parent->Attach ( grandchild ));
	EXPECT_FALSE ( parent->Attach ( parent ));
	EXPECT_EQ ( parent->GetParent (), &Root ());
	// One line is reported for each refused attach.
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );

	// Shows that the refusals left the tree as it was: each action is visited once, in the old
	// order.
	mActionMgr->Update ( 0.1f );
	EXPECT_EQ ( mLog, ( std::vector < std::string >{ "parent", "child", "grandchild" }));
}

//----------------------------------------------------------------//
// Each new action starts the next in its first update: one pass per link,
// all in one step.
TEST_F ( KGEActionTest, AChainOfStartsRunsInOneStep ) {
	Recorder* links [ 4 ];
	for ( u32 i = 0; i < 4; ++i ) {
		links [ i ] = Make ( "link" );
	}
	// The last link gets no callback, so the chain ends there.
	for ( u32 i = 0; i < 3; ++i ) {
		Recorder* next = links [ i + 1 ];
		links [ i ]->mOnUpdate = [ next ]() { if ( !next->IsActive ()) next->Start (); };
	}
	links [ 0 ]->Start ();

	mActionMgr->Update ( 0.1f );
	EXPECT_EQ ( mLog.size (), 4u );
	// The first pass runs link 0, which starts link 1 for the second pass, and so on. Link 3 runs
	// in the fourth pass and starts nothing, so there is no fifth.
	EXPECT_EQ ( mActionMgr->GetTotalPasses (), 4u );
	EXPECT_EQ ( mActionMgr->GetPass (), KGEActionMgr::NO_PASS );
	for ( Recorder* link : links ) {
		// A single entry of 0 means that each link ran once and that later passes did not visit
		// the earlier links again.
		EXPECT_EQ ( link->mSteps, ( std::vector < float >{ 0.0f }));
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEActionTest, StartAndPauseRules ) {
	Recorder* action = Make ( "action" );
	action->Start ();
	action->Start ();
	EXPECT_EQ ( action->mStarts, 1u );

	Recorder* paused = Make ( "paused" );
	// Starting an action that was paused beforehand puts it in the tree and clears the flag, but
	// does not run OnStart.
	paused->SetPaused ( true );
	paused->Start ();
	EXPECT_EQ ( paused->mStarts, 0u ) << "attached while paused";
	EXPECT_FALSE ( paused->IsPausedFlag ());

	// The first Stop takes the action out of the tree and runs OnStop; the second finds it
	// detached and does not.
	paused->Stop ();
	paused->Stop ();
	EXPECT_EQ ( paused->mStops, 1u ) << "a detached action only clears its pause flag";
}

//----------------------------------------------------------------//
// Moving between parents runs neither stop nor start, but releases waiters.
TEST_F ( KGEActionTest, MovingBetweenParentsReleasesWaiters ) {
	Recorder* first = Make ( "first" );
	Recorder* second = Make ( "second" );
	Recorder* moved = Make ( "moved" );
	Recorder* waiter = Make ( "waiter" );
	first->Start ();
	second->Start ();
	moved->Attach ( first );
	waiter->Start ();
	waiter->SetBlocker ( moved );

	moved->Attach ( second );
	// The one start comes from the attach to "first"; the move adds none.
	EXPECT_EQ ( moved->mStarts, 1u );
	EXPECT_EQ ( moved->mStops, 0u );
	EXPECT_FALSE ( waiter->IsBlocked ());
}

//----------------------------------------------------------------//
// A blocked action is skipped until its blocker leaves the tree.
TEST_F ( KGEActionTest, BlockedActionsWaitForTheirBlocker ) {
	Recorder* blocker = Make ( "blocker" );
	Recorder* waiter = Make ( "waiter" );
	blocker->Start ();
	waiter->Start ();
	// Uses up the zero first step of both actions, so that the step checked at the end is a full
	// one.
	mActionMgr->Update ( 0.1f );
	mLog.clear ();

	waiter->SetBlocker ( blocker );
	mActionMgr->Update ( 0.1f );
	EXPECT_EQ ( mLog, ( std::vector < std::string >{ "blocker" }));

	// The blocker still gets this update and then leaves the tree, which frees the waiter. The
	// waiter was started later, so the same walk has yet to reach it.
	blocker->mDone = true;
	mLog.clear ();
	mActionMgr->Update ( 0.1f );
	EXPECT_EQ ( mLog, ( std::vector < std::string >{ "blocker", "waiter" })) << "released silently, reached later in the walk";
	// The update spent waiting is not made up for: the step is 0.1, not 0.2.
	EXPECT_EQ ( waiter->mSteps.back (), 0.1f );
}

//----------------------------------------------------------------//
// An action started in a pass and skipped in the next (paused, blocked, or
// below an action that is) runs at its first visit once let go, though the
// updates after that run one pass only.
TEST_F ( KGEActionTest, AnActionSkippedInItsPassRunsOnceLetGo ) {
	// Handed to the callbacks as an argument because lambdas without captures are needed to fill
	// the plain function pointers below.
	struct Actions { Recorder& mLate; Recorder& mGroup; Recorder& mBlocker; };
	const struct {
		const char*     mWhat;
		void            ( *mHold )( Actions& );
		void            ( *mLetGo )( Actions& );
	} cases [] = {
		{ "paused",
			[]( Actions& a ) { a.mLate.Start (); a.mLate.SetPaused ( true ); },
			[]( Actions& a ) { a.mLate.SetPaused ( false ); }},
		{ "its type paused",
			[]( Actions& a ) { a.mLate.Start (); KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, true ); },
			[]( Actions& a ) { KGEAction::SetPausedByType ( KGEAction::ACTIONTYPE_GAMEPLAY, false ); }},
		{ "blocked",
			[]( Actions& a ) { a.mLate.Start (); a.mLate.SetBlocker ( &a.mBlocker ); },
			[]( Actions& a ) { a.mBlocker.Detach (); }},
		{ "below a paused action",
			[]( Actions& a ) { a.mLate.Attach ( &a.mGroup ); a.mGroup.SetPaused ( true ); },
			[]( Actions& a ) { a.mGroup.SetPaused ( false ); }},
		{ "below a blocked action",
			[]( Actions& a ) { a.mLate.Attach ( &a.mGroup ); a.mGroup.SetBlocker ( &a.mBlocker ); },
			[]( Actions& a ) { a.mBlocker.Detach (); }},
	};
	for ( const auto& c : cases ) {
		Actions actions { *Make ( "late" ), *Make ( "group" ), *Make ( "blocker" )};
		Recorder* starter = Make ( "starter" );
		actions.mGroup.Start ();
		actions.mBlocker.Start ();
		starter->Start ();
		// The hold is applied once, inside the starter's first update, so that "late" enters the
		// tree in the middle of a pass and is already held when the next pass comes.
		bool held = false;
		starter->mOnUpdate = [ &c, &actions, &held ]() {
			if ( !held ) c.mHold ( actions );
			held = true;
		};

		// The first update starts and holds "late"; two more check that it stays held in later
		// updates as well.
		for ( u32 i = 0; i < 3; ++i ) {
			mActionMgr->Update ( 0.1f );
		}
		EXPECT_TRUE ( actions.mLate.mSteps.empty ()) << c.mWhat << ": ran while held";
		c.mLetGo ( actions );
		mActionMgr->Update ( 0.1f );
		mActionMgr->Update ( 0.1f );
		EXPECT_EQ ( mActionMgr->GetTotalPasses (), 1u ) << c.mWhat;
		// The first visit after letting go still counts as the first update, with a step of 0
		// however long the action was held; the next step is the usual 0.1.
		EXPECT_EQ ( actions.mLate.mSteps, ( std::vector < float >{ 0.0f, 0.1f })) << c.mWhat;

		// The starter's callback refers to locals of this turn of the loop, and the recorders live
		// until TearDown. Detaching them keeps the next case's updates from running that callback.
		for ( Recorder* action : { &actions.mLate, &actions.mGroup, &actions.mBlocker, starter }) {
			action->Detach ();
		}
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEActionTest, RemovingTheMiddleWaiterReversesTheOthers ) {
	KGEBlocker blocker;
	KGEBlocker a, b, c;
	a.SetBlocker ( &blocker );
	b.SetBlocker ( &blocker );
	c.SetBlocker ( &blocker );
	ASSERT_EQ ( blocker.GetBlockedList (), &c ) << "newest first";

	// The list goes from c, b, a to a, c: the two that stay swap places, so callers can't rely on
	// the order of waiters after a removal.
	blocker.RemoveBlocked ( b );
	EXPECT_FALSE ( b.IsBlocked ());
	EXPECT_EQ ( blocker.GetBlockedList (), &a );
	EXPECT_EQ ( a.GetNextBlocked (), &c );
	EXPECT_EQ ( c.GetNextBlocked (), nullptr );
}

//================================================================//
// Lua
//================================================================//

//----------------------------------------------------------------//
// A plain action with no children stops in its first update.
TEST_F ( KGEActionTest, LuaPlainActionsAreGroups ) {
	// The listeners add 1 and 10 so that the sum tells who stopped: 11 means the group and the
	// lone action stopped once each.
	Script (
		"stops = 0\n"
		"group = KGEAction.new ()\n"
		"group:setListener ( KGEAction.EVENT_STOP, function ( a ) assert ( a == group ) stops = stops + 1 end )\n"
		"child = KGEAction.new ()\n"
		"group:addChild ( child )\n"
		"assert ( group:start () == group and group:isBusy () and not group:isDone ())\n"
		"assert ( child:isActive () and not child:isBusy ())\n"
		"lone = KGEAction.new ():start ()\n"
		"lone:setListener ( KGEAction.EVENT_STOP, function () stops = stops + 10 end )\n" );
	// One update is enough for the whole group: the childless child finishes first, which leaves
	// the group without children, so it finishes too.
	mActionMgr->Update ( 0.1f );
	Script (
		"assert ( not lone:isActive (), 'a group without children leaves at once' )\n"
		"assert ( not child:isActive () and not group:isActive (), 'and so does one whose last child left' )\n"
		"assert ( stops == 11 )\n" );
}

//----------------------------------------------------------------//
TEST_F ( KGEActionTest, LuaSetTypeTakesOnlyKnownTypes ) {
	// Types 2 and 300 are each refused with a reported line, and the type set before them stays.
	// The child lets the last check tell the difference: had the action lost its paused type, the
	// child would finish in the update and the action after it.
	Script (
		"local a = KGEAction.new ()\n"
		"a:setType ( KGEAction.ACTIONTYPE_UI )\n"
		"a:setType ( 2 )\n"
		"a:setType ( 300 )\n"
		"KGEActionMgr.pauseByType ( KGEAction.ACTIONTYPE_UI )\n"
		"local child = KGEAction.new ()\n"
		"a:addChild ( child )\n"
		"a:start ()\n"
		"held = a\n" );
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );
	EXPECT_TRUE ( KGEAction::IsPausedByType ( KGEAction::ACTIONTYPE_UI ));
	mActionMgr->Update ( 0.1f );
	EXPECT_EQ ( Text ( "held:isActive ()" ), "true" ) << "kept its UI type: paused, so not done";
}

//----------------------------------------------------------------//
TEST_F ( KGEActionTest, LuaRootsAndManagerSwitches ) {
	// Calling setRoot without an argument drops the root, and the next getRoot makes a new one
	// with no children, so the action started under the old root is not carried over. Passing an
	// action makes that action the root.
	Script (
		"local root = KGEActionMgr.getRoot ()\n"
		"assert ( root == KGEActionMgr.getRoot ())\n"
		"local old = KGEAction.new ()\n"
		"old:start ()\n"
		"KGEActionMgr.setRoot ()\n"
		"local fresh = KGEActionMgr.getRoot ()\n"
		"assert ( fresh ~= root and not fresh:isBusy ())\n"
		"KGEActionMgr.setRoot ( old )\n"
		"assert ( KGEActionMgr.getRoot () == old )\n"
		"KGEActionMgr.setProfilingEnabled ( true )\n"
		"KGEActionMgr.setThreadInfoEnabled ( true )\n" );
	EXPECT_TRUE ( mActionMgr->IsProfilingEnabled ());
	EXPECT_TRUE ( mActionMgr->IsThreadInfoEnabled ());
	// With no argument the switch goes off. The call with a colon passes the manager's table as an
	// extra first argument, which is why the value is taken from the last one.
	Script ( "KGEActionMgr.setProfilingEnabled ()\nKGEActionMgr:setThreadInfoEnabled ( false )\n" );
	EXPECT_FALSE ( mActionMgr->IsProfilingEnabled ());
	EXPECT_FALSE ( mActionMgr->IsThreadInfoEnabled ()) << "read from the last argument";
}

//----------------------------------------------------------------//
TEST_F ( KGEActionTest, LuaCyclesAreRefused ) {
	Script (
		"local a = KGEAction.new ()\n"
		"local b = KGEAction.new ()\n"
		"a:addChild ( b )\n"
		"a:start ()\n"
		"b:addChild ( a )\n"
		"assert ( a:attach ( a ) == a )\n"
		"a:start ( b )\n"
		"assert ( b:isActive () and a:isActive ())\n" );
	// One line each for adding the parent to its own child, attaching an action to itself and
	// starting it under its child. A refused attach still returns the action, so calls can be
	// chained.
	EXPECT_EQ ( LuaReports::Lines ().size (), 3u );
	// Has to return: a loop in the tree would keep the walk from ending.
	mActionMgr->Update ( 0.1f );
}

//----------------------------------------------------------------//
// Clearing stops each child once: a stop listener that starts its child again
// under the same parent leaves it there instead of clearing forever.
TEST_F ( KGEActionTest, LuaClearStopsEachChildOnceEvenWhenRestarted ) {
	// No update runs before the clear, so the parent can't finish while it has no children. The
	// clear stops "keep", whose listener puts it back under the parent, and then "gone": two stops
	// in all, with "keep" still active.
	Script (
		"parent = KGEAction.new ():start ()\n"
		"keep = KGEAction.new ()\n"
		"gone = KGEAction.new ()\n"
		"stops = 0\n"
		"keep:setListener ( KGEAction.EVENT_STOP, function () stops = stops + 1 keep:start ( parent ) end )\n"
		"gone:setListener ( KGEAction.EVENT_STOP, function () stops = stops + 1 end )\n"
		"keep:start ( parent )\n"
		"gone:start ( parent )\n"
		"parent:clear ()\n"
		"assert ( stops == 2, stops )\n"
		"assert ( keep:isActive () and not gone:isActive ())\n" );
}

} // namespace
