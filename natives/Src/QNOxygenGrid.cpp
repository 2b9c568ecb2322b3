#include "natives/Src/QNOxygenGrid.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USColor.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USZip.h"
#include "uslscore/util/USStringEx.h"

#include <algorithm>
#include <cmath>

namespace {

// Moves smaller than this count as none: a block where nothing moves more
// goes to sleep.
constexpr float MIN_MOVE = 0.00001f;
// An outdoor cell loses a fifth of a full cell a step (1000 times the float
// 0.2, worked in double).
constexpr double OUTDOOR_LOSS = 1000.0 * ( double )0.2f;

struct Neighbour {
	s32     mDX;
	s32     mDY;
	float   mDirX;
	float   mDirY;
};

// The four diagonal neighbours of a cell in a row whose shift is 0; odd rows
// add 1 to dx.
const Neighbour NEIGHBOURS [ 4 ] = {
	{ -1, -1, -0.5f, -0.5f },
	{ -1, 1, -0.5f, 0.5f },
	{ 0, -1, 0.5f, -0.5f },
	{ 0, 1, 0.5f, 0.5f },
};

} // namespace

//================================================================//
// QNOxygenGrid
//================================================================//

//----------------------------------------------------------------//
void QNOxygenGrid::ActivateBlockOf ( u32 x, u32 y ) {
	this->mActiveBlocks [( y / BLOCK_SIZE ) * this->mBlocksWide + ( x / BLOCK_SIZE )] = 1;
}

//----------------------------------------------------------------//
void QNOxygenGrid::AddOxygen ( u32 address, float amount ) {
	if ( address >= this->CountCells ()) return;
	float& oxygen = this->mOxygenValues [ address ];
	oxygen = std::min ( std::max ( oxygen + amount, 0.0f ), OXYGEN_TILE_MAX );
	this->ActivateBlockOf ( address % ( u32 )this->mWidth, address / ( u32 )this->mWidth );
}

//----------------------------------------------------------------//
void QNOxygenGrid::AppendGenerator ( u32 address, u32 rate ) {
	this->mGeneratorList.push_back ({ address, rate });
	this->mGeneratorStamps.push_back ( this->mCellStamps [ address ]);
	++this->mCellGenerators [ address ];
}

//----------------------------------------------------------------//
u32 QNOxygenGrid::BlockOf ( u32 address ) const {
	const u32 width = ( u32 )this->mWidth;
	return (( address / width ) / BLOCK_SIZE ) * this->mBlocksWide + ( address % width ) / BLOCK_SIZE;
}

//----------------------------------------------------------------//
void QNOxygenGrid::ClearGenerators () {
	for ( const Generator& generator : this->mGeneratorList ) {
		this->mCellGenerators [ generator.mCellAddr ] = 0;
	}
	this->mGeneratorList.clear ();
	this->mGeneratorStamps.clear ();
	this->mGoneGenerators = 0;
}

//----------------------------------------------------------------//
std::vector < QNOxygenGrid::Generator > QNOxygenGrid::GetGenerators () const {
	std::vector < Generator > standing;
	for ( size_t i = 0; i < this->mGeneratorList.size (); ++i ) {
		if ( !this->IsGone ( i )) {
			standing.push_back ( this->mGeneratorList [ i ]);
		}
	}
	return standing;
}

//----------------------------------------------------------------//
float QNOxygenGrid::GetOxygen ( u32 address ) const {
	return address < this->CountCells () ? this->mOxygenValues [ address ] : 0.0f;
}

//----------------------------------------------------------------//
void QNOxygenGrid::GetVacuum ( s32 x, s32 y, USMetaVec2D < float >& direction, float& strength ) const {

	direction.Init ( 0.0f, 0.0f );
	strength = 0.0f;
	if ( !this->CountCells ()) return;
	if (( x < 1 ) || ( y < 1 ) || ( x > this->mWidth - 2 ) || ( y > this->mHeight - 2 )) return;

	USMetaVec2D < float > sum { 0.0f, 0.0f };
	for ( const USMetaVec2D < float >& sample : this->mVacuumInfo [( u32 )this->GetCellAddr ( x, y )].mFlowSamples ) {
		sum.mX += sample.mX;
		sum.mY += sample.mY;
	}
	strength = sqrtf ( sum.mX * sum.mX + sum.mY * sum.mY );
	if ( strength > 0.0f ) {
		direction.Init ( sum.mX / strength, sum.mY / strength );
	}
}

