/*
 * Runs one particle system as a scene prop: a parameter set is bound from Lua, an instance is made
 * for it in the particle manager, and the instance's live particles are drawn as indexed quads.
 * Each update on the main thread takes in the camera, view-projection matrix, transform, scale and
 * fade, and starts the instance once a start is due. A vertex fill follows, either as a job or
 * inside the draw, and a flag cleared by the update keeps it to one fill per update. Before
 * anything frees the vertex block or replaces the instance, outstanding fills must be settled,
 * because they read the same state.
 */
#include "QNEffects/Inc/ParticleManager.h"
#include "QNEffects/Inc/QNParticleSystemData.h"
#include "QNEffects/Src/Core/Common.h"
#include "QNEffects/Src/QNEffects.h"
#include "QNEffects/Src/QNParticleSystem.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "kgecore/scene/KGECamera.h"
#include "kgecore/scene/KGELayer.h"
#include "uslscore/profile/USProfilerScope.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

USProfilerZone sDrawZone ( "QNParticleSystem::Draw" );
USProfilerZone sFillZone ( "QNParticleSystem::AsyncBufferUpdate" );

// Pi / 180, so 180 degrees becomes about 3.14159 radians.
constexpr float kfDegreesToRadians = 0.017453292f;

//================================================================//
// ParticleShaderNames
//================================================================//
// The permutation and shader value names of the particle shaders'
// contract, interned once.
struct ParticleShaderNames {
	// The upper-case names select shader permutations, the ones starting with g_ are uniform
	// values, and the last labels the GPU timing zone. They must match the names the shaders use,
	// letter for letter.
	USHashedString  mRotation           { "ROTATION" };
	USHashedString  mBillboard          { "BILLBOARDORIENTATION" };
	USHashedString  mLightingModel      { "LIGHTINGMODEL" };
	USHashedString  mLightingNormal     { "LIGHTINGNORMAL" };
	USHashedString  mAnimation          { "ANIMATION" };
	USHashedString  mUVDisplacement     { "UVDISPLACEMENT" };
	USHashedString  mPivot              { "g_vParticlePivot" };
	USHashedString  mProportional       { "g_vProportionalVelocity" };
	USHashedString  mBillboardNormal    { "g_vBillboardNormal" };
	USHashedString  mBillboardUp        { "g_vBillboardUp" };
	USHashedString  mRotation3D         { "g_fParticle3DRotation" };
	USHashedString  mLightTop           { "g_vLightColorTop" };
	USHashedString  mLightBottom        { "g_vLightColorBottom" };
	USHashedString  mAnimFrames         { "g_ParticleAnimFrames" };
	USHashedString  mScale              { "g_vScale" };
	USHashedString  mParticleToWorld    { "g_vParticleToWorld" };
	USHashedString  mGpuCategory        { "QNParticleSystem" };
};

// Built on the first call and not during static initialization, so interning the strings does not
// depend on the order in which other translation units set up their globals.
const ParticleShaderNames& Names () {
	static const ParticleShaderNames names;
	return names;
}

//----------------------------------------------------------------//
Quaternion FromEulerDegrees ( const USMetaVec3D < float >& angles ) {
	Quaternion q;
	q.FromEuler ( ToVector3D ( angles ));
	return q;
}

//----------------------------------------------------------------//
bool IsPlayingOrStopping ( const ParticleSystemInstance& instance ) {
	// A stopping instance still counts: after a stop that is not immediate, the remaining
	// particles have to be filled and drawn until they run out.
	s32 state = instance.GetState ();
	return ( state == ParticleSystemInstance::kSTATE_Playing ) || ( state == ParticleSystemInstance::kSTATE_Stopping );
}

//----------------------------------------------------------------//
void SetVec ( KGEMaterial& material, const USHashedString& name, const float* values, u32 count ) {
	// Callers pass the address of a vector's first component, so count components must lie next to
	// each other in memory as plain floats.
	material.SetShaderValueVec ( name, values, count );
}

//----------------------------------------------------------------//
// A switch named by an enumeration's value; a value beyond the names is
// logged and sets nothing.
void SetEnumSwitch ( KGEMaterial& material, const USHashedString& name, u32 enumeration, u32 value ) {
	// A zero hash is taken as the sign that the enumeration has no name for the value. Since
	// ApplyPermutations resets the material first, leaving the switch out means it stays unset and
	// does not keep an old option.
	USHashedString option = QNParticleSystemData::GetEnumName ( enumeration, value );
	if ( !option.GetHash ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "QNParticleSystem: %s has no option %u; the switch is left out", name.GetText (), value );
		return;
	}
	material.SetPermutationSwitch ( name, option );
}

} // namespace

//================================================================//
// QNParticleSystem
//================================================================//

