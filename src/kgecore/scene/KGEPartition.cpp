#include "kgecore/scene/KGEPartition.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/scene/KGEPartitionResultMgr.h"
#include "kgecore/scene/KGEProp.h"
#include "uslscore/math/USFrustum.h"

#include <algorithm>
#include <cmath>

namespace {

static_assert ( sizeof ( USBox ) == 6 * sizeof ( float ), "a box is its six coordinates" );

//----------------------------------------------------------------//
// The larger side of the box's rectangle on the plane, and its centre in the
// two low lanes; false when a coordinate is not finite. A finite value less
// itself is zero, an infinity or NaN gives NaN, which equals nothing. The
// six coordinates make two overlapping runs of four, the plane's ( a min,
// b min ) and ( a max, b max ) picked from them: on the YZ plane z comes
// first, as the box rectangles of that plane have it.
bool PlaneSpan ( const USBox& box, u32 plane, float& size, KGEPartitionLevel::PlanePoint& centre ) {
	// min x, y, z, max x and min z, max x, y, z, read as the box is written
	const USFloat4 low = USBox::HeadLanes ( box );
	const USFloat4 high = USFloat4::Pick < 2, 3, 0, 1 >( low, USBox::TailLanes ( box ));
	const USFloat4 zeros = ( low - low ) + ( high - high );
	if ( !USFloat4::Equal ( zeros, zeros )) return false;
	USFloat4 mins, maxs;
	if ( __builtin_expect ( plane == KGEPartition::PLANE_XY, 1 )) {
		mins = low;
		maxs = USFloat4::Pick < 1, 2, 1, 2 >( high, high );
	}
	else if ( plane == KGEPartition::PLANE_XZ ) {
		mins = USFloat4::Pick < 0, 2, 0, 2 >( low, low );
		maxs = USFloat4::Pick < 1, 3, 1, 3 >( high, high );
	}
	else {
		mins = USFloat4::Pick < 2, 1, 2, 1 >( low, low );
		maxs = USFloat4::Pick < 3, 2, 3, 2 >( high, high );
	}
	// each side's length, whichever way round: only compared
	const USFloat4 sides = USFloat4::Max ( maxs - mins, mins - maxs );
	centre = ( mins + maxs ) * USFloat4::Splat ( 0.5f );
	size = std::max ( sides.At < 0 >(), sides.At < 1 >());
	return true;
}

} // namespace

//================================================================//
// KGEPartition
//================================================================//

//----------------------------------------------------------------//
// Props inserted without a priority get 0, 1, 2 ... in insertion order.
void KGEPartition::AffirmPriority ( KGEProp& prop ) {
	KGEPartitionFiling& filing = prop.GetFiling ();
	if ( filing.mPriority == KGEPartitionFiling::UNASSIGNED_PRIORITY ) {
		filing.mPriority = this->mNextPriority;
		this->mNextPriority = ( s32 )(( u32 )( this->mNextPriority + 1 ) & 0x7fffffff );
	}
}

//----------------------------------------------------------------//
// The level with the smallest cell size that the extent fits, the first
// of equals; none when no set-up level is large enough.
KGEPartitionLevel* KGEPartition::ChooseLevel ( float size ) const {
	if ( !( this->mFirstFit.mCellSize < size )) return this->mFirstFit.mLevel;
	for ( const LevelFit& fit : this->mFits ) {
		if ( !( fit.mCellSize < size )) return fit.mLevel;
	}
	return nullptr;
}

//----------------------------------------------------------------//
void KGEPartition::Clear () {
	this->ClearAll ();
}

//----------------------------------------------------------------//
void KGEPartition::ClearAll () {
	for ( auto& level : this->mLevels ) {
		level->Clear ();
	}
	this->mOversizedProps.Clear ();
	this->mGlobalProps.Clear ();
	this->mEmptyProps.Clear ();
}

