/*
 * Checks which GL calls the KGERenderState cache lets through, using a recorder that lists them as
 * text. State goes into static functions; some of it is sent at once when it differs from the
 * cache, and the rest waits until ApplyPending sends the final values. The main test is a table
 * whose rows first bring the cache to a known state and then list the exact traffic of further
 * calls. Two smaller tests cover a query answered from pending state and the refusal of untracked
 * input. The cache belongs to no object, so each test, and each row, has to start with Reset.
 */
#include "kgecore/gfx/KGERenderState.h"
#include "support/GLRecorder.h"
#include "support/LuaFixture.h"

namespace {

typedef GLRecorder::Calls Calls;

// Attribute pointers here stand for byte offsets into a buffer; the value is only passed along and
// printed as 0x10, never read through.
const void* const OFFSET = reinterpret_cast < const void* >( 0x10 );

class KGERenderStateTest : public LuaFixture {
protected:

	GLRecorder mGL;

	void SetUp () override {
		LuaFixture::SetUp ();
		// The argument is the number of texture units to track, so 32 admits the unit 20 used in
		// the table, while the 8 used further down refuses GL_TEXTURE8.
		KGERenderState::Reset ( 32 );
	}
};

//----------------------------------------------------------------//
// Each case: what GL has already seen, then the calls whose GL traffic counts.
TEST_F ( KGERenderStateTest, IssuesOnlyWhatChangesAndCollapsesDeferredStates ) {

	struct Case {
		const char*     mName;
		// These are plain function pointers, so the lambdas can't capture; values such as the
		// deleted names are declared inside them.
		void            ( *mBefore )();
		// A row that changes a mode has to change it back: the one that switches buffered state
		// off switches it on again as its last step, so later rows don't depend on Reset for that.
		void            ( *mAct )();
		// Compared as a whole, so a call too many fails a row just as a missing one does.
		Calls           mIssued;
	};
	// DepthMask, LineWidth and ClearColor go out without an ApplyPending, and ActiveTexture waits
	// for the next BindTexture. Enables, buffer binds, program, blend state and attributes wait
	// for ApplyPending, so Enable, Disable, Enable ends where GL already is and sends nothing. The
	// recorder prints enums as decimals: GL_TEXTURE1 is 33985, and GL_TEXTURE0 + 20 is 33984 + 20
	// = 34004. Buffer binds precede attribute pointers in the expected lists because
	// glVertexAttribPointer takes the array buffer bound at that moment.
	const Case cases [] = {
		{ "an enable toggled between two draws sends nothing",
			[]{ KGERenderState::Enable ( GL_BLEND ); KGERenderState::ApplyPending (); },
			[]{ KGERenderState::Enable ( GL_BLEND ); KGERenderState::Disable ( GL_BLEND ); KGERenderState::Enable ( GL_BLEND ); KGERenderState::ApplyPending (); },
			{}},
		{ "after a reset the zero viewport is cached, line width and clear colour are not",
			[]{},
			[]{ KGERenderState::Viewport ( 0, 0, 0, 0 ); KGERenderState::LineWidth ( 1.0f ); KGERenderState::ClearColor ( 0.0f, 0.0f, 0.0f, 0.0f ); },
			{ "LineWidth(1)", "ClearColor(0,0,0,0)" }},
		{ "equal simple states are not sent twice",
			[]{ KGERenderState::Scissor ( 1, 2, 3, 4 ); KGERenderState::DepthFunc ( GL_LESS ); KGERenderState::DepthMask ( false ); KGERenderState::CullFace ( GL_BACK ); },
			[]{ KGERenderState::Scissor ( 1, 2, 3, 4 ); KGERenderState::DepthFunc ( GL_LESS ); KGERenderState::DepthMask ( false ); KGERenderState::CullFace ( GL_BACK ); KGERenderState::DepthMask ( true ); },
			{ "DepthMask(1)" }},
		{ "a texture unit is selected by the next bind",
			[]{},
			[]{ KGERenderState::ActiveTexture ( GL_TEXTURE1 ); KGERenderState::BindTexture ( GL_TEXTURE_2D, 7 ); KGERenderState::BindTexture ( GL_TEXTURE_2D, 7 ); },
			{ "ActiveTexture(33985)", "BindTexture(3553,7)" }},
		{ "units past the eighth are cached once the context reports them",
			[]{},
			[]{ KGERenderState::ActiveTexture ( GL_TEXTURE0 + 20 ); KGERenderState::BindTexture ( GL_TEXTURE_2D, 3 ); },
			{ "ActiveTexture(34004)", "BindTexture(3553,3)" }},
		{ "a deleted texture name binds again",
			[]{ KGERenderState::BindTexture ( GL_TEXTURE_2D, 5 ); },
			[]{ const u32 name = 5; KGERenderState::DeleteTextures ( 1, &name ); KGERenderState::BindTexture ( GL_TEXTURE_2D, 5 ); },
			{ "DeleteTextures(1,[5])", "BindTexture(3553,5)" }},
		{ "a pending array buffer that is deleted is never bound",
			[]{},
			[]{ const u32 name = 9; KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, 9 ); KGERenderState::DeleteBuffers ( 1, &name ); KGERenderState::ApplyPending (); },
			{ "DeleteBuffers(1,[9])" }},
		{ "a program deleted before it was applied stays pending",
			[]{},
			[]{ KGERenderState::UseProgram ( 4 ); KGERenderState::DeleteProgram ( 4 ); KGERenderState::ApplyPending (); },
			{ "DeleteProgram(4)", "UseProgram(4)" }},
		{ "a forced buffer binds again",
			[]{ KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, 3 ); KGERenderState::ApplyPending (); },
			[]{ KGERenderState::BindBuffer ( GL_ARRAY_BUFFER, 3, true ); KGERenderState::ApplyPending (); },
			{ "BindBuffer(34962,3)", "BindBuffer(34963,0)" }},
		{ "the same attribute layout again sends nothing",
			[]{ KGERenderState::VertexAttribPointer ( 0, 4, GL_FLOAT, false, 16, OFFSET ); KGERenderState::EnableVertexAttribArray ( 0 ); KGERenderState::ApplyPending (); },
			[]{ KGERenderState::VertexAttribPointer ( 0, 4, GL_FLOAT, false, 16, OFFSET ); KGERenderState::EnableVertexAttribArray ( 0 ); KGERenderState::ApplyPending (); },
			{}},
		{ "invalidated pointers are sent again",
			[]{ KGERenderState::VertexAttribPointer ( 0, 4, GL_FLOAT, false, 16, OFFSET ); KGERenderState::EnableVertexAttribArray ( 0 ); KGERenderState::ApplyPending (); },
			[]{ KGERenderState::InvalidateVertexAttribPointers (); KGERenderState::ApplyPending (); },
			{ "BindBuffer(34962,0)", "BindBuffer(34963,0)", "VertexAttribPointer(0,4,5126,0,16,0x10)", "EnableVertexAttribArray(0)" }},
		{ "an attribute index once used is walked by later applies",
			[]{ KGERenderState::VertexAttribPointer ( 5, 2, GL_FLOAT, false, 8, OFFSET ); KGERenderState::EnableVertexAttribArray ( 5 ); KGERenderState::ApplyPending (); },
			[]{ KGERenderState::DisableVertexAttribArrays (); KGERenderState::VertexAttribPointer ( 0, 2, GL_FLOAT, false, 8, OFFSET ); KGERenderState::EnableVertexAttribArray ( 0 ); KGERenderState::ApplyPending (); },
			{ "BindBuffer(34962,0)", "BindBuffer(34963,0)", "VertexAttribPointer(0,2,5126,0,8,0x10)", "EnableVertexAttribArray(0)", "DisableVertexAttribArray(5)" }},
		{ "without buffered state every enabled record goes on every draw",
			[]{ KGERenderState::VertexAttribPointer ( 0, 4, GL_FLOAT, false, 16, OFFSET ); KGERenderState::EnableVertexAttribArray ( 0 ); KGERenderState::ApplyPending (); },
			[]{ KGERenderState::EnableBufferedState ( false ); KGERenderState::ApplyPending (); KGERenderState::EnableBufferedState ( true ); },
			{ "BindBuffer(34962,0)", "BindBuffer(34963,0)", "VertexAttribPointer(0,4,5126,0,16,0x10)", "EnableVertexAttribArray(0)" }},
		{ "a bound vertex array object only rebinds its element buffer",
			[]{ KGERenderState::BindVertexArray ( 2 ); KGERenderState::ApplyPending (); },
			[]{ KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, 6 ); KGERenderState::ApplyPending (); KGERenderState::ApplyPending (); },
			{ "BindBuffer(34963,6)" }},
		{ "deferred program, blend and equation go once, before the enables",
			[]{},
			[]{ KGERenderState::UseProgram ( 1 ); KGERenderState::UseProgram ( 2 ); KGERenderState::BlendFunc ( GL_ONE, GL_ONE ); KGERenderState::BlendEquation ( GL_FUNC_ADD ); KGERenderState::Disable ( GL_DEPTH_TEST ); KGERenderState::ApplyPending (); },
			{ "UseProgram(2)", "BlendFunc(1,1)", "BlendEquation(32774)", "Disable(2929)" }},
	};

	for ( const Case& c : cases ) {
		// Without this, a value cached by one row could suppress a call that the next row expects.
		KGERenderState::Reset ( 32 );
		c.mBefore ();
		// Drops the traffic of Reset and mBefore, while the cache keeps what they taught it.
		mGL.Clear ();
		// Attributes enabled in mBefore still count: index 5 gets its disable from the
		// ApplyPending in here, although this step only sets up index 0.
		c.mAct ();
		EXPECT_EQ ( mGL.Issued (), c.mIssued ) << c.mName;
	}
}

