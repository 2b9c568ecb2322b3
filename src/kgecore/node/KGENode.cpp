#include "kgecore/node/KGENode.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/lua/KGENumberArgs.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USEase.h"

KGENode::EaseStarter KGENode::sEaseStarter = nullptr;
KGENode::MoveStarter KGENode::sMoveStarter = nullptr;

//================================================================//
// KGENode
//================================================================//

//----------------------------------------------------------------//
// Places an idle node, and its idle sources ahead of it, before the given node.
void KGENode::Activate ( KGENode& before ) {

	if ( this->mState != STATE_IDLE ) return;
	KGENodeMgr* nodeMgr = KGEGlobals::FindCached < KGENodeMgr >();
	if ( !nodeMgr ) return;

	nodeMgr->InsertBefore ( before, *this );
	this->mState = STATE_ACTIVE;

	for ( KGENodeLink* link = this->mPullLinks.First (); link; link = this->mPullLinks.Next ( *link )) {
		link->mSourceNode->Activate ( *this );
	}
}

//----------------------------------------------------------------//
bool KGENode::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {
	return false;
}

//----------------------------------------------------------------//
bool KGENode::CheckAttrExists ( u32 attrID ) {
	if ( attrID == NULL_ATTR ) return false;
	return this->GetAttrFlags ( attrID ) != 0;
}

//----------------------------------------------------------------//
void KGENode::ClearAttrLink ( u32 attrID ) {

	while ( KGENodeLink* link = this->FindAttrLink ( attrID )) {
		this->RemoveLink ( *link );
		this->ScheduleUpdate ();
	}
}

//----------------------------------------------------------------//
void KGENode::ClearNodeLink ( KGENode& source ) {

	while ( KGENodeLink* link = this->FindNodeLink ( source )) {
		this->RemoveLink ( *link );
	}
}

//----------------------------------------------------------------//
// The first pull link on the attribute, flags aside.
KGENodeLink* KGENode::FindAttrLink ( u32 attrID ) {

	u32 wanted = StripFlags ( attrID );
	for ( KGENodeLink* link = this->mPullLinks.First (); link; link = this->mPullLinks.Next ( *link )) {
		if ( StripFlags ( link->mDestAttrID ) == wanted ) return link;
	}
	return nullptr;
}

//----------------------------------------------------------------//
// The link is in this node's pull list and in the source's push list:
// walking both at once ends with the shorter, so linking a new source
// walks nothing.
KGENodeLink* KGENode::FindNodeLink ( KGENode& source ) {

	KGENodeLink* pull = this->mPullLinks.First ();
	KGENodeLink* push = source.mPushLinks.First ();
	for ( ; pull && push; pull = this->mPullLinks.Next ( *pull ), push = source.mPushLinks.Next ( *push )) {
		if (( pull->mSourceNode == &source ) && pull->IsNodeLink ()) return pull;
		if (( push->mDestNode == this ) && push->IsNodeLink ()) return push;
	}
	return nullptr;
}

//----------------------------------------------------------------//
void KGENode::ForceUpdate () {
	this->ScheduleUpdate ();
	this->DepNodeUpdate ();
}

//----------------------------------------------------------------//
u32 KGENode::GetAttrFlags ( u32 attrID ) {
	KGEAttrValue value;
	this->ApplyAttr ( attrID, value, ATTR_OP_CHECK );
	return value.GetFlags ();
}

//----------------------------------------------------------------//
float KGENode::GetAttrFloat ( u32 attrID, float fallback ) {

	if ( attrID == NULL_ATTR ) return fallback;
	KGEAttrValue value;
	this->ApplyAttr ( attrID, value, ATTR_OP_GET );
	return value.GetValue ( fallback );
}

//----------------------------------------------------------------//
USColorVec* KGENode::GetLinkedColor ( u32 attrID, USColorVec* fallback ) {
	KGEAttrValue value;
	return this->PullLinkedAttr ( attrID, value ) ? value.GetValue ( fallback ) : fallback;
}

