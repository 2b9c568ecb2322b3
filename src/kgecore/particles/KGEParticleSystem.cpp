#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/deck/KGEDeck.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/particles/KGEParticlePlugin.h"
#include "kgecore/particles/KGEParticleState.h"
#include "kgecore/particles/KGEParticleSystem.h"
#include "uslscore/profile/USProfilerScope.h"

#include <algorithm>
#include <array>

namespace {

USProfilerZone sDrawZone ( "KGEParticleSystem::Draw" );
USProfilerZone sUpdateZone ( "KGEParticleSystem::OnUpdate" );

const float DEGREES_TO_RADIANS = 0.017453292f;
// A sprite's bounds grown to hold every rotation of it.
const float ROTATION_MARGIN = 1.4f;

// x, y, dx and dy of a particle pushed from Lua
typedef std::array < float, 4 > ParticleArgs;

// The four from argument first on, each that is no finite number read as 0:
// wrong values stand for the default here, and nothing is logged.
ParticleArgs ReadParticleArgs ( const KGELuaState& state, int first ) {
	ParticleArgs args;
	for ( u32 i = 0; i < args.size (); ++i ) {
		args [ i ] = KGEDefaultArgs::Number < float >( state, first + ( int )i, 0.0f );
	}
	return args;
}

} // namespace

//================================================================//
// KGEParticleSystem
//================================================================//

//----------------------------------------------------------------//
void KGEParticleSystem::AppendLive ( ParticleRecord& particle ) {

	particle.mNext = nullptr;
	if ( this->mTail ) {
		this->mTail->mNext = &particle;
	}
	else {
		this->mHead = &particle;
	}
	this->mTail = &particle;
}

//----------------------------------------------------------------//
bool KGEParticleSystem::CanRunPlugin ( const KGEParticlePlugin& plugin ) {

	u32 userRegisters = this->mParticleSize - PARTICLE_BLOCK;
	if ( plugin.GetSize () <= ( s32 )userRegisters ) return true;

	if ( &plugin != this->mRefusedPlugin ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEParticleSystem: a plug-in of %d registers refused; its particles have %u user registers",
			plugin.GetSize (), userRegisters );
		this->mRefusedPlugin = &plugin;
	}
	return false;
}

//----------------------------------------------------------------//
void KGEParticleSystem::ClearStates () {

	for ( u32 i = 0; i < this->mStates.Size (); ++i ) {
		KGEParticleState* state = this->mStates [ i ];
		this->mStates [ i ] = nullptr;
		this->ReleaseMember ( state );
	}
	this->mStates.Clear ();
}

//----------------------------------------------------------------//
template < typename VISIT >
void KGEParticleSystem::ForEachDrawnSprite ( VISIT visit ) const {

	const u32 count = this->CountDrawnSprites ();
	const u32 first = this->OldestSpriteSlot ();
	for ( u32 i = first; i < count; ++i ) {
		visit ( this->mSprites [ i ]);
	}
	for ( u32 i = 0; i < first; ++i ) {
		visit ( this->mSprites [ i ]);
	}
}

//----------------------------------------------------------------//
// The sprites in the ring oldest first, so newer ones draw over older:
// each in its own colour, placed by its matrix applied after the system's.
void KGEParticleSystem::Draw ( s32 ) {

	KGEDeck* deck = this->mDeck.Get ();
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !this->IsVisible () || !deck || !device ) return;

	USProfilerScope scope ( sDrawZone );

	this->BeginOwnDraw ( *device );

	if ( DrawsAsOneBatch ( *deck, *device )) {
		this->DrawBatched ( *deck, *device );
	}
	else {
		this->DrawEachSprite ( *deck, *device );
	}
}

