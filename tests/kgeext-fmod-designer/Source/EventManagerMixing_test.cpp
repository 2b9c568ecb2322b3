/*
 * Checks the manager's mixing of category volumes, ducking and reverb by acting through the
 * manager and reading what reached the kit. Volume, mute and pause take effect in the call itself,
 * whereas duck levels and reverb blends move only when Update runs a tick, so those tests step
 * time before they look. Ducking requests are held through handles and pull a category toward the
 * lowest level asked for. The expected numbers depend on how much time each Update passes in.
 */
#include "support/AudioManagerFixture.h"

#include <cmath>

using namespace audiokit;

namespace {

class EventManagerMixingTest : public AudioManagerFixture {
protected:

	void SetUp () override {
		AudioManagerFixture::SetUp ();
		Start ();
	}

	float KitVolume ( const char* name ) {
		EventCategory* category = nullptr;
		// Lies outside the range of real volumes, so an unknown category can't be mistaken for a
		// silent one.
		float volume = -1.0f;
		if ( mManager.GetEventSystem ()->getCategory ( name, &category ) == RESULT_OK ) category->getVolume ( &volume );
		return volume;
	}

	ReverbProperties KitReverb () {
		ReverbProperties properties;
		mManager.GetEventSystem ()->getReverbProperties ( &properties );
		return properties;
	}

