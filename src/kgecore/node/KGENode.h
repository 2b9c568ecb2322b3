#ifndef KGE_NODE_H
#define KGE_NODE_H

#include "kgecore/node/KGEAttrValue.h"
#include "kgecore/node/KGEFloatAttr.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/node/KGENodeLinkRing.h"
#include "kgecore/core/KGEWeakPtr.h"
#include "uslscore/math/USColorVec.h"


class USAffine3D;
class USColorVec;
class KGENodeMgr;

//================================================================//
// KGENode
//================================================================//
// A vertex of the dependency graph. It answers operations on its numbered
// attributes through ApplyAttr and recomputes what depends on them in
// OnDepNodeUpdate. Attribute links pull values from other nodes, node links
// only order the updates. A changed node calls ScheduleUpdate; the node
// manager then updates it once per simulation step, after its sources.
//
// An attribute id packs the attribute's index (bits 0-15), the type ordinal
// of the class that defines it (bits 16-29) and the two access flags.
class KGENode :
	public virtual KGELuaObject {
public:

	// How node:moveAttr and seekAttr start their driver, given by the
	// animation layer (KGEEaseDriver): checks the ease type (logged), pushes
	// a started driver and answers 1, or answers 0.
	typedef int ( *EaseStarter )( KGELuaState& state, KGENode& node, u32 attrID, float delta, float span, u32 easeType );

	// One float attribute that a class's move and seek methods work on, in
	// the order of their arguments.
	struct EaseChannel {
		u32         mAttrID;
		float*      mField;
		float       mDefaultGoal;
	};

	// How those methods (transform:moveLoc, seekRot, ...) ease their
	// channels, given by the animation layer as well (KGEEaseDriver::PushMove):
	// reads the changes or goals, the length and the ease type from the
	// arguments, then pushes a started driver and answers 1, or sets the
	// fields at once and answers 0.
	typedef int ( *MoveStarter )( KGELuaState& state, KGENode& target, const EaseChannel* channels, u32 count, bool seek );

	// The links whose destination is this node, and those whose source it is.
	typedef KGENodeLinkRing < &KGENodeLink::mInDest > PullLinks;
	typedef KGENodeLinkRing < &KGENodeLink::mInSource > PushLinks;

private:

	friend class KGENodeMgr;

	static EaseStarter sEaseStarter;
	static MoveStarter sMoveStarter;

	PullLinks       mPullLinks;
	PushLinks       mPushLinks;
	u32             mState = STATE_IDLE;
	KGENode*        mPrev = nullptr;
	KGENode*        mNext = nullptr;

	//----------------------------------------------------------------//
	void            Enqueue                 ();
	__attribute__(( noinline )) void EnqueueLinked ( KGENodeMgr& nodeMgr, bool listed );
	KGENodeLink*    FindAttrLink            ( u32 attrID );
	KGENodeLink*    FindNodeLink            ( KGENode& source );
	void            ReorderAfterLink        ( KGENode& source );
	static int      PushEaseAttr            ( lua_State* L, bool seek );
	void            RemoveLink              ( KGENodeLink& link );

	//----------------------------------------------------------------//
	static int      _clearAttrLink          ( lua_State* L );
	static int      _clearNodeLink          ( lua_State* L );
	static int      _forceUpdate            ( lua_State* L );
	static int      _getAttr                ( lua_State* L );
	static int      _getAttrLink            ( lua_State* L );
	static int      _moveAttr               ( lua_State* L );
	static int      _scheduleUpdate         ( lua_State* L );
	static int      _seekAttr               ( lua_State* L );
	static int      _setAttr                ( lua_State* L );
	static int      _setAttrLink            ( lua_State* L );
	static int      _setNodeLink            ( lua_State* L );

public:

	// A class's move or seek method through the move starter (none: nothing moves).
	static int      PushEaseMove            ( KGELuaState& state, KGENode& target, const EaseChannel* channels, u32 count, bool seek );
	static void     SetEaseStarter          ( EaseStarter starter ) { sEaseStarter = starter; }
	static void     SetMoveStarter          ( MoveStarter starter ) { sMoveStarter = starter; }

	KGE_LUA_FACTORY_CLASS ( KGENode )

	static constexpr u32 NULL_ATTR = KGENodeLink::NULL_ATTR;

	enum {
		STATE_IDLE,         // not in the node manager's list
		STATE_ACTIVE,       // listed, not waiting
		STATE_SCHEDULED,    // listed, waiting for its update
		STATE_UPDATING,
	};

	//----------------------------------------------------------------//
	static constexpr u32 PackAttrID ( u32 classID, u32 index ) {
		return (( classID & 0x3fff ) << 16 ) | ( index & 0xffff );
	}

	static constexpr u32 AttrClassID ( u32 attrID ) { return ( attrID >> 16 ) & 0x3fff; }
	static constexpr u32 AttrIndex ( u32 attrID ) { return attrID & 0xffff; }
	static constexpr u32 StripFlags ( u32 attrID ) { return attrID & ~ATTR_FLAGS_MASK; }

	// The id of an attribute defined by the class TYPE.
	template < typename TYPE >
	static u32 AttrID ( u32 index ) {
		return PackAttrID ( USTypeOrdinal::Get < TYPE >(), index );
	}

	// Whether TYPE defines the attribute; flag bits don't matter.
	template < typename TYPE >
	static bool IsAttrOf ( u32 attrID ) {
		return AttrClassID ( attrID ) == ( USTypeOrdinal::Get < TYPE >() & 0x3fff );
	}

	//----------------------------------------------------------------//
	// in slot order
	virtual void    OnDepNodeUpdate         ();
	virtual bool    ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op );
	// True with the colour, for a node that stands for one (a colour node):
	// how code below the scene follows a colour it was handed.
	virtual bool    GetNodeColor            ( USColorVec& ) const { return false; }
	// The field of a float attribute the node keeps as a plain field, which
	// its ApplyAttr operates on through the same record; none for any other.
	// A class overriding ApplyAttr for an attribute answered here overrides
	// this too.
	virtual KGEFloatAttr FindFloatAttr      ( u32 ) { return KGEFloatAttr (); }
	// Told when a link from or to the node is made.
	virtual void    OnLinked                () {}

	void            Activate                ( KGENode& before );
	bool            CheckAttrExists         ( u32 attrID );
	void            ClearAttrLink           ( u32 attrID );
	void            ClearNodeLink           ( KGENode& source );
	void            DepNodeUpdate           () {
		if ( this->mState == STATE_SCHEDULED ) {
			this->mState = STATE_UPDATING;
			if ( this->HasPullLinks ()) {
				this->PullAttributes ();
			}
			this->OnDepNodeUpdate ();
		}
		// An unlisted node (forced without a node manager) stays idle, so that a
		// later schedule still lists it.
		if ( this->mState != STATE_IDLE ) {
			this->mState = STATE_ACTIVE;
		}
	}
	void            ForceUpdate             ();
	u32             GetAttrFlags            ( u32 attrID );
	// The float value of the attribute; the fallback for any other value.
	float           GetAttrFloat            ( u32 attrID, float fallback );
	USAffine3D*     GetLinkedTransform      ( u32 attrID, USAffine3D* fallback );
	USColorVec*     GetLinkedColor          ( u32 attrID, USColorVec* fallback );
	KGENode*        GetNextListed           () const { return this->mNext; }
	u32             GetState                () const { return this->mState; }
	const PullLinks& GetPullLinks           () const { return this->mPullLinks; }
	const PushLinks& GetPushLinks           () const { return this->mPushLinks; }
	void            PullAttributes          ();
	bool            HasPullLinks            () const { return !this->mPullLinks.IsEmpty (); }
	bool            HasPushLinks            () const { return !this->mPushLinks.IsEmpty (); }
	bool            PullLinkedAttr          ( u32 attrID, KGEAttrValue& value );
	// A node already waiting or updating has nothing to do: most calls end on
	// that inline test.
	void            ScheduleUpdate          () {
		if ( this->mState < STATE_SCHEDULED ) {
			this->Enqueue ();
		}
	}
	void            SetAttrLink             ( u32 attrID, KGENode* source, u32 sourceAttrID );
	void            SetNodeLink             ( KGENode& source );
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	//----------------------------------------------------------------//
	// For classes that hold a neighbour weakly: the node links follow it.
	template < typename TYPE >
	void SetDependency ( KGEWeakPtr < TYPE >& slot, TYPE* neighbour ) {
		TYPE* old = slot.Get ();
		if ( old == neighbour ) return;
		if ( old ) {
			this->ClearNodeLink ( *old );
		}
		slot.Set ( neighbour );
		if ( neighbour ) {
			this->SetNodeLink ( *neighbour );
		}
		this->ScheduleUpdate ();
	}

	                KGENode                 ();
	                ~KGENode                () override;
};

#endif
