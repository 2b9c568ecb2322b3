#include "support/LuaFixture.h"

namespace {

class KGELuaRefTest : public LuaFixture {};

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

} // namespace
