// A soft round dot in the particle's colour.
varying LOWP vec4 colorVarying;
varying MEDP vec2 cornerVarying;

void main () {
	float fall = clamp ( 1.0 - dot ( cornerVarying, cornerVarying ), 0.0, 1.0 );
	gl_FragColor = vec4 ( colorVarying.rgb, colorVarying.a * fall );
}
