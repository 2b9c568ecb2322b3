// The sample figure's vertices, moved by two joints of the bone palette.
attribute vec4 position;
attribute vec2 uv;
attribute vec2 joints;
attribute vec2 weights;
uniform mat4 transform;
uniform vec4 ucolor;
uniform mat4 bones [ 50 ];
varying vec4 colorVarying;
varying vec2 uvVarying;
void main () {
	vec4 p = vec4 ( position.xyz, 1.0 );
	vec3 skinned = weights.x * ( bones [ int ( joints.x )] * p ).xyz + weights.y * ( bones [ int ( joints.y )] * p ).xyz;
	gl_Position = vec4 ( skinned, 1.0 ) * transform;
	uvVarying = uv;
	colorVarying = ucolor;
}
