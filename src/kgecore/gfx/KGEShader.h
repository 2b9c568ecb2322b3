#ifndef KGE_SHADER_H
#define KGE_SHADER_H

#include "kgecore/gfx/KGEGfxResource.h"
#include "kgecore/gfx/KGEPermutations.h"
#include "kgecore/gfx/KGEShaderUniform.h"
#include "kgecore/node/KGENode.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class KGEShader;

//================================================================//
// KGEShaderStage
//================================================================//
// One vertex or fragment stage: GLSL text or a file name, and its GL shader
// object while programs still need it. The text is kept after compiling, so
// the stage compiles again after its GL object went (a lost context, an
// idle release).
struct KGEShaderStage {

	enum {
		SRCTYPE_UNDEFINED,
		SRCTYPE_TEXT,
		SRCTYPE_FILE,
	};

	enum {
		SHDTYPE_UNKNOWN,
		SHDTYPE_VERTEX,
		SHDTYPE_FRAGMENT,
	};

	std::string     mSourceOrFilename;
	u32             mHandle = 0;
	u8              mSourceType = SRCTYPE_UNDEFINED;
	u8              mShaderType = SHDTYPE_UNKNOWN;
	u16             mRefCount = 0;          // programs that still need the GL object
	bool            mFailed = false;        // this source failed: not tried again until it changes or the context does

	//----------------------------------------------------------------//
	bool            Compile                 ( const std::string& rootFolder );
	// At once, or through the device's delete queue.
	void            Delete                  ( bool queued );
	void            Release                 ();
};

//================================================================//
// KGEShaderPermutationProgram
//================================================================//
// One GL program: a vertex and a fragment stage of its shader (by index, or
// the shader's single stages), and the location of every uniform.
struct KGEShaderPermutationProgram {

	static constexpr u16 SINGLE_STAGE = 0xffff;

	KGEShader*      mOwner = nullptr;
	u16             mVertexStage = SINGLE_STAGE;
	u16             mFragmentStage = SINGLE_STAGE;
	u32             mHandle = 0;
	std::vector < s32 > mUniformLocations;
	u8              mSamplerCounter = 0;
	bool            mFailed = false;        // did not link: not tried again until a source or the context changes

	//----------------------------------------------------------------//
	void            Delete                  ( bool queued );
	// The GL program belongs to a lost context (or went): forget it and its failure.
	void            Forget                  ();
	bool            Link                    ();
	s32             LocationOf              ( u32 uniform ) const;
};

