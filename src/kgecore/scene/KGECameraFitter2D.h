#ifndef KGE_CAMERA_FITTER_2D_H
#define KGE_CAMERA_FITTER_2D_H

#include "kgecore/sim/KGEAction.h"
#include "kgecore/node/KGENode.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USRect.h"

#include <set>

class KGECameraAnchor2D;
class KGETransform;
class KGEViewport;

//================================================================//
// KGECameraFitter2D
//================================================================//
// An action that keeps a 2-D camera framed on its anchors (or on a location
// and scale set by script), inside optional world bounds. Each of its node
// updates moves the camera part of the way to the target: the damper is the
// fraction of the remaining distance left for later steps. It runs until
// stopped.
class KGECameraFitter2D :
	public KGEAction,
	public virtual KGENode {
public:

	enum {
		FITTING_MODE_SEEK_LOC       = 0x01,
		FITTING_MODE_SEEK_SCALE     = 0x02,
		FITTING_MODE_APPLY_ANCHORS  = 0x04,
		FITTING_MODE_APPLY_BOUNDS   = 0x08,
		FITTING_MODE_DEFAULT        = FITTING_MODE_SEEK_LOC | FITTING_MODE_SEEK_SCALE | FITTING_MODE_APPLY_ANCHORS,
		FITTING_MODE_MASK           = 0x0f,
	};

private:

	KGELuaSharedPtr < KGETransform >    mCamera;
	KGELuaSharedPtr < KGEViewport >     mViewport;
	std::set < KGECameraAnchor2D* >     mAnchors;       // each retained as a member

	USMetaVec3D < float >   mFitLoc { 0.0f, 0.0f, 0.0f };
	float                   mFitScale = 1.0f;
	USMetaVec3D < float >   mTargetLoc { 0.0f, 0.0f, 0.0f };
	float                   mTargetScale = 1.0f;
	USRect                  mBounds;
	float                   mMin = 0.0f;
	float                   mDamper = 0.0f;
	u32                     mFittingMode = FITTING_MODE_DEFAULT;

	//----------------------------------------------------------------//
	void            ConstrainToBounds       ( USRect& rect ) const;
	USRect          GetAnchorRect           () const;
	// The world area the viewport shows through a camera at the origin with scale 1.
	USRect          GetViewRect             () const;
	bool            HasUsableViewport       () const;

	//----------------------------------------------------------------//
	static int      _clearAnchors           ( lua_State* L );
	static int      _clearFitMode           ( lua_State* L );
	static int      _getFitDistance         ( lua_State* L );
	static int      _getFitLoc              ( lua_State* L );
	static int      _getFitMode             ( lua_State* L );
	static int      _getFitScale            ( lua_State* L );
	static int      _getTargetLoc           ( lua_State* L );
	static int      _getTargetScale         ( lua_State* L );
	static int      _insertAnchor           ( lua_State* L );
	static int      _removeAnchor           ( lua_State* L );
	static int      _setBounds              ( lua_State* L );
	static int      _setCamera              ( lua_State* L );
	static int      _setDamper              ( lua_State* L );
	static int      _setFitLoc              ( lua_State* L );
	static int      _setFitMode             ( lua_State* L );
	static int      _setFitScale            ( lua_State* L );
	static int      _setMin                 ( lua_State* L );
	static int      _setViewport            ( lua_State* L );
	static int      _snapToTarget           ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGECameraFitter2D )

	//----------------------------------------------------------------//
	void            AddAnchor               ( KGECameraAnchor2D& anchor );
	void            Clear                   ();
	float           GetFitDistance          () const;
	const USMetaVec3D < float >& GetTargetLoc () const { return this->mTargetLoc; }
	float           GetTargetScale          () const { return this->mTargetScale; }
	USAffine3D      GetTargetTransform      () const;
	bool            IsDone                  () override { return false; }
	void            OnDepNodeUpdate         () override;
	void            OnUpdate                ( float step ) override;
	void            RemoveAnchor            ( KGECameraAnchor2D& anchor );
	void            SnapLoc                 ( KGETransform& camera ) const;
	void            SnapScale               ( KGETransform& camera ) const;
	void            UpdateFit               ();
	void            UpdateTarget            ();

	// The grown rectangle's width over height is the aspect, about the same centre.
	static USRect   GrowToAspect            ( const USRect& rect, float aspect );
	// Per axis: centred on the bounds when at least as long, else moved in.
	static void     MoveInside              ( USRect& rect, const USRect& bounds );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGECameraFitter2D       ();
	                ~KGECameraFitter2D      () override;
};

#endif