//----------------------------------------------------------------//
// A count of entries per block, summed into where each block's group ends;
// placing the entries from the last back moves each end to its group's
// start and keeps every group in list order.
void QNOxygenGrid::GroupGeneratorsByBlock () {

	std::vector < u32 >& starts = this->mBlockGeneratorStarts;
	starts.assign ( this->mActiveBlocks.size () + 1, 0 );
	for ( size_t i = 0; i < this->mGeneratorList.size (); ++i ) {
		if ( !this->IsGone ( i )) {
			++starts [ this->BlockOf ( this->mGeneratorList [ i ].mCellAddr )];
		}
	}
	u32 total = 0;
	for ( u32& start : starts ) {
		total += start;
		start = total;
	}
	this->mBlockGenerators.resize ( total );
	for ( size_t i = this->mGeneratorList.size (); i-- > 0; ) {
		if ( !this->IsGone ( i )) {
			this->mBlockGenerators [ --starts [ this->BlockOf ( this->mGeneratorList [ i ].mCellAddr )]] = ( u32 )i;
		}
	}
}

//----------------------------------------------------------------//
void QNOxygenGrid::OnResize () {
	KGEGrid::OnResize ();
	this->mNextUpdate = 0.0f;
	this->mNextRow = 2;
	this->ClearGenerators ();
	this->ResetSimulation ();
}

//----------------------------------------------------------------//
QNOxygenGrid::QNOxygenGrid () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEGrid )
	RTTI_END
}

//----------------------------------------------------------------//
QNOxygenGrid::~QNOxygenGrid () {
}

//----------------------------------------------------------------//
// Every generator of the cell goes: its stamp moves on.
void QNOxygenGrid::RemoveGenerators ( u32 address ) {

	u32& standing = this->mCellGenerators [ address ];
	if ( !standing ) return;
	++this->mCellStamps [ address ];
	this->mGoneGenerators += standing;
	standing = 0;
	if ( this->mGoneGenerators * 2 > this->mGeneratorList.size ()) {
		this->SweepGenerators ();
	}
}

//----------------------------------------------------------------//
// Zero oxygen and flows for every cell the grid's tiles have, and every
// block awake. The blocks cover the whole grid, however large. Generators
// that name no cell of a grid read smaller are dropped.
void QNOxygenGrid::ResetSimulation () {

	u32 cells = this->GetTiles ().Size ();
	this->SweepGenerators ();
	std::vector < Generator >& list = this->mGeneratorList;
	list.erase ( std::remove_if ( list.begin (), list.end (), [ cells ]( const Generator& generator ) { return generator.mCellAddr >= cells; }), list.end ());
	this->mGeneratorStamps.assign ( list.size (), 0 );
	this->mCellStamps.assign ( cells, 0 );
	this->mCellGenerators.assign ( cells, 0 );
	for ( const Generator& generator : list ) {
		++this->mCellGenerators [ generator.mCellAddr ];
	}
	this->mOxygenValues.assign ( cells, 0.0f );
	this->mVacuumInfo.assign ( cells, VacuumInfo {});
	this->mBlocksWide = cells ? (( u32 )this->mWidth + BLOCK_SIZE - 1 ) / BLOCK_SIZE : 0;
	u32 blocksHigh = cells ? (( u32 )this->mHeight + BLOCK_SIZE - 1 ) / BLOCK_SIZE : 0;
	this->mActiveBlocks.assign ( this->mBlocksWide * blocksHigh, 1 );
}

//----------------------------------------------------------------//
void QNOxygenGrid::SetGenerator ( u32 address, u32 rate ) {

	if ( address >= this->CountCells ()) return;
	this->RemoveGenerators ( address );
	if ( rate ) {
		this->ActivateBlockOf ( address % ( u32 )this->mWidth, address / ( u32 )this->mWidth );
		this->AppendGenerator ( address, rate );
	}
}

