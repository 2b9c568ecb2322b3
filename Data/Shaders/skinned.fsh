// The texture tinted by the material's colour.
uniform sampler2D sampler;
varying vec4 colorVarying;
varying vec2 uvVarying;
void main () {
	gl_FragColor = texture2D ( sampler, uvVarying ) * colorVarying;
}
