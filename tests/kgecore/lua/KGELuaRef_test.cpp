#include "kgecore/anim/KGETimer.h"
#include "support/FailingHeap.h"
#include "zlcore/ZLMemoryReserve.h"
#include "support/NodeScriptFixture.h"

#include <new>
#include <optional>
#include <vector>

namespace {

class KGELuaRefTest : public LuaFixture {};

// The bytes of the larger free stack a table's next refill asks for.
size_t RefillBytes ( const KGELuaRefTable& table ) {
	return ( table.CountIds () + KGELuaRefTable::REFID_CHUNK_SIZE ) * sizeof ( u32 );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaRefTest, IdsCountUpAndReturnedIdsComeBackFirst ) {

	KGELuaRefTable table;
	table.InitStrong ( mState );
	mState.PushString ( "value" );

	EXPECT_EQ ( table.Ref ( mState, -1 ), 1u );
	EXPECT_EQ ( table.Ref ( mState, -1 ), 2u );
	EXPECT_EQ ( table.Ref ( mState, -1 ), 3u );
	table.Unref ( mState, 2 );
	EXPECT_EQ ( table.Ref ( mState, -1 ), 2u );
	EXPECT_EQ ( table.CountIds (), 1024u );

	for ( u32 expected = 4; expected <= 1024; ++expected ) {
		ASSERT_EQ ( table.Ref ( mState, -1 ), expected );
	}
	EXPECT_EQ ( table.Ref ( mState, -1 ), 1025u );
	EXPECT_EQ ( table.CountIds (), 2048u );
	EXPECT_EQ ( mState.StackTop (), 1 );

	table.Clear ( mState );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaRefTest, StrongReferencesHoldAndGiveTheirIdBack ) {

	mState.PushString ( "held" );
	KGELuaRef ref = mState.StrongRefAt ( -1 );
	mState.PopValues ( 1 );
	ASSERT_FALSE ( ref.IsNil ());
	s32 id = ref.GetID ();

	ForceCollect ();
	EXPECT_TRUE ( ref.Push ( mState ));
	EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), "held" );
	mState.PopValues ( 1 );

	// After Take the source no longer owns: clearing it keeps the value alive.
	KGELuaRef owner;
	owner.Take ( ref );
	ref.Clear ();
	EXPECT_TRUE ( owner.Push ( mState ));
	mState.PopValues ( 1 );

	owner.Clear ();
	EXPECT_TRUE ( owner.IsNil ());
	mState.PushString ( "next" );
	KGELuaRef next = mState.StrongRefAt ( -1 );
	EXPECT_EQ ( next.GetID (), id ) << "the freed id is handed out next";
}

//----------------------------------------------------------------//
// The taking constructor (a move) starts empty and takes as Take does: the
// source keeps reading the id but no longer gives it back.
TEST_F ( KGELuaRefTest, TheTakingConstructorOwnsWhatTheSourceHeld ) {

	lua_newtable ( mState );
	KGELuaRef source = mState.WeakRefAt ( -1 );
	s32 id = source.GetID ();

	KGELuaRef taken ( std::move ( source ));
	EXPECT_EQ ( taken.GetID (), id );
	EXPECT_TRUE ( taken.IsWeak ());
	EXPECT_EQ ( source.GetID (), id );
	source.Clear ();
	EXPECT_TRUE ( taken.Push ( mState )) << "the source gave back no id";
	EXPECT_TRUE ( lua_rawequal ( mState, 1, -1 ));
	mState.SetStackTop ( 0 );

	taken.Clear ();
	lua_newtable ( mState );
	KGELuaRef next = mState.WeakRefAt ( -1 );
	EXPECT_EQ ( next.GetID (), id ) << "the new owner gave the id back";
	mState.SetStackTop ( 0 );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaRefTest, NilMakesAnEmptyReference ) {
	mState.PushNil ();
	KGELuaRef ref;
	ref.HoldStrong ( mState, -1 );
	EXPECT_TRUE ( ref.IsNil ());
	EXPECT_FALSE ( ref.Push ( mState ));
	EXPECT_TRUE ( mState.IsNilAt ( -1 ));
	EXPECT_FALSE ( mState.PushRef ( ref ));
	EXPECT_EQ ( mState.StackTop (), 3 );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaRefTest, WeakReferenceToACollectedTableEmptiesItself ) {

	lua_newtable ( mState );
	KGELuaRef weak = mState.WeakRefAt ( -1 );
	KGELuaRef alias;
	alias.Alias ( weak );
	EXPECT_TRUE ( weak.IsWeak ());
	EXPECT_TRUE ( weak.Push ( mState ));
	mState.SetStackTop ( 0 );

	ForceCollect ();
	EXPECT_FALSE ( weak.Push ( mState ));
	EXPECT_TRUE ( mState.IsNilAt ( -1 ));
	EXPECT_TRUE ( weak.IsNil ());
	mState.SetStackTop ( 0 );
}