//----------------------------------------------------------------//
void KGEPartition::ExtractAll () {
	for ( auto& level : this->mLevels ) {
		level->ExtractProps ( this->mEmptyProps );
	}
	this->mOversizedProps.ExtractProps ( this->mEmptyProps );
	this->mGlobalProps.ExtractProps ( this->mEmptyProps );
}

//----------------------------------------------------------------//
u32 KGEPartition::GatherProps ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask ) {

	buffer.Reset ();
	for ( auto& level : this->mLevels ) {
		level->GatherProps ( buffer, ignore, mask );
	}
	this->mOversizedProps.GatherProps ( buffer, ignore, mask );
	this->mGlobalProps.GatherProps ( buffer, ignore, mask );
	this->mEmptyProps.GatherProps ( buffer, ignore, mask );
	return buffer.GetCount ();
}

//----------------------------------------------------------------//
u32 KGEPartition::GatherPropsForPoint ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, u32 mask ) {

	buffer.Reset ();
	float a, b;
	PlaneCoords ( this->mPlane, point, a, b );
	for ( auto& level : this->mLevels ) {
		level->GatherPropsForPoint ( buffer, ignore, point, a, b, mask );
	}
	this->mOversizedProps.GatherPropsForPoint ( buffer, ignore, point, mask );
	this->mGlobalProps.GatherProps ( buffer, ignore, mask );
	return buffer.GetCount ();
}

//----------------------------------------------------------------//
u32 KGEPartition::GatherPropsForRay ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask ) {

	buffer.Reset ();
	for ( auto& level : this->mLevels ) {
		level->GatherPropsForRay ( buffer, ignore, origin, direction, mask );
	}
	this->mOversizedProps.GatherPropsForRay ( buffer, ignore, origin, direction, mask );
	this->mGlobalProps.GatherPropsForRay ( buffer, ignore, origin, direction, mask );
	return buffer.GetCount ();
}

//----------------------------------------------------------------//
u32 KGEPartition::GatherPropsInRect ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, USBox box, u32 mask, u32 fields ) {

	buffer.Reset ( fields );
	box.Bless ();
	USRect rect = box.GetRect ( this->mPlane );
	for ( auto& level : this->mLevels ) {
		level->GatherPropsInBox ( buffer, ignore, box, rect, mask );
	}
	this->mOversizedProps.GatherPropsInBox ( buffer, ignore, box, mask );
	this->mGlobalProps.GatherProps ( buffer, ignore, mask );
	return buffer.GetCount ();
}

//----------------------------------------------------------------//
u32 KGEPartition::GatherPropsInFrustum ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, u32 mask, u32 fields ) {

	buffer.Reset ( fields );
	USBox box = frustum.mAABB;
	box.Bless ();
	USRect rect = box.GetRect ( this->mPlane );
	for ( auto& level : this->mLevels ) {
		level->GatherPropsInFrustum ( buffer, ignore, frustum, viewProj, rect, mask );
	}
	this->mOversizedProps.GatherPropsInFrustum ( buffer, ignore, frustum, viewProj, mask );
	this->mGlobalProps.GatherProps ( buffer, ignore, mask );
	return buffer.GetCount ();
}

//----------------------------------------------------------------//
u32 KGEPartition::GatherPropsInFrustumCull ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, u32 mask ) {

	buffer.Reset ();
	USBox box = frustum.mAABB;
	box.Bless ();
	USRect rect = box.GetRect ( this->mPlane );
	for ( auto& level : this->mLevels ) {
		level->GatherPropsInFrustumCull ( buffer, ignore, frustum, rect, mask );
	}
	this->mOversizedProps.GatherPropsInFrustumCull ( buffer, ignore, frustum, mask );
	this->mGlobalProps.GatherProps ( buffer, ignore, mask );
	return buffer.GetCount ();
}

