/*
 * Turns a time step into new particle records appended behind the live ones. ComputeSpawnCount
 * settles a whole number and keeps the fraction; SpawnPending then caps a count by distance and
 * hands it to SpawnParticles, which for each record samples the emitter shape before setting
 * lifetime, size and velocity. Stored positions are relative to the emitter's present position.
 * The movement within a step is the present place minus the published one, so the published values
 * must still hold the step's start while this runs. The carry and the two displacement members
 * link one step to the next.
 */
#include "QNEffects/Inc/ParticleInstance.h"
#include "QNEffects/Inc/QNParticleSystemData.h"

#include <algorithm>

// Emission: how many particles a step creates, where on the emitter each
// starts and with what values, spread over the step's time and the path the
// emitter travelled in it.

namespace {

constexpr float kfTwoPi             = 6.2831855f;
// Stands in for "no limit" when m_maxPerMeter is negative; it is still a finite cap on a step's
// count.
constexpr float kfDistanceNoLimit   = 100000.0f;

//----------------------------------------------------------------//
Vector3D Product ( const Vector3D& a, const Vector3D& b ) {
	return { a.x * b.x, a.y * b.y, a.z * b.z };
}

//----------------------------------------------------------------//
Vector3D Scaled ( const Vector3D& v, float s ) {
	return { v.x * s, v.y * s, v.z * s };
}

//----------------------------------------------------------------//
Vector3D Sum ( const Vector3D& a, const Vector3D& b ) {
	return { a.x + b.x, a.y + b.y, a.z + b.z };
}

//----------------------------------------------------------------//
Vector3D Difference ( const Vector3D& a, const Vector3D& b ) {
	return { a.x - b.x, a.y - b.y, a.z - b.z };
}

//----------------------------------------------------------------//
Vector3D Curves3 ( const AttributeCurve& cx, const AttributeCurve& cy, const AttributeCurve& cz, float x, const Vector3D& r ) {
	return { cx.Evaluate ( x, r.x ), cy.Evaluate ( x, r.y ), cz.Evaluate ( x, r.z )};
}

//----------------------------------------------------------------//
// The point of the shell between radius S.z and S.x in direction d.
Vector3D SphereShellPoint ( const Vector3D& size, RandomRing& ring, Vector3D& normal ) {
	// The square root favours the outer radius: a draw of 0.5 gives f of about 0.71, so with
	// size.x 2 and size.z 1 the radius is about 1.71. The 0.001 keeps f above zero.
	float f = std::sqrt ( ring.Next () * 0.999f + 0.001f );
	float fAngle = ring.Next () * kfTwoPi;
	// A height drawn evenly from -1 to 1, with w as the matching ring radius, spreads directions
	// evenly over the sphere; drawing the polar angle evenly would crowd the poles.
	float z = 2.0f * ring.Next () - 1.0f;
	float w = std::sqrt ( 1.0f - z * z );
	float R = size.z + f * ( size.x - size.z );
	normal = { std::cos ( fAngle ) * w, std::sin ( fAngle ) * w, z };
	return Scaled ( normal, R );
}

} // namespace

//================================================================//
// EmitterPathSpline
//================================================================//

//----------------------------------------------------------------//
Vector3D EmitterPathSpline::Evaluate ( float s ) const {
	// Cubic Hermite form: s = 0 gives P1 and s = 1 gives P2 exactly. At s = 0.5 the points weigh
	// 0.5 each and the tangents 0.125 and -0.125.
	float s2 = s * s;
	float s3 = s2 * s;
	Vector3D v = Scaled ( this->P1, 2.0f * s3 - 3.0f * s2 + 1.0f );
	v = Sum ( v, Scaled ( this->T1, s3 - 2.0f * s2 + s ));
	v = Sum ( v, Scaled ( this->T2, s3 - s2 ));
	return Sum ( v, Scaled ( this->P2, 3.0f * s2 - 2.0f * s3 ));
}