//----------------------------------------------------------------//
TEST_F ( KGELuaRefTest, MakeWeakLetsTheValueGoAndMakeStrongKeepsIt ) {

	lua_newtable ( mState );
	KGELuaRef ref = mState.StrongRefAt ( -1 );
	mState.SetStackTop ( 0 );

	ref.MakeStrong ();
	EXPECT_FALSE ( ref.IsWeak ());
	ref.MakeWeak ();
	EXPECT_TRUE ( ref.IsWeak ());
	ref.MakeStrong ();
	EXPECT_FALSE ( ref.IsWeak ());
	ForceCollect ();
	EXPECT_TRUE ( ref.Push ( mState ));
	mState.SetStackTop ( 0 );

	ref.MakeWeak ();
	ForceCollect ();
	EXPECT_FALSE ( ref.Push ( mState ));

	KGELuaRef empty;
	empty.MakeWeak ();
	EXPECT_FALSE ( empty.IsWeak ());
}

//----------------------------------------------------------------//
TEST_F ( KGELuaRefTest, PushScopedRestoresTheMainState ) {
	mState.PushString ( "scoped" );
	KGELuaRef ref = mState.StrongRefAt ( -1 );
	mState.SetStackTop ( 0 );
	{
		KGELuaStateGuard guard = ref.PushScoped ();
		EXPECT_STREQ ( guard.ValueOr < const char* >( -1, "" ), "scoped" );
	}
	EXPECT_EQ ( mState.StackTop (), 0 );
}

//----------------------------------------------------------------//
// References released after their VM closed only reset; an id from an earlier
// VM is refused rather than written past the free stack.
TEST_F ( KGELuaRefTest, ReferencesOutlivingTheirVMAreHarmless ) {

	lua_newtable ( mState );
	KGELuaRef weak = mState.WeakRefAt ( -1 );
	mRuntime->Open ();
	mState = mRuntime->GetMainState ();
	{
		AssertCapture capture;
		weak.Clear ();
		EXPECT_FALSE ( capture.Expressions ().empty ());
	}
	EXPECT_TRUE ( weak.IsNil ());

	mRuntime->Close ();
	KGELuaRef late;
	late.Clear ();
	EXPECT_TRUE ( late.IsNil ());
}

//----------------------------------------------------------------//
// The heap refuses the larger free stack of a refill: the reference being
// made fails, and nothing else. Every id handed out stays out: old
// references read their own values and give their ids back without an
// assertion, and the next ids are new ones.
TEST_F ( KGELuaRefTest, AFailedRefillCostsTheNewReferenceOnly ) {

	if ( !FailingHeap::Works ()) GTEST_SKIP () << "this build's operator new does not reach malloc";

	AssertCapture asserts;
	KGELuaRefTable table;
	table.InitStrong ( mState );
	std::vector < u32 > ids;
	for ( u32 i = 0; i < KGELuaRefTable::REFID_CHUNK_SIZE; ++i ) {
		mState.PushInt (( s32 )i );
		ids.push_back ( table.Ref ( mState, -1 ));
		mState.PopValues ( 1 );
	}

	mState.PushString ( "refused" );
	{
		FailingHeap failing ( RefillBytes ( table ));
		EXPECT_THROW ( table.Ref ( mState, -1 ), std::bad_alloc );
		ASSERT_TRUE ( failing.Failed ());
	}
	EXPECT_EQ ( mState.StackTop (), 1 );
	EXPECT_EQ ( table.CountIds (), KGELuaRefTable::REFID_CHUNK_SIZE );

	u32 next = table.Ref ( mState, -1 );
	EXPECT_EQ ( next, KGELuaRefTable::REFID_CHUNK_SIZE + 1 );
	mState.SetStackTop ( 0 );

	for ( u32 i = 0; i < ids.size (); ++i ) {
		table.PushValue ( mState, ids [ i ]);
		ASSERT_EQ ( mState.ValueOr < s32 >( -1, -1 ), ( s32 )i ) << "id " << ids [ i ];
		mState.PopValues ( 1 );
	}
	table.Unref ( mState, ids [ 7 ]);
	table.Unref ( mState, next );
	mState.PushString ( "again" );
	EXPECT_EQ ( table.Ref ( mState, -1 ), next );
	EXPECT_EQ ( table.Ref ( mState, -1 ), ids [ 7 ]);
	EXPECT_EQ ( table.Ref ( mState, -1 ), next + 1 );
	EXPECT_TRUE ( asserts.Expressions ().empty ()) << asserts.Expressions ()[ 0 ];
	table.Clear ( mState );
}

