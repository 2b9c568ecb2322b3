/*
 * Keeps the CPU copy of one shader uniform and sends it to GL only when needed. Init picks the
 * kind and sizes the buffer, so it has to come before the setters, whose writes are dropped if
 * they don't fit. The setters convert a value to the float layout GL takes and mark it dirty if it
 * changed; scalars live in mFloat and mInt instead. Apply then checks the location, the global
 * mask and the dirty flag, draws the pending batch, uploads and clears the flag.
 */
#include "kgecore/gfx/KGEShaderUniform.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/node/KGEAttrValue.h"

#include <cstring>

// Bits that let the view, world, uv and bone kinds upload, as tested in CanUpload. Kinds without a
// bit of their own are stopped only when the whole mask is 0.
u32 g_shaderUniformMask = 0xffff;

namespace {

// Reads the same by rows and by columns, so it can seed both transposed and untransposed matrices.
const float IDENTITY [ 16 ] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
const size_t MATRIX_BYTES = 16 * sizeof ( float );

//----------------------------------------------------------------//
// An affine matrix as GL takes it: its four columns of three, each followed
// by 0, the translation column by 1.
void ExpandAffine ( const USAffine3D& mtx, float* out ) {
	// For example, the translation in elements 9 to 11 moves to 12 to 14, and element 15 becomes
	// 1.
	for ( u32 column = 0; column < 4; ++column ) {
		for ( u32 row = 0; row < 3; ++row ) {
			out [ column * 4 + row ] = mtx.m [ column * 3 + row ];
		}
		out [ column * 4 + 3 ] = column == 3 ? 1.0f : 0.0f;
	}
}

//----------------------------------------------------------------//
// The vertices in the device's batch were written under the uniform values
// GL holds now: they are drawn before any of those changes.
void DrawBatchedVertices () {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->Flush ();
	}
}

//----------------------------------------------------------------//
// Element 4i + j is element 4j + i of the matrix.
void Transpose ( const USMatrix4x4& mtx, float* out ) {
	// The transposing is done here because Upload passes GL_FALSE. It suits shaders that write
	// vector * matrix: element 12 of the matrix lands in element 3, the last factor of the x
	// component.
	for ( u32 i = 0; i < 4; ++i ) {
		for ( u32 j = 0; j < 4; ++j ) {
			out [ i * 4 + j ] = mtx.m [ j * 4 + i ];
		}
	}
}

} // namespace

//================================================================//
// KGEShaderUniform
//================================================================//

//----------------------------------------------------------------//
// Nothing without a location, with the mask 0, or when clean and not forced.
// A kind whose mask bit is off stays dirty until it may upload. The pen
// colour and the world change from one batched primitive to the next, so
// an upload first draws what the batch holds; an unchanged value draws
// nothing early.
void KGEShaderUniform::Apply ( s32 location, bool forced ) {

	if (( location == NO_LOCATION ) || !g_shaderUniformMask || !( this->mIsDirty || forced )) return;
	if ( !this->CanUpload ()) return;

	// The order matters: the batch has to be drawn while GL still holds the old value, and
	// glUniform calls write to the program in use, so the program is applied right before the
	// upload.
	DrawBatchedVertices ();
	KGERenderState::ApplyProgram ();
	this->Upload ( location );
	if ( zl_gpu_is_capturing ()) {
		zl_gpu_record_eventf ( KGEGpuEventSink::EVENT_UNIFORM, "Address: %i||Name: %s||Type: %s", ( int )location, this->mName.c_str (), GetTypeName ( this->mType ));
	}
	// Cleared only after an upload; the early returns above leave a pending change pending.
	this->mIsDirty = false;
}

//----------------------------------------------------------------//
// Adds a non-zero float or integer to a scalar uniform.
bool KGEShaderUniform::ApplyAttrAdd ( KGEAttrValue& value ) {

	if ( this->mType == UNIFORM_FLOAT ) {
		float add = value.GetValue < float >( 0.0f );
		if ( add != 0.0f ) {
			this->mFloat += add;
			this->mIsDirty = true;
		}
	}
	else if ( this->mType == UNIFORM_INT ) {
		// The float, cut toward zero, is the fallback for the integer: 2.7 adds 2, while 0.5 adds
		// 0 and leaves the uniform clean.
		s32 add = value.GetValue < s32 >(( s32 )value.GetValue < float >( 0.0f ));
		if ( add != 0 ) {
			this->mInt += add;
			this->mIsDirty = true;
		}
	}
	// True for the other kinds as well, though nothing was added.
	return true;
}

