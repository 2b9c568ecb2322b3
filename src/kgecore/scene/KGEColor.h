#ifndef KGE_COLOR_H
#define KGE_COLOR_H

#include "kgecore/node/KGENode.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/profile/USProfilerScope.h"

//================================================================//
// KGEColor
//================================================================//
// A colour set by scripts (the USColorVec base) and the final colour made
// from it at the node's dependency update: the set colour times a parent
// colour node's final colour, plus an additive colour node's final colour.
// Eased and linked values reach the set colour through the attributes,
// which clamp it to [0, 1]; nothing clamps the final colour.
class KGEColor :
	public USColorVec,
	public virtual KGENode {
public:

	enum {
		ATTR_R_COL,
		ATTR_G_COL,
		ATTR_B_COL,
		ATTR_A_COL,
		ADD_COLOR,
		INHERIT_COLOR,
		COLOR_TRAIT,
		TOTAL_ATTRIBUTES,
	};

protected:

	USColorVec      mColor { 1.0f, 1.0f, 1.0f, 1.0f };

private:

	//----------------------------------------------------------------//
	void            ApplyLinks              ();
	float&          Component               ( u32 index );
	static int      PushMove                ( lua_State* L, bool seek );

	//----------------------------------------------------------------//
	static int      _getColor               ( lua_State* L );
	static int      _moveColor              ( lua_State* L );
	static int      _seekColor              ( lua_State* L );
	static int      _setColor               ( lua_State* L );
	static int      _setParent              ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEColor )

	//----------------------------------------------------------------//
	bool            ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	KGEFloatAttr    FindFloatAttr           ( u32 attrID ) override;
	void            OnDepNodeUpdate         () override { this->UpdateFinalColor ( this->HasPullLinks ()); }
	// A node without pull links (linked false) has no parent or additive
	// colour to look up. A prop's update asks for its links once for both
	// its colour and its transform.
	void UpdateFinalColor ( bool linked ) {
		static USProfilerZone sZone ( "KGEColor::OnDepNodeUpdate" );
		USProfilerScope scope ( sZone );

		this->mColor = *this;
		if ( linked ) {
			this->ApplyLinks ();
		}
	}

	USColorVec      GetFinalColor           () const { return this->mColor; }
	bool            GetNodeColor            ( USColorVec& color ) const override { color = this->mColor; return true; }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEColor                ();
};

#endif
