#include "support/LuaFixture.h"

#include "kgecore/lua/KGENumberArgs.h"

#include <cstring>

namespace {

class KGENumberArgsTest : public LuaFixture {
protected:

	// Pushes the values the chunk returns (at most four, nils kept) and answers
	// the index of the first.
	int PushArgs ( const char* values ) {
		std::string chunk = std::string ( "return " ) + values;
		int base = mState.StackTop () + 1;
		EXPECT_EQ ( mState.RunString ( chunk.data (), chunk.size (), 0, 4 ), 0 ) << values;
		return base;
	}
};

//----------------------------------------------------------------//
// The single read of three floats answers, value for value and report for
// report, what the check of the arguments followed by their read answers.
TEST_F ( KGENumberArgsTest, ReadFiniteVec3AnswersAsTheCheckThenTheRead ) {

	const char* cases [] = {
		"1, 2, 3",
		"1.5, nil, -3",
		"nil, nil, nil",
		"",
		"7",
		"'4', 2, 3",
		"1, {}, 3",
		"1, 2, 0/0",
		"1/0, 2, 3",
		"1, 2, 1e39",
		"-1e38, 3.4e38, 0",
		"1, 2, 3, 'ignored'",
	};
	const USMetaVec3D < float > fallback { 10.0f, 20.0f, 30.0f };

	for ( const char* values : cases ) {
		SCOPED_TRACE ( values );
		int top = mState.StackTop ();
		int index = PushArgs ( values );

		LuaReports::Lines ().clear ();
		bool checked = KGENumberArgs::AreFinite ( mState, index, index + 2 );
		USMetaVec3D < float > general = mState.Vec3Or ( index, fallback );
		std::vector < std::string > generalLines = LuaReports::Lines ();

		LuaReports::Lines ().clear ();
		USMetaVec3D < float > single { -1.0f, -1.0f, -1.0f };
		bool read = KGENumberArgs::ReadFiniteVec3 ( mState, index, fallback, single );

		EXPECT_EQ ( read, checked );
		EXPECT_EQ ( LuaReports::Lines (), generalLines );
		if ( read ) {
			EXPECT_EQ ( memcmp ( &single, &general, sizeof ( single )), 0 );
		}
		lua_settop ( mState, top );
	}
}

//----------------------------------------------------------------//
// A refused argument is reported for what it is: no number, no finite
// number, or a finite number out of a float's range.
TEST_F ( KGENumberArgsTest, ARefusalSaysWhatTheArgumentIs ) {

	const struct { const char* mValue; const char* mSaid; } cases [] = {
		{ "0/0", "Argument 1 is not a finite number" },
		{ "-1/0", "Argument 1 is not a finite number" },
		{ "1e300", "Argument 1 is out of range: 1e+300 does not fit a float" },
		{ "-1e39", "Argument 1 is out of range: -1e+39 does not fit a float" },
		{ "'1'", "Param type mismatch at position 1: expected a 'number' but got a 'string'" },
	};
	for ( const auto& c : cases ) {
		int top = mState.StackTop ();
		int index = PushArgs ( c.mValue );
		LuaReports::Errors ().clear ();
		EXPECT_FALSE ( KGENumberArgs::AreFinite ( mState, index, index ));
		ASSERT_EQ ( LuaReports::Errors ().size (), 1u ) << c.mValue;
		EXPECT_EQ ( LuaReports::Errors ().front ().mMessage, c.mSaid );
		lua_settop ( mState, top );
	}
}

} // namespace