//----------------------------------------------------------------//
void EmitterPathSpline::Set ( const Vector3D& p0, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3, float t, float c, float b ) {
	// Kochanek-Bartels tangents from tension t, continuity c and bias b. With all three zero m is
	// 0.5 and T1 is half of p2 - p0, the Catmull-Rom case; a tension of 1 makes both tangents
	// zero.
	float m = ( 1.0f - t ) * 0.5f;
	Vector3D d10 = Difference ( p1, p0 );
	Vector3D d21 = Difference ( p2, p1 );
	Vector3D d32 = Difference ( p3, p2 );
	this->P1 = p1;
	this->P2 = p2;
	this->T1 = Scaled ( Sum ( Scaled ( d10, ( 1.0f + b ) * ( 1.0f + c )), Scaled ( d21, ( 1.0f - b ) * ( 1.0f - c ))), m );
	this->T2 = Scaled ( Sum ( Scaled ( d21, ( 1.0f + b ) * ( 1.0f - c )), Scaled ( d32, ( 1.0f - b ) * ( 1.0f + c ))), m );
}

//================================================================//
// ParticleSystemInstance
//================================================================//

//----------------------------------------------------------------//
// The path runs through the location's last two places and is continued
// ahead by the last step's movement turned as the emitter turned.
void ParticleSystemInstance::BuildEmitterPath ( const ParticleSystemParams& data, EmitterPathSpline& path ) const {

	Vector3D dL = Difference ( this->m_vLocation, this->m_vPublishedLocation );
	Vector3D a = Sum ( this->m_vEmitterDisplacement, this->m_vPublishedEmitterPosition );
	Vector3D b = Difference ( this->m_vEmitterPosition, this->m_vPublishedEmitterPosition );
	float fLengthA = a.Normalize ();
	float fLengthB = b.Normalize ();

	Vector3D e = dL;
	// With either length near zero there is no direction to turn between, so e stays equal to dL
	// and the path is continued straight on.
	if ( std::min ( fLengthA, fLengthB ) > EPSILON ) {
		Quaternion turn;
		turn.FromTo ( a, b, { 0.0f, 1.0f, 0.0f }).Rotate ( e, dL );
	}

	float w = data.m_smoothTensionContinuityBias.mW;
	// m_vLocationDisplacement still holds the movement stored by the last SpawnParticles call,
	// which makes p0 the place before the published one. It must be read before that call
	// overwrites it.
	Vector3D p0 = Difference ( this->m_vPublishedLocation, this->m_vLocationDisplacement );
	// w blends the continuation: 0 goes on along dL, 1 takes the turned movement e.
	Vector3D p3 = Sum ( this->m_vLocation, Sum ( Scaled ( dL, 1.0f - w ), Scaled ( e, w )));
	const USMetaVec4D < float >& tcb = data.m_smoothTensionContinuityBias;
	path.Set ( p0, this->m_vPublishedLocation, this->m_vLocation, p3, tcb.mX, tcb.mY, tcb.mZ );
}