//----------------------------------------------------------------//
USAffine3D* KGENode::GetLinkedTransform ( u32 attrID, USAffine3D* fallback ) {
	KGEAttrValue value;
	return this->PullLinkedAttr ( attrID, value ) ? value.GetValue ( fallback ) : fallback;
}

//----------------------------------------------------------------//
KGENode::KGENode () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
// Former dependents keep their last values; nothing is scheduled. A
// removal takes the same time however many links the node at the other end
// has, so a graph is taken down in time linear in its links; nothing is
// allocated, as the end after memory ran out comes here too.
KGENode::~KGENode () {

	while ( KGENodeLink* link = this->mPullLinks.First ()) {
		this->RemoveLink ( *link );
	}
	while ( KGENodeLink* link = this->mPushLinks.First ()) {
		this->RemoveLink ( *link );
	}
}

//----------------------------------------------------------------//
void KGENode::OnDepNodeUpdate () {
}

//----------------------------------------------------------------//
// A source still waiting behind this node updates first. One value carries
// every transfer of the call.
void KGENode::PullAttributes () {

	KGEAttrValue value;
	for ( KGENodeLink* link = this->mPullLinks.First (); link; link = this->mPullLinks.Next ( *link )) {

		KGENode* source = link->mSourceNode;
		if ( source->mState == STATE_SCHEDULED ) {
			source->DepNodeUpdate ();
		}
		if ( link->mIsActive && !link->IsNodeLink ()) {
			source->ApplyAttr ( link->mSourceAttrID, value, ATTR_OP_GET );
			this->ApplyAttr ( link->mDestAttrID, value, ATTR_OP_SET );
		}
	}
}

//----------------------------------------------------------------//
bool KGENode::PullLinkedAttr ( u32 attrID, KGEAttrValue& value ) {

	u32 wanted = StripFlags ( attrID );
	for ( KGENodeLink* link = this->mPullLinks.First (); link; link = this->mPullLinks.Next ( *link )) {
		if (( StripFlags ( link->mDestAttrID ) == wanted ) && ( link->mSourceAttrID & ATTR_FLAG_READ )) {
			link->mSourceNode->ApplyAttr ( link->mSourceAttrID, value, ATTR_OP_GET );
			return true;
		}
	}
	return false;
}

//----------------------------------------------------------------//
// Unhooks the link from both of its nodes and frees it.
void KGENode::RemoveLink ( KGENodeLink& link ) {

	link.mSourceNode->mPushLinks.Remove ( link );
	link.mDestNode->mPullLinks.Remove ( link );
	delete &link;
}

//----------------------------------------------------------------//
// Keeps the list order after a new link: the source must stand ahead of this
// node. Nodes depending on this one that stand between are not moved.
void KGENode::ReorderAfterLink ( KGENode& source ) {

	if ( this->mState == STATE_IDLE ) return;
	if ( source.mState == STATE_IDLE ) {
		source.Activate ( *this );
		return;
	}
	if ( this->mState == STATE_UPDATING ) return;

	KGENodeMgr* nodeMgr = KGEGlobals::FindCached < KGENodeMgr >();
	if ( nodeMgr && nodeMgr->IsBefore ( *this, source )) {
		nodeMgr->MoveAfter ( source, *this );
	}
}

//----------------------------------------------------------------//
// The part of ScheduleUpdate for an idle or active node. A node with links
// goes out of line, so that one without pays for no loop and its listing ends
// in the retain.
void KGENode::Enqueue () {

	KGENodeMgr* nodeMgr = KGEGlobals::FindCached < KGENodeMgr >();
	if ( !nodeMgr ) return;

	bool listed = this->mState != STATE_IDLE;
	this->mState = STATE_SCHEDULED;

	// one test for both lists of links
	if (( this->mPullLinks.GetWord () | this->mPushLinks.GetWord ()) != 0 ) {
		this->EnqueueLinked ( *nodeMgr, listed );
	}
	else if ( !listed ) {
		nodeMgr->PushBack ( *this );
	}
}