//----------------------------------------------------------------//
void KGEPartition::InsertProp ( KGEProp& prop ) {

	KGEPartitionFiling& filing = prop.GetFiling ();
	if ( filing.mPartition == this ) return;

	this->RetainMember ( &prop );
	if ( filing.mPartition ) {
		filing.mPartition->RemoveProp ( prop );
	}
	this->AffirmPriority ( prop );
	this->mEmptyProps.InsertProp ( prop );
	filing.mPartition = this;
	prop.ScheduleUpdate ();
}

//----------------------------------------------------------------//
bool KGEPartition::IsEmpty ( const KGEProp& prop ) const {
	return prop.GetFiling ().mCell == &this->mEmptyProps;
}

//----------------------------------------------------------------//
bool KGEPartition::IsGlobal ( const KGEProp& prop ) const {
	return prop.GetFiling ().mCell == &this->mGlobalProps;
}

//----------------------------------------------------------------//
bool KGEPartition::IsOversized ( const KGEProp& prop ) const {
	return prop.GetFiling ().mCell == &this->mOversizedProps;
}

//----------------------------------------------------------------//
KGEPartition::KGEPartition () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEPartition::~KGEPartition () {
	this->ClearAll ();
}

//----------------------------------------------------------------//
void KGEPartition::PlaneCoords ( u32 plane, const USMetaVec3D < float >& point, float& a, float& b ) {
	switch ( plane ) {
		case PLANE_XZ:
			a = point.mX;
			b = point.mZ;
			return;
		case PLANE_YZ:
			// z first, as the box rectangles of this plane have it
			a = point.mZ;
			b = point.mY;
			return;
	}
	a = point.mX;
	b = point.mY;
}

//----------------------------------------------------------------//
// Every prop waits in the empty list for its next bounds update.
void KGEPartition::Refile () {
	this->ExtractAll ();
	this->mEmptyProps.ScheduleProps ();
}

//----------------------------------------------------------------//
// The prop may die with its release, so it is touched before.
void KGEPartition::RemoveProp ( KGEProp& prop ) {

	KGEPartitionFiling& filing = prop.GetFiling ();
	if ( filing.mPartition != this ) return;

	if ( filing.mCell ) {
		filing.mCell->RemoveProp ( prop );
	}
	filing.mLevel = nullptr;
	filing.mPartition = nullptr;
	this->ReleaseMember ( &prop );
}

//----------------------------------------------------------------//
// The usable levels by cell size, smallest first, only the first level of
// each size: the first that an extent fits is the one to file it in.
void KGEPartition::RebuildFits () {
	this->mFits.clear ();
	for ( auto& level : this->mLevels ) {
		if ( level->IsUsable ()) {
			this->mFits.push_back ({ level->GetCellSize (), level.get ()});
		}
	}
	std::stable_sort ( this->mFits.begin (), this->mFits.end (), []( const LevelFit& a, const LevelFit& b ) {
		return a.mCellSize < b.mCellSize;
	});
	this->mFits.erase ( std::unique ( this->mFits.begin (), this->mFits.end (), []( const LevelFit& a, const LevelFit& b ) {
		return a.mCellSize == b.mCellSize;
	}), this->mFits.end ());
	this->mFirstFit = this->mFits.empty () ? LevelFit { std::numeric_limits < float >::quiet_NaN (), nullptr } : this->mFits.front ();
}

//----------------------------------------------------------------//
void KGEPartition::ReserveLevels ( u32 count ) {

	if ( count > MAX_LEVELS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEPartition: %u levels asked for, at most %u are kept; the levels stay as they are\n", count, MAX_LEVELS );
		return;
	}
	this->Refile ();
	this->mLevels.clear ();
	for ( u32 i = 0; i < count; ++i ) {
		this->mLevels.push_back ( std::make_unique < KGEPartitionLevel >());
	}
	this->RebuildFits ();
}