//----------------------------------------------------------------//
void QNOxygenGrid::SetOxygen ( u32 address, float value ) {
	if ( address >= this->CountCells ()) return;
	this->mOxygenValues [ address ] = value;
	this->ActivateBlockOf ( address % ( u32 )this->mWidth, address / ( u32 )this->mWidth );
}

//----------------------------------------------------------------//
void QNOxygenGrid::Step () {
	this->GroupGeneratorsByBlock ();
	for ( u32 block = 0; block < this->mActiveBlocks.size (); ++block ) {
		this->UpdateBlock ( block );
	}
}

//----------------------------------------------------------------//
// The entries that are gone leave the list; the others keep their order.
void QNOxygenGrid::SweepGenerators () {

	size_t kept = 0;
	for ( size_t i = 0; i < this->mGeneratorList.size (); ++i ) {
		if ( this->IsGone ( i )) continue;
		this->mGeneratorList [ kept ] = this->mGeneratorList [ i ];
		this->mGeneratorStamps [ kept ] = this->mGeneratorStamps [ i ];
		++kept;
	}
	this->mGeneratorList.resize ( kept );
	this->mGeneratorStamps.resize ( kept );
	this->mGoneGenerators = 0;
}

//----------------------------------------------------------------//
void QNOxygenGrid::Update ( float dt ) {

	if ( !( dt >= 0.0f )) return;

	static USProfilerZone sZone ( "QNOxygenGrid::Update" );
	USProfilerScope scope ( sZone );

	this->mNextUpdate += std::min ( dt, MAX_TICK );
	while ( this->mNextUpdate > STEP ) {
		this->mNextUpdate -= STEP;
		this->Step ();
	}
	if ( this->mDebugColorsEnabled ) {
		this->UpdateDebugColors ();
	}
}

//----------------------------------------------------------------//
// Generators first, then the block's inner cells row by row; cells on the
// grid's border only ever receive.
void QNOxygenGrid::UpdateBlock ( u32 block ) {

	if ( !this->mActiveBlocks [ block ]) return;
	this->mActiveBlocks [ block ] = 0;

	const u32 width = ( u32 )this->mWidth;
	const u32 height = ( u32 )this->mHeight;
	const u32 x0 = ( block % this->mBlocksWide ) * BLOCK_SIZE;
	const u32 y0 = ( block / this->mBlocksWide ) * BLOCK_SIZE;

	for ( u32 k = this->mBlockGeneratorStarts [ block ]; k < this->mBlockGeneratorStarts [ block + 1 ]; ++k ) {
		const Generator& generator = this->mGeneratorList [ this->mBlockGenerators [ k ]];
		float& oxygen = this->mOxygenValues [ generator.mCellAddr ];
		oxygen = std::min ( oxygen + ( float )generator.mEmissionRate, OXYGEN_TILE_MAX );
		this->mActiveBlocks [ block ] = 1;
	}

	const u32 yEnd = std::min ( y0 + BLOCK_SIZE, height - 1 );
	const u32 xEnd = std::min ( x0 + BLOCK_SIZE, width - 1 );
	for ( u32 y = std::max ( y0, 1u ); y < yEnd; ++y ) {
		for ( u32 x = std::max ( x0, 1u ); x < xEnd; ++x ) {
			VacuumInfo& vacuum = this->mVacuumInfo [ y * width + x ];
			vacuum.mFlowSamples [ vacuum.mNextSample ] = this->UpdateCell ( x, y );
			vacuum.mNextSample = ( vacuum.mNextSample + 1 ) % TOTAL_FLOW_SAMPLES;
		}
	}
}

