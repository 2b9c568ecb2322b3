/*
 * Deforms a mesh by a palette of bone matrices and draws extra index buffers over the same
 * vertices. Scripts fill the joint table first, parents before children, then the skin joints,
 * which store indices into that table. PrepareSkin turns the transforms' current poses into bind
 * matrices and sizes the palette; while the palette is empty, UpdatePalette does nothing. A draw
 * refreshes the palette from the current world matrices, hands it to the device, and draws the
 * main mesh and then the visible subsets. Reserving joints or skin joints empties the palette, so
 * PrepareSkin has to run again afterwards.
 */
#include "kgecore/deck/KGESkinnedMesh.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEIndexBuffer.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEShaderUniform.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/space/KGETransform.h"

namespace {

const char* const DRAW_SUBSET_NAME = "KGESkinnedMesh::OnDrawIndexed";
// Pi / 180: a rotation of 90 becomes about 1.5708 radians.
const float DEGREES_TO_RADIANS = 0.017453292f;

//----------------------------------------------------------------//
// The transform's own location, rotation and scale, without its parents.
USAffine3D LocalPose ( const KGETransform& transform ) {
	const KGEAttrVec3D& scale = transform.GetScl ();
	const KGEAttrVec3D& rot = transform.GetRot ();
	const KGEAttrVec3D& loc = transform.GetLoc ();
	USAffine3D pose;
	pose.SetScaleRotateTranslate (
		scale.mX, scale.mY, scale.mZ,
		rot.mX * DEGREES_TO_RADIANS, rot.mY * DEGREES_TO_RADIANS, rot.mZ * DEGREES_TO_RADIANS,
		loc.mX, loc.mY, loc.mZ
	);
	return pose;
}

} // namespace

// Tied to the shader's own limit, so a palette of this size still fits if that limit changes.
const u32 KGESkinnedMesh::MAX_SKIN_JOINTS = KGEShaderUniform::MAX_BONES;

//================================================================//
// KGESkinnedMesh
//================================================================//

//----------------------------------------------------------------//
// The first joint following the transform, or -1.
int KGESkinnedMesh::FindJoint ( const KGETransform* transform ) const {
	// Null must not be searched for: a reserved slot that is not yet set holds a null transform
	// and would match, giving a joint without a parent a false one.
	if ( !transform ) return -1;
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		if ( this->mJoints [ i ].mTransform.Get () == transform ) return ( int )i;
	}
	return -1;
}

//----------------------------------------------------------------//
// The transform joint j follows; null for none, also for a skin joint's
// index left from a larger joint table.
KGETransform* KGESkinnedMesh::JointTransform ( int j ) const {
	// A slot in range that SetJoint has not filled gives null too, so callers need only one test.
	return (( j >= 0 ) && (( u32 )j < this->mJoints.Size ())) ? this->mJoints [ j ].mTransform.Get () : nullptr;
}

//----------------------------------------------------------------//
bool KGESkinnedMesh::IsSubsetVisible ( u32 index ) const {
	return ( index < this->mSubsets.Size ()) && this->mSubsets [ index ].mVisible;
}

//----------------------------------------------------------------//
KGESkinnedMesh::KGESkinnedMesh () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEMesh )
	RTTI_END

	this->mDefaultShader = KGEShaderMgr::SKINNED_MESH_SHADER;
}

//----------------------------------------------------------------//
KGESkinnedMesh::~KGESkinnedMesh () {
	// The pointers are let go through Set, which is handed this mesh, so it is done here while the
	// mesh and its arrays still exist.
	this->ReleaseJoints ();
	this->mPalette.Clear ();
	this->ReleaseSubsets ();
	this->mSkinJoints.Clear ();
}

//----------------------------------------------------------------//
// The palette goes to the shader before the main draw; the subsets follow
// over the same vertices, each with its own texture, the last of which
// stays bound.
void KGESkinnedMesh::OnDrawIndexed ( KGEGfxDevice& device, u32 index ) {

	this->UpdatePalette ();
	// Before PrepareSkin, or with no skin joints, there is nothing to send; the main mesh is drawn
	// all the same.
	if ( this->mPalette.Size ()) {
		device.SetShaderBones ( this->mPalette.Data (), this->mPalette.Size ());
	}
	KGEMesh::OnDrawIndexed ( device, index );

	// The deck index plays no part in choosing subsets: all that are visible and complete are
	// drawn, in table order.
	for ( u32 i = 0; i < this->mSubsets.Size (); ++i ) {
		KGEMeshSubset& subset = this->mSubsets [ i ];
		KGEIndexBuffer* indexBuffer = subset.mIndexBuffer.Get ();
		// A reserved slot starts out visible but has no buffer or texture until SetSubset fills
		// it, so the flag alone is not enough.
		if ( !( subset.mVisible && indexBuffer && subset.mTexture.Get ())) continue;
		// A buffer that fails to bind costs only its own subset, and its texture is not applied.
		if ( !indexBuffer->Bind ()) continue;
		device.ApplyGfxState ( subset.mTexture.Get ());
		this->DrawElements ( device, *indexBuffer, DRAW_SUBSET_NAME, 0, indexBuffer->GetIndexCount ());
	}
}