//----------------------------------------------------------------//
// Orientation values (QNParticleSystemData::BILLBOARDORIENTATION_*) pick
// the values their shaders read.
void QNParticleSystem::ApplyPermutations ( KGEMaterial& material, const ParticleSystemParams& params ) {

	typedef QNParticleSystemData Data;
	const ParticleShaderNames& names = Names ();
	// The branches below only turn switches on. Without this reset, an option chosen by earlier
	// parameters would stay active after the set changed.
	material.ResetPermutationState ();

	// Squared length, which spares a square root. The threshold of 0.00001 matches a length of
	// about 0.0032: an initial rotation of (0.003, 0) gives 0.000009 and counts as none, while
	// (0.004, 0) gives 0.000016 and counts.
	const float rotation2 = ( params.m_initialRotation.mX * params.m_initialRotation.mX ) + ( params.m_initialRotation.mY * params.m_initialRotation.mY );
	// Any one source of rotation is enough: a starting angle, a rotation speed or rotation taken
	// from the flow. With none of them the cheaper permutation without rotation is used.
	if (( rotation2 > 0.00001f ) || params.m_rotationSpeed.IsSignificant () || params.m_goalUseFlowRotation ) {
		material.SetPermutationFlag ( names.mRotation, true );
	}
	const u32 orientation = params.m_billboardOrientation;
	if ( orientation != Data::BILLBOARDORIENTATION_None ) {
		SetEnumSwitch ( material, names.mBillboard, Data::ENUM_BILLBOARDORIENTATION, orientation );
	}
	// The normal option is meaningful only with a lighting model, so both switches are set
	// together or not at all. The light colors further down follow the same condition.
	if ( params.m_lightingModel != Data::LIGHTINGMODEL_None ) {
		SetEnumSwitch ( material, names.mLightingModel, Data::ENUM_LIGHTINGMODEL, params.m_lightingModel );
		SetEnumSwitch ( material, names.mLightingNormal, Data::ENUM_LIGHTINGNORMAL, params.m_lightingNormal );
	}
	if ( params.m_animationType != Data::ANIMATION_None ) {
		SetEnumSwitch ( material, names.mAnimation, Data::ENUM_ANIMATION, params.m_animationType );
	}
	if ( params.m_uvDisplacementType != Data::UVDISPLACEMENT_None ) {
		SetEnumSwitch ( material, names.mUVDisplacement, Data::ENUM_UVDISPLACEMENT, params.m_uvDisplacementType );
	}

	SetVec ( material, names.mPivot, &params.m_pivotLocation.mX, 2 );
	if ( orientation == Data::BILLBOARDORIENTATION_ProportionalVelocity ) {
		SetVec ( material, names.mProportional, &params.m_proportionalVelocity.mX, 2 );
	}
	// Both fixed axis modes need a basis around the axis, which is worked out once here for the
	// whole set and not per vertex.
	if (( orientation == Data::BILLBOARDORIENTATION_FixedAxis ) || ( orientation == Data::BILLBOARDORIENTATION_FixedAxisVelocity )) {
		Vector3D n = ToVector3D ( params.m_billboardAxis );
		n.Normalize ();
		Vector3D u = { 0.0f, 1.0f, 0.0f };
		// Close to the Y axis, within about 0.8 degrees, the cross product with (0, 1, 0) would
		// shrink towards zero and give no usable direction. Tilting the helper a little along Z
		// keeps the two vectors apart.
		if ( std::fabs ( n.y ) > 0.9999f ) {
			u.Set ( 0.0f, 1.0f, 0.1f );
			u.Normalize ();
		}
		Vector3D nu, up;
		// The first product is at right angles to the axis and the helper; the second turns that
		// back into the plane of both, at right angles to the axis. An axis of (1, 0, 0) gives an
		// up vector of (0, -1, 0).
		n.Cross ( u, nu );
		n.Cross ( nu, up );
		SetVec ( material, names.mBillboardNormal, &n.x, 3 );
		SetVec ( material, names.mBillboardUp, &up.x, 3 );
	}
	if ( orientation == Data::BILLBOARDORIENTATION_Rotation3D ) {
		// The parameter is kept in degrees and the shader value is in radians: 90 becomes about
		// 1.5708.
		const float radians = params.m_rotation3D * kfDegreesToRadians;
		SetVec ( material, names.mRotation3D, &radians, 1 );
	}
	if ( params.m_lightingModel != Data::LIGHTINGMODEL_None ) {
		// Scaled on copies, so the colors in the parameter set keep their values and the intensity
		// is not multiplied in again the next time.
		USMetaVec3D < float > top = params.m_lightColorTop;
		top.Scale ( params.m_lightColorTopIntensity );
		USMetaVec3D < float > bottom = params.m_lightColorBottom;
		bottom.Scale ( params.m_lightColorBottomIntensity );
		SetVec ( material, names.mLightTop, &top.mX, 3 );
		SetVec ( material, names.mLightBottom, &bottom.mX, 3 );
	}
	if ( params.m_animationType != Data::ANIMATION_None ) {
		SetVec ( material, names.mAnimFrames, &params.m_animFrames.mX, 3 );
	}
}

//----------------------------------------------------------------//
// The prop's graphics state; the resource itself has nothing to bind.
bool QNParticleSystem::ApplyState () {
	this->LoadGfxState ();
	return false;
}

//----------------------------------------------------------------//
// Runs on a pool worker, or where the fill was waited for.
void QNParticleSystem::AsyncBufferUpdate () {

	USProfilerScope scope ( sFillZone );
	// A fill skipped here is not lost: Draw settles the job and then calls the same fill, which
	// does the work if the filled flag is still clear.
	if ( this->CanFill ()) {
		this->FillVertices ();
	}
}

//----------------------------------------------------------------//
void QNParticleSystem::BuildIndices ( u16* indices, u32 particles ) {

	// Two triangles share the diagonal between corners 0 and 2. With four records per particle,
	// particle 1 gets the indices 4, 5, 6, 6, 7, 4.
	static const u16 sCorners [ kuIndicesPerParticle ] = { 0, 1, 2, 2, 3, 0 };
	for ( u32 i = 0; i < particles; ++i ) {
		for ( u32 k = 0; k < kuIndicesPerParticle; ++k ) {
			// Indices are 16 bits wide, so the highest record number must not exceed 65535; at
			// four records each that allows 16384 particles.
			indices [ i * kuIndicesPerParticle + k ] = ( u16 )( i * ParticleVertexRecord::kuPerParticle + sCorners [ k ]);
		}
	}
}