//----------------------------------------------------------------//
// Native code lets go of an object and takes it again anywhere in the frame:
// moving its reference to the weak table throws nothing when that table's
// free stack cannot grow. The reference stays strong, its value intact,
// memory is said to have run out, and a later move goes through.
TEST_F ( KGELuaRefTest, AMoveWithNoRoomKeepsTheReferenceWhereItWas ) {

	if ( !FailingHeap::Works ()) GTEST_SKIP () << "this build's operator new does not reach malloc";

	KGELuaRefTable& weakTable = mRuntime->GetRefTable ( true );
	mState.PushString ( "kept" );
	KGELuaRef ref = mState.StrongRefAt ( -1 );
	mState.SetStackTop ( 0 );

	// the weak table's free stack is left empty: its next id needs a refill
	std::vector < KGELuaRef > filler;
	filler.reserve ( 2 * KGELuaRefTable::REFID_CHUNK_SIZE );
	lua_newtable ( mState );
	u32 ids = weakTable.CountIds ();
	while ( weakTable.CountIds () == ids ) {
		filler.push_back ( mState.WeakRefAt ( -1 ));
	}
	for ( u32 i = 1; i < KGELuaRefTable::REFID_CHUNK_SIZE; ++i ) {
		filler.push_back ( mState.WeakRefAt ( -1 ));
	}
	mState.SetStackTop ( 0 );
	ZLMemoryReserve::Uninstall ();
	{
		FailingHeap failing ( RefillBytes ( weakTable ));
		EXPECT_NO_THROW ( ref.MakeWeak ());
		ASSERT_TRUE ( failing.Failed ());
	}
	EXPECT_FALSE ( ref.IsWeak ());
	EXPECT_TRUE ( ZLMemoryReserve::HasRunOut ());
	ZLMemoryReserve::Uninstall ();
	ForceCollect ();
	ASSERT_TRUE ( ref.Push ( mState ));
	EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), "kept" );
	mState.SetStackTop ( 0 );

	ref.MakeWeak ();
	EXPECT_TRUE ( ref.IsWeak ());
	ASSERT_TRUE ( ref.Push ( mState ));
	EXPECT_STREQ ( mState.ValueOr < const char* >( -1, "" ), "kept" );
	mState.SetStackTop ( 0 );
}

//----------------------------------------------------------------//
// Timers a script makes while the heap refuses the weak table's next free
// stack: the timer being made then fails, and the script's pcall sees it.
// Those made before still reach their listeners as themselves after many
// more objects are made, and are collected without an assertion.
class KGELuaRefScriptTest : public NodeScriptFixture {
protected:

	std::optional < FailingHeap > mFailing;

	void SetUp () override {
		NodeScriptFixture::SetUp ();
		RegisterClass < KGEAction >();
		RegisterClass < KGETimer >();
		lua_pushlightuserdata ( mState, this );
		lua_pushcclosure ( mState, LuaRefuseRefill, 1 );
		lua_setglobal ( mState, "refuseRefill" );
		lua_register ( mState, "step", []( lua_State* L ) {
			Step (( float )luaL_checknumber ( L, 1 ));
			return 0;
		});
	}

	// lua: refuseRefill ( on )
	static int LuaRefuseRefill ( lua_State* L ) {
		KGELuaRefScriptTest* self = static_cast < KGELuaRefScriptTest* >( lua_touserdata ( L, lua_upvalueindex ( 1 )));
		self->mFailing.reset ();
		if ( lua_toboolean ( L, 1 )) {
			self->mFailing.emplace ( RefillBytes ( self->mRuntime->GetRefTable ( true )));
		}
		return 0;
	}
};

TEST_F ( KGELuaRefScriptTest, ObjectsMadeBeforeAFailedRefillKeepTheirFaces ) {

	if ( !FailingHeap::Works ()) GTEST_SKIP () << "this build's operator new does not reach malloc";

	for ( const char* compiler : { "jit.off ()", "jit.on ()" }) {
		SCOPED_TRACE ( compiler );
		AssertCapture asserts;
		Script ( std::string ( compiler ) + "\n"
			"local timers, heard = {}, {}\n"
			"local function make ( i )\n"
			"	local timer = KGETimer.new ()\n"
			"	timer:setSpan ( 0.1 )\n"
			"	timer:setListener ( KGETimer.EVENT_TIMER_END_SPAN, function ( self ) heard [ i ] = rawequal ( self, timers [ i ]) end )\n"
			"	return timer\n"
			"end\n"
			"timers [ 0 ] = KGETimer.new ()\n"
			"refuseRefill ( true )\n"
			"local failure\n"
			"for i = 1, 100000 do\n"
			"	local ok, timer = pcall ( make, i )\n"
			"	if not ok then failure = timer break end\n"
			"	timers [ i ] = timer\n"
			"end\n"
			"refuseRefill ( false )\n"
			"assert ( failure, 'no refill was refused' )\n"
			"assert ( #timers >= 100, #timers .. ' timers made' )\n"
			"local later = {}\n"
			"for i = 1, #timers + 100 do later [ i ] = KGETimer.new () end\n"
			"for _, timer in ipairs ( timers ) do timer:start () end\n"
			"step ( 0 ) step ( 0.2 )\n"
			"for i = 1, #timers do assert ( heard [ i ] == true, 'timer ' .. i .. ' of ' .. #timers .. ' did not reach its listener as itself: ' .. tostring ( heard [ i ]) ) end\n"
			"timers, later = nil, nil\n"
			"collectgarbage () collectgarbage ()\n" );
		EXPECT_TRUE ( asserts.Expressions ().empty ()) << asserts.Expressions ().size () << " assertions, the first " << asserts.Expressions ()[ 0 ];
	}
}

} // namespace
