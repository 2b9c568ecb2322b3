#include "QNEffects/Inc/ParticleInstance.h"
#include "QNEffects/Src/Math/Matrix.h"

#include <algorithm>

// Goal seeking: particles are pulled toward a goal by a share of the way
// that grows with their age, aged out near it, and their flight turned
// toward it keeping its speed.

namespace {

constexpr float kfSeekEpsilon   = 0.00001f;
constexpr float kfFacingCosine  = 0.98f;
constexpr float kfTwoPi         = 6.2831855f;

//----------------------------------------------------------------//
// v turned about the axis d x v by theta (radians): a negative angle turns
// it toward d. Directions in line have no such axis: any axis across v
// serves, since the turn of an opposite velocity goes either way.
Vector3D TurnAbout ( const Vector3D& v, const Vector3D& dUnit, const Vector3D& vUnit, float theta ) {

	Vector3D axis;
	dUnit.Cross ( vUnit, axis );
	float fAxis2 = axis.LengthSquared ();
	if ( fAxis2 > kfSeekEpsilon * kfSeekEpsilon ) {
		axis.Scale ( FastInvSqrt ( fAxis2 ), axis );
	}
	else {
		vUnit.CrossUnit ( axis, AxisAwayFrom ( vUnit ));
	}

	Quaternion q;
	float fHalf = 0.5f * theta;
	Vector3D scaledAxis;
	q.Set ( axis.Scale ( std::sin ( fHalf ), scaledAxis ), std::cos ( fHalf ));
	Vector3D out;
	return q.Rotate ( out, v );
}

} // namespace

//================================================================//
// ParticleSystemInstance
//================================================================//

//----------------------------------------------------------------//
void ParticleSystemInstance::SeekGoal ( const ParticleSystemParams& data, ParticleState& record, float fOuter2, float fInvBand, const Vector3D& goal ) const {

	float A = record.m_fAge;
	float L = record.m_fInvLifetime;
	float fLifetime = 1.0f / L;
	float n = A * L;
	float nc = Clamp01 ( n );
	float Pm = data.m_seekGoalPosition.Evaluate ( nc, ParticleSystemInstance::VarianceFactor ( record.m_uSeed, 6 ));
	float Om = data.m_seekGoalOrientation.Evaluate ( nc, ParticleSystemInstance::VarianceFactor ( record.m_uSeed, 7 ));

	Vector3D d;
	goal.Sub ( record.m_vPosition, d );
	float fDist2 = d.LengthSquared ();

	Vector3D step;
	d.Scale ( Pm * ( n * L ), step );
	record.m_vPosition += step;

	if ( data.m_goalUseFlowRotation ) {
		bool bStill = step.x * step.x + step.y * step.y <= kfSeekEpsilon;
		record.m_fRotation = bStill ? 0.0f : std::atan2 ( step.y, step.x ) * RAD_TO_DEG;
	}

	float c = std::min ( fLifetime * fInvBand * ( fOuter2 - fDist2 ), fLifetime );
	record.m_fAge = std::max ( A, c );

	Vector3D& v = record.m_vVelocity;
	float fSpeed2 = v.LengthSquared ();
	if ( std::min ({ Abs ( Om ), fDist2, fSpeed2 }) > kfSeekEpsilon ) {

		Vector3D vUnit;
		Vector3D dUnit;
		v.Scale ( FastInvSqrt ( fSpeed2 ), vUnit );
		d.Scale ( FastInvSqrt ( fDist2 ), dUnit );
		float fCos = vUnit.Dot ( dUnit );
		float phi = std::acos ( Clamp ( fCos, -1.0f, 1.0f ));

		float theta;
		if ( Om >= 0.0f ) {
			theta = Om * ( fCos < kfFacingCosine ? -phi : 0.0f );
		}
		else {
			theta = Om * ( fCos + kfFacingCosine < 0.0f ? 0.0f : -phi );
		}
		theta = Clamp ( theta, -kfTwoPi, kfTwoPi );
		if ( theta != 0.0f ) {
			v = TurnAbout ( v, dUnit, vUnit, theta );
		}
	}
}

//----------------------------------------------------------------//
// One goal point for all (the kill radius ages out what comes near it), or
// each particle's point of the goal-curve path at its age, turned by the
// instance rotation.
void ParticleSystemInstance::SeekGoals ( const ParticleSystemParams& data, ParticleState* pBlock, u32 uStride, float, RandomRing& ) const {

	u32 uFlags = this->m_uFeatureFlags;
	if ( !( uFlags & kFEATURE_SeekGoal ) || !( uFlags & ( kFEATURE_GoalPoint | kFEATURE_GoalPath ))) return;
	u32 uActive = this->m_activeParticles;

	if ( !( uFlags & kFEATURE_GoalPath )) {
		float r = data.m_goalKillRadius;
		float fOuter2 = ( 1.5f * r ) * ( 1.5f * r ) - kfSeekEpsilon;
		float fBand = std::max ( fOuter2 - r * r, kfSeekEpsilon );
		float fInvBand = 1.0f / fBand;
		for ( u32 i = 0; i < uActive; ++i ) {
			this->SeekGoal ( data, RecordAt ( pBlock, uStride, i ), fOuter2, fInvBand, this->m_vGoalPoint );
		}
		return;
	}

	Quaternion q;
	this->m_qOrientation.Multiply ( q, this->m_qLocalRotation );
	Matrix4x4 M;
	M.FromQuaternion ( q );
	for ( u32 i = 0; i < uActive; ++i ) {
		ParticleState& record = RecordAt ( pBlock, uStride, i );
		u32 uSeed = record.m_uSeed;
		float n = Clamp01 ( record.m_fAge * record.m_fInvLifetime );
		float T = Clamp01 ( data.m_goalCurveT.Evaluate ( n, ParticleSystemInstance::VarianceFactor ( uSeed, 0 )));
		Vector3D P = { data.m_goalCurveX.Evaluate ( T, ParticleSystemInstance::VarianceFactor ( uSeed, 1 )), data.m_goalCurveY.Evaluate ( T, ParticleSystemInstance::VarianceFactor ( uSeed, 2 )), data.m_goalCurveZ.Evaluate ( T, ParticleSystemInstance::VarianceFactor ( uSeed, 3 ))};
		Vector3D goal;
		M.TransformDirection ( goal, P );
		this->SeekGoal ( data, record, 0.0f, 0.0f, goal );
	}
}
