#ifndef KGE_PARTICLE_SYSTEM_H
#define KGE_PARTICLE_SYSTEM_H

#include "kgecore/core/KGEWeakPtr.h"
#include "kgecore/particles/KGEParticleSprite.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/sim/KGEAction.h"
#include "uslscore/util/USLeanArray.h"

#include <algorithm>

class KGEDeck;
class KGEGfxDevice;
class KGEParticlePlugin;
class KGEParticleState;

//================================================================//
// KGEParticleSystem
//================================================================//
// A pool of particles and a ring of sprites: a prop that draws the sprites
// through its deck and an action that steps the particles once per
// simulation step. Each live particle is in one state, which moves it, has
// its scripts or plug-in make its sprites and decides when it dies or
// passes to another state; the sprites are made anew on every step. New
// particles enter the state in slot 1. All memory is reserved by the Lua
// calls; stepping and drawing allocate nothing.
class KGEParticleSystem :
	public KGEProp,
	public KGEAction,
	public KGEParticleSpriteSink {
public:

	// x, y, dx and dy come before a particle's user registers
	static constexpr u32 PARTICLE_BLOCK     = 4;
	// A particle's registers fit the script machine's register file.
	static constexpr u32 MAX_USER_REGISTERS = 256 - PARTICLE_BLOCK;
	static constexpr u32 MAX_PARTICLES      = 0x100000;
	static constexpr u64 MAX_REGISTERS      = 0x1000000;    // of all particles together
	static constexpr u32 MAX_SPRITES        = 0x100000;
	static constexpr u32 MAX_STATES         = 0x10000;

	// One particle: its age, term and mass in its current state, that state
	// (empty for a dead particle, or once the state itself died), its
	// registers and its link in the live or the free list.
	struct ParticleRecord {
		float                               mAge = 0.0f;
		float                               mTerm = 0.0f;
		float                               mMass = 0.0f;
		KGEWeakPtr < KGEParticleState >     mState;
		float*                              mRegisters = nullptr;
		ParticleRecord*                     mNext = nullptr;
	};

private:

	USLeanArray < KGEParticleState* >   mStates;        // each retained as a member, or null
	USLeanArray < ParticleRecord >      mParticles;
	USLeanArray < float >               mParticleData;
	u32                                 mParticleSize = PARTICLE_BLOCK;
	bool                                mCapParticles = false;
	bool                                mCapSprites = false;
	bool                                mComputeBounds = false;
	ParticleRecord*                     mHead = nullptr;        // the oldest live particle
	ParticleRecord*                     mTail = nullptr;
	ParticleRecord*                     mFree = nullptr;
	USLeanArray < KGEParticleSprite >   mSprites;
	u32                                 mSpriteTop = 0;         // pushed since the last clear; may pass the ring's size
	USBox                               mSpriteBounds;
	const KGEParticlePlugin*            mRefusedPlugin = nullptr;   // the last one reported, never read through

	//----------------------------------------------------------------//
	static bool     DrawsAsOneBatch         ( const KGEDeck& deck, const KGEGfxDevice& device );

	//----------------------------------------------------------------//
	void            AppendLive              ( ParticleRecord& particle );
	void            DrawBatched             ( const KGEDeck& deck, KGEGfxDevice& device );
	void            DrawEachSprite          ( KGEDeck& deck, KGEGfxDevice& device );
	// The ring's sprites oldest first, each handed to visit.
	template < typename VISIT >
	void            ForEachDrawnSprite      ( VISIT visit ) const;
	USAffine3D      GetSpriteWorld          ( const KGEParticleSprite& sprite ) const;
	KGEParticleSprite* LastSprite           ();
	u32             OldestSpriteSlot        () const;
	ParticleRecord* TakeParticle            ();

	//----------------------------------------------------------------//
	static int      _capParticles           ( lua_State* L );
	static int      _capSprites             ( lua_State* L );
	static int      _clearSprites           ( lua_State* L );
	static int      _getState               ( lua_State* L );
	static int      _isIdle                 ( lua_State* L );
	static int      _pushParticle           ( lua_State* L );
	static int      _pushSprite             ( lua_State* L );
	static int      _reserveParticles       ( lua_State* L );
	static int      _reserveSprites         ( lua_State* L );
	static int      _reserveStates          ( lua_State* L );
	static int      _setComputeBounds       ( lua_State* L );
	static int      _setSpriteColor         ( lua_State* L );
	static int      _setSpriteDeckIdx       ( lua_State* L );
	static int      _setState               ( lua_State* L );
	static int      _surge                  ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEParticleSystem )

	//----------------------------------------------------------------//
	// Whether the particles have the user registers the plug-in works on; a
	// plug-in that needs more is refused, and reported once.
	bool            CanRunPlugin            ( const KGEParticlePlugin& plugin );
	void            ClearStates             ();
	// The oldest live particle; the others follow through mNext.
	const ParticleRecord* GetOldestParticle () const { return this->mHead; }
	u32             GetParticleSize         () const { return this->mParticleSize; }
	// The sprites the draw shows, oldest first: the ring's newest, as many as it holds.
	u32             CountDrawnSprites       () const { return std::min ( this->mSpriteTop, this->mSprites.Size ()); }
	const KGEParticleSprite& GetDrawnSprite ( u32 index ) const;
	KGEParticleState* GetState              ( u32 slot ) const { return slot < this->mStates.Size () ? this->mStates [ slot ] : nullptr; }
	u32             GetSpriteTop            () const { return this->mSpriteTop; }
	bool            IsIdle                  () const { return this->mHead == nullptr; }
	bool            PushParticle            ( float x, float y, float dx, float dy );
	bool            PushSprite              ( const KGEParticleSprite& sprite ) override;
	void            ReserveParticles        ( u32 total, u32 registerCount );
	void            ReserveSprites          ( u32 total );
	void            ReserveStates           ( u32 total );
	void            SetState                ( u32 slot, KGEParticleState* state );

	void            Draw                    ( s32 subPrimID ) override;
	// its sprites are drawn by its own Draw, never in a run of deck items
	bool            DrawsDeckItem           () const override { return false; }
	u32             GetPropBounds           ( USBox& bounds ) override;
	bool            IsDone                  () override;
	void            OnUpdate                ( float step ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParticleSystem       ();
	                ~KGEParticleSystem      () override;
};

#endif
