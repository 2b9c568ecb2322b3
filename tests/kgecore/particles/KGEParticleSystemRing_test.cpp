#include "support/GfxDeviceFixture.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/particles/KGEParticleSystem.h"

#include <string>
#include <vector>

namespace {

//================================================================//
// IndexDeck
//================================================================//
// A deck of unit squares that notes the index of every item it is asked to
// draw. It describes no quads, so a particle system draws its sprites one
// by one through it.
class IndexDeck :
	public KGEDeck {
public:

	std::vector < u32 > mDrawn;

	KGE_LUA_FACTORY_CLASS ( IndexDeck )

	void ComputeBounds ( USBox& bounds, u32 ) override {
		bounds.Init ( -0.5f, 0.5f, 0.5f, -0.5f, 0.0f, 0.0f );
	}

	void ComputeMaxBounds ( USBox& bounds ) override {
		this->ComputeBounds ( bounds, 0 );
	}

	void DrawIndex ( u32 index, float, float, float, float, float, float, const u32* ) override {
		this->mDrawn.push_back ( index );
	}

	IndexDeck () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGEDeck )
		RTTI_END
	}
};

// A particle system drawing its sprite ring through an IndexDeck into the
// recording GL. Scripts push sprites with push ( deckIndex ).
class KGEParticleSystemRingTest : public GfxDeviceFixture {
protected:

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
		KGEGlobals::GetOrCreate < KGENodeMgr >();
		RegisterClass < IndexDeck >();
		RegisterClass < KGEParticleSystem >();
		this->IdentityTransforms ();
	}

	// The deck indexes of one draw of the system the script leaves, after
	// checking that they are the sprites the system says it draws.
	std::vector < u32 > DrawnAfter ( const std::string& script ) {
		Script (
			"deck = IndexDeck.new ()\n"
			"system = KGEParticleSystem.new ()\n"
			"system:setDeck ( deck )\n"
			"function push ( index ) system:pushSprite ( 0, 0 ) system:setSpriteDeckIdx ( index ) end\n"
			+ script
		);
		KGEParticleSystem* system = Global < KGEParticleSystem >( "system" );
		IndexDeck* deck = Global < IndexDeck >( "deck" );
		if ( !( system && deck )) {
			ADD_FAILURE () << "no system or deck";
			return {};
		}
		system->Draw ( -1 );

		std::vector < u32 > listed;
		for ( u32 i = 0; i < system->CountDrawnSprites (); ++i ) {
			s32 index = system->GetDrawnSprite ( i ).mGfxID;
			if ( index ) {
				listed.push_back (( u32 )index );
			}
		}
		EXPECT_EQ ( listed, deck->mDrawn ) << script;
		return deck->mDrawn;
	}
};

//----------------------------------------------------------------//
// Reserving the ring again keeps the count of sprites pushed: the new ring
// holds blank sprites, which draw nothing, and pushes go on round it,
// oldest first, whatever its size against that count.
TEST_F ( KGEParticleSystemRingTest, AReservedRingStaysConsistentWithThePushedCount ) {

	struct Case {
		const char*             mScript;
		std::vector < u32 >     mDrawn;
	};
	const Case cases [] = {
		{ "system:reserveSprites ( 4 ) push ( 1 ) push ( 2 ) system:reserveSprites ( 0 )", {}},
		{ "system:reserveSprites ( 4 ) push ( 1 ) system:reserveSprites ( 0 ) push ( 2 )", {}},
		{ "system:reserveSprites ( 4 ) for i = 1, 6 do push ( i ) end system:reserveSprites ( 2 )", {}},
		{ "system:reserveSprites ( 4 ) for i = 1, 6 do push ( i ) end system:reserveSprites ( 2 ) push ( 7 )", { 7 }},
		{ "system:reserveSprites ( 4 ) for i = 1, 6 do push ( i ) end system:reserveSprites ( 2 ) for i = 7, 9 do push ( i ) end", { 8, 9 }},
		{ "system:reserveSprites ( 4 ) for i = 1, 3 do push ( i ) end system:reserveSprites ( 2 ) push ( 4 )", { 4 }},
		{ "system:reserveSprites ( 2 ) for i = 1, 3 do push ( i ) end system:reserveSprites ( 5 ) push ( 4 ) push ( 5 )", { 4, 5 }},
		{ "system:reserveSprites ( 4 ) push ( 1 ) system:reserveSprites ( 0 ) system:reserveSprites ( 3 ) push ( 2 )", { 2 }},
	};
	for ( const Case& c : cases ) {
		EXPECT_EQ ( DrawnAfter ( c.mScript ), c.mDrawn ) << c.mScript;
	}
}

} // namespace
