#ifndef QN_OXYGEN_GRID_H
#define QN_OXYGEN_GRID_H

#include "kgecore/space/KGEGrid.h"
#include "uslscore/math/USMetaVec2D.h"

#include <string>
#include <vector>

//================================================================//
// QNOxygenGrid
//================================================================//
// Breathable air over the tile map. Each cell holds an amount of oxygen;
// generators add to their cells, and every step of 0.1 s each inner cell
// passes oxygen on to its four diagonal neighbours (the rows staggered,
// whatever the grid's shape), walls taking none and cells that are not
// indoors losing most of theirs. The cells are walked in blocks of 16 x 16;
// a block is skipped until oxygen moves in it or into it, or a generator
// stands in it, so air that has settled costs nothing. Each cell keeps its
// last three flows, from which scripts read a draft. Nothing moves unless a
// script calls tick.
class QNOxygenGrid :
	public KGEGrid {
public:

	// tile flags of the game, beside the grid's own
	static constexpr u32 TILE_OCCLUDE       = 0x2000000;    // a wall: takes no oxygen
	static constexpr u32 TILE_INDOORS       = 0x4000000;    // without it a cell loses oxygen
	static constexpr float OXYGEN_TILE_MAX  = 1000.0f;

	static constexpr float STEP             = 0.1f;         // seconds a step
	static constexpr float MAX_TICK         = 1.6f;         // seconds taken from one tick at most
	static constexpr u32 BLOCK_SIZE         = 16;           // cells a block side
	static constexpr u32 TOTAL_FLOW_SAMPLES = 3;

	struct Generator {
		u32     mCellAddr;
		u32     mEmissionRate;          // oxygen added a step
	};

	struct VacuumInfo {
		USMetaVec2D < float >   mFlowSamples [ TOTAL_FLOW_SAMPLES ];
		u32                     mNextSample;
	};

private:

	std::vector < float >       mOxygenValues;          // a value per cell, by cell address
	// The generators in the order they were set. Setting a cell again leaves
	// its old entries behind, gone by their stamp, so a call costs the same
	// however many generators stand; the list is swept once half of it is
	// gone.
	std::vector < Generator >   mGeneratorList;
	std::vector < u32 >         mGeneratorStamps;       // beside each entry: its cell's stamp when it was set
	std::vector < u32 >         mCellStamps;            // per cell: entries of another stamp are gone
	std::vector < u32 >         mCellGenerators;        // per cell: its entries not gone
	size_t                      mGoneGenerators = 0;
	// The standing entries by block for a step, each block's in list order,
	// so that a step walks the list once rather than once a block: a
	// block's entries lie from its start to the next block's.
	std::vector < u32 >         mBlockGeneratorStarts;  // a start per block, then the end
	std::vector < u32 >         mBlockGenerators;       // entries of the list
	std::vector < VacuumInfo >  mVacuumInfo;            // a record per cell
	// One flag per block, the blocks covering the whole grid row by row.
	std::vector < u8 >          mActiveBlocks;
	u32                         mBlocksWide = 0;
	float                       mNextUpdate = 0.0f;     // seconds not stepped yet
	s32                         mNextRow = 2;           // kept for saved games only
	bool                        mDebugColorsEnabled = false;

	//----------------------------------------------------------------//
	void            ActivateBlockOf         ( u32 x, u32 y );
	void            AppendGenerator         ( u32 address, u32 rate );
	u32             BlockOf                 ( u32 address ) const;
	void            ClearGenerators         ();
	u32             CountCells              () const { return ( u32 )this->mOxygenValues.size (); }
	static int      EditOxygen              ( lua_State* L, void ( QNOxygenGrid::*edit )( u32 address, float amount ));
	void            GroupGeneratorsByBlock  ();
	bool            IsGone                  ( size_t entry ) const { return this->mGeneratorStamps [ entry ] != this->mCellStamps [ this->mGeneratorList [ entry ].mCellAddr ]; }
	u32             MendOxygenValues        ();
	bool            ReadCellArgs            ( KGELuaState& state, u32& address );
	void            ReadGenerators          ( KGELuaState& state );
	void            ReadOxygenValues        ( KGELuaState& state );
	void            RemoveGenerators        ( u32 address );
	void            ResetSimulation         ();
	void            Step                    ();
	void            SweepGenerators         ();
	void            UpdateBlock             ( u32 block );
	USMetaVec2D < float > UpdateCell        ( u32 x, u32 y );
	void            UpdateDebugColors       ();
	void            WriteGenerators         ( KGELuaState& state ) const;
	void            WriteOxygenValues       ( KGELuaState& state ) const;

	//----------------------------------------------------------------//
	static int      _addOxygen              ( lua_State* L );
	static int      _clearGenerators        ( lua_State* L );
	static int      _getOxygen              ( lua_State* L );
	static int      _getTotalOxygen         ( lua_State* L );
	static int      _getVacuum              ( lua_State* L );
	static int      _setDebugColorsEnabled  ( lua_State* L );
	static int      _setGenerator           ( lua_State* L );
	static int      _setOxygen              ( lua_State* L );
	static int      _tick                   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( QNOxygenGrid )

	//----------------------------------------------------------------//
	void            AddOxygen               ( u32 address, float amount );
	const std::vector < u8 >& GetActiveBlocks () const { return this->mActiveBlocks; }
	// The generators standing, in the order they were set.
	std::vector < Generator > GetGenerators () const;
	float           GetNextUpdate           () const { return this->mNextUpdate; }
	float           GetOxygen               ( u32 address ) const;
	const std::vector < float >& GetOxygenValues () const { return this->mOxygenValues; }
	// The sum of the cell's last flows: its direction (zero when the sum is)
	// and its length; zeros on the border and outside.
	void            GetVacuum               ( s32 x, s32 y, USMetaVec2D < float >& direction, float& strength ) const;
	void            SetDebugColorsEnabled   ( bool enabled ) { this->mDebugColorsEnabled = enabled; }
	// Keeps one generator a cell; a rate of 0 removes the cell's generator.
	void            SetGenerator            ( u32 address, u32 rate );
	void            SetOxygen               ( u32 address, float value );
	// Steps 0.1 s at a time through the time given and what was left of the
	// last call, taking at most MAX_TICK of the time given; a time that is
	// negative or not a number steps nothing.
	void            Update                  ( float dt );

	void            OnResize                () override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                QNOxygenGrid            ();
	                ~QNOxygenGrid           () override;
};

#endif
