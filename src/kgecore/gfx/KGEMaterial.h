/*
 * Collects optional draw settings in one object that can be applied wherever a KGEGfxState is
 * expected. Callers write settings through the C++ setters or the static Lua functions, and
 * drawing code reads them through getters that take a fallback, so an unset override yields the
 * caller's own value. Shader values are kept as polymorphic objects that write themselves to a
 * shader through Apply. Permutation choices are kept as maps and boiled down to one stored key.
 * Modifier chains hang off the colour, the texture and the separate shader values, while the sets
 * are held in a fixed array in the material.
 */
#ifndef KGE_MATERIAL_H
#define KGE_MATERIAL_H

#include "kgecore/gfx/KGEBlendFactors.h"
#include "kgecore/gfx/KGEGfxState.h"
#include "kgecore/gfx/KGEMaterialModifierSet.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USMetaVec4D.h"

#include <map>

class KGEPermutations;
class KGEShader;
class KGETexture;

//================================================================//
// KGEMaterial
//================================================================//
// Everything a prop or deck hands the device for a draw: a shader, a
// texture, overrides of colour, cull, depth and blend, named shader values,
// dynamic values computed at each draw, the permutation state that picks
// the shader's program, and up to eight modifier sets of timed overrides
// that fade over the render clock. Main thread only.
class KGEMaterial :
	public KGEGfxState {
public:

	// Sizes mModifierSets, so valid indexes run from 0 to 7.
	static constexpr u32 MAX_MODIFIER_SETS = 8;

	// For the numeric types the number equals the count of floats: VALUETYPE_VEC3 is 3 and takes
	// three floats. VALUETYPE_TEXTURE is 5 and breaks that pattern, so it must not be used as a
	// length. Inserting an entry before VEC4 would break the match.
	enum {
		VALUETYPE_FLOAT = 1,
		VALUETYPE_VEC2,
		VALUETYPE_VEC3,
		VALUETYPE_VEC4,
		VALUETYPE_TEXTURE,
	};

	// Numbered from 1 (TIME) to 11 (FRAMEBUFFER_ASPECT_RATIO) by position, so an entry added in
	// the middle renumbers those after it. These are the s32 ids that key mDynamicValues.
	enum {
		DYNAMICVALUE_TIME = 1,
		DYNAMICVALUE_SIMTIME,
		DYNAMICVALUE_DT,
		DYNAMICVALUE_CAMERA_POS,
		DYNAMICVALUE_CAMERA_RIGHT,
		DYNAMICVALUE_CAMERA_UP,
		DYNAMICVALUE_CAMERA_VIEW,
		DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_WIDTH,
		DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_HEIGHT,
		DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_SIZE,
		DYNAMICVALUE_FRAMEBUFFER_ASPECT_RATIO,
	};

	//================================================================//
	// A named shader value, written into the shader's uniform of its name
	// after its modifiers.
	class ValueBase {
	public:
		USHashedString              mName;
		// One of the VALUETYPE_ numbers. Code holding a ValueBase pointer can tell by it which
		// derived class is behind the pointer before casting.
		u32                         mType;
		// The head of the chain, null when nothing modifies the value. The defaulted destructor
		// leaves the chain alone, so deleting a value does not delete its modifiers.
		KGEMaterialModifierBase*    mModifiers = nullptr;       // chain; not owned

		virtual void    Apply           ( KGEShader& shader ) = 0;
		                ValueBase       ( const USHashedString& name, u32 type ) : mName ( name ), mType ( type ) {}
		// Virtual because values are held as ValueBase pointers: deleting a TextureValue through
		// one must still run its own destructor to let go of the texture.
		virtual         ~ValueBase      () = default;
	};

	// A float or a 2- to 4-vector of floats.
	template < typename TYPE >
	class Value :
		public ValueBase {
	public:
		// The braces zero a plain float, which would otherwise start with an indeterminate value.
		TYPE            mValue {};

		void            Apply           ( KGEShader& shader ) override;
		                // The compiler does not tie type to TYPE: a Value of float built with
		                // VALUETYPE_VEC2 would compile and carry a wrong tag, so the caller must
		                // pass a matching pair.
		                Value           ( const USHashedString& name, u32 type ) : ValueBase ( name, type ) {}
	};

	using floatValue = Value < float >;
	using USVec2DValue = Value < USMetaVec2D < float >>;
	using USVec3DValue = Value < USMetaVec3D < float >>;
	using USVec4DValue = Value < USMetaVec4D < float >>;

	class TextureValue :
		public ValueBase {
	public:
		// A reference, so the value cannot be moved to another material and must not outlive this
		// one.
		KGEMaterial&                        mMaterial;
		// Typed as KGEGfxState, so a value can hold more kinds of object than the material's main
		// mTexture, which takes a KGETexture.
		KGELuaSharedPtr < KGEGfxState >     mTexture;

		void            Apply           ( KGEShader& shader ) override;
		                TextureValue    ( KGEMaterial& material, const USHashedString& name );
		                ~TextureValue   () override;
	};

	struct SwitchEntry {
		USHashedString  mName;
		USHashedString  mOption;
		// Signed to leave room for the -1 marker. The index belongs to the option in mOption, so
		// replacing the option makes a stored index stale until it is set back to -1.
		s32             mOptionIndex;       // -1: not looked up yet
	};

	// Carries its own bool, so an entry can state false outright. An entry in mPermutationFlags
	// has only a name and cannot.
	struct DynamicFlag {
		USHashedString  mName;
		bool            mValue;
	};

	static const USHashedString& ColorModifierName      ();
	static const USHashedString& TextureModifierName    ();

private:

	// The modifier classes get at private state such as the chain heads and mModifiersDirty, which
	// have no public accessors.
	friend class KGEMaterialModifier;
	friend class KGEMaterialModifierSet;
	friend class KGEMaterialTextureModifier;

	KGELuaSharedPtr < KGEShader >       mShader;
	KGELuaSharedPtr < KGETexture >      mTexture;
	KGEMaterialModifierBase*            mTextureModifiers = nullptr;
	USColorVec                          mColor;
	// Each override is a value paired with a Set flag. The flag alone decides whether the value
	// counts, since clearing an override leaves the old value in place. After ClearCullMode,
	// GetCullMode ( 2 ) returns 2 whatever mCullMode still holds.
	bool                                mColorSet = false;
	KGEMaterialModifierBase*            mColorModifiers = nullptr;
	s32                                 mCullMode = 0;
	bool                                mCullModeSet = false;
	u32                                 mDepthTest = 0;
	bool                                mDepthTestSet = false;
	bool                                mDepthWrite = false;
	bool                                mDepthWriteSet = false;
	KGEBlendFactors                     mBlendFactors;
	bool                                mBlendFactorsSet = false;
	// Holds raw pointers, so erasing an entry or clearing the map does not free the value; it has
	// to be deleted separately.
	std::map < u32, ValueBase* >        mShaderValues;
	// Keyed by the DYNAMICVALUE_ id, so an id feeds at most one uniform name at a time.
	std::map < s32, USHashedString >    mDynamicValues;
	std::map < u32, USHashedString >    mPermutationFlags;
	std::map < u32, SwitchEntry >       mPermutationSwitches;
	// Kept apart from the plain flags and switches, so the dynamic choices can be dropped without
	// losing the plain ones.
	std::map < u32, DynamicFlag >       mDynamicPermutationFlags;
	std::map < u32, SwitchEntry >       mDynamicPermutationSwitches;
	u32                                 mPermutationKey = 0;
	bool                                mValuesChanged = false;
	// Raw pointers, all null at the start. mModifierSetCount tells how many are in use and must
	// stay within MAX_MODIFIER_SETS.
	KGEMaterialModifierSet*             mModifierSets [ MAX_MODIFIER_SETS ] = {};
	u32                                 mModifierSetCount = 0;
	bool                                mModifiersDirty = false;

	//----------------------------------------------------------------//
	void            ApplyDynamicValues      ( KGEShader& shader );
	void            ComputePermutationKey   ( KGEShader& shader );
	template < typename TYPE >
	void            SetNumericValue         ( const USHashedString& name, u32 type, const TYPE& value );
	void            DeleteModifierSet       ( u32 index );
	// Takes the entry by non-const reference so that a looked-up option index can be kept in it
	// for later calls.
	static void     SetSwitch               ( KGEPermutations& permutations, SwitchEntry& entry );

	//----------------------------------------------------------------//
	static int      _clearDynamicShaderValues ( lua_State* L );
	// The Lua functions are static because Lua calls a plain function pointer with no object. The
	// int each returns is the number of results it leaves on the Lua stack.
	static int      _clearModifierSet       ( lua_State* L );
	static int      _clearShaderValues      ( lua_State* L );
	static int      _resetPermutationState  ( lua_State* L );
	static int      _setBlendMode           ( lua_State* L );
	static int      _setColor               ( lua_State* L );
	static int      _setColorMod            ( lua_State* L );
	static int      _setCullMode            ( lua_State* L );
	static int      _setDepthTest           ( lua_State* L );
	static int      _setDepthWrite          ( lua_State* L );
	static int      _setDynamicShaderValue  ( lua_State* L );
	static int      _setPermutationFlag     ( lua_State* L );
	static int      _setPermutationFlagMod  ( lua_State* L );
	static int      _setPermutationSwitch   ( lua_State* L );
	static int      _setPermutationSwitchMod ( lua_State* L );
	static int      _setShader              ( lua_State* L );
	static int      _setShaderValue         ( lua_State* L );
	static int      _setShaderValueMod      ( lua_State* L );
	static int      _setTexture             ( lua_State* L );
	static int      _setTextureMod          ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEMaterial )

	//----------------------------------------------------------------//
	bool            ApplyState              () override;
	void            ClearBlendMode          () { this->mBlendFactorsSet = false; }
	void            ClearColor              () { this->mColorSet = false; }
	void            ClearCullMode           () { this->mCullModeSet = false; }
	void            ClearDepthTest          () { this->mDepthTestSet = false; }
	void            ClearDepthWrite         () { this->mDepthWriteSet = false; }
	void            ClearDynamicPermutationState ();
	// A plain clear is enough here because the map holds its names by value, unlike mShaderValues.
	void            ClearDynamicShaderValues () { this->mDynamicValues.clear (); }
	void            ClearModifierSet        ( const USHashedString& setName );
	void            ClearShaderValues       ();
	void            DisableValueModifier    ( const USHashedString& setName, const USHashedString& valueName );
	ValueBase*      FindShaderValue         ( const USHashedString& name, u32 type );
	// Returns a reference, either to the member or to the fallback itself. A temporary passed as
	// fallback is gone at the end of the full expression, so copy the result or pass an object
	// that lives long enough.
	const KGEBlendFactors& GetBlendMode     ( const KGEBlendFactors& fallback ) const { return this->mBlendFactorsSet ? this->mBlendFactors : fallback; }
	// Returns a copy, so the result is not tied to the lifetime of the fallback.
	USColorVec      GetColor                ( const USColorVec& fallback );
	s32             GetCullMode             ( s32 fallback ) const { return this->mCullModeSet ? this->mCullMode : fallback; }
	u32             GetDepthTest            ( u32 fallback ) const;
	bool            GetDepthWrite           ( bool fallback ) const { return this->mDepthWriteSet ? this->mDepthWrite : fallback; }
	KGEMaterialModifierSet* GetModifierSet  ( const USHashedString& name, bool create );
	u32             GetModifierSetCount     () const { return this->mModifierSetCount; }
	// Returns the stored key without computing it, so choices made since the last computation may
	// not show in it yet.
	u32             GetPermutationKey       () const { return this->mPermutationKey; }
	static float    GetRenderClock          ();
	// The pointer is borrowed: it is null with no shader set, and a caller who keeps it needs a
	// hold of its own.
	KGEShader*      GetShader               () const { return this->mShader.Get (); }
	KGEGfxState*    GetTexture              ( KGEGfxState* fallback );
	bool            HasShader               () const { return this->mShader.Get () != nullptr; }
	// Reads the flag without resetting it, so asking twice gives the same answer.
	bool            HaveValuesChanged       () const { return this->mValuesChanged; }
	void            RemoveShaderValue       ( const USHashedString& name );
	void            ResetPermutationState   ();
	void            SetBlendMode            ( const KGEBlendFactors& factors );
	void            SetColor                ( const USColorVec& color );
	void            SetCullMode             ( s32 mode );
	void            SetDepthTest            ( bool enabled );
	void            SetDepthWrite           ( bool enabled );
	bool            SetDynamicPermutationFlag ( const USHashedString& name, bool value );
	bool            SetDynamicPermutationSwitch ( const USHashedString& name, const USHashedString& option );
	void            SetDynamicShaderValue   ( s32 id, const USHashedString& name );
	bool            SetPermutationFlag      ( const USHashedString& name, bool on );
	void            SetPermutationFlagModifier ( const USHashedString& setName, const USHashedString& name, bool value );
	bool            SetPermutationSwitch    ( const USHashedString& name, const USHashedString& option );
	void            SetPermutationSwitchModifier ( const USHashedString& setName, const USHashedString& name, const USHashedString& option );
	void            SetShader               ( KGEShader* shader );
	void            SetShaderValueFloat     ( const USHashedString& name, float value );
	void            SetShaderValueTexture   ( const USHashedString& name, KGEGfxState* texture );
	// For values held as floats with their type (scripts, the game's meshes
	// and effects): one float for VALUETYPE_FLOAT, else the vector's size.
	void            SetShaderValueVec       ( const USHashedString& name, const float* values, u32 type );
	void            SetShaderValueVec2      ( const USHashedString& name, const USMetaVec2D < float >& value );
	void            SetShaderValueVec3      ( const USHashedString& name, const USMetaVec3D < float >& value );
	void            SetShaderValueVec4      ( const USHashedString& name, const USMetaVec4D < float >& value );
	void            SetTexture              ( KGETexture* texture );
	void            SetTextureModifier      ( const USHashedString& setName, const USHashedString& valueName, KGETexture* texture );
	// No length comes with value, so the array must hold as many floats as the named value needs,
	// for example four for a VALUETYPE_VEC4.
	void            SetValueModifier        ( const USHashedString& setName, const USHashedString& valueName, const float* value, float fadeIn, float fadeOut, u32 mode, float frequency, float amplitude );
	void            UpdateModifiers         ();

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEMaterial             ();
	                // Member destruction releases mShader and mTexture through their shared
	                // pointers, but does not free what the raw pointers in mShaderValues and
	                // mModifierSets refer to. Texture values refer back to the material, so they
	                // must be gone before it is.
	                ~KGEMaterial            () override;
};

#endif
