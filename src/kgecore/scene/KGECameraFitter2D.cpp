/*
 * Steers a camera transform in 2D so that a set of anchor rectangles stays in view, optionally
 * within bounds. Each update first turns the anchors into a fit (location and scale), then the fit
 * into a target that respects the bounds, and then moves the camera part of the way there. Scripts
 * can replace the fit with their own values, which takes the anchors out of play but still passes
 * through the bounds. Scales are relative to what the viewport shows through an identity view, so
 * fit and target stay unchanged while there is no usable viewport.
 */
#include "kgecore/scene/KGECameraFitter2D.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/scene/KGECameraAnchor2D.h"
#include "kgecore/space/KGETransform.h"
#include "kgecore/gfx/KGEViewport.h"
#include "uslscore/math/USDistance.h"

#include <cmath>

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;

//----------------------------------------------------------------//
float Width ( const USRect& rect ) { return fabsf ( rect.mXMax - rect.mXMin ); }
// Like Width, gives a positive extent even when the edges are stored in reverse order.
float Height ( const USRect& rect ) { return fabsf ( rect.mYMax - rect.mYMin ); }

//----------------------------------------------------------------//
USRect CenteredRect ( float x, float y, float width, float height ) {
	USRect rect;
	rect.Init ( x - width * 0.5f, y - height * 0.5f, x + width * 0.5f, y + height * 0.5f );
	return rect;
}

//----------------------------------------------------------------//
// One axis of a span moved inside a bound's span: centred when at least as
// long, else shifted to start or end at the bound's nearer end.
void MoveSpanInside ( float& min, float& max, float boundMin, float boundMax ) {

	// The length is kept: the branches choose only the start, and the end follows from it. Inside
	// 5 to 15, a span 0 to 4 becomes 5 to 9, 12 to 18 becomes 9 to 15, and 8 to 28, being too
	// long, is centred as 0 to 20.
	float length = max - min;
	if ( length >= ( boundMax - boundMin )) {
		min = ( boundMin + boundMax - length ) * 0.5f;
	}
	else if ( min < boundMin ) {
		min = boundMin;
	}
	else if ( max > boundMax ) {
		min = boundMax - length;
	}
	max = min + length;
}

//----------------------------------------------------------------//
// One axis shifted to start at the bound's minimum when below it, else to
// end at its maximum when above it.
void ShiftSpanInside ( float& min, float& max, float boundMin, float boundMax ) {

	// Does no centring, unlike MoveSpanInside. ConstrainToBounds calls it with a span it has
	// already shrunk to at most the bound's length, so one shift is enough.
	float length = max - min;
	if ( min < boundMin ) {
		min = boundMin;
	}
	else if ( max > boundMax ) {
		min = boundMax - length;
	}
	max = min + length;
}

} // namespace

//================================================================//
// KGECameraFitter2D
//================================================================//

//----------------------------------------------------------------//
void KGECameraFitter2D::AddAnchor ( KGECameraAnchor2D& anchor ) {
	// The set refuses duplicates, and only a real insertion retains the anchor, so each member is
	// retained once and RemoveAnchor can balance it with one release.
	if ( this->mAnchors.insert ( &anchor ).second ) {
		this->RetainMember ( &anchor );
	}
}