//----------------------------------------------------------------//
// The particles due in this step; the fraction of one not emitted is
// carried to the next. A burst emits once and turns to Stopping.
u32 ParticleSystemInstance::ComputeSpawnCount ( const ParticleSystemParams& data, float fDt ) {

	if ( this->GetState () != kSTATE_Playing ) return 0;
	bool bBurst = data.m_emitterDuration == QNParticleSystemData::kDURATION_Burst;
	// Written as a negated comparison so that a NaN duration or elapsed time also emits nothing.
	if ( data.m_emitterDuration == QNParticleSystemData::kDURATION_Limited && !( this->m_fDuration > this->m_fElapsed )) return 0;
	if ( this->m_eEmitterType == QNParticleSystemData::kEMITTER_Spline && !( this->m_uFeatureFlags & kFEATURE_GoalPath )) return 0;

	// A burst keeps these values, so the rate curve is read at 0 and its value is the particle
	// count itself, not a count per unit of time.
	float w = 1.0f;
	float x = 0.0f;
	if ( !bBurst ) {
		// Time past the end of emission earns no particles: with a step of 0.1 and 0.04 left, w is
		// 0.04.
		w = Clamp ( fDt, 0.0f, this->m_fEmitEnd - this->m_fElapsed );
		x = this->GetSystemAge ();
	}

	// For example, a rate of 30 over 0.1 with a carry of 0.5 makes 3.5: three particles now and
	// 0.5 carried on.
	float E = data.m_rate.Evaluate ( x, this->m_fRateVariance ) * w + this->m_fSpawnCarry;
	float F = std::floor ( E );
	this->m_fSpawnCarry = E - F;
	// a rate that is not finite must not leave a carry that never recovers
	if ( !( this->m_fSpawnCarry >= 0.0f && this->m_fSpawnCarry < 1.0f )) {
		this->m_fSpawnCarry = 0.0f;
	}

	if ( bBurst ) {
		// The state changes before the count is cut to the room left, so a burst that finds the
		// block full is spent and is not tried again.
		this->m_state.store ( kSTATE_Stopping, std::memory_order_release );
		this->m_fWarmupRemaining = 0.0f;
	}

	u32 n = F >= 1.0f ? TruncateToCount ( F ) : 0;
	// The subtraction is signed so that an active count above the maximum gives no room instead of
	// wrapping to a huge number.
	u32 uRoom = ( u32 )std::max ( 0, ( s32 )this->m_maxParticles - ( s32 )this->m_activeParticles );
	// One record stays unused, matching the check in SpawnParticles: with a maximum of 100 and 90
	// active, 9 may be added. What is cut off here is dropped, since the carry was already stored.
	uRoom = uRoom < 2 ? 0 : uRoom - 1;
	return std::min ( n, uRoom );
}

//----------------------------------------------------------------//
void ParticleSystemInstance::InitParticle ( const ParticleSystemParams& data, const Vector3D& axis, const Vector3D& n, float a, float x, u32 uSeed, RandomRing& ring, ParticleState& record ) const {

	// The ring is drawn in a fixed order: lifetime, speed, rotation, then the two cone draws.
	// Reordering them changes the values particles receive from the same ring.
	x = Clamp01 ( x );
	float L = data.m_lifetime.Evaluate ( x, 2.0f * ring.Next () - 1.0f );
	float V = data.m_initialSpeed.Evaluate ( x, 2.0f * ring.Next () - 1.0f );
	float fRotation0 = data.m_initialRotation.mX + data.m_initialRotation.mY * ( 2.0f * ring.Next () - 1.0f );

	record.m_fAge = a;
	// A lifetime shorter than the age already lived is raised to that age, so the particle starts
	// at the end of its life and not beyond: age 0.05 with lifetime 0.02 gives t = 1.
	record.m_fInvLifetime = 1.0f / std::max ( a, L );
	float t = Clamp01 ( a * record.m_fInvLifetime );

	// Rotation is brought forward by the age in one go, using the speed at the present t. The
	// variance factors come from the seed, not the ring, so they can be derived again from the
	// stored seed.
	record.m_fRotation = fRotation0 + a * data.m_rotationSpeed.Evaluate ( t, ParticleSystemInstance::VarianceFactor ( uSeed, 3 ));
	record.m_fSize = data.m_size.Evaluate ( t, ParticleSystemInstance::VarianceFactor ( uSeed, 4 ));
	record.m_fYScale = data.m_yScaleFactor.Evaluate ( t, ParticleSystemInstance::VarianceFactor ( uSeed, 5 ));

	float m = data.m_emitterNormalInfluence;
	Vector3D dir;
	// An influence of 0 fires along the emitter axis and 1 along the shape's normal. The blend is
	// normalized because neither a mix of two directions nor the incoming normal need have unit
	// length.
	Sum ( Scaled ( n, m ), Scaled ( axis, 1.0f - m )).NormalizeOr ( dir );

	float phi = ring.Next () * kfTwoPi;
	// Drawing the cosine evenly spreads directions evenly over the cone's solid angle. Limits of 1
	// and 0.5 fill a cone reaching 60 degrees from its axis. Both limits must lie within -1 to 1
	// for the square root below.
	float cz = data.m_coneCos.mX + ring.Next () * ( data.m_coneCos.mY - data.m_coneCos.mX );
	float sz = std::sqrt ( 1.0f - cz * cz );
	Vector3D c = { std::cos ( phi ) * sz, std::sin ( phi ) * sz, cz };

	Quaternion turn;
	Vector3D velocity;
	// The cone is built around z and then turned onto dir; rotation keeps its unit length, so V
	// alone sets the speed.
	turn.FromTo ({ 0.0f, 0.0f, 1.0f }, dir, { -1.0f, 0.0f, 0.0f }).Rotate ( velocity, c );
	record.m_vVelocity = Scaled ( velocity, V );
}