//----------------------------------------------------------------//
// A level that could not hold props (no cells, or a cell count past the
// limit) is refused: filing into it would divide by a zero size.
void KGEPartition::SetLevel ( u32 index, float cellSize, u32 width, u32 height ) {

	if ( index >= this->mLevels.size ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEPartition: level %u is not reserved (%u levels); ignored\n", index + 1, ( u32 )this->mLevels.size ());
		return;
	}
	if (( cellSize > 0.0f ) && !( width && height )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEPartition: level %u has %u x %u cells; ignored\n", index + 1, width, height );
		return;
	}
	if (( u64 )width * height > KGEPartitionLevel::MAX_CELLS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEPartition: level %u of %u x %u cells is past the limit of %u cells; ignored\n", index + 1, width, height, KGEPartitionLevel::MAX_CELLS );
		return;
	}
	this->Refile ();
	this->mLevels [ index ]->Init ( cellSize, width, height );
	this->RebuildFits ();
}

//----------------------------------------------------------------//
void KGEPartition::SetPlane ( u32 plane ) {
	if ( plane == this->mPlane ) return;
	this->Refile ();
	this->mPlane = plane;
}

//----------------------------------------------------------------//
// Bounds that are not numbers, or flat on the plane, leave the prop with
// the empty ones. A prop whose cell stays the same stays where it is in it.
void KGEPartition::UpdateProp ( KGEProp& prop, u32 status ) {

	KGEPartitionFiling& filing = prop.GetFiling ();
	KGEPartitionCell* cell = &this->mEmptyProps;
	float size;
	KGEPartitionLevel::PlanePoint centre;
	if (( status == KGEProp::BOUNDS_OK ) && PlaneSpan ( filing.mBounds, this->mPlane, size, centre ) && ( size > 0.0f )) {
		KGEPartitionLevel* level = this->ChooseLevel ( size );
		if ( level ) {
			filing.mLevel = level;
			level->PlaceProp ( prop, centre );
			return;
		}
		cell = &this->mOversizedProps;
	}
	else if ( status == KGEProp::BOUNDS_GLOBAL ) {
		cell = &this->mGlobalProps;
	}
	filing.mLevel = nullptr;
	if ( __builtin_expect ( cell != filing.mCell, 0 )) {
		cell->InsertProp ( prop );
	}
}

//----------------------------------------------------------------//
// A point is flat on every plane: UpdateProp files it with the empty ones,
// as it does empty bounds.
void KGEPartition::FileProp ( KGEProp& prop, const USBox& bounds, u32 status ) {
	KGEPartitionFiling& filing = prop.GetFiling ();
	filing.mBounds = bounds;
	if ( filing.mPartition ) {
		filing.mPartition->UpdateProp ( prop, status );
	}
}

//----------------------------------------------------------------//
void KGEPartition::SetPropMask ( KGEProp& prop, u32 mask ) {
	prop.GetFiling ().mMask = mask;
}

//----------------------------------------------------------------//
void KGEPartition::SetPropPriority ( KGEProp& prop, s32 priority ) {
	prop.GetFiling ().mPriority = priority;
}

//================================================================//
// KGEPartition: Lua
//================================================================//

//----------------------------------------------------------------//
// Keys by the mode and scales from modeIndex on, sorted, pushed. A result
// list longer than the Lua stack allows is a Lua error.
int KGEPartition::FinishList ( lua_State* L, KGEPartitionResultBuffer& buffer, int modeIndex, u32 defaultMode ) {

	KGELuaState state ( L );
	u32 mode = state.ValueOr < u32 >( modeIndex, defaultMode );
	buffer.GenerateKeys ( mode, state.ValueOr < float >( modeIndex + 1, 0.0f ), state.ValueOr < float >( modeIndex + 2, 0.0f ), state.ValueOr < float >( modeIndex + 3, 0.0f ), state.ValueOr < float >( modeIndex + 4, 1.0f ));
	buffer.Sort ( mode );
	return PushList ( state, buffer );
}