//----------------------------------------------------------------//
void KGECameraFitter2D::Clear () {

	// Takes the first element anew on each pass, because RemoveAnchor erases it and leaves its
	// iterator invalid.
	while ( !this->mAnchors.empty ()) {
		this->RemoveAnchor ( **this->mAnchors.begin ());
	}
	this->mCamera.Set ( *this, nullptr );
	this->mViewport.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
// Bounds with no width or height leave no area to show.
void KGECameraFitter2D::ConstrainToBounds ( USRect& rect ) const {

	// The stored bounds may have reversed edges, so an ordered copy is used for the signed widths
	// below.
	USRect bounds = this->mBounds;
	bounds.Bless ();
	float boundsWidth = bounds.mXMax - bounds.mXMin;
	float boundsHeight = bounds.mYMax - bounds.mYMin;
	if (( boundsWidth == 0.0f ) || ( boundsHeight == 0.0f )) {
		// UpdateTarget turns this empty rectangle into a target scale of 0 at the origin.
		rect.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
		return;
	}

	float width = Width ( rect );
	float height = Height ( rect );
	// When both axes fit, the rectangle only moves and its size, hence the camera's scale, is
	// untouched.
	if (( boundsWidth >= width ) && ( boundsHeight >= height )) {
		MoveInside ( rect, bounds );
		return;
	}

	// too big: shrink to fit, keeping the aspect ratio, then move in along the other axis
	float aspect = width / height;
	// The centre is taken now because Init overwrites the edges below.
	float centerX = ( rect.mXMin + rect.mXMax ) * 0.5f;
	float centerY = ( rect.mYMin + rect.mYMax ) * 0.5f;
	// The bounds are relatively narrower than the rectangle, so their width is the limit. With
	// bounds 0 to 100 on both axes and a 200 by 100 rectangle centred at y = 80, the aspect is 2
	// and the new height 50; y runs from 55 to 105 and is shifted to 50 to 100.
	if (( boundsWidth / boundsHeight ) <= aspect ) {
		float newHeight = boundsWidth / aspect;
		rect.Init ( bounds.mXMin, centerY - newHeight * 0.5f, bounds.mXMax, centerY + newHeight * 0.5f );
		ShiftSpanInside ( rect.mYMin, rect.mYMax, bounds.mYMin, bounds.mYMax );
	}
	else {
		// Here the height is the limit: in the same bounds a 100 by 200 rectangle has an aspect of
		// 0.5 and becomes 50 wide and 100 high.
		float newWidth = aspect * boundsHeight;
		rect.Init ( centerX - newWidth * 0.5f, bounds.mYMin, centerX + newWidth * 0.5f, bounds.mYMax );
		ShiftSpanInside ( rect.mXMin, rect.mXMax, bounds.mXMin, bounds.mXMax );
	}
}

//----------------------------------------------------------------//
// Only called with at least one anchor.
USRect KGECameraFitter2D::GetAnchorRect () const {

	std::set < KGECameraAnchor2D* >::const_iterator anchor = this->mAnchors.begin ();
	// Starts from a real anchor, not from an empty rectangle, which would pull the origin into the
	// union. GetWorldRect orders the edges, so plain minimum and maximum are enough.
	USRect rect = ( *anchor )->GetWorldRect ();
	for ( ++anchor; anchor != this->mAnchors.end (); ++anchor ) {
		USRect next = ( *anchor )->GetWorldRect ();
		rect.mXMin = std::min ( rect.mXMin, next.mXMin );
		rect.mYMin = std::min ( rect.mYMin, next.mYMin );
		rect.mXMax = std::max ( rect.mXMax, next.mXMax );
		rect.mYMax = std::max ( rect.mYMax, next.mYMax );
	}

	// Clipping comes before the minimum size is applied, so the growth below can reach past the
	// bounds again; ConstrainToBounds deals with that later.
	if ( this->mFittingMode & FITTING_MODE_APPLY_BOUNDS ) {
		this->mBounds.Clip ( rect );
	}

	if ( this->mMin > 0.0f ) {
		// Half of the missing length goes to each side, which keeps the centre: with a minimum of
		// 100 and a width of 40, each side moves out by 30. A negative result means the axis is
		// already long enough.
		float growX = ( this->mMin - Width ( rect )) * 0.5f;
		float growY = ( this->mMin - Height ( rect )) * 0.5f;
		if ( growX > 0.0f ) {
			rect.mXMin -= growX;
			rect.mXMax += growX;
		}
		if ( growY > 0.0f ) {
			rect.mYMin -= growY;
			rect.mYMax += growY;
		}
	}
	return rect;
}

//----------------------------------------------------------------//
float KGECameraFitter2D::GetFitDistance () const {

	KGETransform* camera = this->mCamera.Get ();
	// Without a camera the answer is 0, the same as for a camera that has arrived.
	if ( !camera ) return 0.0f;

	USMetaVec3D < float > current;
	// Scale serves as the third coordinate, so the distance reaches 0 only when both location and
	// scale match. From (0, 0) to (3, 4) at equal scales it is 5.
	current.Init ( camera->GetLoc ().mX, camera->GetLoc ().mY, camera->GetScl ().mX );
	USMetaVec3D < float > target;
	target.Init ( this->mTargetLoc.mX, this->mTargetLoc.mY, this->mTargetScale );
	return USDistance::PointToPoint ( current, target );
}

//----------------------------------------------------------------//
USAffine3D KGECameraFitter2D::GetTargetTransform () const {
	USAffine3D mtx;
	// Carries only the uniform x and y scale and the location; rotation is left at zero and z is
	// not scaled.
	mtx.SetScaleRotateTranslate ( this->mTargetScale, this->mTargetScale, 1.0f, 0.0f, 0.0f, 0.0f, this->mTargetLoc.mX, this->mTargetLoc.mY, 0.0f );
	return mtx;
}

//----------------------------------------------------------------//
USRect KGECameraFitter2D::GetViewRect () const {

	// An identity view gives the area seen by a camera at the origin with scale 1, the reference
	// against which the fit and target scales are measured.
	USMatrix4x4 view;
	view.Ident ();
	KGEViewport* viewport = this->mViewport.Get ();
	// The viewport is used without a null test: UpdateFit and UpdateTarget both check
	// HasUsableViewport before they come here.
	USRect rect = viewport->GetRect ();
	viewport->GetWndToWorldMtx ( view ).ProjectRect ( rect );
	rect.Bless ();
	return rect;
}

//----------------------------------------------------------------//
// A viewport with no area would make the view rectangle, and every ratio
// taken from it, undefined: it counts as no viewport.
bool KGECameraFitter2D::HasUsableViewport () const {
	KGEViewport* viewport = this->mViewport.Get ();
	return viewport && viewport->CanProject ( "KGECameraFitter2D" );
}

//----------------------------------------------------------------//
// Empty rectangles stay empty; a flat one takes the height the aspect gives its width.
USRect KGECameraFitter2D::GrowToAspect ( const USRect& rect, float aspect ) {

	float width = Width ( rect );
	float height = Height ( rect );
	USRect grown;
	grown.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
	if (( width == 0.0f ) && ( height == 0.0f )) return grown;

	// Assumes first that the height stays and the width follows. With an aspect of 2, a 100 by 100
	// rectangle grows to 200 by 100, and one with no width but a height of 100 also becomes 200
	// wide.
	float newWidth = height * aspect;
	float newHeight = height;
	bool wider = ( width != 0.0f ) && ( height != 0.0f ) && ( aspect < width / height );
	// Otherwise the width stays and the height follows. With an aspect of 2, a 300 by 100
	// rectangle has a ratio of 3 and grows to 300 by 150. The zero tests come before the division,
	// and a flat rectangle 100 wide gets a height of 50.
	if ( wider || (( height == 0.0f ) && ( width > 0.0f ))) {
		newWidth = width;
		newHeight = width / aspect;
	}
	// Growth is around the old centre, so the fit location does not depend on the aspect.
	return CenteredRect (( rect.mXMin + rect.mXMax ) * 0.5f, ( rect.mYMin + rect.mYMax ) * 0.5f, newWidth, newHeight );
}

//----------------------------------------------------------------//
KGECameraFitter2D::KGECameraFitter2D () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEAction )
		RTTI_EXTEND ( KGENode )
	RTTI_END

	this->mBounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f );
}