//================================================================//
// KGEShader
//================================================================//
// A GLSL program object (or, as a permutation shader, a family of them
// chosen by flags and switches) with its declared uniforms, which upload
// only when their values changed. A GPU resource: its programs are made at
// the first bind (lazily, one by one, with deferred assembly) and come back
// after a lost context. The device feeds it the pen colour, the vertex and
// UV transforms and bone palettes. Its uniforms are also node attributes
// (the low 16 bits of an attribute id: uniform index + 1).
class KGEShader :
	public KGEGfxResource,
	public virtual KGENode {
public:

	enum {
		PERMTYPE_NONE,
		PERMTYPE_SINGLE,
		PERMTYPE_MULTIPLE,
	};

	static constexpr size_t MAX_PATH = 256;

private:

	friend struct KGEShaderPermutationProgram;

	u32                 mPermutationType = PERMTYPE_NONE;
	bool                mDeferredAssembly = true;
	std::string         mRootFolder;
	bool                mCreated = false;

	KGEShaderStage      mVertexStage;
	KGEShaderStage      mFragmentStage;
	KGEShaderPermutationProgram mUniqueProgram;

	std::vector < KGEShaderStage >              mShaders;
	std::vector < KGEShaderPermutationProgram > mPrograms;
	std::unique_ptr < KGEPermutations >         mPermutations;
	std::map < u32, u32 >                       mKeyToProgram;
	u32                 mPermutationKey = 0;        // 0: compute again
	KGEShaderPermutationProgram* mLastBoundProgram = nullptr;

	std::map < u32, std::string >   mAttributes;
	std::vector < KGEShaderUniform > mUniforms;
	std::map < u32, u32 >           mUniformNames;  // name hash -> index
	USHashedString      mDebugName;

	//----------------------------------------------------------------//
	void                ApplyUniformsTo         ( KGEShaderPermutationProgram& program, bool forced );
	KGEShaderStage*     GetStage                ( u16 index, bool vertex );
	KGEShaderUniform*   FindUniform             ( const USHashedString& name, bool sampler );
	template < typename STORE >
	bool                SetUniformValue         ( const USHashedString& name, bool upload, STORE store );
	void                ForEachUniform          ( u32 type, void ( *apply )( KGEShaderUniform&, s32, void* ), void* data );
	void                DestroyPermutations     ();
	void                DeleteGPUObjects        ( bool queued );
	bool                PrepareProgram          ( KGEShaderPermutationProgram& program );
	bool                SetPermutationStage     ( u32 stage, const char* source, u8 sourceType );

	//----------------------------------------------------------------//
	static int          _addPermutationFeature  ( lua_State* L );
	static int          _bindPermutationShaders ( lua_State* L );
	static int          _clearUniform           ( lua_State* L );
	static int          _declareUniform         ( lua_State* L );
	static int          _declareUniformFloat    ( lua_State* L );
	static int          _declareUniformInt      ( lua_State* L );
	static int          _declareUniformSampler  ( lua_State* L );
	static int          _getUsageStats          ( lua_State* L );
	static int          _initPermutations       ( lua_State* L );
	static int          _load                   ( lua_State* L );
	static int          _resetPermutationState  ( lua_State* L );
	static int          _resetShader            ( lua_State* L );
	static int          _reserveUniforms        ( lua_State* L );
	static int          _setDebugName           ( lua_State* L );
	static int          _setDeferredAssembly    ( lua_State* L );
	static int          _setPermutationFlag     ( lua_State* L );
	static int          _setPermutationShaderSource ( lua_State* L );
	static int          _setPermutationState    ( lua_State* L );
	static int          _setPermutationSwitch   ( lua_State* L );
	static int          _setRootFolder          ( lua_State* L );
	static int          _setUniformValue        ( lua_State* L );
	static int          _setVertexAttribute     ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	bool                CanRebuild              () override { return true; }
	void                BindOnGPU               () override;
	void                FreeCPUData             () override;
	void                CreateOnGPU             () override;
	void                DeleteOnGPU             () override;
	void                ForgetGPUHandle         () override;
	bool                LoadCPUData             () override { return true; }
	bool                HasGPUHandle            () override;

public:

	KGE_LUA_FACTORY_CLASS ( KGEShader )

	//----------------------------------------------------------------//
	bool                ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	bool                ApplyState              () override;
	void                ApplyUniforms           ();
	void                ClearUniform            ( u32 index );
	void                DeclareUniform          ( u32 index, const char* name, u32 type );
	void                DeclareUniformFloat     ( u32 index, const char* name, u32 type, float value );
	void                DeclareUniformInt       ( u32 index, const char* name, u32 type, s32 value );
	KGEShaderPermutationProgram* GetCurrentProgram ();
	const char*         GetDebugName            () const { return this->mDebugName.GetText (); }
	KGEPermutations*    GetPermutations         () const { return this->mPermutations.get (); }
	u32                 GetPermutationType      () const { return this->mPermutationType; }
	const KGEShaderUniform* GetUniform          ( u32 index ) const;
	void                GetUsageStats           ( bool& isPermutation, u32& programs, u32& linked ) const;
	bool                NeedsRebind             ();
	void                ReserveUniforms         ( u32 count );
	void                SetBones                ( const USAffine3D* bones, u32 count );
	void                SetDebugName            ( const char* name ) { this->mDebugName = USHashedString ( name ); }
	void                SetDeferredAssembly     ( bool deferred ) { this->mDeferredAssembly = deferred; }
	void                SetPenColor             ( const USColorVec& color, bool upload );
	void                SetRootFolder           ( const char* folder ) { this->mRootFolder = folder ? folder : ""; }
	void                SetSource               ( const char* vertex, const char* fragment );
	void                SetSourceFiles          ( const char* vertex, const char* fragment );
	// False without a current program or a uniform of that name (a sampler
	// takes textures only); else stores the value and, asked to, uploads it.
	bool                SetUniformFloat         ( const USHashedString& name, float value, bool upload );
	bool                SetUniformTexture       ( const USHashedString& name, KGEGfxResource* texture, bool upload );
	bool                SetUniformVec2          ( const USHashedString& name, const USMetaVec2D < float >& value, bool upload );
	bool                SetUniformVec3          ( const USHashedString& name, const USMetaVec3D < float >& value, bool upload );
	bool                SetUniformVec4          ( const USHashedString& name, const USMetaVec4D < float >& value, bool upload );
	// For values held as floats: one goes to SetUniformFloat, two to four
	// to the vector of that size; another count answers false.
	bool                SetUniformVec           ( const USHashedString& name, const float* values, u32 count, bool upload );
	void                SetUVTransform          ( const USMatrix4x4& mtx );
	void                SetVertexAttribute      ( u32 index, const char* name );
	// True when a uniform takes the pen colour or the world transform: a
	// draw that changes either from quad to quad has to tell the shader.
	bool                TakesPenColorOrWorld    () const;
	void                UpdatePenColor          ( float r, float g, float b, float a );
	// False when the current program is linked and no uniform is a
	// transform: sending transforms again, with nothing of the shader
	// changed in between, would do nothing.
	bool                UpdateTransforms        ( const USMatrix4x4& world, const USMatrix4x4& view, const USMatrix4x4& proj );
	bool                Validate                ();

	// the global permutation overrides, for every permutation shader of the process
	static void         ClearFlagOverrides      ();
	static void         ClearSwitchOverrides    ();
	static void         SetFlagOverride         ( const char* name, bool on );
	static void         SetSwitchOverride       ( const char* name, const char* option );

	// permutations; false answers mean nothing changed
	bool                AddPermutationFlag      ( const char* name, bool on );
	bool                AddPermutationSwitch    ( const char* name, const std::vector < std::string >& options, u32 state );
	bool                BindPermutationKey      ( u32 program );
	bool                InitPermutations        ( u32 totalStages, u32 totalPrograms );
	void                ResetPermutationState   ();
	bool                SetPermutationFlag      ( const USHashedString& name, bool on );
	bool                SetPermutationProgram   ( u32 program, u32 vertexStage, u32 fragmentStage );
	bool                SetPermutationShaderFile ( u32 stage, const char* filename );
	bool                SetPermutationShaderSource ( u32 stage, const char* text );
	bool                SetPermutationState     ( u32 position, u32 state );
	bool                SetPermutationSwitch    ( const USHashedString& name, u32 option );
	bool                SetPermutationSwitchByOption ( const USHashedString& name, const USHashedString& option );
	// Selects the program of a key a material computed from its own state.
	void                SetPermutationKey       ( u32 key ) { this->mPermutationKey = key; }

	void                RegisterClassTable      ( KGELuaState& state ) override;
	void                RegisterInterfaceTable  ( KGELuaState& state ) override;

	                    KGEShader               ();
	                    ~KGEShader              () override;
};

#endif