//----------------------------------------------------------------//
// The bind pose from each joint's own pose and the parents before it. A
// joint naming a later parent is bound as a root, and a bind pose that
// cannot be inverted (a zero scale) leaves its skin joints the identity;
// both are logged.
void KGESkinnedMesh::PrepareSkin () {

	// Table order matters: a parent's matrix must already be in model coordinates when its child
	// is multiplied by it. With no rotation and unit scale, a root at x = 10 and a child at its
	// own x = 5 give the child a bind position of x = 15.
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		KGEMeshJoint& joint = this->mJoints [ i ];
		// No joint can have an unfilled slot as its parent, since FindJoint matches only slots
		// with a transform.
		if ( !joint.mTransform.Get ()) continue;

		joint.mBindMtx = LocalPose ( *joint.mTransform.Get ());
		// Equality catches a joint given as its own parent. A later parent's matrix has not been
		// computed in this pass, so it would be the identity or a leftover from an earlier run.
		// The message counts joints from 1, as scripts do.
		if ( joint.mParent >= ( int )i ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESkinnedMesh: joint %u names joint %d, listed after it, as its parent; it is bound as a root", i + 1, joint.mParent + 1 );
		}
		else if ( joint.mParent >= 0 ) {
			// The first operand applies first: the joint's own pose, then its parent's.
			joint.mBindMtx.Multiply ( joint.mBindMtx, this->mJoints [ joint.mParent ].mBindMtx );
		}
	}

	// One entry for each skin joint. UpdatePalette relies on the two sizes being equal, and starts
	// working once this is not empty.
	this->mPalette.Init ( this->mSkinJoints.Size ());
	for ( u32 i = 0; i < this->mSkinJoints.Size (); ++i ) {
		KGESkinJoint& skinJoint = this->mSkinJoints [ i ];
		// UpdatePalette passes over an entry without a joint, which then keeps this identity and
		// leaves vertices where they are.
		this->mPalette [ i ].Ident ();
		skinJoint.mInvBindMtx.Ident ();

		int j = skinJoint.mJoint;
		if ( !this->JointTransform ( j )) continue;
		if ( !skinJoint.mInvBindMtx.Inverse ( this->mJoints [ j ].mBindMtx )) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESkinnedMesh: the bind pose of joint %d cannot be inverted (a zero scale?); skin joint %u follows it unbound", j + 1, i + 1 );
			// Set again, so that whatever a failed inversion left in the matrix does not matter.
			skinJoint.mInvBindMtx.Ident ();
		}
	}
}

//----------------------------------------------------------------//
void KGESkinnedMesh::ReleaseJoints () {
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		this->mJoints [ i ].mTransform.Set ( *this, nullptr );
	}
	this->mJoints.Clear ();
}

//----------------------------------------------------------------//
void KGESkinnedMesh::ReleaseSubsets () {
	for ( u32 i = 0; i < this->mSubsets.Size (); ++i ) {
		this->mSubsets [ i ].mIndexBuffer.Set ( *this, nullptr );
		this->mSubsets [ i ].mTexture.Set ( *this, nullptr );
	}
	this->mSubsets.Clear ();
}

//----------------------------------------------------------------//
bool KGESkinnedMesh::ReserveJoints ( u32 count ) {

	// Tested before anything is released, so a refused count leaves the old joints and palette in
	// use.
	if ( count > MAX_JOINTS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESkinnedMesh: %u joints asked for, at most %u can be reserved", count, MAX_JOINTS );
		return false;
	}
	// Skin joints keep their indices: one that followed slot 3 will follow whatever transform is
	// next put in slot 3, until it is set again.
	this->ReleaseJoints ();
	this->mJoints.Init ( count );
	this->mPalette.Clear ();
	return true;
}