//----------------------------------------------------------------//
KGECameraFitter2D::~KGECameraFitter2D () {
	// Releases the retained anchors and the camera and viewport references while the object they
	// are held against still exists.
	this->Clear ();
}

//----------------------------------------------------------------//
void KGECameraFitter2D::MoveInside ( USRect& rect, const USRect& bounds ) {
	// The axes are handled independently, so one may be centred while the other is shifted.
	MoveSpanInside ( rect.mXMin, rect.mXMax, bounds.mXMin, bounds.mXMax );
	MoveSpanInside ( rect.mYMin, rect.mYMax, bounds.mYMin, bounds.mYMax );
}

//----------------------------------------------------------------//
// One step towards the target; with damper 0 the camera arrives at once,
// with damper 1 it never moves.
void KGECameraFitter2D::OnDepNodeUpdate () {

	// The order matters: UpdateTarget reads the fit that UpdateFit writes, and swapping them would
	// leave the target one update behind. Both run before the camera test, so scripts can read a
	// current target without a camera.
	this->UpdateFit ();
	this->UpdateTarget ();

	KGETransform* camera = this->mCamera.Get ();
	if ( !camera ) return;

	// Clamped here because the setter stores the damper as given; a factor k above 1 would
	// overshoot the target and a negative one would move away from it. With damper 0.75 and a
	// target of 100, x goes from 0 to 25, then to 43.75.
	float damper = std::min ( std::max ( this->mDamper, 0.0f ), 1.0f );
	float k = 1.0f - damper;
	const USMetaVec3D < float >& loc = camera->GetLoc ();
	// The camera's own z is kept, so a script may place it at a depth of its choice.
	camera->SetLoc ( loc.mX + ( this->mTargetLoc.mX - loc.mX ) * k, loc.mY + ( this->mTargetLoc.mY - loc.mY ) * k, loc.mZ );
	// The x scale stands for both axes and is written back to both, so a camera scaled unevenly
	// becomes uniform.
	float scale = camera->GetScl ().mX;
	scale += ( this->mTargetScale - scale ) * k;
	camera->SetScl ( scale, scale, 1.0f );
	// The new location and scale are only stored values until the camera's own update runs.
	camera->ScheduleUpdate ();
}