//----------------------------------------------------------------//
bool QNParticleSystem::CanFill () {

	// Written as a negated comparison so that an intensity that is not a number is turned away as
	// well as zero and negative ones. Draw applies the same tests, so a job does not fill a block
	// that the draw would skip.
	if ( g_bDebugDisableParticles || !this->IsVisible () || !( this->mIntensity > 0.0f )) return false;
	ParticleSystemInstance* instance = this->FindInstance ();
	return instance && IsPlayingOrStopping ( *instance );
}

//----------------------------------------------------------------//
float QNParticleSystem::ComputeFade ( const ParticleSystemParams& params, const USMetaVec3D < float >& point ) const {

	float fade = 1.0f;
	switch ( params.m_fadeType ) {

		case QNParticleSystemData::kFADE_Constant:
			// A strength of 0.3 leaves a fade of 0.7, whatever the distance.
			fade = Clamp01 ( 1.0f - params.m_fadeStrength );
			break;

		case QNParticleSystemData::kFADE_CameraDistance:
		case QNParticleSystemData::kFADE_CameraDistanceZ: {
			const float range = params.m_fadeDistanceFar - params.m_fadeDistanceNear;
			// When the far distance is not beyond the near one, the factor is zero. The ramp then
			// stays at its start and the distance takes nothing off the fade, and there is no
			// division by zero.
			const float inv = range > 0.0f ? 1.0f / range : 0.0f;
			USMetaVec3D < float > d = this->mCameraPos;
			d.Sub ( point );
			// The Z variant measures only the height difference along the world's Z axis and
			// ignores how far the camera is to the side.
			const float dist = params.m_fadeType == QNParticleSystemData::kFADE_CameraDistance ? d.Length () : std::fabs ( d.mZ );
			// With near 10, far 20 and strength 0.5, a distance of 15 is halfway along the ramp
			// and gives 1 - 0.5 * 0.5 = 0.75. Below 10 the result is 1, beyond 20 it is 0.5.
			fade = 1.0f - Clamp01 (( dist - params.m_fadeDistanceNear ) * inv ) * params.m_fadeStrength;
			break;
		}
	}
	// With the direction flag off the ramp is mirrored, so the 0.75 of the example above turns
	// into 0.25.
	return params.m_fadeDirection ? fade : 1.0f - fade;
}

//----------------------------------------------------------------//
u32 QNParticleSystem::ComputeWorldBounds ( USBox& box ) {

	ParticleSystemInstance* instance = this->FindInstance ();
	// The box is left untouched on this path, so callers must check the status before reading it.
	if ( !( instance && ( this->GetSystemFlags () & FLAG_STARTED ) && ( instance->m_activeParticles > 0 ))) return BOUNDS_GLOBAL;

	// Both Z ends are held at least one unit below the camera's Z: with the camera at 100, a top
	// of 120 becomes 99. The camera position is the one stored by the last Update.
	const float limit = this->mCameraPos.mZ - 1.0f;
	const Vector4D& lo = instance->m_bounds.min;
	const Vector4D& hi = instance->m_bounds.max;
	// The simulation keeps its bounds in particle units, hence the conversion of each corner; the
	// cap on Z is applied afterwards, in world units.
	USMetaVec3D < float > min = { lo.x * kfParticleToWorld, lo.y * kfParticleToWorld, std::min ( lo.z * kfParticleToWorld, limit )};
	USMetaVec3D < float > max = { hi.x * kfParticleToWorld, hi.y * kfParticleToWorld, std::min ( hi.z * kfParticleToWorld, limit )};
	box.InitPoint ( min );
	box.GrowToPoint ( max );
	box.Bless ();
	return BOUNDS_OK;
}

//----------------------------------------------------------------//
void QNParticleSystem::DeleteOnGPU () {
	// Deletes the buffer at once, whereas ReleaseGraphics queues the deletion when there is a
	// device. The zeroed name makes EnsureIndexBuffer generate a new buffer and build the indices
	// again at the next draw.
	if ( this->mIndexBuffer ) {
		KGERenderState::DeleteBuffers ( 1, &this->mIndexBuffer );
	}
	this->mIndexBuffer = 0;
	this->FreeVertices ();
}

//----------------------------------------------------------------//
// A particle system draws no deck: one given to it is reported once and
// left alone.
void QNParticleSystem::Draw ( s32 ) {

	if ( g_bDebugDisableParticles ) return;
	if ( this->mDeck.Get ()) {
		this->ReportDeck ();
	}
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	ParticleSystemInstance* instance = this->FindInstance ();
	if ( !( device && this->IsVisible () && ( this->mIntensity > 0.0f ) && instance && IsPlayingOrStopping ( *instance ))) return;
	if ( !this->Bind ()) return;

	USProfilerScope scope ( sDrawZone );
	KGEGpuZoneScope gpuZone ( Names ().mGpuCategory, this->GetDebugName ());

	// A worker may still be writing the vertex block. Only after this wait can the draw read it,
	// or fill it itself if the job did nothing.
	this->SettleBufferUpdate ();
	this->FillVertices ();
	// Has to follow the fill, because a change of capacity there sets the new particle count and
	// clears the flag that marks the indices as built.
	this->EnsureIndexBuffer ();
	this->DrawParticles ( *device, *instance );
}