//----------------------------------------------------------------//
// The whole palette reaches the shader, which holds MAX_SKIN_JOINTS.
void KGESkinnedMesh::ReserveSkinJoints ( u32 count ) {

	if ( count > MAX_SKIN_JOINTS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESkinnedMesh: %u skin joints asked for; the bone palette holds %u, and so many are reserved", count, MAX_SKIN_JOINTS );
		count = MAX_SKIN_JOINTS;
	}
	this->mSkinJoints.Init ( count );
	// Needed for memory safety as well: UpdatePalette indexes the palette by the number of skin
	// joints, so a palette left from a smaller table would be overrun. Empty, it stops the update
	// until PrepareSkin sizes it anew.
	this->mPalette.Clear ();
}

//----------------------------------------------------------------//
bool KGESkinnedMesh::ReserveSubsets ( u32 count ) {

	if ( count > MAX_SUBSETS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESkinnedMesh: %u subsets asked for, at most %u can be reserved", count, MAX_SUBSETS );
		return false;
	}
	this->ReleaseSubsets ();
	this->mSubsets.Init ( count );
	return true;
}

//----------------------------------------------------------------//
void KGESkinnedMesh::SetJoint ( u32 index, KGETransform* transform, KGETransform* parent ) {

	// A null transform changes nothing, so a slot cannot be emptied this way; ReserveJoints does
	// that.
	if (( index >= this->mJoints.Size ()) || !transform ) return;
	KGEMeshJoint& joint = this->mJoints [ index ];
	joint.mTransform.Set ( *this, transform );
	// The parent is looked up now, among the joints set so far. If it is added later, this stays
	// -1 and the joint is bound as a root without a message.
	joint.mParent = this->FindJoint ( parent );
	joint.mBindMtx.Ident ();
}

//----------------------------------------------------------------//
void KGESkinnedMesh::SetSkinJoint ( u32 index, KGETransform* transform ) {

	if (( index >= this->mSkinJoints.Size ()) || !transform ) return;
	KGESkinJoint& skinJoint = this->mSkinJoints [ index ];
	// The joint must already be in the table; otherwise this is -1 and the palette entry follows
	// nothing.
	skinJoint.mJoint = this->FindJoint ( transform );
	// The real inverse comes from PrepareSkin, so a skin joint changed after it needs another run.
	skinJoint.mInvBindMtx.Ident ();
}

//----------------------------------------------------------------//
void KGESkinnedMesh::SetSubset ( u32 index, KGEIndexBuffer* indexBuffer, KGEGfxState* texture, bool visible ) {

	if (( index >= this->mSubsets.Size ()) || !indexBuffer || !texture ) return;
	KGEMeshSubset& subset = this->mSubsets [ index ];
	subset.mIndexBuffer.Set ( *this, indexBuffer );
	subset.mTexture.Set ( *this, texture );
	subset.mVisible = visible;
}

//----------------------------------------------------------------//
void KGESkinnedMesh::ShowSubset ( u32 index, bool visible ) {
	if ( index < this->mSubsets.Size ()) {
		this->mSubsets [ index ].mVisible = visible;
	}
}

//----------------------------------------------------------------//
// palette [ i ] = root world-to-local · joint local-to-world · inverse bind;
// entries whose joint is missing keep their value.
void KGESkinnedMesh::UpdatePalette () {

	KGETransform* rootJoint = this->JointTransform ( 0 );
	// Joint 0 is the reference for the whole palette; without its transform the entries stay as
	// they were.
	if ( !( this->mPalette.Size () && rootJoint )) return;
	const USAffine3D& root = rootJoint->GetWorldToLocalMtx ();

	for ( u32 i = 0; i < this->mSkinJoints.Size (); ++i ) {
		const KGESkinJoint& skinJoint = this->mSkinJoints [ i ];
		KGETransform* transform = this->JointTransform ( skinJoint.mJoint );
		if ( !transform ) continue;

		USAffine3D& entry = this->mPalette [ i ];
		// Along one axis, without rotation or scale: a joint bound at 5, now at world 107 under a
		// root at world 100, gives -5 + 107 - 100 = 2, so its vertices move by 2. For the root
		// itself the two world matrices cancel, leaving just its inverse bind.
		entry.Multiply ( skinJoint.mInvBindMtx, transform->GetLocalToWorldMtx ());
		entry.Multiply ( entry, root );
	}
}

//================================================================//
// KGESkinnedMesh: Lua
//================================================================//

