#ifndef KGE_ANIM_H
#define KGE_ANIM_H

#include "kgecore/anim/KGEAnimCurveBase.h"
#include "kgecore/anim/KGETimer.h"

#include <memory>

//================================================================//
// KGEAnimAttrLink
//================================================================//
// One curve driving one attribute. The animation keeps the curve alive but
// not the target.
struct KGEAnimAttrLink {
	KGELuaSharedPtr < KGEAnimCurveBase >    mCurve;
	KGEWeakPtr < KGENode >                  mTarget;
	u32                                     mAttrID = KGENode::NULL_ATTR;
	bool                                    mRelative = false;
};

//================================================================//
// KGEAnim
//================================================================//
// A timer that plays curves onto node attributes. Each step an absolute
// link sets its attribute to the curve's value at the new time; a relative
// link adds the curve's change over the step, so several animations and
// scripts can move one attribute together. Linking a curve stretches the
// span to the longest curve.
class KGEAnim :
	public KGETimer {
private:

	float                                   mLength = 0.0f;
	// The links hold shared pointers, which don't copy, so the array is
	// made once per reserve and never resized.
	std::unique_ptr < KGEAnimAttrLink [] >  mLinks;
	u32                                     mTotalLinks = 0;

	//----------------------------------------------------------------//
	void            ApplyLinks              ( float t0, float t1, bool addDeltas );
	// The link's curve and target, or false when either is missing.
	bool            GetLive                 ( KGEAnimAttrLink& link, KGEAnimCurveBase*& curve, KGENode*& target );

	//----------------------------------------------------------------//
	static int      _apply                  ( lua_State* L );
	static int      _getLength              ( lua_State* L );
	static int      _reserveLinks           ( lua_State* L );
	static int      _setLink                ( lua_State* L );

public:

	// As many links as an ease driver takes: far more than an animation needs.
	static constexpr u32 MAX_LINKS = 0x10000;

	KGE_LUA_FACTORY_CLASS ( KGEAnim )

	//----------------------------------------------------------------//
	void            OnUpdate                ( float step ) override;

	void            Apply                   ( float t );
	void            ApplyDelta              ( float t0, float t1 );
	void            ClearLinks              ();
	// The longest curve linked so far (not the timer's span length).
	float           GetAnimLength           () const { return this->mLength; }
	u32             GetLinkCount            () const { return this->mTotalLinks; }
	void            ReserveLinks            ( u32 total );
	void            SetLink                 ( u32 index, KGEAnimCurveBase* curve, KGENode* target, u32 attrID, bool relative );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEAnim                 ();
	                ~KGEAnim                () override;
};

#endif