//----------------------------------------------------------------//
// The anchors (and what they ride on) update before the fitter.
void KGECameraFitter2D::OnUpdate ( float step ) {

	this->ScheduleUpdate ();
	for ( KGECameraAnchor2D* anchor : this->mAnchors ) {
		// Repeated on every update, so an anchor inserted in between takes part from the next one.
		anchor->Activate ( *this );
	}
}

//----------------------------------------------------------------//
void KGECameraFitter2D::RemoveAnchor ( KGECameraAnchor2D& anchor ) {
	// Erase returns 0 for an anchor that is not in the set, so a stranger is never released.
	if ( this->mAnchors.erase ( &anchor )) {
		this->ReleaseMember ( &anchor );
	}
}

//----------------------------------------------------------------//
void KGECameraFitter2D::SnapLoc ( KGETransform& camera ) const {
	// Writes z as well, unlike the damped step in OnDepNodeUpdate, which keeps the camera's z.
	camera.SetLoc ( this->mTargetLoc.mX, this->mTargetLoc.mY, this->mTargetLoc.mZ );
	camera.ScheduleUpdate ();
}

//----------------------------------------------------------------//
void KGECameraFitter2D::SnapScale ( KGETransform& camera ) const {
	camera.SetScl ( this->mTargetScale, this->mTargetScale, 1.0f );
	camera.ScheduleUpdate ();
}