//----------------------------------------------------------------//
// With the quad format bound once, each sprite's quads go straight into the
// batch with its final colour in their vertices, and its world is not
// pushed to the shader; the device is left with the last sprite's pen
// colour and world, as DrawEachSprite leaves it.
void KGEParticleSystem::DrawBatched ( const KGEDeck& deck, KGEGfxDevice& device ) {

	if ( !this->CountDrawnSprites () || !KGEDeck::BindQuadDraw ( false )) return;

	const USColorVec scale = device.GetPenColorScale ();
	KGEGfxBatch& batch = device.GetBatch ();
	const KGEParticleSprite* last = nullptr;
	this->ForEachDrawnSprite ([ & ]( const KGEParticleSprite& sprite ) {
		device.SetWorldTransform ( this->GetSpriteWorld ( sprite ), false );
		USColorVec color = scale;
		color.Modulate ( USColorVec ( sprite.mRed, sprite.mGreen, sprite.mBlue, sprite.mAlpha ));
		deck.DrawRunItem (( u32 )sprite.mGfxID + this->mIndex, this->mRemapper.Get (), color.PackRGBA (), batch );
		last = &sprite;
	});
	device.SetPenColorRGBA ( last->mRed, last->mGreen, last->mBlue, last->mAlpha );
}

//----------------------------------------------------------------//
// Each sprite drawn by the deck after its colour and world are set on the
// device: what any deck and shader draw right.
void KGEParticleSystem::DrawEachSprite ( KGEDeck& deck, KGEGfxDevice& device ) {

	this->ForEachDrawnSprite ([ & ]( const KGEParticleSprite& sprite ) {
		device.SetPenColorRGBA ( sprite.mRed, sprite.mGreen, sprite.mBlue, sprite.mAlpha );
		device.SetWorldTransform ( this->GetSpriteWorld ( sprite ));
		deck.Draw (( u32 )sprite.mGfxID + this->mIndex, this->mRemapper.Get ());
	});
}

//----------------------------------------------------------------//
// The one rule of when DrawBatched draws what DrawEachSprite would: the
// deck describes quads (its Draw is BindQuadDraw and the quads its run
// item writes in the device's final colour), and the bound shader takes
// neither the pen colour nor the world, so that each sprite's colour and
// world reach the frame only through the vertices written on the CPU.
bool KGEParticleSystem::DrawsAsOneBatch ( const KGEDeck& deck, const KGEGfxDevice& device ) {

	const KGEShader* shader = device.GetShader ();
	return deck.DescribesQuads () && !( shader && shader->TakesPenColorOrWorld ());
}

//----------------------------------------------------------------//
const KGEParticleSprite& KGEParticleSystem::GetDrawnSprite ( u32 index ) const {
	return this->mSprites [( this->OldestSpriteSlot () + index ) % this->mSprites.Size ()];
}

//----------------------------------------------------------------//
// Placed by its matrix applied after the system's.
USAffine3D KGEParticleSystem::GetSpriteWorld ( const KGEParticleSprite& sprite ) const {

	USAffine3D spriteMtx;
	spriteMtx.SetScaleRotateTranslate ( sprite.mXScl, sprite.mYScl, 1.0f, 0.0f, 0.0f, sprite.mZRot * DEGREES_TO_RADIANS, sprite.mXLoc, sprite.mYLoc, 0.0f );
	USAffine3D drawMtx;
	drawMtx.Multiply ( this->GetLocalToWorldMtx (), spriteMtx );
	return drawMtx;
}

//----------------------------------------------------------------//
// Never culled unless it computes its bounds from its sprites.
u32 KGEParticleSystem::GetPropBounds ( USBox& bounds ) {

	if ( !this->mComputeBounds ) return BOUNDS_GLOBAL;
	bounds = this->mSpriteBounds;
	return BOUNDS_OK;
}

//----------------------------------------------------------------//
// It runs until stopped.
bool KGEParticleSystem::IsDone () {
	return false;
}

//----------------------------------------------------------------//
KGEParticleSystem::KGEParticleSystem () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEProp )
		RTTI_EXTEND ( KGEAction )
	RTTI_END

	// sprite deck indexes are used as they are
	this->SetIndex ( 0 );
	this->mSpriteBounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
KGEParticleSystem::~KGEParticleSystem () {
	this->ClearStates ();
}

//----------------------------------------------------------------//
KGEParticleSprite* KGEParticleSystem::LastSprite () {

	u32 size = this->mSprites.Size ();
	if ( !size || !this->mSpriteTop ) return nullptr;
	return &this->mSprites [( this->mSpriteTop - 1 ) % size ];
}