//----------------------------------------------------------------//
void KGESkinnedMesh::RegisterClassTable ( KGELuaState& state ) {
	KGEMesh::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGESkinnedMesh::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEMesh::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "isSubsetVisible",    _isSubsetVisible },
		{ "prepareSkin",        _prepareSkin },
		{ "reserveJoints",      _reserveJoints },
		{ "reserveSkinJoints",  _reserveSkinJoints },
		{ "reserveSubsets",     _reserveSubsets },
		{ "setJoint",           _setJoint },
		{ "setSkinJoint",       _setSkinJoint },
		{ "setSubset",          _setSubset },
		{ "showSubset",         _showSubset },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: visible = mesh:isSubsetVisible ( index )
// False for an index out of range.
int KGESkinnedMesh::_isSubsetVisible ( lua_State* L ) {
	// Lua counts from 1: index 1 becomes 0, while 0 wraps to 4294967295, beyond any table size
	// allowed here, and fails the range test. The other index arguments below work the same way.
	KGE_LUA_SETUP ( KGESkinnedMesh, "UN" )
	state.PushBool ( self->IsSubsetVisible ( state.ValueOr < u32 >( 2, 0 ) - 1 ));
	return 1;
}

//----------------------------------------------------------------//
// lua: mesh:prepareSkin ()
int KGESkinnedMesh::_prepareSkin ( lua_State* L ) {
	// Call this after the joints and skin joints are set and while the transforms still stand in
	// the bind pose.
	KGE_LUA_SETUP ( KGESkinnedMesh, "U" )
	self->PrepareSkin ();
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:reserveJoints ( count )
// Drops the palette: nothing is skinned until prepareSkin runs again.
int KGESkinnedMesh::_reserveJoints ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESkinnedMesh, "UN" )
	self->ReserveJoints ( state.ValueOr < u32 >( 2, 0 ));
	// The script is not told of a refused count; only the log shows it.
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:reserveSkinJoints ( count )
int KGESkinnedMesh::_reserveSkinJoints ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESkinnedMesh, "UN" )
	self->ReserveSkinJoints ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:reserveSubsets ( count )
int KGESkinnedMesh::_reserveSubsets ( lua_State* L ) {
	// Subsets set earlier are dropped even if the count is unchanged, unless it is refused.
	KGE_LUA_SETUP ( KGESkinnedMesh, "UN" )
	self->ReserveSubsets ( state.ValueOr < u32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setJoint ( index, transform [, parent ])
// A parent that is no transform counts as none, silently.
int KGESkinnedMesh::_setJoint ( lua_State* L ) {
	// For example, setJoint ( 1, hip ) and then setJoint ( 2, knee, hip ) store parent 0 for the
	// second joint.
	KGE_LUA_SETUP ( KGESkinnedMesh, "UNU" )
	self->SetJoint ( state.ValueOr < u32 >( 2, 0 ) - 1, state.GetObjectArg < KGETransform >( 3, true ), state.GetObjectArg < KGETransform >( 4, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setSkinJoint ( index, transform )
int KGESkinnedMesh::_setSkinJoint ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESkinnedMesh, "UNU" )
	self->SetSkinJoint ( state.ValueOr < u32 >( 2, 0 ) - 1, state.GetObjectArg < KGETransform >( 3, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setSubset ( index, indexBuffer, texture [, visible ])
// The texture is an existing one or one loaded from argument 4; nothing is
// loaded for a subset that would not be set.
int KGESkinnedMesh::_setSubset ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESkinnedMesh, "UNUU" )
	u32 index = state.ValueOr < u32 >( 2, 0 ) - 1;
	KGEIndexBuffer* indexBuffer = state.GetObjectArg < KGEIndexBuffer >( 3, true );
	if (( index >= self->mSubsets.Size ()) || !indexBuffer ) return 0;
	KGEGfxState* texture = KGETexture::TextureFromLuaArg ( state, 4 );
	// Without argument 5 the subset is shown, even if the slot was hidden before. A null texture
	// makes SetSubset leave the slot as it was.
	self->SetSubset ( index, indexBuffer, texture, state.ValueOr < bool >( 5, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:showSubset ( index [, visible ])
int KGESkinnedMesh::_showSubset ( lua_State* L ) {
	// Hiding takes an explicit false; without argument 3 the subset is shown.
	KGE_LUA_SETUP ( KGESkinnedMesh, "UN" )
	self->ShowSubset ( state.ValueOr < u32 >( 2, 0 ) - 1, state.ValueOr < bool >( 3, true ));
	return 0;
}