//----------------------------------------------------------------//
// A moving emitter emits at most MAX_PER_METER particles per unit it
// travelled in the step, and always at least one.
u32 ParticleSystemInstance::LimitSpawnByDistance ( const ParticleSystemParams& data, u32 n ) const {

	float fPerMeter = data.m_maxPerMeter;
	float fCap = kfDistanceNoLimit;
	if ( fPerMeter >= 0.0f ) {
		float fDistance2 = this->m_vPublishedEmitterPosition.DistanceSquared ( this->m_vEmitterPosition );
		// The 0.001 under the root gives a still emitter a distance of about 0.03. At 10 per unit,
		// a move of 0.5 allows 5 particles. The excess is not put back into the carry.
		fCap = fPerMeter * std::sqrt ( fDistance2 + 0.001f );
		if ( !( fCap > 1.0f )) fCap = 1.0f;
	}
	return std::min ( n, TruncateToCount ( fCap ));
}

//----------------------------------------------------------------//
void ParticleSystemInstance::SampleEmitterShape ( const ParticleSystemParams& data, u32 uSeed, float a, const Vector3D& size, float s, const Quaternion& q, RandomRing& ring, Vector3D& offset, Vector3D& normal ) const {

	// Shapes are sampled in the emitter's own space and turned by q at the end. The caller passes
	// a zero offset, which the cases that add to it or leave it alone depend on.
	switch ( this->m_eEmitterType ) {

		case QNParticleSystemData::kEMITTER_Box: {
			float r1 = ring.Next ();
			float r2 = ring.Next ();
			float r3 = ring.Next ();
			// Sizes are half extents: a size.x of 2 spans -2 to 2.
			offset = {( 2.0f * r3 - 1.0f ) * size.x, ( 2.0f * r2 - 1.0f ) * size.y, ( 2.0f * r1 - 1.0f ) * size.z };
			break;
		}
		case QNParticleSystemData::kEMITTER_Spline: {
			// without its path a spline emitter is given no particles
			if ( this->m_uFeatureFlags & kFEATURE_GoalPath ) {
				bool bBurst = data.m_emitterDuration == QNParticleSystemData::kDURATION_Burst;
				// Burst particles all have age 0, so their index fraction s spreads them along the
				// curve instead of time.
				float u = Clamp01 ( bBurst ? s : this->m_fElapsed + a );
				// SeekGoals evaluates these curves with the same seed and factor numbers 0 to 3,
				// so a particle later seeks along its own variant of the path. Keep the numbers in
				// step.
				float T = Clamp01 ( data.m_goalCurveT.Evaluate ( u, ParticleSystemInstance::VarianceFactor ( uSeed, 0 )));
				offset = {
					data.m_goalCurveX.Evaluate ( T, ParticleSystemInstance::VarianceFactor ( uSeed, 1 )),
					data.m_goalCurveY.Evaluate ( T, ParticleSystemInstance::VarianceFactor ( uSeed, 2 )),
					data.m_goalCurveZ.Evaluate ( T, ParticleSystemInstance::VarianceFactor ( uSeed, 3 )),
				};
			}
			offset = Sum ( offset, SphereShellPoint ( size, ring, normal ));
			break;
		}
		case QNParticleSystemData::kEMITTER_Sphere:
			offset = Sum ( offset, SphereShellPoint ( size, ring, normal ));
			break;

		case QNParticleSystemData::kEMITTER_Cylinder: {
			float fAngle = ring.Next () * kfTwoPi;
			// The height runs from 0 to size.y along local z, so the emitter sits at the base of
			// the cylinder, not its middle.
			float h = ring.Next () * size.y;
			float f = std::sqrt ( ring.Next () * 0.999f + 0.001f );
			float R = size.z + f * ( size.x - size.z );
			offset = { std::cos ( fAngle ) * R, std::sin ( fAngle ) * R, h };
			normal = { std::cos ( fAngle ), std::sin ( fAngle ), h };
			break;
		}
		case QNParticleSystemData::kEMITTER_Dome: {
			// Squaring g below gathers particles near the dome's surface: g = 0.5 lies a quarter
			// of size.x inward. The normal points back to the centre.
			float g = ring.Next () * 0.99f + 0.01f;
			float fAngle = ring.Next () * kfTwoPi;
			// size.y and size.z are limits on the cosine from local z here, not lengths, and must
			// lie within -1 to 1.
			float z = size.y + ring.Next () * ( size.z - size.y );
			float w = std::sqrt ( 1.0f - z * z );
			Vector3D d = { std::cos ( fAngle ) * w, std::sin ( fAngle ) * w, z };
			offset = Scaled ( d, this->m_fDomeRadius - g * g * size.x );
			normal = Scaled ( d, -1.0f );
			break;
		}
		case QNParticleSystemData::kEMITTER_SmoothedPoint:
			break;

		default:
			offset = { 0.0f, 0.0f, 0.0f };
			break;
	}

	Vector3D rotated;
	offset = q.Rotate ( rotated, offset );
	normal = q.Rotate ( rotated, normal );
}