//----------------------------------------------------------------//
TEST_F ( KGERenderStateTest, AnswersBlendFactorsFromThePendingState ) {

	KGERenderState::BlendFunc ( GL_SRC_ALPHA, GL_ONE );
	// Zero matches neither expected factor, so a query that left its output untouched would fail.
	s32 source = 0;
	s32 destination = 0;
	KGERenderState::GetIntegerv ( GL_BLEND_SRC, &source );
	KGERenderState::GetIntegerv ( GL_BLEND_DST, &destination );

	EXPECT_EQ ( source, GL_SRC_ALPHA );
	EXPECT_EQ ( destination, GL_ONE );
	// No ApplyPending has run, so the factors can't have come from GL: neither the blend call nor
	// the two queries were recorded.
	EXPECT_TRUE ( mGL.All ().empty ());
}

//----------------------------------------------------------------//
// Bad input: a unit, attribute, buffer target or capability the cache does
// not track is refused with an error and leaves the cache as it was.
TEST_F ( KGERenderStateTest, RefusesWhatItDoesNotTrack ) {

	// Eight units are numbered 0 to 7, which makes GL_TEXTURE8 the first one out of range.
	KGERenderState::Reset ( 8 );
	KGERenderState::ActiveTexture ( GL_TEXTURE8 );
	KGERenderState::VertexAttribPointer ( 8, 4, GL_FLOAT, false, 16, OFFSET );
	KGERenderState::EnableVertexAttribArray ( 9 );
	KGERenderState::BindBuffer ( GL_TEXTURE_BUFFER, 1 );
	KGERenderState::Enable ( GL_STENCIL_TEST );
	// A valid bind follows the refused calls to reveal which unit the cache still considers
	// selected.
	KGERenderState::BindTexture ( GL_TEXTURE_2D, 4 );
	KGERenderState::ApplyPending ();

	// One report for each refused call: the unit, the two attribute calls, the buffer target and
	// the capability.
	EXPECT_EQ ( LuaReports::Lines ().size (), 5u );
	// The bind lands on unit 0 (33984), so the refused unit was not kept, and ApplyPending adds
	// nothing, so the other refused calls left nothing pending.
	EXPECT_EQ ( mGL.Issued (), Calls ({ "ActiveTexture(33984)", "BindTexture(3553,4)" }));
}

} // namespace
