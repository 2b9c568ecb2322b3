#include "kgecore/anim/KGEEaseDriver.h"
#include "kgecore/anim/KGEEaseRuns.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGENumberArgs.h"

#include <algorithm>
#include <cmath>

//================================================================//
// KGEEaseDriver
//================================================================//

//----------------------------------------------------------------//
// node:moveAttr and seekAttr: one started driver with one link, whatever
// the change.
static int StartNodeEase ( KGELuaState& state, KGENode& node, u32 attrID, float delta, float span, u32 easeType ) {

	KGEEaseDriver* driver = new KGEEaseDriver ();
	driver->ReserveLinks ( 1 );
	driver->SetLink ( 0, &node, attrID, delta, easeType );
	driver->SetSpan ( span );
	driver->Start ();
	state.PushObject ( driver );
	return 1;
}

[[ maybe_unused ]] static const bool sNodeEaseStarterSet = ( KGENode::SetEaseStarter ( &StartNodeEase ), true );
[[ maybe_unused ]] static const bool sNodeMoveStarterSet = ( KGENode::SetMoveStarter ( &KGEEaseDriver::PushMove ), true );

//----------------------------------------------------------------//
// For attributes that are no plain field.
__attribute__(( noinline )) static void AddThroughApplyAttr ( KGENode& target, u32 attrID, float delta ) {
	KGEAttrValue value;
	value.SetValue ( delta );
	target.ApplyAttr ( attrID, value, ATTR_OP_ADD );
}

//----------------------------------------------------------------//
// Adds the change to the target's attribute.
static inline void AddToTarget ( KGEEaseDriverLink& link, KGENode& target, float delta ) {

	if ( !KGEEaseDriver::IsAddable ( delta )) return;

	if ( link.mTargetField.IsValid ()) {
		link.mTargetField.Add ( delta );
	}
	else {
		AddThroughApplyAttr ( target, link.mTargetAttrID, delta );
	}
	target.ScheduleUpdate ();
}

//----------------------------------------------------------------//
// The links of one target's fields: the target tested, the curve worked out
// and the target scheduled once, each link's change added as a plain link's.
void KGEEaseDriver::ApplyOneTargetFields ( StepTimes& times ) {

	KGEEaseDriverLink* links = &this->mLinks [ 0 ];
	KGENode* target = links [ 0 ].mTarget.Get ();
	if ( !target ) return;

	times.UseType ( links [ 0 ].mEaseType );
	bool moved = false;
	for ( u32 i = 0, total = this->mLinks.Size (); i < total; ++i ) {
		float delta = PlainDelta ( links [ i ], times );
		if ( IsAddable ( delta )) {
			links [ i ].mTargetField.Add ( delta );
			moved = true;
		}
	}
	if ( moved ) {
		target->ScheduleUpdate ();
	}
}

//----------------------------------------------------------------//
// Plain links add the eased change between the two times, plus one whole
// change per cycle, so CONTINUE modes keep moving. So do links whose
// source died (its handle stays until the link is set again). A type
// beyond the ease curves has a curve of 0: its link never moves its
// target, not even by the whole change a span's end would add.
void KGEEaseDriver::ApplyPlainLink ( KGEEaseDriverLink& link, StepTimes& times ) {

	KGENode* target = link.mTarget.Get ();
	if ( !target || !USEase::IsValidType ( link.mEaseType )) return;
	if (( link.mEndValue - link.mStartValue ) == 0.0f ) return;

	times.UseType ( link.mEaseType );
	AddToTarget ( link, *target, PlainDelta ( link, times ));
}

//----------------------------------------------------------------//
// Source links ease from the start value towards the source's latest value.
void KGEEaseDriver::ApplySourceLink ( KGEEaseDriverLink& link, KGENode& source, StepTimes& times ) {

	KGENode* target = link.mTarget.Get ();
	if ( !target || ( this->GetDirection () <= 0.0f )) return;

	float start = link.mStartValue;
	float before = USEase::Interpolate ( link.mEaseType, start, link.mEndValue, times.mC0 >= 1.0f ? 1.0f : times.mT0 );
	link.mEndValue = source.GetAttrFloat ( link.mSourceAttrID, link.mEndValue );
	float after = USEase::Interpolate ( link.mEaseType, start, link.mEndValue, times.mC1 >= 1.0f ? 1.0f : times.mT1 );
	AddToTarget ( link, *target, after - before );
}

//----------------------------------------------------------------//
KGEEaseDriver::KGEEaseDriver () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGETimer )
	RTTI_END
	this->JoinsRuns ();
}

