#ifndef KGE_SHADER_UNIFORM_H
#define KGE_SHADER_UNIFORM_H

#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USMetaVec4D.h"
#include "zlcore/zl_types.h"

#include <string>
#include <vector>

class KGEAttrValue;

// Lets groups of uniforms upload: world (1), view-projection (2), bone (4)
// and UV (8) matrices. While it is 0 no uniform uploads and binding a shader
// does nothing.
extern u32 g_shaderUniformMask;

//================================================================//
// KGEShaderUniform
//================================================================//
// One declared uniform of a shader: its name, its kind, the value GL should
// see and whether that value still has to be uploaded. Values are compared
// before they are stored, so an unchanged value never reaches GL. Matrices
// are kept in the layout GL takes.
class KGEShaderUniform {
public:

	enum {
		UNIFORM_NONE,
		UNIFORM_COLOR,
		UNIFORM_FLOAT,
		UNIFORM_VEC2,
		UNIFORM_VEC3,
		UNIFORM_VEC4,
		UNIFORM_INT,
		UNIFORM_PEN_COLOR,
		UNIFORM_SAMPLER,
		UNIFORM_ALPHA_SAMPLER,
		UNIFORM_TRANSFORM,
		UNIFORM_MATRIX,
		UNIFORM_VIEW_PROJ,
		UNIFORM_WORLD,
		UNIFORM_WORLD_VIEW_PROJ,
		UNIFORM_UV,
		UNIFORM_BONES,
		TOTAL_UNIFORM_TYPES,
	};

	enum {
		MASK_WORLD      = 0x01,
		MASK_VIEW_PROJ  = 0x02,
		MASK_BONES      = 0x04,
		MASK_UV         = 0x08,
	};

	static constexpr u32 MAX_BONES = 50;
	static constexpr s32 NO_LOCATION = -1;

	std::string     mName;

private:

	u32             mType = UNIFORM_NONE;
	bool            mIsDirty = false;
	std::vector < float > mValue;
	union {
		float       mFloat;
		s32         mInt;
	};

	//----------------------------------------------------------------//
	bool            CanUpload               () const;
	void            Upload                  ( s32 location ) const;

public:

	//----------------------------------------------------------------//
	void            Apply                   ( s32 location, bool forced );
	bool            ApplyAttrAdd            ( KGEAttrValue& value );
	bool            ApplyAttrSet            ( KGEAttrValue& value );
	void            ApplyPenColor           ( s32 location, const USColorVec& color );
	// False for a uniform that is none of the transforms: it takes nothing.
	bool            ApplyTransforms         ( s32 location, const USMatrix4x4& world, const USMatrix4x4& view, const USMatrix4x4& proj );
	void            Clear                   ();
	float           GetFloat                () const { return this->mFloat; }
	s32             GetInt                  () const { return this->mInt; }
	u32             GetType                 () const { return this->mType; }
	const std::vector < float >& GetValue   () const { return this->mValue; }
	void            Init                    ( u32 type );
	bool            IsDirty                 () const { return this->mIsDirty; }
	void            SetDirty                () { this->mIsDirty = true; }
	void            SetRawValue             ( const void* bytes, size_t length, size_t offset );
	void            SetValueAffine          ( const USAffine3D& mtx );
	void            SetValueBones           ( const USAffine3D* bones, u32 count );
	void            SetValueColor           ( const USColorVec& color );
	void            SetValueFloat           ( float value );
	void            SetValueInt             ( s32 value );
	void            SetValueMatrix          ( const USMatrix4x4& mtx );
	void            SetValueVec2            ( const USMetaVec2D < float >& value );
	void            SetValueVec3            ( const USMetaVec3D < float >& value );
	void            SetValueVec4            ( const USMetaVec4D < float >& value );

	static const char* GetTypeName          ( u32 type );

	                KGEShaderUniform        () : mInt ( 0 ) {}
};

#endif