//----------------------------------------------------------------//
// Once the ring has come round, the oldest sprite is the one the next push
// overwrites. The count of pushes outlives a reserve, so it may pass a ring
// reserved smaller since, or one of no slots at all.
u32 KGEParticleSystem::OldestSpriteSlot () const {

	u32 size = this->mSprites.Size ();
	return ( size && ( this->mSpriteTop > size )) ? this->mSpriteTop % size : 0;
}

//----------------------------------------------------------------//
// Each particle in order of age: its state steps it, then it goes back to
// the live list or, with no state left, to the free list. Particles pushed
// meanwhile are stepped from the next update on.
void KGEParticleSystem::OnUpdate ( float step ) {

	USProfilerScope scope ( sUpdateZone );

	this->mSpriteTop = 0;
	this->mSpriteBounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );

	ParticleRecord* particle = this->mHead;
	this->mHead = nullptr;
	this->mTail = nullptr;

	while ( particle ) {
		ParticleRecord* next = particle->mNext;
		KGEParticleState* state = particle->mState.Get ();
		if ( state ) {
			state->StepParticle ( *this, *particle, step );
		}
		if ( particle->mState.Get ()) {
			this->AppendLive ( *particle );
		}
		else {
			particle->mNext = this->mFree;
			this->mFree = particle;
		}
		particle = next;
	}

	if ( this->mComputeBounds && this->mSpriteTop ) {
		this->ScheduleUpdate ();
	}
}

//----------------------------------------------------------------//
// A new particle enters the state in slot 1. Without a free particle the
// oldest live one starts over, unless particles are capped.
bool KGEParticleSystem::PushParticle ( float x, float y, float dx, float dy ) {

	KGEParticleState* state = this->GetState ( 0 );
	if ( !state || ( !this->mFree && this->mCapParticles )) return false;

	ParticleRecord* particle = this->TakeParticle ();
	if ( !particle ) return false;

	float* registers = particle->mRegisters;
	std::fill_n ( registers, this->mParticleSize, 0.0f );
	registers [ 0 ] = x;
	registers [ 1 ] = y;
	registers [ 2 ] = dx;
	registers [ 3 ] = dy;

	state->StartParticle ( *this, *particle );
	this->AppendLive ( *particle );
	return true;
}

//----------------------------------------------------------------//
// Without a cap a full ring overwrites its oldest sprite. The bounds take
// a cube round the sprite wide enough for any rotation.
bool KGEParticleSystem::PushSprite ( const KGEParticleSprite& sprite ) {

	u32 size = this->mSprites.Size ();
	KGEDeck* deck = this->mDeck.Get ();
	if ( !size || !deck || ( this->mCapSprites && ( this->mSpriteTop >= size ))) return false;

	this->mSprites [ this->mSpriteTop % size ] = sprite;
	++this->mSpriteTop;

	USBox box = deck->GetBounds (( u32 )sprite.mGfxID, this->mRemapper.Get ());
	box.ScaleAxes ({ sprite.mXScl, sprite.mYScl, 0.0f });
	float r = ROTATION_MARGIN * box.GetMaxAbsCoordinate ();
	box.Init ( -r, r, r, -r, -r, r );
	box.Offset ({ sprite.mXLoc, sprite.mYLoc, 0.0f });

	if ( this->mSpriteTop == 1 ) {
		this->mSpriteBounds = box;
	}
	else {
		this->mSpriteBounds.Grow ( box );
	}
	return true;
}

//----------------------------------------------------------------//
// Every particle is dropped without passing through its state, and all
// go to the free list, the first particle on top.
void KGEParticleSystem::ReserveParticles ( u32 total, u32 registerCount ) {

	this->mHead = nullptr;
	this->mTail = nullptr;
	this->mFree = nullptr;
	this->mParticleSize = registerCount + PARTICLE_BLOCK;

	this->mParticles.Init ( total );
	this->mParticleData.Init ( total * this->mParticleSize );
	std::fill_n ( this->mParticleData.Data (), this->mParticleData.Size (), 0.0f );

	for ( u32 i = total; i-- > 0; ) {
		ParticleRecord& particle = this->mParticles [ i ];
		particle.mRegisters = &this->mParticleData [ i * this->mParticleSize ];
		particle.mNext = this->mFree;
		this->mFree = &particle;
	}
}