//----------------------------------------------------------------//
// Shares the cell's oxygen with its open neighbours that hold less: the
// cell gives up to the excess over their average (at most 60% of what it
// holds), plus 40% of what fuller neighbours hold over it, each taking in
// proportion to its shortfall from the average. The flow is the moves
// weighed by how empty the cell was. Works in place: later cells see the
// moves of earlier ones. Only inner cells come here, so every neighbour
// is in the grid.
USMetaVec2D < float > QNOxygenGrid::UpdateCell ( u32 x, u32 y ) {

	USMetaVec2D < float > flow { 0.0f, 0.0f };
	const u32 width = ( u32 )this->mWidth;
	const u32* tiles = this->GetTiles ().Data ();
	const u32 address = y * width + x;

	float oxygen = this->mOxygenValues [ address ];
	if ( oxygen < MIN_MOVE ) return flow;
	if ( !( tiles [ address ] & TILE_INDOORS )) {
		oxygen = ( float )std::max (( double )oxygen - OUTDOOR_LOSS, 0.0 );
		this->mOxygenValues [ address ] = oxygen;
		if ( oxygen < MIN_MOVE ) return flow;
	}

	u32 neighbours [ 4 ];
	bool open [ 4 ];
	float sum = oxygen;
	float excess = 0.0f;
	u32 count = 1;
	for ( u32 i = 0; i < 4; ++i ) {
		u32 nx = x + ( u32 )NEIGHBOURS [ i ].mDX + ( y & 1 );
		neighbours [ i ] = ( y + ( u32 )NEIGHBOURS [ i ].mDY ) * width + nx;
		open [ i ] = !( tiles [ neighbours [ i ]] & TILE_OCCLUDE );
		if ( !open [ i ]) continue;
		float theirs = this->mOxygenValues [ neighbours [ i ]];
		if ( theirs <= oxygen ) {
			sum += theirs;
			++count;
		}
		else {
			excess += theirs - oxygen;
		}
	}

	float average = sum * ( 1.0f / ( float )count );
	float give = std::min ( oxygen * 0.6f, oxygen - average );
	if ( give <= MIN_MOVE ) return flow;

	float demands [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	float total = 0.0f;
	for ( u32 i = 0; i < 4; ++i ) {
		float theirs = this->mOxygenValues [ neighbours [ i ]];
		if ( open [ i ] && ( theirs <= average )) {
			demands [ i ] = average - theirs;
			total += demands [ i ];
		}
	}
	if ( total <= MIN_MOVE ) return flow;

	float out = std::min ( give + excess * 0.4f, oxygen * 0.95f );
	float factor = ( 1.0f - oxygen / 800.0f ) * 1.5f;
	float given = 0.0f;
	for ( u32 i = 0; i < 4; ++i ) {
		float amount = demands [ i ] * out / total;
		if ( !( amount > MIN_MOVE )) continue;
		float& theirs = this->mOxygenValues [ neighbours [ i ]];
		float filled = std::min ( theirs + amount, OXYGEN_TILE_MAX );
		float moved = filled - theirs;
		theirs = filled;
		this->ActivateBlockOf ( neighbours [ i ] % width, neighbours [ i ] / width );
		flow.mX += moved * factor * NEIGHBOURS [ i ].mDirX;
		flow.mY += moved * factor * NEIGHBOURS [ i ].mDirY;
		given += moved;
	}
	this->ActivateBlockOf ( x, y );
	this->mOxygenValues [ address ] = oxygen - given;
	return flow;
}

//----------------------------------------------------------------//
// Red for no air through green for full; outdoor cells and walls clear.
void QNOxygenGrid::UpdateDebugColors () {

	const u32* tiles = this->GetTiles ().Data ();
	for ( s32 x = 0; x < this->mWidth; ++x ) {
		for ( s32 y = 0; y < this->mHeight; ++y ) {
			u32 address = ( u32 )this->GetCellAddr ( x, y );
			u32 color = 0;
			if (( tiles [ address ] & TILE_INDOORS ) && !( tiles [ address ] & TILE_OCCLUDE )) {
				float g = std::min ( std::max ( this->mOxygenValues [ address ] * 0.001f - 0.2f, 0.0f ) * 1.6666666f, 0.99999f );
				color = USColor::PackRGBAFloat ( 1.0f - g, g, 0.0f, 0.0f );
			}
			this->SetTileColor ( x, y, color );
		}
	}
}

//================================================================//
// QNOxygenGrid: serialization
//================================================================//

//----------------------------------------------------------------//
// Restored cells hold what addOxygen could give them: a value that is no
// number holds none, any other is clamped to 0 to OXYGEN_TILE_MAX. Answers
// how many cells were changed.
u32 QNOxygenGrid::MendOxygenValues () {

	u32 mended = 0;
	for ( float& oxygen : this->mOxygenValues ) {
		float mend = std::isfinite ( oxygen ) ? std::min ( std::max ( oxygen, 0.0f ), OXYGEN_TILE_MAX ) : 0.0f;
		if ( mend != oxygen ) {
			oxygen = mend;
			++mended;
		}
	}
	return mended;
}

//----------------------------------------------------------------//
// Entries naming no cell of the grid, or rates no generator can have, are
// dropped with one report.
void QNOxygenGrid::ReadGenerators ( KGELuaState& state ) {

	if ( !state.PushFieldOfType ( -1, "mGeneratorList", LUA_TTABLE )) return;

	u32 dropped = 0;
	size_t entries = lua_objlen ( state, -1 );
	for ( size_t i = 1; i <= entries; ++i ) {
		if ( !state.PushFieldOfTypeAt ( -1, ( int )i, LUA_TTABLE )) {
			++dropped;
			continue;
		}
		double address = state.FieldValueOr < double >( -1, "cellAddr", -1.0 );
		double rate = state.FieldValueOr < double >( -1, "emissionRate", 0.0 );
		lua_pop ( state, 1 );
		bool valid = ( address >= 0.0 ) && ( address < this->CountCells ()) && ( address == floor ( address ))
			&& ( rate >= 0.0 ) && ( rate <= ( double )0xffffffffu ) && ( rate == floor ( rate ));
		if ( !valid ) {
			++dropped;
			continue;
		}
		this->AppendGenerator (( u32 )address, ( u32 )rate );
	}
	lua_pop ( state, 1 );

	if ( dropped ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNOxygenGrid: %u saved generators name no cell of the %dx%d grid or no rate; they are dropped", dropped, this->mWidth, this->mHeight );
	}
}

//----------------------------------------------------------------//
// The cells' floats come as base64 text of their raw-deflated bytes. What
// the data covers is read; data that does not decode or inflate leaves the
// cells it does not reach at 0, and data beyond the cells is left out.
void QNOxygenGrid::ReadOxygenValues ( KGELuaState& state ) {

	if ( !state.IsFieldOfType ( -1, "mOxygenValues", LUA_TSTRING )) return;
	std::string text = state.FieldAsString ( -1, "mOxygenValues", "" );

	USByteStream textStream;
	textStream.SetBuffer ( &text [ 0 ], ( u32 )text.size (), ( u32 )text.size ());
	USBase64Reader base64;
	base64.Open ( &textStream );

	USByteStream output;
	output.SetBuffer ( this->mOxygenValues.data (), this->CountCells () * sizeof ( float ), 0 );
	int result = USZip::InflateStream ( base64, output );

	if ( result == -1 ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNOxygenGrid: the saved oxygen holds more than the grid's %u cells; the rest is left out", this->CountCells ());
	}
	else if (( result != 0 ) || base64.HasFailed ()) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNOxygenGrid: the saved oxygen is no base64 text of deflated data; the cells it does not reach hold none" );
	}

	u32 mended = this->MendOxygenValues ();
	if ( mended ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNOxygenGrid: %u saved oxygen values are no number or lie outside 0 to %g; they hold none or are clamped", mended, OXYGEN_TILE_MAX );
	}
}