//----------------------------------------------------------------//
bool KGEShaderUniform::ApplyAttrSet ( KGEAttrValue& value ) {

	// A value whose type doesn't fit the kind is ignored, and the result is still true.
	switch ( this->mType ) {

		case UNIFORM_COLOR:
			if ( value.IsType < USColorVec >()) {
				this->SetValueColor ( value.GetValue < USColorVec >( USColorVec ( 1.0f, 1.0f, 1.0f, 1.0f )));
			}
			break;

		case UNIFORM_FLOAT:
			if ( value.IsType < float >()) {
				this->SetValueFloat ( value.GetValue < float >( 0.0f ));
			}
			break;

		case UNIFORM_INT:
		case UNIFORM_SAMPLER:
		case UNIFORM_ALPHA_SAMPLER:
			if ( value.IsType < s32 >()) {
				this->SetValueInt ( value.GetValue < s32 >( 0 ));
			}
			else if ( value.IsType < float >()) {
				// Cut toward zero, so 3.9 is stored as 3.
				this->SetValueInt (( s32 )value.GetValue < float >( 0.0f ));
			}
			break;

		// An affine value is stored as untransposed columns, a full matrix below as transposed
		// ones. A shader therefore writes matrix * vector for this kind and vector * matrix for
		// UNIFORM_MATRIX.
		case UNIFORM_TRANSFORM:
			if ( value.IsType < USAffine3D >()) {
				USAffine3D identity;
				identity.Ident ();
				this->SetValueAffine ( value.GetValue < USAffine3D >( identity ));
			}
			break;

		case UNIFORM_MATRIX:
			if ( value.IsType < USMatrix4x4 >()) {
				USMatrix4x4 identity;
				identity.Ident ();
				this->SetValueMatrix ( value.GetValue < USMatrix4x4 >( identity ));
			}
			break;
	}
	return true;
}

//----------------------------------------------------------------//
void KGEShaderUniform::ApplyPenColor ( s32 location, const USColorVec& color ) {
	if ( this->mType != UNIFORM_PEN_COLOR ) return;
	// An equal colour leaves a clean uniform clean, so the unforced Apply neither breaks the batch
	// nor uploads.
	this->SetValueColor ( color );
	this->Apply ( location, false );
}

//----------------------------------------------------------------//
// The left matrix of each product is applied first.
bool KGEShaderUniform::ApplyTransforms ( s32 location, const USMatrix4x4& world, const USMatrix4x4& view, const USMatrix4x4& proj ) {

	// Only the product is stored and compared, so a change of world or view that yields the same
	// matrix costs no upload.
	USMatrix4x4 mtx;
	switch ( this->mType ) {
		case UNIFORM_VIEW_PROJ:
			mtx = view;
			mtx.Append ( proj );
			break;
		case UNIFORM_WORLD:
			mtx = world;
			break;
		case UNIFORM_WORLD_VIEW_PROJ:
			mtx = world;
			mtx.Append ( view );
			mtx.Append ( proj );
			break;
		default:
			// Tells the caller that this kind takes no value from the three matrices.
			return false;
	}
	this->SetValueMatrix ( mtx );
	this->Apply ( location, false );
	return true;
}

//----------------------------------------------------------------//
bool KGEShaderUniform::CanUpload () const {

	// The combined kind needs just one of its two bits, since a change to either part changes the
	// product.
	switch ( this->mType ) {
		case UNIFORM_VIEW_PROJ:         return ( g_shaderUniformMask & MASK_VIEW_PROJ ) != 0;
		case UNIFORM_WORLD:             return ( g_shaderUniformMask & MASK_WORLD ) != 0;
		case UNIFORM_WORLD_VIEW_PROJ:   return ( g_shaderUniformMask & ( MASK_WORLD | MASK_VIEW_PROJ )) != 0;
		case UNIFORM_UV:                return ( g_shaderUniformMask & MASK_UV ) != 0;
		case UNIFORM_BONES:             return ( g_shaderUniformMask & MASK_BONES ) != 0;
	}
	// The remaining kinds need no bit of their own; UNIFORM_NONE and numbers past the last kind
	// are refused.
	return ( this->mType > UNIFORM_NONE ) && ( this->mType < TOTAL_UNIFORM_TYPES );
}