//----------------------------------------------------------------//
// The buffer's props as results; none when they are more than a call returns.
int KGEPartition::PushList ( KGELuaState& state, KGEPartitionResultBuffer& buffer ) {
	if ( !KGELuaClass::RoomForResults ( state, buffer.GetCount (), "KGEPartition" )) return 0;
	buffer.PushProps ( state );
	return ( int )buffer.GetCount ();
}

//----------------------------------------------------------------//
// Origin and direction from argument 2 on; false when the direction has
// no length to divide by.
bool KGEPartition::ReadRay ( KGELuaState& state, USMetaVec3D < float >& origin, USMetaVec3D < float >& direction ) {

	origin.Init ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ));
	direction.Init ( state.ValueOr < float >( 5, 0.0f ), state.ValueOr < float >( 6, 0.0f ), state.ValueOr < float >( 7, 0.0f ));
	float length = std::sqrt ( direction.mX * direction.mX + direction.mY * direction.mY + direction.mZ * direction.mZ );
	if ( !( length > 0.0f ) || !std::isfinite ( length )) return false;
	direction.Init ( direction.mX / length, direction.mY / length, direction.mZ / length );
	return true;
}

//----------------------------------------------------------------//
void KGEPartition::RegisterClassTable ( KGELuaState& state ) {
	KGE_LUA_CONSTANT ( state, PLANE_XY );
	KGE_LUA_CONSTANT ( state, PLANE_XZ );
	KGE_LUA_CONSTANT ( state, PLANE_YZ );
}

//----------------------------------------------------------------//
void KGEPartition::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "clear",              _clear },
		{ "insertProp",         _insertProp },
		{ "propForPoint",       _propForPoint },
		{ "propForRay",         _propForRay },
		{ "propListForPoint",   _propListForPoint },
		{ "propListForRay",     _propListForRay },
		{ "propListForRect",    _propListForRect },
		{ "removeProp",         _removeProp },
		{ "reserveLevels",      _reserveLevels },
		{ "setLevel",           _setLevel },
		{ "setPlane",           _setPlane },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: partition:clear ()
int KGEPartition::_clear ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "U" )
	self->Clear ();
	return 0;
}

//----------------------------------------------------------------//
// lua: partition:insertProp ( prop )
int KGEPartition::_insertProp ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UU" )
	KGEProp* prop = state.GetObjectArg < KGEProp >( 2, true );
	if ( prop ) {
		self->InsertProp ( *prop );
		prop->ScheduleUpdate ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: prop = partition:propForPoint ( x, y, [ z, [ sortMode, [ xScale, [ yScale, [ zScale, [ priorityScale ]]]]]])
// By default the hit with the highest priority.
int KGEPartition::_propForPoint ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UNN" )

	USMetaVec3D < float > point;
	point.Init ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ));

	KGEPartitionResultMgr::Scope scope ( KGEPartitionResultMgr::Get ());
	KGEPartitionResultBuffer& buffer = scope.Buffer ();
	if ( !self->GatherPropsForPoint ( buffer, nullptr, point, 0xffffffff )) return 0;

	buffer.Sort ( KGEPartitionResultBuffer::SORT_NONE );
	buffer.GenerateKeys ( state.ValueOr < u32 >( 5, KGEPartitionResultBuffer::SORT_PRIORITY_ASCENDING ), state.ValueOr < float >( 6, 0.0f ), state.ValueOr < float >( 7, 0.0f ), state.ValueOr < float >( 8, 0.0f ), state.ValueOr < float >( 9, 1.0f ));
	state.PushObject ( buffer.FindBest ());
	return 1;
}