//----------------------------------------------------------------//
// A saved time still to step must lie within a step: any other would run
// the simulation far ahead or never again.
void QNOxygenGrid::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {

	KGEGrid::ReadSerialized ( state, deserializer );
	this->ResetSimulation ();
	if ( !state.IsTableOrUserdata ( -1 )) return;

	double nextUpdate = state.FieldValueOr < double >( -1, "mNextUpdate", this->mNextUpdate );
	if (( nextUpdate >= 0.0 ) && ( nextUpdate <= STEP )) {
		this->mNextUpdate = ( float )nextUpdate;
	}
	else {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNOxygenGrid: the saved time to step, %g, is not within a step; %g is kept", nextUpdate, this->mNextUpdate );
	}
	double nextRow = state.FieldValueOr < double >( -1, "mNextRow", this->mNextRow );
	if (( nextRow >= INT32_MIN ) && ( nextRow <= INT32_MAX )) {
		this->mNextRow = ( s32 )nextRow;
	}
	this->ReadOxygenValues ( state );
	this->ReadGenerators ( state );
}

//----------------------------------------------------------------//
void QNOxygenGrid::WriteGenerators ( KGELuaState& state ) const {

	std::vector < Generator > standing = this->GetGenerators ();
	lua_createtable ( state, ( int )standing.size (), 0 );
	for ( size_t i = 0; i < standing.size (); ++i ) {
		lua_createtable ( state, 0, 2 );
		state.PushU32 ( standing [ i ].mCellAddr );
		lua_setfield ( state, -2, "cellAddr" );
		state.PushU32 ( standing [ i ].mEmissionRate );
		lua_setfield ( state, -2, "emissionRate" );
		lua_rawseti ( state, -2, ( int )i + 1 );
	}
	lua_setfield ( state, -2, "mGeneratorList" );
}