//----------------------------------------------------------------//
// The parent's runs are made by its first driver that can join them.
void KGEEaseDriver::OfferToRuns ( KGEAction& parent ) {

	if ( !KGEEaseRuns::CanJoin ( *this )) return;
	if ( !parent.GetChildRuns ()) {
		parent.SetChildRuns ( new KGEEaseRuns ());
	}
	KGEEaseRuns* runs = dynamic_cast < KGEEaseRuns* >( parent.GetChildRuns ());
	if ( runs ) {
		runs->Join ( *this );
	}
}

//----------------------------------------------------------------//
// Links set before the start are reviewed here, out of the steps.
void KGEEaseDriver::OnStart () {
	KGETimer::OnStart ();
	this->ReviewLinks ();
}

//----------------------------------------------------------------//
// A new driver's first update has step 0 and moves nothing.
void KGEEaseDriver::OnUpdate ( float step ) {

	StepTimes times;
	times.mC0 = this->GetCycle ();
	times.mT0 = this->GetCycleTime ();

	KGETimer::OnUpdate ( step );
	if ( step == 0.0f ) return;

	times.mC1 = this->GetCycle ();
	times.mT1 = this->GetCycleTime ();

	if ( this->HasOneTargetFields ()) {
		this->ApplyOneTargetFields ( times );
		return;
	}
	for ( u32 i = 0; i < this->mLinks.Size (); ++i ) {
		KGEEaseDriverLink& link = this->mLinks [ i ];
		KGENode* source = link.mSource.Peek ();
		if ( source ) {
			this->ApplySourceLink ( link, *source, times );
		}
		else {
			ApplyPlainLink ( link, times );
		}
	}
}

//----------------------------------------------------------------//
int KGEEaseDriver::PushMove ( KGELuaState& state, KGENode& target, const Channel* channels, u32 count, bool seek ) {

	count = std::min ( count, MAX_CHANNELS );
	int lengthIndex = ( int )count + 2;
	if ( !KGENumberArgs::AreFinite ( state, 2, lengthIndex + 1 )) return 0;

	float length = state.ValueOr < float >( lengthIndex, 0.0f );
	u32 easeType = state.ValueOr < u32 >( lengthIndex + 1, USEase::SMOOTH );

	// the changes of a move, the goals of a seek
	float values [ MAX_CHANNELS ];
	for ( u32 i = 0; i < count; ++i ) {
		values [ i ] = state.ValueOr < float >(( int )i + 2, seek ? channels [ i ].mDefaultGoal : 0.0f );
	}

	if ( length <= 0.0f ) {
		for ( u32 i = 0; i < count; ++i ) {
			float* field = channels [ i ].mField;
			*field = seek ? values [ i ] : *field + values [ i ];
		}
		target.ScheduleUpdate ();
		return 0;
	}

	KGEEaseDriver* driver = new KGEEaseDriver ();
	u32 links = seek ? driver->SetSeekLinks ( target, channels, values, count, easeType ) : driver->SetMoveLinks ( target, channels, values, count, easeType );
	if ( links ) {
		driver->SetSpan ( length );
		driver->Start ();
	}
	state.PushObject ( driver );
	return 1;
}

//----------------------------------------------------------------//
void KGEEaseDriver::ReserveLinks ( u32 count ) {
	this->LeaveRun ();
	this->mLinks.Clear ();
	this->mLinks.Resize ( count );
	this->mLinksReviewed = false;
}

//----------------------------------------------------------------//
void KGEEaseDriver::ReviewLinks () {

	if ( this->mLinksReviewed ) return;
	this->mLinksReviewed = true;
	this->mOneTargetFields = false;
	if ( !this->mLinks.Size ()) return;

	// links of a type beyond the curves move nothing: ApplyPlainLink passes them by
	const KGEEaseDriverLink& first = this->mLinks [ 0 ];
	KGENode* target = first.mTarget.Peek ();
	if ( !target || !USEase::IsValidType ( first.mEaseType )) return;

	for ( u32 i = 0; i < this->mLinks.Size (); ++i ) {
		const KGEEaseDriverLink& link = this->mLinks [ i ];
		// a source that died stays dead: its link adds a fixed change
		bool plain = !link.mSource.Peek ();
		if ( !plain || ( link.mTarget.Peek () != target ) || !link.mTargetField.IsValid () || ( link.mEaseType != first.mEaseType )) return;
	}
	this->mOneTargetFields = true;
}

//----------------------------------------------------------------//
void KGEEaseDriver::SendThroughApplyAttr ( u32 index ) {

	KGEEaseDriverLink* link = this->EditLink ( index );
	if ( !link ) return;
	this->LeaveRun ();
	link->mTargetField = KGEFloatAttr ();
	this->mLinksReviewed = false;
}