//----------------------------------------------------------------//
// lua: prop = partition:propForRay ( x, y, z, dx, dy, dz )
// The nearest hit.
int KGEPartition::_propForRay ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UNN" )

	USMetaVec3D < float > origin, direction;
	if ( !ReadRay ( state, origin, direction )) return 0;

	KGEPartitionResultMgr::Scope scope ( KGEPartitionResultMgr::Get ());
	KGEPartitionResultBuffer& buffer = scope.Buffer ();
	if ( !self->GatherPropsForRay ( buffer, nullptr, origin, direction, 0xffffffff )) return 0;
	state.PushObject ( buffer.FindBest ());
	return 1;
}

//----------------------------------------------------------------//
// lua: ... = partition:propListForPoint ( x, y, [ z, [ sortMode, [ xScale, [ yScale, [ zScale, [ priorityScale ]]]]]])
int KGEPartition::_propListForPoint ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UNN" )

	USMetaVec3D < float > point;
	point.Init ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ));

	KGEPartitionResultMgr::Scope scope ( KGEPartitionResultMgr::Get ());
	self->GatherPropsForPoint ( scope.Buffer (), nullptr, point, 0xffffffff );
	return FinishList ( L, scope.Buffer (), 5, KGEPartitionResultBuffer::SORT_NONE );
}

//----------------------------------------------------------------//
// lua: ... = partition:propListForRay ( x, y, z, dx, dy, dz )
// Ascending distance keys: the farthest hit first, the nearest last.
int KGEPartition::_propListForRay ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UNN" )

	USMetaVec3D < float > origin, direction;
	if ( !ReadRay ( state, origin, direction )) return 0;

	KGEPartitionResultMgr::Scope scope ( KGEPartitionResultMgr::Get ());
	KGEPartitionResultBuffer& buffer = scope.Buffer ();
	self->GatherPropsForRay ( buffer, nullptr, origin, direction, 0xffffffff );
	buffer.Sort ( KGEPartitionResultBuffer::SORT_PRIORITY_ASCENDING );
	return PushList ( state, buffer );
}

//----------------------------------------------------------------//
// lua: ... = partition:propListForRect ( x0, y0, x1, y1, [ sortMode, [ xScale, [ yScale, [ zScale, [ priorityScale ]]]]])
int KGEPartition::_propListForRect ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UNNNN" )

	USBox box;
	box.mMin.Init ( state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), 0.0f );
	box.mMax.Init ( state.ValueOr < float >( 4, 0.0f ), state.ValueOr < float >( 5, 0.0f ), 0.0f );

	KGEPartitionResultMgr::Scope scope ( KGEPartitionResultMgr::Get ());
	self->GatherPropsInRect ( scope.Buffer (), nullptr, box, 0xffffffff );
	return FinishList ( L, scope.Buffer (), 6, KGEPartitionResultBuffer::SORT_NONE );
}

//----------------------------------------------------------------//
// lua: partition:removeProp ( prop )
int KGEPartition::_removeProp ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UU" )
	KGEProp* prop = state.GetObjectArg < KGEProp >( 2, true );
	if ( prop ) {
		// retained while the update is scheduled, as removal may release it
		prop->Retain ();
		self->RemoveProp ( *prop );
		prop->ScheduleUpdate ();
		prop->Release ();
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: partition:reserveLevels ( [ count ])
int KGEPartition::_reserveLevels ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UN" )
	self->ReserveLevels ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: partition:setLevel ( levelID, cellSize, xCells, yCells )
// Levels count from 1.
int KGEPartition::_setLevel ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "UNNNN" )
	u32 levelID = state.ValueOr < u32 >( 2, 1 );
	if ( !levelID ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEPartition: levels count from 1; level 0 ignored\n" );
		return 0;
	}
	self->SetLevel ( levelID - 1, state.ValueOr < float >( 3, 1.0f ), state.ValueOr < u32 >( 4, 0 ), state.ValueOr < u32 >( 5, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: partition:setPlane ( [ plane ])
int KGEPartition::_setPlane ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEPartition, "U" )
	self->SetPlane ( state.ValueOr < u32 >( 2, PLANE_XY ));
	return 0;
}