//----------------------------------------------------------------//
void QNOxygenGrid::WriteOxygenValues ( KGELuaState& state ) const {

	USLeanArray < u8 > deflated;
	int result = USZip::Deflate ( this->mOxygenValues.data (), this->CountCells () * sizeof ( float ), deflated, DEFLATE_LEVEL );
	if ( result != 0 ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNOxygenGrid: the oxygen could not be compressed: %s", USZip::GetErrorString ( result ));
		return;
	}
	USStringEx text;
	text.Base64Encode ( deflated.Data (), deflated.Size ());
	state.PushBytes ( text.data (), text.size ());
	lua_setfield ( state, -2, "mOxygenValues" );
}

//----------------------------------------------------------------//
void QNOxygenGrid::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {

	KGEGrid::WriteSerialized ( state, serializer );
	if ( !state.IsTableOrUserdata ( -1 )) return;

	state.PushFloat ( this->mNextUpdate );
	lua_setfield ( state, -2, "mNextUpdate" );
	state.PushInt ( this->mNextRow );
	lua_setfield ( state, -2, "mNextRow" );
	this->WriteOxygenValues ( state );
	this->WriteGenerators ( state );
}

//================================================================//
// QNOxygenGrid: Lua
//================================================================//

//----------------------------------------------------------------//
// The cell at x, y (arguments 2 and 3) takes the edit with the amount at
// argument 4 (0 when it is no finite number).
int QNOxygenGrid::EditOxygen ( lua_State* L, void ( QNOxygenGrid::*edit )( u32 address, float amount )) {
	KGE_LUA_SETUP ( QNOxygenGrid, "UNN" )
	u32 address;
	if ( !self->ReadCellArgs ( state, address )) return 0;
	( self->*edit )( address, KGEDefaultArgs::Number < float >( state, 4, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// The cell address of the 1-based x and y at arguments 2 and 3; false for
// a cell outside the grid (quietly) or a coordinate that would wrap
// (logged).
bool QNOxygenGrid::ReadCellArgs ( KGELuaState& state, u32& address ) {

	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return false;
	if ( !this->CountCells () || !this->IsValidCoord ( coord.mX, coord.mY )) return false;
	address = ( u32 )this->GetCellAddr ( coord.mX, coord.mY );
	return true;
}

//----------------------------------------------------------------//
void QNOxygenGrid::RegisterClassTable ( KGELuaState& state ) {

	KGEGrid::RegisterClassTable ( state );
	KGE_LUA_CONSTANT ( state, TILE_OCCLUDE );
	KGE_LUA_CONSTANT ( state, TILE_INDOORS );
	KGE_LUA_CONSTANT ( state, OXYGEN_TILE_MAX );
}

//----------------------------------------------------------------//
void QNOxygenGrid::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEGrid::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "tick",                   _tick },
		{ "setGenerator",           _setGenerator },
		{ "clearGenerators",        _clearGenerators },
		{ "setOxygen",              _setOxygen },
		{ "addOxygen",              _addOxygen },
		{ "getOxygen",              _getOxygen },
		{ "getTotalOxygen",         _getTotalOxygen },
		{ "getVacuum",              _getVacuum },
		{ "setDebugColorsEnabled",  _setDebugColorsEnabled },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: grid:addOxygen ( x, y, [ amount ])
// The cell's oxygen stays within 0 and OXYGEN_TILE_MAX.
int QNOxygenGrid::_addOxygen ( lua_State* L ) {
	return EditOxygen ( L, &QNOxygenGrid::AddOxygen );
}

//----------------------------------------------------------------//
// lua: grid:clearGenerators ()
int QNOxygenGrid::_clearGenerators ( lua_State* L ) {
	KGE_LUA_SETUP ( QNOxygenGrid, "U" )
	self->ClearGenerators ();
	return 0;
}

//----------------------------------------------------------------//
// lua: oxygen, wall, indoors = grid:getOxygen ( x, y )
int QNOxygenGrid::_getOxygen ( lua_State* L ) {
	KGE_LUA_SETUP ( QNOxygenGrid, "UNN" )
	u32 address = 0;
	bool inside = self->ReadCellArgs ( state, address );
	u32 tile = inside ? self->GetTiles ().Data ()[ address ] : 0;
	state.PushFloat ( inside ? self->mOxygenValues [ address ] : 0.0f );
	state.PushBool (( tile & TILE_OCCLUDE ) != 0 );
	state.PushBool (( tile & TILE_INDOORS ) != 0 );
	return 3;
}

//----------------------------------------------------------------//
// lua: total = grid:getTotalOxygen ( cells )
// The keys of the table are 1-based cell numbers; its values are ignored.
int QNOxygenGrid::_getTotalOxygen ( lua_State* L ) {
	KGE_LUA_SETUP ( QNOxygenGrid, "UT" )
	if ( !lua_istable ( state, 2 )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNOxygenGrid:getTotalOxygen: argument 2 must be a table of cell numbers" );
		return 0;
	}
	float total = 0.0f;
	lua_pushnil ( state );
	while ( lua_next ( state, 2 )) {
		lua_pop ( state, 1 );
		if ( lua_type ( state, -1 ) != LUA_TNUMBER ) continue;
		double number = lua_tonumber ( state, -1 );
		if (( number >= 1.0 ) && ( number <= self->CountCells ()) && ( number == floor ( number ))) {
			total += self->mOxygenValues [( u32 )number - 1 ];
		}
	}
	state.PushFloat ( total );
	return 1;
}

//----------------------------------------------------------------//
// lua: dx, dy, strength = grid:getVacuum ( x, y )
int QNOxygenGrid::_getVacuum ( lua_State* L ) {
	KGE_LUA_SETUP ( QNOxygenGrid, "UNN" )
	CellCoord coord;
	if ( !ReadCoordArgs ( state, 2, coord )) return 0;
	USMetaVec2D < float > direction;
	float strength;
	self->GetVacuum ( coord.mX, coord.mY, direction, strength );
	state.PushFloat ( direction.mX );
	state.PushFloat ( direction.mY );
	state.PushFloat ( strength );
	return 3;
}

//----------------------------------------------------------------//
// lua: grid:setDebugColorsEnabled ( [ enable ])
// Each tick then paints the tile colours by oxygen.
int QNOxygenGrid::_setDebugColorsEnabled ( lua_State* L ) {
	KGE_LUA_SETUP ( QNOxygenGrid, "U" )
	self->SetDebugColorsEnabled ( state.ValueOr < bool >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:setGenerator ( x, y, [ rate ])
// A rate of 0 (the default) removes the cell's generator.
int QNOxygenGrid::_setGenerator ( lua_State* L ) {
	KGE_LUA_SETUP ( QNOxygenGrid, "UNN" )
	u32 rate;
	if ( !state.IntegerArg < u32 >( 4, 0, rate )) return 0;
	u32 address;
	if ( !self->ReadCellArgs ( state, address )) return 0;
	self->SetGenerator ( address, rate );
	return 0;
}

//----------------------------------------------------------------//
// lua: grid:setOxygen ( x, y, [ value ])
int QNOxygenGrid::_setOxygen ( lua_State* L ) {
	return EditOxygen ( L, &QNOxygenGrid::SetOxygen );
}

//----------------------------------------------------------------//
// lua: grid:tick ( [ seconds ])
// Seconds that are no finite number read as 0.
int QNOxygenGrid::_tick ( lua_State* L ) {
	KGE_LUA_SETUP ( QNOxygenGrid, "U" )
	float dt = KGEDefaultArgs::Number < float >( state, 2, 0.0f );
	if ( dt < 0.0f ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNOxygenGrid:tick: %g seconds is no time to step", dt );
		return 0;
	}
	self->Update ( dt );
	return 0;
}