//----------------------------------------------------------------//
// The kind goes; the name stays.
void KGEShaderUniform::Clear () {
	// With the buffer empty, SetRawValue drops any further bytes, and CanUpload refuses the kind.
	// The shrink is there because clear alone keeps the memory.
	this->mType = UNIFORM_NONE;
	this->mValue.clear ();
	this->mValue.shrink_to_fit ();
}

//----------------------------------------------------------------//
const char* KGEShaderUniform::GetTypeName ( u32 type ) {

	// Indexed by kind, so the names must stay in the order of the enum.
	static const char* const NAMES [ TOTAL_UNIFORM_TYPES ] = {
		"UNIFORM_NONE", "UNIFORM_COLOR", "UNIFORM_FLOAT", "UNIFORM_VEC2", "UNIFORM_VEC3", "UNIFORM_VEC4",
		"UNIFORM_INT", "UNIFORM_PEN_COLOR", "UNIFORM_SAMPLER", "UNIFORM_ALPHA_SAMPLER", "UNIFORM_TRANSFORM",
		"UNIFORM_MATRIX", "UNIFORM_VIEW_PROJ", "UNIFORM_WORLD", "UNIFORM_WORLD_VIEW_PROJ", "UNIFORM_UV", "UNIFORM_BONES",
	};
	return type < TOTAL_UNIFORM_TYPES ? NAMES [ type ] : "";
}

//----------------------------------------------------------------//
// Scalars keep their value; every other kind starts from its initial value.
void KGEShaderUniform::Init ( u32 type ) {

	// The kind is set and the old buffer emptied first, so a uniform can be given a new kind at
	// any time.
	this->mType = type;
	this->mValue.clear ();
	switch ( type ) {
		case UNIFORM_COLOR:
		case UNIFORM_PEN_COLOR:
			this->mValue.assign ( 4, 1.0f );
			break;
		case UNIFORM_VEC2:
		case UNIFORM_VEC3:
		case UNIFORM_VEC4:
			// Relies on the three kinds being consecutive: UNIFORM_VEC3 gives 1 + 2 = 3 floats.
			this->mValue.assign ( type - UNIFORM_VEC2 + 2, 0.0f );
			break;
		case UNIFORM_TRANSFORM:
		case UNIFORM_MATRIX:
		case UNIFORM_VIEW_PROJ:
		case UNIFORM_WORLD:
		case UNIFORM_WORLD_VIEW_PROJ:
		case UNIFORM_UV:
			this->mValue.assign ( IDENTITY, IDENTITY + 16 );
			break;
		case UNIFORM_BONES:
			// One identity per bone, so bones that are never set leave their vertices where they
			// are instead of collapsing them to the origin.
			for ( u32 i = 0; i < MAX_BONES; ++i ) {
				this->mValue.insert ( this->mValue.end (), IDENTITY, IDENTITY + 16 );
			}
			break;
	}
	// Makes the first Apply send the initial value.
	this->mIsDirty = true;
}