//----------------------------------------------------------------//
// One indexed draw of the live particles, in record order.
void QNParticleSystem::DrawParticles ( KGEGfxDevice& device, ParticleSystemInstance& instance ) {

	const u32 maxNumParticles = instance.m_maxParticles;
	const u32 numActiveParticles = instance.m_activeParticles;
	KGE_ASSERT ( numActiveParticles <= maxNumParticles );
	// The count is also held to the capacity for which the vertex block and the indices were made,
	// so the draw cannot read past the end of either.
	const u32 n = std::min ({ numActiveParticles, maxNumParticles, this->mMaxParticleCount });
	const u32 indexCount = n * kuIndicesPerParticle;
	KGEVertexFormat* format = VertexFormat ();
	// Covers a system without live particles, a failed allocation, a missing vertex format and
	// indices that could not be built; in each case nothing is drawn and no device state has been
	// touched yet.
	if ( !( indexCount && this->mVertices && format && ( this->GetSystemFlags () & FLAG_INDICES_BUILT ))) return;

	device.ClearVertexFormat ();
	KGEMaterial* material = this->mMaterial.Get ();
	if ( material && instance.m_systemData ) {
		this->LoadMaterialValues ( *material, *instance.m_systemData );
	}
	this->ApplyState ();
	device.SetVertexFormat ( format, this->mVertices, false );
	// The emitter was already placed with the prop's transform in UpdateInstance. Applying that
	// transform again here would move the particles twice.
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_WORLD );
	device.SetUVTransformIdentity ();
	KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, this->mIndexBuffer );

	device.BeginDrawCall ( "QNParticleSystem::Draw", 0 );
	zl_gpu_begin_draw_call ( KGEGpuEventSink::EVENT_DRAW_ELEMENTS, GL_TRIANGLES, indexCount );
	// The next call goes straight to GL, so state changes held back by the render state have to be
	// issued before it.
	KGERenderState::ApplyPending ();
	// With an element buffer bound, the null pointer is a byte offset of zero into it and not an
	// address. Drawing the first indexCount indices covers the first n particles.
	g_kgeGL.DrawElements ( GL_TRIANGLES, ( GLsizei )indexCount, GL_UNSIGNED_SHORT, nullptr );
	zl_gpu_end_draw_call ();
	device.EndDrawCall ();

	KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, 0 );
	device.ClearVertexFormat ();
}

//----------------------------------------------------------------//
void QNParticleSystem::EnsureIndexBuffer () {

	// A freshly generated buffer has no contents, so the flag is cleared to force an upload even
	// if an earlier buffer had been filled.
	if ( !this->mIndexBuffer ) {
		g_kgeGL.GenBuffers ( 1, &this->mIndexBuffer );
		this->ClearFlags ( FLAG_INDICES_BUILT );
	}
	if ( this->GetSystemFlags () & FLAG_INDICES_BUILT ) return;
	KGE_ASSERT ( mMaxParticleCount > 0 );
	// Returning leaves the flag clear, so DrawParticles skips this frame and the next draw tries
	// again.
	if ( !( this->mIndexBuffer && this->mMaxParticleCount )) return;

	// Indices are made for the full capacity and not for the live count, so they stay valid while
	// particles come and go. A capacity of 100 gives 600 indices, or 1200 bytes, and a draw uses
	// only the front part.
	std::vector < u16 > indices ( this->mMaxParticleCount * kuIndicesPerParticle );
	BuildIndices ( indices.data (), this->mMaxParticleCount );
	KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, this->mIndexBuffer );
	KGERenderState::BufferData ( GL_ELEMENT_ARRAY_BUFFER, indices.size () * sizeof ( u16 ), indices.data (), GL_STATIC_DRAW );
	KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, 0 );
	this->SetFlags ( FLAG_INDICES_BUILT );
}

//----------------------------------------------------------------//
// A capacity change reallocates the block first, so it always refills.
void QNParticleSystem::FillVertices () {

	ParticleSystemInstance* particleInstance = this->FindInstance ();
	if ( !particleInstance ) return;

	// The block depends on the instance's capacity, which can differ after a rebuild or a new set.
	// This runs in a job or after that job was settled, so no other fill is using the old block.
	if ( !this->mVertices || ( particleInstance->m_maxParticles != this->mMaxParticleCount )) {
		this->mMaxParticleCount = particleInstance->m_maxParticles;
		AlignedFree ( this->mVertices );
		// Rounds up to a whole group of four particles: 100 stays 100, 101 becomes 104. Room for
		// the padding is allocated although the capacity itself is kept unrounded.
		const size_t particles = ( this->mMaxParticleCount + 3 ) & ~3u;
		this->mVertices = static_cast < ParticleVertexRecord* >( AlignedAlloc ( particles * ParticleVertexRecord::kuPerParticle * sizeof ( ParticleVertexRecord ), 16 ));
		this->ClearFlags ( FLAG_INDICES_BUILT | FLAG_VERTICES_FILLED );
		// The pointer stays null after a failed allocation, so the next fill takes the same branch
		// and tries again.
		if ( !this->mVertices ) return;
	}
	// Whichever of the job and the draw comes second ends here. Update clears the flag once per
	// update so that new positions get written.
	if ( this->GetSystemFlags () & FLAG_VERTICES_FILLED ) return;

	const ParticleSystemParams* data = particleInstance->m_systemData;
	KGE_ASSERT ( particleInstance && data );
	if ( !data ) return;

	ParticleVertexInputs inputs;
	inputs.m_pParams = data;
	inputs.m_pVarianceLut = ParticleSystemInstance::sm_varianceScaleLut;
	inputs.m_vEmitterPosition = particleInstance->m_vEmitterPosition;
	Vector3D camera = ToVector3D ( this->mCameraPos );
	// The camera is stored in world units and the emitter in particle units; the subtraction needs
	// both in the same unit.
	camera *= kfWorldToParticle;
	particleInstance->m_vEmitterPosition.Sub ( camera, inputs.m_vCameraToEmitter );
	std::copy ( this->mViewProj.m, this->mViewProj.m + 16, inputs.m_aViewProj );
	// The fade is already part of mIntensity, which Update computes as group intensity times fade.
	// Any other scale here would apply it a second time.
	inputs.m_fFadeScale = 1.0f;
	inputs.m_fIntensity = this->mIntensity;

	ParticleVertex ( inputs, particleInstance->m_particleState, particleInstance->m_activeParticles, this->mVertices );
	this->SetFlags ( FLAG_VERTICES_FILLED );
}