//----------------------------------------------------------------//
// The anchors' rectangle grown to the view's aspect ratio.
void KGECameraFitter2D::UpdateFit () {

	// When one of these conditions fails, the previous fit stays. This is how values from
	// setFitLoc and setFitScale survive later updates.
	if ( !( this->mFittingMode & FITTING_MODE_APPLY_ANCHORS ) || this->mAnchors.empty () || !this->HasUsableViewport ()) return;

	USRect view = this->GetViewRect ();
	// Guards the division against a view with no height.
	float aspect = Height ( view ) != 0.0f ? Width ( view ) / Height ( view ) : 0.0f;
	USRect grown = GrowToAspect ( this->GetAnchorRect (), aspect );

	// The scale is how many times larger than the reference view the shown area must be: a view
	// 320 wide and a grown rectangle 640 wide give 2.
	this->mFitScale = Width ( grown ) / Width ( view );
	this->mFitLoc.Init (( grown.mXMin + grown.mXMax ) * 0.5f, ( grown.mYMin + grown.mYMax ) * 0.5f, 0.0f );
}

//----------------------------------------------------------------//
// The fit, kept inside the bounds when they apply.
void KGECameraFitter2D::UpdateTarget () {

	// Without a usable viewport the old target stands, even if the fit has just been changed.
	if ( !this->HasUsableViewport ()) return;

	// Copied before the mode is tested, so with the bounds off the target is simply the fit.
	this->mTargetLoc = this->mFitLoc;
	this->mTargetScale = this->mFitScale;
	if ( !( this->mFittingMode & FITTING_MODE_APPLY_BOUNDS )) return;

	KGETransform* camera = this->mCamera.Get ();
	// A turned view covers a different upright area: at 90 degrees a 320 by 240 view spans 240 by
	// 320. Without a camera no rotation is assumed.
	float rotation = camera ? camera->GetRot ().mZ * DEGREES_TO_RADIANS : 0.0f;
	USMatrix4x4 mtx;
	// Scale, then rotation, then translation, so that the fit location is neither scaled nor
	// turned. The product maps the reference view to the area a camera at the fit would show.
	mtx.InitScale ( this->mFitScale, this->mFitScale, 1.0f );
	USMatrix4x4 rotate;
	rotate.InitRotateZ ( rotation );
	mtx.Append ( rotate );
	USMatrix4x4 translate;
	translate.InitTranslate ( this->mFitLoc.mX, this->mFitLoc.mY, 0.0f );
	mtx.Append ( translate );

	USRect view = this->GetViewRect ();
	// ProjectRect changes its argument, and the untouched view is still needed for the ratio
	// below.
	USRect shown = view;
	mtx.ProjectRect ( shown );
	shown.Bless ();
	this->ConstrainToBounds ( shown );

	// Reads the scale back from the constrained area. For an unrotated camera with a view 320
	// wide, a fit scale of 2 shows 640; bounds that cut this to 400 give a target scale of 1.25.
	this->mTargetScale = Width ( shown ) / Width ( view );
	this->mTargetLoc.Init (( shown.mXMin + shown.mXMax ) * 0.5f, ( shown.mYMin + shown.mYMax ) * 0.5f, 0.0f );
}