//----------------------------------------------------------------//
// Compared only while clean: a dirty value is copied without looking.
// Bytes beyond the buffer of the kind are not stored.
void KGEShaderUniform::SetRawValue ( const void* bytes, size_t length, size_t offset ) {

	size_t size = this->mValue.size () * sizeof ( float );
	// A write that doesn't fit is dropped whole, not cut: 16 bytes into a two-float buffer of 8
	// change nothing. Testing offset first keeps the unsigned subtraction from wrapping.
	if (( offset > size ) || ( length > size - offset )) return;

	u8* stored = reinterpret_cast < u8* >( this->mValue.data ()) + offset;
	// Compares bytes, not numbers, so 0.0 and -0.0 count as different. The stored copy equals what
	// was last uploaded only while clean, which is why a dirty value skips the test.
	if ( !this->mIsDirty && ( memcmp ( stored, bytes, length ) == 0 )) return;
	this->mIsDirty = true;
	memcpy ( stored, bytes, length );
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueAffine ( const USAffine3D& mtx ) {
	float values [ 16 ];
	ExpandAffine ( mtx, values );
	this->SetRawValue ( values, MATRIX_BYTES, 0 );
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueBones ( const USAffine3D* bones, u32 count ) {
	// Bone 2 starts at byte 2 * 64 = 128. Bones past the buffer are dropped, and those from count
	// on keep their earlier matrices. One changed bone marks the whole array dirty.
	for ( u32 i = 0; i < count; ++i ) {
		float values [ 16 ];
		ExpandAffine ( bones [ i ], values );
		this->SetRawValue ( values, MATRIX_BYTES, i * MATRIX_BYTES );
	}
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueColor ( const USColorVec& color ) {
	const float values [ 4 ] = { color.mR, color.mG, color.mB, color.mA };
	this->SetRawValue ( values, sizeof ( values ), 0 );
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueFloat ( float value ) {
	// Compared as numbers, so -0.0 doesn't replace 0.0, and a NaN marks the uniform dirty on every
	// call.
	if ( this->mFloat == value ) return;
	this->mFloat = value;
	this->mIsDirty = true;
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueInt ( s32 value ) {
	if ( this->mInt == value ) return;
	this->mInt = value;
	this->mIsDirty = true;
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueMatrix ( const USMatrix4x4& mtx ) {
	float values [ 16 ];
	Transpose ( mtx, values );
	this->SetRawValue ( values, MATRIX_BYTES, 0 );
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueVec2 ( const USMetaVec2D < float >& value ) {
	// Needs a buffer of at least two floats; in a larger one only the first two change.
	const float values [ 2 ] = { value.mX, value.mY };
	this->SetRawValue ( values, sizeof ( values ), 0 );
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueVec3 ( const USMetaVec3D < float >& value ) {
	const float values [ 3 ] = { value.mX, value.mY, value.mZ };
	this->SetRawValue ( values, sizeof ( values ), 0 );
}

//----------------------------------------------------------------//
void KGEShaderUniform::SetValueVec4 ( const USMetaVec4D < float >& value ) {
	const float values [ 4 ] = { value.mX, value.mY, value.mZ, value.mW };
	this->SetRawValue ( values, sizeof ( values ), 0 );
}

//----------------------------------------------------------------//
void KGEShaderUniform::Upload ( s32 location ) const {

	// Reached from Apply after CanUpload, so the kind is a valid one here. The buffer is already
	// in GL's layout.
	const float* values = this->mValue.data ();
	switch ( this->mType ) {
		case UNIFORM_COLOR:
		case UNIFORM_VEC4:
		case UNIFORM_PEN_COLOR:
			g_kgeGL.Uniform4fv ( location, 1, values );
			break;
		case UNIFORM_FLOAT:
			g_kgeGL.Uniform1f ( location, this->mFloat );
			break;
		case UNIFORM_VEC2:
			g_kgeGL.Uniform2fv ( location, 1, values );
			break;
		case UNIFORM_VEC3:
			g_kgeGL.Uniform3fv ( location, 1, values );
			break;
		case UNIFORM_INT:
			g_kgeGL.Uniform1i ( location, this->mInt );
			break;
		case UNIFORM_SAMPLER:
		case UNIFORM_ALPHA_SAMPLER:
			// Texture units are stored counting from 1, while GL counts from 0: a stored 1 selects
			// unit 0.
			g_kgeGL.Uniform1i ( location, this->mInt - 1 );
			break;
		case UNIFORM_BONES:
			// Sends the full array whatever changed, so the bones array in the shader should hold
			// MAX_BONES matrices.
			g_kgeGL.UniformMatrix4fv ( location, ( GLsizei )MAX_BONES, GL_FALSE, values );
			break;
		default:
			// The remaining kinds each hold a single matrix of 16 floats.
			g_kgeGL.UniformMatrix4fv ( location, 1, GL_FALSE, values );
			break;
	}
}