//----------------------------------------------------------------//
// Handles of a manager that is gone name nothing.
ParticleSystemInstance* QNParticleSystem::FindInstance () const {

	// The pointer is looked up anew by each method and not stored, as instances belong to the
	// manager. Callers have to handle null, which is also the normal case before a set is bound.
	if ( !( g_pParticleManager && ( this->mInstance.m_pFactory == &g_pParticleManager->GetHandles ()))) return nullptr;
	return g_pParticleManager->GetInstance ( this->mInstance );
}

//----------------------------------------------------------------//
void QNParticleSystem::ForgetGPUHandle () {
	// Drops the buffer name without any GL call, for use when the name no longer belongs to a live
	// context.
	this->mIndexBuffer = 0;
	this->FreeVertices ();
}

//----------------------------------------------------------------//
void QNParticleSystem::FreeVertices () {

	// A worker may be writing into the block at this moment, so the wait must come before the
	// memory is freed.
	this->SettleBufferUpdate ();
	AlignedFree ( this->mVertices );
	this->mVertices = nullptr;
	this->ClearFlags ( FLAG_VERTICES_FILLED );
}

//----------------------------------------------------------------//
const char* QNParticleSystem::GetDebugName () const {
	const QNParticleSystemData* set = this->mSystemData.Get ();
	return set ? set->GetDebugName () : nullptr;
}

//----------------------------------------------------------------//
// The world box brought into the prop's space, which the node update
// takes back into the world.
u32 QNParticleSystem::GetPropBounds ( USBox& bounds ) {

	u32 status = this->ComputeWorldBounds ( bounds );
	if ( status == BOUNDS_OK ) {
		bounds.Transform ( this->GetWorldToLocalMtx ());
	}
	return status;
}

//----------------------------------------------------------------//
bool QNParticleSystem::IsDead () const {

	// A system that has no instance yet counts as dead too, so a script sees true until a set is
	// bound.
	if ( g_bDebugDisableParticles ) return true;
	ParticleSystemInstance* instance = this->FindInstance ();
	return !instance || ( instance->GetState () == ParticleSystemInstance::kSTATE_Dead );
}

//----------------------------------------------------------------//
void QNParticleSystem::LetGoOfInstance () {

	ParticleSystemInstance* instance = this->FindInstance ();
	QNParticleSystemData* set = this->mSystemData.Get ();
	if ( instance && ( instance->GetState () != ParticleSystemInstance::kSTATE_Dead )) {
		// The kill is only a request, and the instance may still read its parameters for a while.
		// They belong to the set, so the effects singleton keeps the set alive until the instance
		// is gone.
		instance->RequestKill ();
		QNEffects* effects = QNEffects::Find ();
		if ( effects && set ) {
			effects->HoldWhileAlive ( this->mInstance, *set );
		}
	}
	this->mInstance = Handle ();
}

//----------------------------------------------------------------//
// The set-wide values only after a change; the system's own before each draw.
void QNParticleSystem::LoadMaterialValues ( KGEMaterial& material, const ParticleSystemParams& params ) {

	// Tests and clears the bit in one atomic step, so a change to the other flags made by a worker
	// at the same time is not overwritten.
	if ( this->mSystemFlags.fetch_and ( ~FLAG_MATERIAL_DIRTY, std::memory_order_acq_rel ) & FLAG_MATERIAL_DIRTY ) {
		ApplyPermutations ( material, params );
	}
	const ParticleSystemInstance* instance = this->FindInstance ();
	// The material comes from the set, so systems sharing a set share it too. Scale and emitter
	// position are therefore written before each draw, or a system would be drawn with the values
	// of the one before it.
	SetVec ( material, Names ().mScale, &this->mWorldScale.mX, 3 );
	if ( instance ) {
		SetVec ( material, Names ().mParticleToWorld, &instance->m_vEmitterPosition.x, 3 );
	}
}

//----------------------------------------------------------------//
void QNParticleSystem::OnDepNodeUpdate () {
	KGEProp::OnDepNodeUpdate ();
	// One of the two conditions for a start: until a node update has run, the world transform is
	// not known and the emitter would begin in the wrong place.
	this->SetFlags ( FLAG_TRANSFORM_READY );
}

//----------------------------------------------------------------//
QNParticleSystem::QNParticleSystem () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEProp )
		RTTI_EXTEND ( KGEGfxResource )
	RTTI_END

	this->mViewProj.Ident ();
	QNEffects* effects = QNEffects::Find ();
	if ( effects ) {
		effects->AddParticleSystem ( *this );
	}
}

//----------------------------------------------------------------//
// Unlisting waits for every fill still out, this system's among them.
QNParticleSystem::~QNParticleSystem () {

	QNEffects* effects = QNEffects::Find ();
	if ( effects ) {
		effects->RemoveParticleSystem ( *this );
	}
	// Must come before the set is released, because the set is handed over to be held while the
	// instance dies.
	this->LetGoOfInstance ();
	this->mSystemData.Set ( *this, nullptr );
	this->mTarget.Set ( *this, nullptr );
	this->ReleaseGraphics ();
}

//----------------------------------------------------------------//
void QNParticleSystem::ReleaseGraphics () {

	this->SetPropMaterial ( nullptr );
	// The next material bound has none of this system's permutations yet; the flag makes the next
	// draw apply them.
	this->SetFlags ( FLAG_MATERIAL_DIRTY );
	// With no texture recorded, UpdateInstance sees a difference and puts the set's texture on the
	// material again.
	this->mTexture.Set ( *this, nullptr );
	this->FreeVertices ();
	if ( this->mIndexBuffer ) {
		KGEGfxDevice* device = KGEGfxDevice::Find ();
		if ( device ) {
			device->QueueGLDelete ( KGEGfxDevice::DELETE_BUFFER, this->mIndexBuffer );
		}
		else {
			KGERenderState::DeleteBuffers ( 1, &this->mIndexBuffer );
		}
		this->mIndexBuffer = 0;
	}
}

