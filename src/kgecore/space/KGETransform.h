#ifndef KGE_TRANSFORM_H
#define KGE_TRANSFORM_H

#include "kgecore/space/KGETransformBase.h"
#include "uslscore/math/USFloat4.h"
#include "uslscore/profile/USProfilerScope.h"

//================================================================//
// KGETransform
//================================================================//
// The editable placement: pivot, location, rotation in degrees, scale and
// shear, built into the matrices at the node's dependency update. Links on
// the inherit and offset attributes place it relative to other matrices:
//
//     local-to-world = T ( location ) · Rz · Ry · Rx · S ( scale ) · Shear · T ( -pivot )
//
// without links; a parent applies after that, an offset last.
class KGETransform :
	public KGETransformBase {
public:

	enum {
		ATTR_X_PIV,
		ATTR_Y_PIV,
		ATTR_Z_PIV,
		ATTR_X_LOC,
		ATTR_Y_LOC,
		ATTR_Z_LOC,
		ATTR_X_ROT,
		ATTR_Y_ROT,
		ATTR_Z_ROT,
		ATTR_X_SCL,
		ATTR_Y_SCL,
		ATTR_Z_SCL,
		ATTR_ROTATE_QUAT,
		ATTR_TRANSLATE,
		INHERIT_LOC,
		INHERIT_LOCROT,
		INHERIT_TRANSFORM,
		OFFSET_LOC,
		OFFSET_SCL,
		OFFSET_TRANSFORM,
		TOTAL_ATTRIBUTES,
	};

private:

	typedef KGEAttrVec3D KGETransform::*VectorField;

	// The part of the matrix made from scale, rotation and shear alone: the
	// 3x3 part of S · R · Shear and what the product adds to the location.
	struct LinearPart {
		float           mAxes [ 9 ];
		float           mLocBase [ 3 ];
	};

	// The inputs it was made from: scale, rotation (z wrapped), shear.
	struct LinearInputs {
		float           mValues [ 12 ];
		bool            mValid = false;
	};

	// What an update reads comes first, on the object's first three cache
	// lines; scale, shear and the inputs the linear part was made from are
	// read only after a change marked by their writers.
	const USAffine3D*   mAttachedMtx = nullptr;     // owned by whoever attached it
	KGEAttrVec3D        mPiv { 0.0f, 0.0f, 0.0f };      // read four floats at a time: the location follows
	KGEAttrVec3D        mLoc { 0.0f, 0.0f, 0.0f };
	KGEAttrVec3D        mRot { 0.0f, 0.0f, 0.0f };
	bool                mLinearChanged = true;      // set by every write of scale, rotation or shear
	LinearPart          mLinearPart;
	KGEAttrVec3D        mScale { 1.0f, 1.0f, 1.0f };
	float               mShear [ 6 ] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
	LinearInputs        mLinearInputs;

	//----------------------------------------------------------------//
	void            ApplyInheritance        ( USAffine3D& mtx );
	void            ApplyOffset             ( USAffine3D& mtx, bool linked );
	void            BuildLinkedTransforms   ();
	void            BuildLocalMtx           ( USAffine3D& mtx );
	KGEFloatAttr    FloatAttr               ( u32 index );
	static VectorField FloatAttrVector      ( u32 index );
	USAffine3D*     LinkedTransform         ( u32 index );
	void            MarkIfLinear            ( VectorField field );
	void            RebuildLinearPart       ();
	void            WrapRotation            ();

	// A pivot coordinate other than 0 (-0 is 0, NaN is other): the pivot is
	// loaded with the location's x after it, which the compare leaves out.
	bool IsPivoted () const {
		const USFloat4 pivot = USFloat4::Load ( &this->mPiv.mX );
		return !USFloat4::Equal ( USFloat4::Pick < 0, 1, 2, 2 >( pivot, pivot ), USFloat4::Splat ( 0.0f ));
	}

	// After a write of scale, rotation or shear the linear part is remade,
	// unless they are bit for bit the inputs it was made from (a write of the
	// same value, a read through an attribute).
	const LinearPart& UpdateLinearPart () {
		if ( this->mLinearChanged ) {
			this->RebuildLinearPart ();
			this->mLinearChanged = false;
		}
		return this->mLinearPart;
	}

	//----------------------------------------------------------------//
	static int      AddVector               ( lua_State* L, VectorField field );
	static int      GetVector               ( lua_State* L, VectorField field );
	static int      MapPoint                ( lua_State* L, bool toWorld );
	static int      MoveAttrs               ( lua_State* L, u32 first, u32 count, bool seek );
	static int      SetShearPair            ( lua_State* L, u32 first );
	static int      SetVector               ( lua_State* L, VectorField field );

	static int      _addLoc                 ( lua_State* L );
	static int      _addPiv                 ( lua_State* L );
	static int      _addRot                 ( lua_State* L );
	static int      _addScl                 ( lua_State* L );
	static int      _getLoc                 ( lua_State* L );
	static int      _getPiv                 ( lua_State* L );
	static int      _getRot                 ( lua_State* L );
	static int      _getScl                 ( lua_State* L );
	static int      _modelToWorld           ( lua_State* L );
	static int      _move                   ( lua_State* L );
	static int      _moveLoc                ( lua_State* L );
	static int      _movePiv                ( lua_State* L );
	static int      _moveRot                ( lua_State* L );
	static int      _moveScl                ( lua_State* L );
	static int      _seek                   ( lua_State* L );
	static int      _seekLoc                ( lua_State* L );
	static int      _seekPiv                ( lua_State* L );
	static int      _seekRot                ( lua_State* L );
	static int      _seekScl                ( lua_State* L );
	static int      _setLoc                 ( lua_State* L );
	static int      _setParent              ( lua_State* L );
	static int      _setPiv                 ( lua_State* L );
	static int      _setRot                 ( lua_State* L );
	static int      _setScl                 ( lua_State* L );
	static int      _setShearByX            ( lua_State* L );
	static int      _setShearByY            ( lua_State* L );
	static int      _setShearByZ            ( lua_State* L );
	static int      _worldToModel           ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGETransform )

	//----------------------------------------------------------------//
	bool            ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	KGEFloatAttr    FindFloatAttr           ( u32 attrID ) override;
	void            OnDepNodeUpdate         () override { this->BuildTransforms (); }

	void            BuildTransforms         () { this->BuildTransforms ( this->HasPullLinks ()); }
	// A node without pull links (linked false), attached matrix or pivot
	// (most sprites) takes the local matrix as it is, with the unlinked
	// offset's + 0; the rest is applied out of line, which asks for the links
	// again. Inline: a prop's update runs it for every moving prop.
	void BuildTransforms ( bool linked ) {

		static USProfilerZone sZone ( "KGETransform::BuildTransforms" );
		USProfilerScope scope ( sZone );

		const float rz = this->mRot.mZ;
		if (( rz >= 360.0f ) || ( rz < 0.0f )) {
			this->WrapRotation ();
		}
		if ( linked || this->IsPivoted () || this->mAttachedMtx ) {
			this->BuildLinkedTransforms ();
			return;
		}
		const LinearPart& part = this->UpdateLinearPart ();
		this->SetLocalToWorldMtx ( part.mAxes,
			( part.mLocBase [ 0 ] + this->mLoc.mX ) + 0.0f,
			( part.mLocBase [ 1 ] + this->mLoc.mY ) + 0.0f,
			( part.mLocBase [ 2 ] + this->mLoc.mZ ) + 0.0f
		);
	}
	// A matrix that keeps the pivot where the transform puts it while B
	// replaces the transform's rotation and scale (billboards).
	void            GetBillboardMtx         ( USAffine3D& out, const USAffine3D& billboard ) const;
	const KGEAttrVec3D& GetLoc              () const { return this->mLoc; }
	const KGEAttrVec3D& GetPiv              () const { return this->mPiv; }
	const KGEAttrVec3D& GetRot              () const { return this->mRot; }
	const KGEAttrVec3D& GetScl              () const { return this->mScale; }
	// Attaches the transform to a matrix another object owns (a skeleton's
	// joint); that object keeps it alive and clears it on detach.
	void            SetAttachedMtx          ( const USAffine3D* mtx ) { this->mAttachedMtx = mtx; }
	void            SetLoc                  ( float x, float y, float z ) { this->mLoc.Init ( x, y, z ); }
	void            SetPiv                  ( float x, float y, float z ) { this->mPiv.Init ( x, y, z ); }
	void            SetRot                  ( float x, float y, float z ) { this->mRot.Init ( x, y, z ); this->mLinearChanged = true; }
	void            SetScl                  ( float x, float y, float z ) { this->mScale.Init ( x, y, z ); this->mLinearChanged = true; }
	void            SetShear                ( u32 index, float value ) { if ( index < 6 ) this->mShear [ index ] = value; this->mLinearChanged = true; }

	void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                KGETransform            ();
};

#endif