//----------------------------------------------------------------//
// The sprite top stays: until the next step the ring shows zeroed sprites.
void KGEParticleSystem::ReserveSprites ( u32 total ) {
	this->mSprites.Init ( total );
	std::fill_n ( this->mSprites.Data (), total, KGEParticleSprite {});
}

//----------------------------------------------------------------//
void KGEParticleSystem::ReserveStates ( u32 total ) {
	this->ClearStates ();
	this->mStates.Init ( total );
	std::fill_n ( this->mStates.Data (), total, nullptr );
}

//----------------------------------------------------------------//
void KGEParticleSystem::SetState ( u32 slot, KGEParticleState* state ) {

	if (( slot >= this->mStates.Size ()) || ( this->mStates [ slot ] == state )) return;
	this->RetainMember ( state );
	this->ReleaseMember ( this->mStates [ slot ]);
	this->mStates [ slot ] = state;
}

//----------------------------------------------------------------//
// A free particle, or the oldest live one; null when there is neither.
KGEParticleSystem::ParticleRecord* KGEParticleSystem::TakeParticle () {

	ParticleRecord* particle = this->mFree;
	if ( particle ) {
		this->mFree = particle->mNext;
		return particle;
	}
	particle = this->mHead;
	if ( particle ) {
		this->mHead = particle->mNext;
		if ( !this->mHead ) {
			this->mTail = nullptr;
		}
	}
	return particle;
}

//================================================================//
// KGEParticleSystem: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParticleSystem::RegisterClassTable ( KGELuaState& state ) {
	KGEProp::RegisterClassTable ( state );
	KGEAction::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEParticleSystem::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEProp::RegisterInterfaceTable ( state );
	KGEAction::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "capParticles",       _capParticles },
		{ "capSprites",         _capSprites },
		{ "clearSprites",       _clearSprites },
		{ "getState",           _getState },
		{ "isIdle",             _isIdle },
		{ "pushParticle",       _pushParticle },
		{ "pushSprite",         _pushSprite },
		{ "reserveParticles",   _reserveParticles },
		{ "reserveSprites",     _reserveSprites },
		{ "reserveStates",      _reserveStates },
		{ "setComputeBounds",   _setComputeBounds },
		{ "setSpriteColor",     _setSpriteColor },
		{ "setSpriteDeckIdx",   _setSpriteDeckIdx },
		{ "setState",           _setState },
		{ "surge",              _surge },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: system:capParticles ( [ cap ])
int KGEParticleSystem::_capParticles ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "U" )

	self->mCapParticles = state.ValueOr < bool >( 2, true );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:capSprites ( [ cap ])
int KGEParticleSystem::_capSprites ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "U" )

	self->mCapSprites = state.ValueOr < bool >( 2, true );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:clearSprites ()
int KGEParticleSystem::_clearSprites ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "U" )

	self->mSpriteTop = 0;
	return 0;
}

//----------------------------------------------------------------//
// lua: state = system:getState ( index )
// Slots count from 1; an empty slot or one beyond them gives nothing.
int KGEParticleSystem::_getState ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	u32 index = state.ValueOr < u32 >( 2, 1 );
	KGEParticleState* particleState = index ? self->GetState ( index - 1 ) : nullptr;
	if ( !particleState ) return 0;
	state.PushObject ( particleState );
	return 1;
}

//----------------------------------------------------------------//
// lua: idle = system:isIdle ()
int KGEParticleSystem::_isIdle ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "U" )

	state.PushBool ( self->IsIdle ());
	return 1;
}

//----------------------------------------------------------------//
// lua: pushed = system:pushParticle ( [ x, y, dx, dy ])
// Each value that is no finite number reads as 0, silently.
int KGEParticleSystem::_pushParticle ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "U" )

	ParticleArgs args = ReadParticleArgs ( state, 2 );
	state.PushBool ( self->PushParticle ( args [ 0 ], args [ 1 ], args [ 2 ], args [ 3 ]));
	return 1;
}