//----------------------------------------------------------------//
void QNParticleSystem::ReportDeck () {

	if ( this->mReportedDeck ) return;
	this->mReportedDeck = true;
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "QNParticleSystem: a particle system draws no deck; the deck given to it is ignored" );
}

//----------------------------------------------------------------//
void QNParticleSystem::SetPropMaterial ( KGEMaterial* material ) {
	this->mMaterial.Set ( *this, material );
}

//----------------------------------------------------------------//
// A set given again makes a new instance as well; the old one is killed.
// The fills still out read the manager's handle table, which a new
// instance may grow, and this system's handle: they are settled first.
void QNParticleSystem::SetSystemData ( QNParticleSystemData* data ) {

	// Null means the current set's parameters have changed: the instance is rebuilt in place and
	// keeps its handle. A non-null set replaces the instance with a new one.
	if ( QNEffects* effects = QNEffects::Find ()) {
		effects->SettleBufferUpdates ();
	}
	if ( data ) {
		// Comes before the new set is stored, since it passes the old set on to be held until the
		// old instance is dead.
		this->LetGoOfInstance ();
		this->mSystemData.Set ( *this, data );
	}
	QNParticleSystemData* set = this->mSystemData.Get ();
	if ( !set ) return;

	ParticleSystemParams* params = set->GetParams ();
	const USAffine3D& mtx = this->GetLocalToWorldMtx ();
	const Vector3D position = ToVector3D ( mtx.GetTranslation ());
	const Quaternion rotation = FromEulerDegrees ( this->GetRot ());

	// With particles disabled or no manager, the set is still bound but gets no instance. Update
	// makes one later, when a start is due.
	if ( !g_bDebugDisableParticles && g_pParticleManager ) {
		if ( data ) {
			Quaternion identity;
			identity.SetIdentity ();
			this->mInstance = g_pParticleManager->CreateInstance ( params, position, rotation, { 0.0f, 0.0f, 0.0f }, identity, 0, 0.0f, 1.0f );
		}
		else {
			ParticleSystemInstance* particleInstance = this->FindInstance ();
			KGE_ASSERT ( particleInstance );
			if ( particleInstance ) {
				particleInstance->Rebuild ();
			}
		}
	}

	this->SetPropMaterial ( set->GetMaterial ( QNParticleSystemData::MATERIAL ));
	this->SetFlags ( FLAG_MATERIAL_DIRTY );
	KGETexture* texture = set->GetTexture ( QNParticleSystemData::TEXTURE );
	KGEMaterial* material = this->mMaterial.Get ();
	// Needed here even though UpdateInstance also sets textures. If the old and new sets use the
	// same texture, that method finds no change and would leave the new material without it.
	if ( texture && material ) {
		material->SetTexture ( texture );
	}
}

//----------------------------------------------------------------//
// A start waits for the next update, which hands over the transform first.
void QNParticleSystem::Start () {

	if ( this->GetSystemFlags () & FLAG_STARTED ) return;
	this->SetFlags ( FLAG_START_PENDING );
	// Asks for a node update, whose OnDepNodeUpdate sets the ready flag that Update waits for
	// along with the pending one.
	this->ForceUpdate ();
}

//----------------------------------------------------------------//
void QNParticleSystem::Stop ( bool immediate ) {

	if ( immediate ) {
		this->SetFlags ( FLAG_STOP_IMMEDIATE );
	}
	else {
		this->ClearFlags ( FLAG_STOP_IMMEDIATE );
	}
	ParticleSystemInstance* instance = this->FindInstance ();
	if ( instance ) {
		if ( instance->GetState () != ParticleSystemInstance::kSTATE_Dead ) {
			if ( immediate ) {
				instance->RequestKill ();
			}
			else {
				instance->Stop ();
			}
		}
		this->ClearFlags ( FLAG_STOP_IMMEDIATE );
	}
	// Also cancels a start that has not happened yet. With the started flag gone, Start works
	// again and ComputeWorldBounds reports global bounds.
	this->ClearFlags ( FLAG_START_PENDING | FLAG_STARTED );
}

