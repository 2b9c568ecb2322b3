#ifndef KGE_EASE_DRIVER_H
#define KGE_EASE_DRIVER_H

#include "kgecore/anim/KGEEaseDriverLink.h"
#include "kgecore/anim/KGETimer.h"
#include "uslscore/util/USLeanArray.h"

#include <algorithm>

//================================================================//
// KGEEaseDriver
//================================================================//
// A timer that moves node attributes by eased amounts. Every step it adds to
// each attribute the change of its eased value since the last step, so that
// several drivers, and scripts, can move one attribute at the same time.
class KGEEaseDriver :
	public KGETimer {
public:

	typedef KGENode::EaseChannel Channel;

	static constexpr u32 MAX_CHANNELS = 16;
	// reserveLinks refuses more: a move needs one link per attribute
	static constexpr u32 MAX_LINKS = 0x10000;

private:

	friend class KGEEaseRuns;

	// One update's cycle and time within the cycle before (0) and after (1)
	// the step, and the curve at both times of the last ease type used, which
	// the links of one type share.
	struct StepTimes {
		float       mC0;
		float       mT0;
		float       mC1;
		float       mT1;
		u32         mEaseType = USEase::TOTAL_TYPES;
		float       mCurve0 = 0.0f;
		float       mCurve1 = 0.0f;

		void UseType ( u32 easeType ) {
			if ( easeType != this->mEaseType ) {
				this->mEaseType = easeType;
				this->mCurve0 = USEase::Curve ( easeType, this->mT0 );
				this->mCurve1 = USEase::Curve ( easeType, this->mT1 );
			}
		}
	};

	USLeanArray < KGEEaseDriverLink > mLinks;
	// Set while every link adds a fixed change to a field of one and the same
	// target with one ease type (what node:moveLoc and its kin make): a step
	// then tests the target, works the curve out and schedules the target once
	// for all the links. ReviewLinks sets it, and nothing else does, at the
	// start or before the first step after a change to the links.
	bool            mOneTargetFields = false;
	bool            mLinksReviewed = false;

	//----------------------------------------------------------------//
	void            ApplyOneTargetFields    ( StepTimes& times );
	static void     ApplyPlainLink          ( KGEEaseDriverLink& link, StepTimes& times );
	__attribute__(( noinline )) void ApplySourceLink ( KGEEaseDriverLink& link, KGENode& source, StepTimes& times );
	KGEEaseDriverLink* EditLink             ( u32 index ) { return index < this->mLinks.Size () ? &this->mLinks [ index ] : nullptr; }
	// The position within the current cycle, 0 to 1.
	float           GetCycleTime            () const {
		float t = this->GetNormalizedTime () - this->GetCycle ();
		return std::min ( std::max ( t, 0.0f ), 1.0f );
	}
	static float    PlainDelta              ( const KGEEaseDriverLink& link, const StepTimes& times ) {
		return PlainDelta ( link.mStartValue, link.mEndValue - link.mStartValue, link.mEaseType, times );
	}
	// A plain link's change between the step's two times, given the curve
	// of its type at both (StepTimes::UseType).
	static float    PlainDelta              ( float start, float change, u32 easeType, const StepTimes& times ) {
		float before = start + ( change * times.mC0 ) + USEase::Mix ( easeType, 0.0f, change, times.mT0, times.mCurve0 );
		float after = start + ( change * times.mC1 ) + USEase::Mix ( easeType, 0.0f, change, times.mT1, times.mCurve1 );
		return after - before;
	}
	void            ReviewLinks             ();

	//----------------------------------------------------------------//
	static int      _reserveLinks           ( lua_State* L );
	static int      _setLink                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEEaseDriver )

	//----------------------------------------------------------------//
	void            OfferToRuns             ( KGEAction& parent ) override;
	void            OnStart                 () override;
	void            OnUpdate                ( float step ) override;

	u32             CountLinks              () const { return this->mLinks.Size (); }
	// A change that is 0 or no number never reaches a target.
	static bool     IsAddable               ( float delta ) { return ( delta != 0.0f ) && std::isfinite ( delta ); }
	const KGEEaseDriverLink* GetLink        ( u32 index ) const { return index < this->mLinks.Size () ? &this->mLinks [ index ] : nullptr; }
	bool            HasOneTargetFields      () {
		this->ReviewLinks ();
		return this->mOneTargetFields;
	}
	// The body of the Lua functions node:moveXxx ( changes..., length, mode )
	// and node:seekXxx ( goals..., length, mode ): the values start at argument 2. With a length above 0 a started driver
	// is pushed (a driver without links, unstarted, when nothing changes);
	// otherwise the fields change at once and the node is scheduled.
	static int      PushMove                ( KGELuaState& state, KGENode& target, const Channel* channels, u32 count, bool seek );
	void            ReserveLinks            ( u32 count );
	// Sends the link's changes through its target's ApplyAttr, as for an
	// attribute kept in no field: the general path, which tests and
	// benchmarks hold the field writes against.
	void            SendThroughApplyAttr    ( u32 index );
	void            SetLink                 ( u32 index, KGENode* target, u32 attrID, float change, u32 easeType );
	void            SetLinkFromSource       ( u32 index, KGENode* target, u32 attrID, KGENode* source, u32 sourceAttrID, u32 easeType );
	// One link per change that is not 0; none leaves the links as they were.
	// Answers the number of links.
	u32             SetMoveLinks            ( KGENode& target, const Channel* channels, const float* changes, u32 count, u32 easeType );
	// SetMoveLinks with each channel's change the goal less its field's
	// value now; at most MAX_CHANNELS.
	u32             SetSeekLinks            ( KGENode& target, const Channel* channels, const float* goals, u32 count, u32 easeType );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEEaseDriver           ();
};

#endif
