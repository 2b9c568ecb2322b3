// The sample's particle shader: each particle's four vertices carry the
// same values but their corner (0 to 3); the corner places the vertex on
// the particle's square, which faces the camera of a 2-D layer.
attribute vec4 a_position;      // xyz: particle units from the emitter; w: age 0 to 1
attribute vec4 a_size;          // size, y-scale (both 0 when the particle is cut), incandescence, corner
attribute vec4 a_velocity;      // velocity, rotation in degrees
attribute vec4 a_color;         // red, green, blue, alpha
attribute vec4 a_curves;        // 3-D rotation, animation, UV displacement, user curve

uniform mat4 transform;         // world to clip, rows multiplied
uniform vec3 g_vParticleToWorld;    // the emitter, particle units
uniform vec3 g_vScale;

varying LOWP vec4 colorVarying;
varying MEDP vec2 cornerVarying;

void main () {
	float c = a_size.w;
	vec2 corner = vec2 ( c > 0.5 && c < 2.5 ? 1.0 : -1.0, c > 1.5 ? 1.0 : -1.0 );
	float radians = a_velocity.w * 0.017453292;
	vec2 turned = vec2 ( corner.x * cos ( radians ) - corner.y * sin ( radians ), corner.x * sin ( radians ) + corner.y * cos ( radians ));
	vec3 world = ( a_position.xyz + g_vParticleToWorld ) * 300.0;
	world.xy += turned * 0.5 * a_size.x * vec2 ( 1.0, a_size.y ) * g_vScale.xy * 300.0;
	gl_Position = vec4 ( world, 1.0 ) * transform;
	colorVarying = a_color;
	cornerVarying = corner;
}