//----------------------------------------------------------------//
// Without a set a start stays pending until one is bound. The fills of
// the last frame were all joined before this runs.
void QNParticleSystem::Update ( float ) {

	QNEffects* effects = QNEffects::Find ();
	KGECamera* camera = effects ? effects->GetCamera () : nullptr;
	// Without a camera the origin stands in, and fades and the Z limit of the bounds are measured
	// from there.
	this->mCameraPos = camera ? camera->GetLocalToWorldMtx ().GetTranslation () : USMetaVec3D < float > { 0.0f, 0.0f, 0.0f };
	KGELayer* layer = RTTITypeRecord::AsTypeOf < KGELayer >( this->GetLayer ());
	if ( layer ) {
		this->mViewProj = layer->GetViewProjMtx ();
	}
	else {
		this->mViewProj.Ident ();
	}

	const u32 startDue = FLAG_START_PENDING | FLAG_TRANSFORM_READY;
	float fade = 1.0f;
	ParticleSystemInstance* particleInstance = this->FindInstance ();
	QNParticleSystemData* set = this->mSystemData.Get ();

	if ( !particleInstance ) {
		// Of the three bits, exactly pending and ready must be set; a started system fails the
		// comparison. This pass only creates the instance, and the next Update places and starts
		// it.
		if ( set && (( this->GetSystemFlags () & ( startDue | FLAG_STARTED )) == startDue )) {
			this->SetSystemData ( set );
		}
	}
	else if ( set ) {
		// re-derived here, on the main thread, before any job reads the block
		set->GetParams ();
		// A change is acted on in one update and acknowledged in the next. The set stays marked in
		// between, so other systems that share it and update later in the same round still see the
		// change and rebuild too.
		if ( this->GetSystemFlags () & FLAG_DATA_RESTARTED ) {
			this->ClearFlags ( FLAG_DATA_RESTARTED );
			set->ClearParamsChanged ();
		}
		if ( set->IsParamsChanged ()) {
			this->SetFlags ( FLAG_DATA_RESTARTED );
			// Goes first because SetSystemData binds the material again; the other way round, the
			// new material would be dropped at once.
			this->ReleaseGraphics ();
			this->SetSystemData ( nullptr );
			particleInstance = this->FindInstance ();
			KGE_ASSERT ( particleInstance );
		}
		if ( particleInstance && particleInstance->m_systemData ) {
			USMetaVec3D < float > point;
			this->UpdateInstance ( *particleInstance, point );
			fade = this->ComputeFade ( *particleInstance->m_systemData, point );
		}
	}
	// A group intensity of 0.5 and a fade of 0.75 give 0.375. At zero or below, both the fill and
	// the draw are skipped.
	this->mIntensity = this->mGroupIntensity * fade;
	this->ClearFlags ( FLAG_VERTICES_FILLED );
}

//----------------------------------------------------------------//
// Material, texture, transform, goal, scale, start and bounds; point is
// the emitter's world point.
void QNParticleSystem::UpdateInstance ( ParticleSystemInstance& instance, USMetaVec3D < float >& point ) {

	// The caller has checked that a set is bound and that the instance has parameters; neither is
	// tested again here.
	QNParticleSystemData& set = *this->mSystemData.Get ();
	const ParticleSystemParams& params = *instance.m_systemData;

	KGEMaterial* material = set.GetMaterial ( QNParticleSystemData::MATERIAL );
	// Rebinding only on a difference keeps the permutations from being worked out again every
	// frame.
	if ( material != this->mMaterial.Get ()) {
		this->SetPropMaterial ( material );
		this->SetFlags ( FLAG_MATERIAL_DIRTY );
	}
	KGETexture* texture = set.GetTexture ( QNParticleSystemData::TEXTURE );
	if ( texture != this->mTexture.Get ()) {
		this->mTexture.Set ( *this, texture );
		if ( this->mMaterial.Get ()) {
			this->mMaterial.Get ()->SetTexture ( texture );
		}
	}

	const USAffine3D& mtx = this->GetLocalToWorldMtx ();
	// The offset is in the prop's space, so the matrix turns and scales it as well: with a
	// translation of (100, 0, 0) only, an offset of (5, 0, 0) lands at (105, 0, 0).
	point = this->mOffset;
	mtx.Transform ( point );
	USMetaVec3D < float > rotation = this->GetRot ();
	// The angles are added axis by axis in degrees before one quaternion is made, so 30 and 15
	// about Z give 45. The prop's own rotation is used here, not that of its parents.
	rotation.Add ( this->mOffsetRot );
	Vector3D position = ToVector3D ( point );
	// Only the copy for the instance is converted. The point returned to Update stays in world
	// units, as ComputeFade compares it with the camera position.
	position *= kfWorldToParticle;
	instance.SetTransform ( position, FromEulerDegrees ( rotation ));

	// The target only decides whether a goal is followed. The goal point itself comes from
	// mTargetOffset, converted to particle units below.
	const bool tracking = this->mTarget.Get () != nullptr;
	instance.m_bTrackGoal = tracking;
	instance.m_uFeatureFlags = tracking ? ( instance.m_uFeatureFlags | ParticleSystemInstance::kFEATURE_GoalPoint ) : ( instance.m_uFeatureFlags & ~ParticleSystemInstance::kFEATURE_GoalPoint );
	instance.m_vGoalTarget = ToVector3D ( this->mTargetOffset );
	instance.m_vGoalTarget *= kfWorldToParticle;

	// Stays at 1 when the set inherits no scale. The script's factor applies only to the world
	// scale: a world scale of 2 and a factor of 1.5 give 3.
	this->mWorldScale = { 1.0f, 1.0f, 1.0f };
	if ( params.m_inheritScaleType == QNParticleSystemData::kINHERITSCALE_Local ) {
		this->mWorldScale = this->GetScl ();
	}
	else if ( params.m_inheritScaleType == QNParticleSystemData::kINHERITSCALE_World ) {
		this->mWorldScale = mtx.GetScale ();
		this->mWorldScale.Scale ( this->mScaleFactor );
	}
	instance.m_vScale = ToVector3D ( this->mWorldScale );

	const u32 startDue = FLAG_START_PENDING | FLAG_TRANSFORM_READY;
	// Placed after the transform, goal and scale are handed over, so the first particles are
	// emitted with current values.
	if (( this->GetSystemFlags () & ( startDue | FLAG_STARTED )) == startDue ) {
		instance.Start ();
		this->ClearFlags ( FLAG_START_PENDING );
		this->SetFlags ( FLAG_STARTED );
	}
	if ( this->GetSystemFlags () & FLAG_STARTED ) {
		USBox box;
		// Gives the box defined contents, as ComputeWorldBounds does not write to it while there
		// are no live particles.
		box.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
		u32 status = this->ComputeWorldBounds ( box );
		this->UpdateBounds ( box, status );
	}
}