//----------------------------------------------------------------//
void KGEEaseDriver::SetLink ( u32 index, KGENode* target, u32 attrID, float change, u32 easeType ) {

	KGEEaseDriverLink* link = this->EditLink ( index );
	if ( !link ) return;
	this->LeaveRun ();

	link->mSource.Set ( nullptr );
	link->mSourceAttrID = KGENode::NULL_ATTR;
	link->mTarget.Set ( target );
	link->mTargetAttrID = attrID;
	link->mTargetField = target ? target->FindFloatAttr ( attrID ) : KGEFloatAttr ();
	link->mStartValue = 0.0f;
	link->mEndValue = change;
	link->mEaseType = easeType;
	this->mLinksReviewed = false;
}

//----------------------------------------------------------------//
void KGEEaseDriver::SetLinkFromSource ( u32 index, KGENode* target, u32 attrID, KGENode* source, u32 sourceAttrID, u32 easeType ) {

	KGEEaseDriverLink* link = this->EditLink ( index );
	if ( !link ) return;
	this->LeaveRun ();

	link->mSource.Set ( source );
	link->mSourceAttrID = sourceAttrID;
	link->mTarget.Set ( target );
	link->mTargetAttrID = attrID;
	link->mTargetField = target ? target->FindFloatAttr ( attrID ) : KGEFloatAttr ();
	link->mStartValue = target ? target->GetAttrFloat ( attrID, 0.0f ) : 0.0f;
	link->mEndValue = source ? source->GetAttrFloat ( sourceAttrID, 0.0f ) : 0.0f;
	link->mEaseType = easeType;
	this->mLinksReviewed = false;
}

//----------------------------------------------------------------//
u32 KGEEaseDriver::SetMoveLinks ( KGENode& target, const Channel* channels, const float* changes, u32 count, u32 easeType ) {

	u32 total = ( u32 )std::count_if ( changes, changes + count, []( float change ) { return change != 0.0f; });
	if ( !total ) return 0;

	this->ReserveLinks ( total );
	u32 link = 0;
	for ( u32 i = 0; i < count; ++i ) {
		if ( changes [ i ] != 0.0f ) {
			this->SetLink ( link++, &target, channels [ i ].mAttrID, changes [ i ], easeType );
		}
	}
	return total;
}

//----------------------------------------------------------------//
u32 KGEEaseDriver::SetSeekLinks ( KGENode& target, const Channel* channels, const float* goals, u32 count, u32 easeType ) {

	count = std::min ( count, MAX_CHANNELS );
	float changes [ MAX_CHANNELS ];
	for ( u32 i = 0; i < count; ++i ) {
		changes [ i ] = goals [ i ] - *channels [ i ].mField;
	}
	return this->SetMoveLinks ( target, channels, changes, count, easeType );
}

//================================================================//
// KGEEaseDriver: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEEaseDriver::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETimer::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "reserveLinks",       _reserveLinks },
		{ "setLink",            _setLink },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: driver:reserveLinks ( [ count ])
int KGEEaseDriver::_reserveLinks ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEEaseDriver, "U" )
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;

	double count = state.ValueOr < double >( 2, 0.0 );
	if (( count < 0.0 ) || ( count > MAX_LINKS )) {
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "KGEEaseDriver:reserveLinks: %g links are out of the range [0, %u]", count, MAX_LINKS );
		return 0;
	}
	self->ReserveLinks (( u32 )count );
	return 0;
}

//----------------------------------------------------------------//
// lua: driver:setLink ( index, target, attrID, [ change, [ easeType ]])
// lua: driver:setLink ( index, target, attrID, source, [ sourceAttrID, [ easeType ]])
// An ease type beyond the curves is kept: such a link never moves its target.
int KGEEaseDriver::_setLink ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEEaseDriver, "UNUN" )

	KGENode* target = state.GetObjectArg < KGENode >( 3, true );
	if ( !target ) return 0;

	KGENode* source = state.GetObjectArg < KGENode >( 5, false );
	int firstNumber = source ? 6 : 5;
	if ( !KGENumberArgs::AreFinite ( state, 2, 2 ) || !KGENumberArgs::AreFinite ( state, 4, 4 ) || !KGENumberArgs::AreFinite ( state, firstNumber, 7 )) return 0;

	u32 index = state.ValueOr < u32 >( 2, 1 ) - 1;
	if ( index >= self->mLinks.Size ()) {
		KGELogMgr::LogMessage ( L, KGE_IndexOutOfRange_DDD, ( int )index + 1, 1, ( int )self->mLinks.Size ());
		return 0;
	}

	u32 attrID = state.ValueOr < u32 >( 4, 0 );
	u32 easeType = state.ValueOr < u32 >( source ? 7 : 6, USEase::SMOOTH );

	if ( source ) {
		self->SetLinkFromSource ( index, target, attrID, source, state.ValueOr < u32 >( 6, KGENode::NULL_ATTR ), easeType );
	}
	else {
		self->SetLink ( index, target, attrID, state.ValueOr < float >( 5, 0.0f ), easeType );
	}
	return 0;
}