//================================================================//
// KGECameraFitter2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGECameraFitter2D::RegisterClassTable ( KGELuaState& state ) {
	KGEAction::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGECameraFitter2D::RegisterInterfaceTable ( KGELuaState& state ) {

	// The class derives from both a node and an action, so the functions of both bases are
	// registered before its own.
	KGENode::RegisterInterfaceTable ( state );
	KGEAction::RegisterInterfaceTable ( state );

	KGE_LUA_CONSTANT ( state, FITTING_MODE_SEEK_LOC );
	KGE_LUA_CONSTANT ( state, FITTING_MODE_SEEK_SCALE );
	KGE_LUA_CONSTANT ( state, FITTING_MODE_APPLY_ANCHORS );
	KGE_LUA_CONSTANT ( state, FITTING_MODE_APPLY_BOUNDS );
	KGE_LUA_CONSTANT ( state, FITTING_MODE_DEFAULT );
	KGE_LUA_CONSTANT ( state, FITTING_MODE_MASK );

	// The null pair ends the list; new functions go above it.
	static const luaL_Reg functions [] = {
		{ "clearAnchors",       _clearAnchors },
		{ "clearFitMode",       _clearFitMode },
		{ "getFitDistance",     _getFitDistance },
		{ "getFitLoc",          _getFitLoc },
		{ "getFitMode",         _getFitMode },
		{ "getFitScale",        _getFitScale },
		{ "getTargetLoc",       _getTargetLoc },
		{ "getTargetScale",     _getTargetScale },
		{ "insertAnchor",       _insertAnchor },
		{ "removeAnchor",       _removeAnchor },
		{ "setBounds",          _setBounds },
		{ "setCamera",          _setCamera },
		{ "setDamper",          _setDamper },
		{ "setFitLoc",          _setFitLoc },
		{ "setFitMode",         _setFitMode },
		{ "setFitScale",        _setFitScale },
		{ "setMin",             _setMin },
		{ "setViewport",        _setViewport },
		{ "snapToTarget",       _snapToTarget },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: fitter:clearAnchors ()
// Also lets go of the camera and the viewport.
int KGECameraFitter2D::_clearAnchors ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	self->Clear ();
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:clearFitMode ([ mask ])
int KGECameraFitter2D::_clearFitMode ( lua_State* L ) {
	// Only removes bits, as setFitMode only adds them, so replacing the mode takes a clear
	// followed by a set.
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	self->mFittingMode &= ~state.ValueOr < u32 >( 2, FITTING_MODE_MASK );
	return 0;
}

//----------------------------------------------------------------//
// lua: distance = fitter:getFitDistance ()
int KGECameraFitter2D::_getFitDistance ( lua_State* L ) {
	// Measured against the target last computed, not against one worked out for this call.
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	state.PushFloat ( self->GetFitDistance ());
	return 1;
}

//----------------------------------------------------------------//
// lua: x, y = fitter:getFitLoc ()
int KGECameraFitter2D::_getFitLoc ( lua_State* L ) {
	// The fit is the location before the bounds are applied; getTargetLoc gives the one after.
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	state.PushFloat ( self->mFitLoc.mX );
	state.PushFloat ( self->mFitLoc.mY );
	return 2;
}

//----------------------------------------------------------------//
// lua: mode = fitter:getFitMode ()
int KGECameraFitter2D::_getFitMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	state.PushU32 ( self->mFittingMode );
	return 1;
}

//----------------------------------------------------------------//
// lua: scale = fitter:getFitScale ()
int KGECameraFitter2D::_getFitScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	state.PushFloat ( self->mFitScale );
	return 1;
}

//----------------------------------------------------------------//
// lua: x, y = fitter:getTargetLoc ()
int KGECameraFitter2D::_getTargetLoc ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	state.PushFloat ( self->mTargetLoc.mX );
	state.PushFloat ( self->mTargetLoc.mY );
	return 2;
}

//----------------------------------------------------------------//
// lua: scale = fitter:getTargetScale ()
int KGECameraFitter2D::_getTargetScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	state.PushFloat ( self->mTargetScale );
	return 1;
}