	float DuckLevel ( const char* name ) {
		// Reads the manager's own state, where the duck factor stands apart from the base and
		// script volumes that the kit sees multiplied together.
		CategoryState* state = mManager.GetCategory ( name );
		return state ? state->m_fDuckLevel : -1.0f;
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( EventManagerMixingTest, CategoriesCombineBaseDuckAndScriptVolume ) {
	mManager.SetCategoryVolume ( "Voice/Main", 0.5f );
	// The base volume of this category is 0.8, and nothing ducks it: 0.8 x 1.0 x 0.5 = 0.4.
	// Passing false to GetCategoryVolume gives the script's 0.5 alone, true gives the product.
	EXPECT_FLOAT_EQ ( KitVolume ( "Voice/Main" ), 0.4f );
	EXPECT_EQ ( mManager.GetCategoryVolume ( "Voice/Main", false ), 0.5f );
	EXPECT_FLOAT_EQ ( mManager.GetCategoryVolume ( "Voice/Main", true ), 0.4f );

	mManager.MuteCategory ( "Voice/Main", true );
	EXPECT_TRUE ( mManager.IsCategoryMuted ( "Voice/Main" ));
	EXPECT_EQ ( KitVolume ( "Voice/Main" ), 0.0f );
	// Muting leaves the script volume stored, so 0.4 comes back without setting it again.
	mManager.MuteCategory ( "Voice/Main", false );
	EXPECT_FLOAT_EQ ( KitVolume ( "Voice/Main" ), 0.4f );

	mManager.PauseCategory ( "Music", true );
	bool paused = false;
	EventCategory* music = nullptr;
	mManager.GetEventSystem ()->getCategory ( "Music", &music );
	music->getPaused ( &paused );
	EXPECT_TRUE ( paused );
	EXPECT_TRUE ( mManager.IsCategoryPaused ( "Music" ));

	// A category the kit doesn't know gets no state.
	mManager.SetCategoryVolume ( "Ambience", 0.3f );
	mManager.MuteCategory ( "Ambience", true );
	// Asked after both setters, to show that neither of them creates a state on the way.
	EXPECT_EQ ( mManager.GetCategory ( "Ambience" ), nullptr );
	EXPECT_EQ ( mManager.GetCategoryVolume ( "Ambience", true ), 0.0f );
	EXPECT_FALSE ( mManager.IsCategoryMuted ( "Ambience" ));
	EXPECT_FALSE ( mManager.IsCategoryPaused ( "Ambience" ));
}

//----------------------------------------------------------------//
TEST_F ( EventManagerMixingTest, DuckLevelsGlideToTheLowestRequestAndBack ) {
	DuckingRequestHandle half, fifth;
	mManager.RequestDucking ( half, { "Music" }, { 0.5f }, -1.0f );
	mManager.RequestDucking ( fifth, { "Music" }, { 0.2f }, -1.0f );
	// The list has one entry for each request, not for each category, so Music appears twice.
	EXPECT_EQ ( mManager.GetDuckedCategories (), std::vector < std::string >({ "Music", "Music" }));

	// 2.5 per second: from 1.0 to 0.2 in 0.32 s. The first tick also carries
	// its own period (0.04 + 1/30 s), the later ones 0.04 s each.
	for ( int i = 0; i < 7; ++i ) {
		mManager.Update ( 0.04f );
	}
	// The seven ticks cover 0.04 + 0.0333 + 0.24 = 0.3133 s, a drop of 0.7833 that leaves about
	// 0.2167. A full further step of 0.1 would end below the target, so the next tick has to stop
	// at 0.2.
	EXPECT_NEAR ( DuckLevel ( "Music" ), 1.0f - 2.5f * ( 0.04f + EventManager::kTICK_PERIOD + 6 * 0.04f ), 1e-5 );
	mManager.Update ( 0.04f );
	EXPECT_NEAR ( DuckLevel ( "Music" ), 0.2f, 1e-5 );
	EXPECT_NEAR ( KitVolume ( "Music" ), 0.2f, 1e-5 );

	// The request for 0.5 is still held and becomes the target. The level climbs 2.5 x 0.04 = 0.1
	// a tick, reaches 0.5 after three, and the fourth shows that it stays there.
	mManager.ReleaseDucking ( fifth );
	EXPECT_EQ ( fifth.m_id, DuckingRequestHandle::kINVALID_HANDLE );
	mManager.Update ( 0.04f );
	EXPECT_NEAR ( DuckLevel ( "Music" ), 0.3f, 1e-5 );
	mManager.Update ( 0.04f );
	EXPECT_NEAR ( DuckLevel ( "Music" ), 0.4f, 1e-5 );
	mManager.Update ( 0.04f );
	EXPECT_NEAR ( DuckLevel ( "Music" ), 0.5f, 1e-5 );
	mManager.Update ( 0.04f );
	EXPECT_NEAR ( DuckLevel ( "Music" ), 0.5f, 1e-5 );

	// Muting sends 0 at once; unmuting restores base x duck x volume.
	mManager.MuteCategory ( "Music", true );
	EXPECT_EQ ( KitVolume ( "Music" ), 0.0f );
	mManager.MuteCategory ( "Music", false );
	EXPECT_NEAR ( KitVolume ( "Music" ), 0.5f, 1e-5 );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerMixingTest, ATimedRequestLastsItsTicksAndIsErasedAfter ) {
	DuckingRequestHandle handle;
	mManager.RequestDucking ( handle, { "Music" }, { 0.0f }, 1.0f );
	mManager.Update ( 0.1f );       // the first tick: 0.1 + 1/30 s
	// After these nine ticks 0.1333 + 0.9 = 1.0333 s have been taken from a request of 1 s. It is
	// still listed, because a tick looks at the remaining time before subtracting its own period;
	// the next one erases it.
	for ( int i = 0; i < 9; ++i ) {
		mManager.Update ( 0.1f );
		EXPECT_FALSE ( mManager.GetDuckedCategories ().empty ()) << i;
	}
	mManager.Update ( 0.1f );       // this tick finds the time at 0 or below
	EXPECT_TRUE ( mManager.GetDuckedCategories ().empty ());
}

//----------------------------------------------------------------//
TEST_F ( EventManagerMixingTest, AnEventWithDuckPropertiesDucksWhileItPlays ) {
	Event duck ( "kgetest/main/duck" );
	Handle < EventInstance > handle = mManager.PlayEvent2D ( duck, false );
	ASSERT_TRUE ( handle.IsValid ());
	EXPECT_EQ ( mManager.GetDuckedCategories (), std::vector < std::string >({ "Music" }));
	for ( int i = 0; i < 10; ++i ) {
		// The kit clock ages the sound and Update ages the manager's levels, so both move by the
		// same 50 ms.
		KitClock::Advance ( 50 );
		mManager.Update ( 0.05f );
	}
	// Going from 1.0 to 0.5 at 2.5 per second takes 0.2 s, so the level has long settled after 0.5
	// s.
	EXPECT_NEAR ( DuckLevel ( "Music" ), 0.5f, 1e-5 );

	// Another 0.8 s lets the event run out, which ends its request, and leaves the 0.2 s the level
	// needs to climb back to 1.0.
	for ( int i = 0; i < 16; ++i ) {
		KitClock::Advance ( 50 );
		mManager.Update ( 0.05f );
	}
	EXPECT_TRUE ( mManager.GetDuckedCategories ().empty ());
	EXPECT_NEAR ( DuckLevel ( "Music" ), 1.0f, 1e-5 );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerMixingTest, ReverbInstancesBlendOverTheDefaultPreset ) {
	// A started manager already holds one instance, the default one, before any is added.
	ASSERT_EQ ( mManager.GetReverbInstances ().size (), 1u );
	EXPECT_EQ ( mManager.GetReverbInstances ()[ 0 ]->m_name, "DEFAULT_REVERB" );
	mManager.Update ( 0.05f );
	EXPECT_EQ ( KitReverb ().mRoom, -10000 );
	EXPECT_EQ ( KitReverb ().mDecayTime, 1.0f );

	mManager.SetDefaultReverb ( "Cave" );
	mManager.Update ( 0.05f );
	EXPECT_EQ ( KitReverb ().mRoom, -1000 );
	EXPECT_EQ ( KitReverb ().mRoomHF, -500 );
	EXPECT_FLOAT_EQ ( KitReverb ().mDecayTime, 2.9f );
	EXPECT_EQ ( KitReverb ().mReflections, -602 );

	Handle < ReverbInstance > hall = mManager.AddReverbInstance ( "Hall" );
	ASSERT_TRUE ( hall.IsValid ());
	// Hall takes half of the blend and the default preset keeps the other half.
	mManager.SetReverbWeight ( hall.Resolve (), 0.5f );
	mManager.Update ( 0.05f );
	// Comes to -5000 - 250 = -5250. Integer members are floored after blending, which for negative
	// values differs from a plain cast.
	EXPECT_EQ ( KitReverb ().mRoomHF, ( int )std::floor ( 0.5f * -10000 + 0.5f * -500 ));
	EXPECT_FLOAT_EQ ( KitReverb ().mDecayTime, 2.2f );
	EXPECT_EQ ( KitReverb ().mReverb, 150 );
	// Members that don't blend come from the default preset.
	EXPECT_EQ ( KitReverb ().mRoom, -1000 );

	// The instance is gone after this and the handle no longer resolves, so the pointer must not
	// be kept.
	mManager.RemoveReverbInstance ( hall.Resolve ());
	EXPECT_FALSE ( hall.IsValid ());
	mManager.ResetDefaultReverb ();
	mManager.Update ( 0.05f );
	EXPECT_EQ ( KitReverb ().mRoom, -10000 );
}

//----------------------------------------------------------------//
TEST_F ( EventManagerMixingTest, MissingPresetsAreWarnedAboutAndSkipped ) {
	mManager.SetDefaultReverb ( "Cave" );
	mManager.SetDefaultReverb ( "Cellar" );
	EXPECT_TRUE ( Logged ( "Could not find reverb preset Cellar" ));
	EXPECT_TRUE ( Logged ( "Default Reverb Preset Cellar not found skipping" ));
	// A failed change doesn't fall back to the former preset: the name Cave is dropped as well.
	EXPECT_EQ ( mManager.GetDefaultReverbName (), "" );
	mManager.Update ( 0.05f );
	// The blend keeps Cave's values, now over the "off" preset.
	EXPECT_EQ ( KitReverb ().mRoom, -10000 );
	EXPECT_EQ ( KitReverb ().mRoomHF, -500 );
	EXPECT_EQ ( KitReverb ().mReverb, 100 );

	EXPECT_FALSE ( mManager.AddReverbInstance ( "Cellar" ).IsValid ());
	EXPECT_TRUE ( Logged ( "Reverb Preset Cellar not found skipping" ));
	EXPECT_FALSE ( mManager.AddReverbInstance ( "" ).IsValid ());

	// The reverb switch is a start parameter, so the manager is shut down and started again to
	// change it.
	mManager.Finalize ();
	EventManagerInitParams dry;
	dry.m_bEnableEnvironmentalReverb = false;
	Start ( dry );
	// Hall is a preset that can be added when reverb is on, so the refusal here comes from the
	// switch. The default instance is made all the same.
	EXPECT_FALSE ( mManager.AddReverbInstance ( "Hall" ).IsValid ());
	EXPECT_EQ ( mManager.GetReverbInstances ().size (), 1u );
}