//----------------------------------------------------------------//
// A newly listed node places its idle sources ahead of it; then its
// dependents are scheduled.
void KGENode::EnqueueLinked ( KGENodeMgr& nodeMgr, bool listed ) {

	if ( !listed ) {
		nodeMgr.PushBack ( *this );
		for ( KGENodeLink* link = this->mPullLinks.First (); link; link = this->mPullLinks.Next ( *link )) {
			link->mSourceNode->Activate ( *this );
		}
	}
	for ( KGENodeLink* link = this->mPushLinks.First (); link; link = this->mPushLinks.Next ( *link )) {
		link->mDestNode->ScheduleUpdate ();
	}
}

//----------------------------------------------------------------//
// The attribute pulls from the source's attribute; without a source that owns
// the source id, the links on the attribute are removed instead.
void KGENode::SetAttrLink ( u32 attrID, KGENode* source, u32 sourceAttrID ) {

	if ( StripFlags ( attrID ) == NULL_ATTR ) return;

	if ( !source || ( StripFlags ( sourceAttrID ) == NULL_ATTR ) || !source->CheckAttrExists ( sourceAttrID )) {
		this->ClearAttrLink ( attrID );
		return;
	}

	attrID |= this->GetAttrFlags ( attrID );
	sourceAttrID |= source->GetAttrFlags ( sourceAttrID );

	KGENodeLink* link = this->FindAttrLink ( attrID );
	if ( link ) {
		if ( link->mSourceNode != source ) {
			link->mSourceNode->mPushLinks.Remove ( *link );
			source->mPushLinks.PushFront ( *link );
		}
	}
	else {
		link = new KGENodeLink ();
		link->mDestNode = this;
		link->mDestAttrID = attrID;
		source->mPushLinks.PushFront ( *link );
		this->mPullLinks.PushFront ( *link );
	}

	link->mSourceNode = source;
	link->mSourceAttrID = sourceAttrID;
	link->UpdateActive ();
	this->ReorderAfterLink ( *source );
	this->OnLinked ();
	source->OnLinked ();
}

//----------------------------------------------------------------//
void KGENode::SetNodeLink ( KGENode& source ) {

	if (( &source == this ) || this->FindNodeLink ( source )) return;

	KGENodeLink* link = new KGENodeLink ();
	link->mSourceNode = &source;
	link->mDestNode = this;
	link->mIsActive = true;
	source.mPushLinks.PushFront ( *link );
	this->mPullLinks.PushFront ( *link );

	this->ReorderAfterLink ( source );
	this->OnLinked ();
	source.OnLinked ();
}

//================================================================//
// KGENode: Lua
//================================================================//

//----------------------------------------------------------------//
void KGENode::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "clearAttrLink",      _clearAttrLink },
		{ "clearNodeLink",      _clearNodeLink },
		{ "forceUpdate",        _forceUpdate },
		{ "getAttr",            _getAttr },
		{ "getAttrLink",        _getAttrLink },
		{ "moveAttr",           _moveAttr },
		{ "scheduleUpdate",     _scheduleUpdate },
		{ "seekAttr",           _seekAttr },
		{ "setAttr",            _setAttr },
		{ "setAttrLink",        _setAttrLink },
		{ "setNodeLink",        _setNodeLink },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: node:clearAttrLink ( attrID )
int KGENode::_clearAttrLink ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "UN" )
	self->ClearAttrLink ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: node:clearNodeLink ( sourceNode )
int KGENode::_clearNodeLink ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "UU" )
	KGENode* source = state.GetObjectArg < KGENode >( 2, true );
	if ( source ) {
		self->ClearNodeLink ( *source );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: node:forceUpdate ()
int KGENode::_forceUpdate ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "U" )
	self->ForceUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: value = node:getAttr ( attrID )
// Attributes that are not floats read as 0.
int KGENode::_getAttr ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "UN" )

	KGEAttrValue value;
	if ( !self->ApplyAttr ( state.ValueOr < u32 >( 2, 0 ), value, ATTR_OP_GET )) {
		KGELogMgr::LogMessage ( L, KGENode_AttributeNotFound );
		return 0;
	}
	state.PushFloat ( value.GetValue ( 0.0f ));
	return 1;
}