//----------------------------------------------------------------//
// lua: fitter:insertAnchor ( anchor )
int KGECameraFitter2D::_insertAnchor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "UU" )
	KGECameraAnchor2D* anchor = state.GetObjectArg < KGECameraAnchor2D >( 2, true );
	// A missing anchor is ignored, and inserting the same one twice has no further effect.
	if ( anchor ) {
		self->AddAnchor ( *anchor );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:removeAnchor ( anchor )
int KGECameraFitter2D::_removeAnchor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "UU" )
	KGECameraAnchor2D* anchor = state.GetObjectArg < KGECameraAnchor2D >( 2, true );
	if ( anchor ) {
		self->RemoveAnchor ( *anchor );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:setBounds ([ x0, y0, x1, y1 ])
// Anything but four numbers turns the bounds off.
int KGECameraFitter2D::_setBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )

	if ( state.CheckArgTypes ( 2, "NNNN", true )) {
		// Setting the rectangle also switches the mode bit on, so no separate setFitMode call is
		// needed.
		self->mBounds = state.ReadRect ( 2 );
		self->mFittingMode |= FITTING_MODE_APPLY_BOUNDS;
	}
	else {
		// The old rectangle is kept, so setting the bit again through setFitMode brings the same
		// bounds back.
		self->mFittingMode &= ~FITTING_MODE_APPLY_BOUNDS;
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:setCamera ([ camera ])
int KGECameraFitter2D::_setCamera ( lua_State* L ) {
	// With no camera held, updates still compute the fit and the target but move nothing.
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	self->mCamera.Set ( *self, state.GetObjectArg < KGETransform >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:setDamper ([ damper ])
int KGECameraFitter2D::_setDamper ( lua_State* L ) {
	// Stored as given; the range 0 to 1 is enforced when the camera is moved.
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	self->mDamper = state.ValueOr < float >( 2, 0.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:setFitLoc ([ x, y, snap ])
// Takes the location from the script: the anchors no longer apply.
int KGECameraFitter2D::_setFitLoc ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )

	self->mFitLoc.mX = state.ValueOr < float >( 2, 0.0f );
	self->mFitLoc.mY = state.ValueOr < float >( 3, 0.0f );
	// With this bit left on, the next UpdateFit could overwrite the script's location. Clearing it
	// also stops the scale from following the anchors.
	self->mFittingMode &= ~FITTING_MODE_APPLY_ANCHORS;
	// Recomputed at once, so that the snap below and a following getTargetLoc see the new value
	// with the bounds applied.
	self->UpdateTarget ();

	KGETransform* camera = self->mCamera.Get ();
	if ( camera && state.ValueOr < bool >( 4, false )) {
		// Snaps only the location; the scale still eases in through the damped updates.
		self->SnapLoc ( *camera );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:setFitMode ([ mask ])
// The bits are added to the mode.
int KGECameraFitter2D::_setFitMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	self->mFittingMode |= state.ValueOr < u32 >( 2, FITTING_MODE_DEFAULT );
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:setFitScale ([ scale, snap ])
// Takes the scale from the script: the anchors no longer apply.
int KGECameraFitter2D::_setFitScale ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )

	self->mFitScale = state.ValueOr < float >( 2, 1.0f );
	// Cleared for the same reason as in setFitLoc, and the location stops following the anchors
	// too.
	self->mFittingMode &= ~FITTING_MODE_APPLY_ANCHORS;
	// The bounds may change both parts of the target, so the scale snapped below can be smaller
	// than the one passed in.
	self->UpdateTarget ();

	KGETransform* camera = self->mCamera.Get ();
	if ( camera && state.ValueOr < bool >( 3, false )) {
		self->SnapScale ( *camera );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:setMin ([ minimum ])
int KGECameraFitter2D::_setMin ( lua_State* L ) {
	// The minimum applies to width and height alike; zero or a negative number turns it off in
	// GetAnchorRect.
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	self->mMin = state.ValueOr < float >( 2, 0.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:setViewport ([ viewport ])
int KGECameraFitter2D::_setViewport ( lua_State* L ) {
	// Until a usable viewport is set, neither the anchors nor a new fit from a script changes the
	// target.
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )
	self->mViewport.Set ( *self, state.GetObjectArg < KGEViewport >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: fitter:snapToTarget ([ camera ])
int KGECameraFitter2D::_snapToTarget ( lua_State* L ) {
	KGE_LUA_SETUP ( KGECameraFitter2D, "U" )

	KGETransform* camera = state.GetObjectArg < KGETransform >( 2, true );
	// A camera passed in takes precedence over the fitter's own, so another transform can be
	// placed at the target without being attached.
	if ( !camera ) {
		camera = self->mCamera.Get ();
	}
	if ( camera ) {
		// Uses the target as last computed: anchors moved since then count only after the next
		// update.
		self->SnapLoc ( *camera );
		self->SnapScale ( *camera );
	}
	return 0;
}