//----------------------------------------------------------------//
// The context's particle vertex format, made with the effects singleton.
KGEVertexFormat* QNParticleSystem::VertexFormat () {
	// Null without the effects singleton, in which case DrawParticles draws nothing.
	QNEffects* effects = QNEffects::Find ();
	return effects ? &effects->GetParticleVertexFormat () : nullptr;
}

//================================================================//
// QNParticleSystem: Lua
//================================================================//

//----------------------------------------------------------------//
// No constants of its own.
void QNParticleSystem::RegisterClassTable ( KGELuaState& state ) {
	KGEProp::RegisterClassTable ( state );
	KGEGfxResource::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void QNParticleSystem::RegisterInterfaceTable ( KGELuaState& state ) {

	// The parents register first, so an entry below that shares a name with one of theirs takes
	// its place.
	KGEProp::RegisterInterfaceTable ( state );
	KGEGfxResource::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "initParticleSystem",     _initParticleSystem },
		{ "setOffset",              _setOffset },
		{ "setTarget",              _setTarget },
		{ "setTargetOffset",        _setTargetOffset },
		{ "setScaleFactor",         _setScaleFactor },
		{ "start",                  _start },
		{ "stop",                   _stop },
		{ "setVisible",             _setVisible },
		{ "isDead",                 _isDead },
		{ "getWorldBounds",         _getWorldBounds },
		{ "setGroupName",           _setGroupName },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: xMin, yMin, zMin, xMax, yMax, zMax = system:getWorldBounds ()
// Nothing until the system is started and has live particles.
int QNParticleSystem::_getWorldBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystem, "U" )

	USBox box;
	// The script gets no values at all in this case, so the first result is nil and can be tested.
	if ( self->ComputeWorldBounds ( box ) != BOUNDS_OK ) return 0;
	const float values [ 6 ] = { box.mMin.mX, box.mMin.mY, box.mMin.mZ, box.mMax.mX, box.mMax.mY, box.mMax.mZ };
	for ( float value : values ) {
		state.PushFloat ( value );
	}
	return 6;
}

//----------------------------------------------------------------//
// lua: system:initParticleSystem ( data )
// Anything but a parameter set is logged and changes nothing.
int QNParticleSystem::_initParticleSystem ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystem, "UU" )

	QNParticleSystemData* particleSystemData = state.GetObjectArg < QNParticleSystemData >( 2, false );
	if ( !particleSystemData ) {
		// Used only for the message: an object is reported by its class name, any other value by
		// its Lua type, such as number or nil.
		KGELuaObject* other = state.GetObjectArg < KGELuaObject >( 2, false );
		KGELogMgr::LogForState ( L, KGELogMgr::LOG_ERROR, "QNParticleSystem:initParticleSystem: takes a QNParticleSystemData, not %s", other ? other->TypeName () : luaL_typename ( L, 2 ));
		return 0;
	}
	self->SetSystemData ( particleSystemData );
	return 0;
}

//----------------------------------------------------------------//
// lua: dead = system:isDead ()
int QNParticleSystem::_isDead ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	state.PushBool ( self->IsDead ());
	return 1;
}

//----------------------------------------------------------------//
// lua: system:setGroupName ( [ name ])
// The intensity stays until the new group's is set.
int QNParticleSystem::_setGroupName ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	self->SetGroupName ( USHashedString ( state.ValueOr < const char* >( 2, "" )));
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setOffset ( [ x, y, z, rx, ry, rz ])
// A point of the prop's space and a rotation in degrees added to the prop's;
// each value that is no finite number reads as 0.
int QNParticleSystem::_setOffset ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	self->mOffset = KGEDefaultArgs::Vec3 ( state, 2, { 0.0f, 0.0f, 0.0f });
	// Arguments 2 to 4 are the position and 5 to 7 the angles. Both are only stored here and reach
	// the instance at the next Update.
	self->mOffsetRot = KGEDefaultArgs::Vec3 ( state, 5, { 0.0f, 0.0f, 0.0f });
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setScaleFactor ( [ factor ])
// Used when the set inherits the world scale; a factor that is no finite
// number reads as 1.
int QNParticleSystem::_setScaleFactor ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	self->mScaleFactor = KGEDefaultArgs::Number < float >( state, 2, 1.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setTarget ( [ transform ])
// Anything but a transform leaves none: the particles seek no goal.
int QNParticleSystem::_setTarget ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	self->mTarget.Set ( *self, state.GetObjectArg < KGETransform >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setTargetOffset ( [ x, y, z ])
// The goal point in world units; each value that is no finite number reads
// as 0.
int QNParticleSystem::_setTargetOffset ( lua_State* L ) {
	// Has an effect only while a target is set, and is read at the next Update.
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	self->mTargetOffset = KGEDefaultArgs::Vec3 ( state, 2, { 0.0f, 0.0f, 0.0f });
	return 0;
}

//----------------------------------------------------------------//
// lua: system:setVisible ( [ visible ])
int QNParticleSystem::_setVisible ( lua_State* L ) {
	// Hiding stops the fill and the draw, but Update does not test visibility, so transforms and
	// pending starts are still handled.
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	self->SetVisible ( state.ValueOr < bool >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: system:start ()
// Once started a system starts again only after a stop; before a set is
// bound the start waits for one.
int QNParticleSystem::_start ( lua_State* L ) {
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	self->Start ();
	return 0;
}

//----------------------------------------------------------------//
// lua: system:stop ( [ immediate ])
// The particles live out their lives, or with immediate the instance is
// killed.
int QNParticleSystem::_stop ( lua_State* L ) {
	// Without an argument the stop is the gradual one.
	KGE_LUA_SETUP ( QNParticleSystem, "U" )
	self->Stop ( state.ValueOr < bool >( 2, false ));
	return 0;
}