//----------------------------------------------------------------//
// lua: pushed = system:pushSprite ( x, y, [ rot, xScl, yScl ])
// A white, opaque sprite of deck index 1. Each value that is no finite
// number reads as its default, silently.
int KGEParticleSystem::_pushSprite ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UNN" )

	KGEParticleSprite sprite = {
		KGEDefaultArgs::Number < float >( state, 2, 0.0f ),
		KGEDefaultArgs::Number < float >( state, 3, 0.0f ),
		KGEDefaultArgs::Number < float >( state, 4, 0.0f ),
		KGEDefaultArgs::Number < float >( state, 5, 1.0f ),
		KGEDefaultArgs::Number < float >( state, 6, 1.0f ),
		1.0f, 1.0f, 1.0f, 1.0f, 1,
	};
	bool pushed = self->PushSprite ( sprite );
	if ( pushed ) {
		self->ScheduleUpdate ();
	}
	state.PushBool ( pushed );
	return 1;
}

//----------------------------------------------------------------//
// lua: system:reserveParticles ( total, [ registerCount ])
int KGEParticleSystem::_reserveParticles ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UN" )

	u32 total;
	u32 registerCount;
	if ( !KGELogMessages::ReadCount ( state, 2, MAX_PARTICLES, total )) return 0;
	if ( !KGELogMessages::ReadCount ( state, 3, MAX_USER_REGISTERS, registerCount )) return 0;
	if (( u64 )total * ( registerCount + PARTICLE_BLOCK ) > MAX_REGISTERS ) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEParticleSystem:reserveParticles: %u particles of %u registers are more than %llu registers; nothing reserved",
			total, registerCount + PARTICLE_BLOCK, ( unsigned long long )MAX_REGISTERS );
		return 0;
	}
	self->ReserveParticles ( total, registerCount );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:reserveSprites ( total )
int KGEParticleSystem::_reserveSprites ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UN" )

	u32 total;
	if ( !KGELogMessages::ReadCount ( state, 2, MAX_SPRITES, total )) return 0;
	self->ReserveSprites ( total );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:reserveStates ( total )
int KGEParticleSystem::_reserveStates ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UN" )

	u32 total;
	if ( !KGELogMessages::ReadCount ( state, 2, MAX_STATES, total )) return 0;
	self->ReserveStates ( total );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setComputeBounds ( [ compute ])
int KGEParticleSystem::_setComputeBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "U" )

	self->mComputeBounds = state.ValueOr < bool >( 2, false );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setSpriteColor ( r, g, b, a )
// Of the sprite pushed last; nothing without one.
int KGEParticleSystem::_setSpriteColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UNNNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 5 )) return 0;

	KGEParticleSprite* sprite = self->LastSprite ();
	if ( !sprite ) return 0;
	sprite->mRed = state.ValueOr < float >( 2, 1.0f );
	sprite->mGreen = state.ValueOr < float >( 3, 1.0f );
	sprite->mBlue = state.ValueOr < float >( 4, 1.0f );
	sprite->mAlpha = state.ValueOr < float >( 5, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setSpriteDeckIdx ( index )
// Of the sprite pushed last; nothing without one.
int KGEParticleSystem::_setSpriteDeckIdx ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	KGEParticleSprite* sprite = self->LastSprite ();
	if ( !sprite ) return 0;
	sprite->mGfxID = state.ValueOr < s32 >( 2, sprite->mGfxID );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setState ( index, [ state ])
// Slots count from 1; an index beyond them changes nothing.
int KGEParticleSystem::_setState ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UNU" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	u32 index = state.ValueOr < u32 >( 2, 0 );
	if ( !index ) return 0;
	self->SetState ( index - 1, state.GetObjectArg < KGEParticleState >( 3, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: system:surge ( [ total, x, y, dx, dy ])
// Totals beyond the most particles a system holds are refused; the place
// and velocity read as pushParticle reads them.
int KGEParticleSystem::_surge ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParticleSystem, "UN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	double total = state.ValueOr < double >( 2, 1.0 );
	if ( !(( total >= 0.0 ) && ( total <= MAX_PARTICLES ))) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEParticleSystem:surge: count %g is out of range [0, %u]; nothing pushed", total, MAX_PARTICLES );
		return 0;
	}
	ParticleArgs args = ReadParticleArgs ( state, 3 );
	for ( u32 i = 0; i < ( u32 )total; ++i ) {
		self->PushParticle ( args [ 0 ], args [ 1 ], args [ 2 ], args [ 3 ]);
	}
	return 0;
}