//----------------------------------------------------------------//
// lua: sourceNode, sourceAttrID = node:getAttrLink ( attrID )
int KGENode::_getAttrLink ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "UN" )

	KGENodeLink* link = self->FindAttrLink ( state.ValueOr < u32 >( 2, 0 ));
	if ( !link ) return 0;

	state.PushObject ( link->mSourceNode );
	if ( link->mSourceAttrID == NULL_ATTR ) return 1;
	state.PushU32 ( link->mSourceAttrID );
	return 2;
}

//----------------------------------------------------------------//
// The body of node:moveAttr and seekAttr: the change to ease, handed to
// the animation layer's starter (none: nothing is started).
int KGENode::PushEaseAttr ( lua_State* L, bool seek ) {
	KGE_LUA_SETUP ( KGENode, "UNNN" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 5 )) return 0;

	u32 attrID = state.ValueOr < u32 >( 2, 0 );
	if ( !self->CheckAttrExists ( attrID )) {
		KGELogMgr::LogMessage ( L, KGENode_AttributeNotFound );
		return 0;
	}
	if ( !sEaseStarter ) return 0;

	float value = state.ValueOr < float >( 3, 0.0f );
	float delta = seek ? value - self->GetAttrFloat ( attrID, 0.0f ) : value;
	return sEaseStarter ( state, *self, attrID, delta, state.ValueOr < float >( 4, 0.0f ), state.ValueOr < u32 >( 5, USEase::SMOOTH ));
}

//----------------------------------------------------------------//
int KGENode::PushEaseMove ( KGELuaState& state, KGENode& target, const EaseChannel* channels, u32 count, bool seek ) {
	return sMoveStarter ? sMoveStarter ( state, target, channels, count, seek ) : 0;
}

//----------------------------------------------------------------//
// lua: driver = node:moveAttr ( attrID, delta, length, [ easeType ])
int KGENode::_moveAttr ( lua_State* L ) {
	return PushEaseAttr ( L, false );
}

//----------------------------------------------------------------//
// lua: node:scheduleUpdate ()
int KGENode::_scheduleUpdate ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "U" )
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: driver = node:seekAttr ( attrID, goal, length, [ easeType ])
int KGENode::_seekAttr ( lua_State* L ) {
	return PushEaseAttr ( L, true );
}

//----------------------------------------------------------------//
// lua: node:setAttr ( attrID, value )
// A link on the attribute goes first, so the next pull can't overwrite the value.
int KGENode::_setAttr ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "UNN" )

	u32 attrID = state.ValueOr < u32 >( 2, 0 );
	if ( !self->CheckAttrExists ( attrID )) {
		KGELogMgr::LogMessage ( L, KGENode_AttributeNotFound );
		return 0;
	}
	self->ClearAttrLink ( attrID );

	KGEAttrValue value;
	value.SetValue ( state.ValueOr < float >( 3, 0.0f ));
	self->ApplyAttr ( attrID, value, ATTR_OP_SET );
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: node:setAttrLink ( attrID, sourceNode, [ sourceAttrID ])
int KGENode::_setAttrLink ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "UNU" )
	if ( !KGENumberArgs::AreFinite ( state, 4, 4 )) return 0;

	KGENode* source = state.GetObjectArg < KGENode >( 3, true );
	if ( !source ) return 0;

	u32 attrID = state.ValueOr < u32 >( 2, 0 );
	u32 sourceAttrID = state.ValueOr < u32 >( 4, attrID );
	if ( !source->CheckAttrExists ( sourceAttrID )) {
		KGELogMgr::LogMessage ( L, KGENode_AttributeNotFound );
		return 0;
	}
	self->SetAttrLink ( attrID, source, sourceAttrID );
	self->ScheduleUpdate ();
	return 0;
}

//----------------------------------------------------------------//
// lua: node:setNodeLink ( sourceNode )
int KGENode::_setNodeLink ( lua_State* L ) {
	KGE_LUA_SETUP ( KGENode, "UU" )
	KGENode* source = state.GetObjectArg < KGENode >( 2, true );
	if ( source ) {
		self->SetNodeLink ( *source );
	}
	return 0;
}