//----------------------------------------------------------------//
// Creates n particles from index uFirst, the first the oldest: each is
// placed back along the emitter's path by the part of the span it lived
// and advanced by it.
void ParticleSystemInstance::SpawnParticles ( const ParticleSystemParams& data, u32 n, float fSpan, RandomRing& ring, u32 uFirst, ParticleState* pBlock ) {

	KGE_ASSERT_TEXT ( pBlock != NULL, "particleState != NULL" );
	if ( !pBlock ) return;

	float x = Clamp01 ( this->m_fElapsed / this->m_fDuration );
	Vector3D G = Curves3 ( data.m_globalForceX, data.m_globalForceY, data.m_globalForceZ, x, this->m_vForceVariance );
	Vector3D K = Curves3 ( data.m_globalDragX, data.m_globalDragY, data.m_globalDragZ, x, this->m_vDragVariance );
	Vector3D S = Product ( Curves3 ( data.m_emitterSizeX, data.m_emitterSizeY, data.m_emitterSizeZ, x, this->m_vEmitterSizeVariance ), this->m_vEmitterSizeScale );

	Vector3D D = Difference ( this->m_vEmitterPosition, this->m_vPublishedEmitterPosition );
	Vector3D DL = Difference ( this->m_vLocation, this->m_vPublishedLocation );
	Vector3D D0 = this->m_vEmitterDisplacement;
	float k = 1.0f - data.m_inheritTransform;
	Vector3D inheritVelocity = ToVector3D ( data.m_inheritVelocity );

	Quaternion q;
	this->m_qOrientation.Multiply ( q, this->m_qLocalRotation );
	Vector3D axis;
	q.Rotate ( axis, { 0.0f, 0.0f, 1.0f });

	EmitterPathSpline path;
	if ( data.m_smoothEmission ) {
		this->BuildEmitterPath ( data, path );
	}

	// Inherited movement ramps from the last step's displacement toward this step's, by an n-th of
	// the difference per particle, so velocities do not jump between steps.
	Vector3D running = D0;
	Vector3D previous = Difference ( this->m_vPublishedEmitterPosition, D0 );
	float fN = ( float )n;
	for ( u32 H = 1; H <= n; ++H ) {

		KGE_ASSERT_TEXT ( this->m_activeParticles + 1u < this->m_maxParticles, "m_activeParticles < m_maxParticles" );
		// Tested before the count is raised, so a full block ends the loop early and no record
		// past the limit is written.
		if ( this->m_activeParticles + 1u >= this->m_maxParticles ) break;
		this->m_activeParticles += 1;

		ParticleState& record = pBlock [ uFirst + H - 1 ];
		u32 uSeed = this->m_seedState.Next ();
		record.m_uSeed = uSeed;

		float fH = ( float )H;
		// Ages step evenly down to 0: four particles over 0.1 get 0.075, 0.05, 0.025 and 0. A
		// burst has a span of 0, so all its ages are 0.
		float a = fSpan - fH * fSpan / fN;
		// Runs from 0 for the first particle to 1 for the last; the max avoids a division by zero
		// when n is 1, giving s = 0.
		float s = ( fH - 1.0f ) / std::max ( 1.0f, fN - 1.0f );

		Vector3D offset = { 0.0f, 0.0f, 0.0f };
		Vector3D normal = axis;
		this->SampleEmitterShape ( data, uSeed, a, S, s, q, ring, offset, normal );
		this->InitParticle ( data, axis, normal, a, x, uSeed, ring, record );

		Vector3D v = record.m_vVelocity;
		// One explicit step of drag and force over the age: speed 10, drag 2, force -10 and age
		// 0.05 give 10 - 1 - 0.5 = 8.5. Inherited velocity is added afterwards and so escapes
		// both.
		v = Sum ( Difference ( v, Scaled ( Product ( K, v ), a )), Scaled ( G, a ));

		Vector3D base;
		if ( !data.m_smoothEmission ) {
			v = Sum ( v, Product ( running, inheritVelocity ));
			running = Sum ( running, Scaled ( Difference ( D, D0 ), 1.0f / fN ));
			// Places the start back along the movement D, relative to the present position: the
			// first of four gets -0.75 D, the last 0. Full transform inheritance makes k zero and
			// starts them all at the emitter.
			base = Scaled ( D, ( fH / fN - 1.0f ) * k );
		}
		else {
			float u = fH / fN;
			Quaternion turn;
			Vector3D emitterOffset;
			// The offset turns with the orientation part way through the step, so the start points
			// follow the emitter's swing as well as the path.
			this->m_qPublishedOrientation.Slerp ( turn, this->m_qOrientation, u, true ).Rotate ( emitterOffset, this->m_vEmitterOffset );
			Vector3D P = Sum ( path.Evaluate ( u ), emitterOffset );
			Vector3D delta = Difference ( P, previous );
			v = Sum ( v, Product ( delta, inheritVelocity ));
			base = Difference ( P, this->m_vEmitterPosition );
			previous = P;
			running = delta;
		}

		record.m_vVelocity = v;
		record.m_vPosition = Sum ( Sum ( base, offset ), Scaled ( v, a ));

		// Absolute values keep the radius positive when a size or scale curve goes below zero.
		float r = 0.5f * std::max ( Abs ( record.m_fSize * record.m_fYScale ), Abs ( record.m_fSize ));
		this->m_bounds.ExtendSphere ( record.m_vPosition, r );
	}

	// After a full loop without smoothing this equals D; with smoothing it is the movement between
	// the last two path points. The next call starts its ramp from it.
	this->m_vEmitterDisplacement = running;
	this->m_vLocationDisplacement = DL;
}

//----------------------------------------------------------------//
void ParticleSystemInstance::SpawnPending ( const ParticleSystemParams& data, u32 n, float fDt, RandomRing& ring ) {
	bool bBurst = data.m_emitterDuration == QNParticleSystemData::kDURATION_Burst;
	// The last step of emission spreads its particles over the time left, in line with the count
	// from ComputeSpawnCount.
	float fSpan = bBurst ? 0.0f : std::min ( fDt, this->m_fEmitEnd - this->m_fElapsed );
	// The active count is passed by value as the first index, so raising the member inside the
	// loop does not shift where records are written.
	this->SpawnParticles ( data, this->LimitSpawnByDistance ( data, n ), fSpan, ring, this->m_activeParticles, this->m_particleState );
}
