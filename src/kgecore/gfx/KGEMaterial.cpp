/*
 * Holds the settings a draw uses: shader, texture, colour, blend, cull and depth state, and the
 * named values for the shader's uniforms. Modifiers, grouped in named sets, override or animate
 * colour, texture and values; UpdateModifiers links them into one chain per target when
 * mModifiersDirty is set, and ApplyState, GetColor and GetTexture call it before they read a
 * chain. ApplyState then settles the permutation key, writes the values and applies the shader
 * last. A key of 0 means it has to be computed again. The Lua bindings come at the end and go
 * through the same setters as C++ callers.
 */
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGESimServices.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEPermutations.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGETexture.h"
#include "zlcore/ZLAssert.h"

#include <algorithm>

namespace {

// a shader value's chain of modifiers and its uniform, by the value's type
float ApplyModifiers ( KGEMaterialModifierBase* chain, float value ) { return KGEMaterialModifier::ApplyFloat ( chain, value ); }
// Value::Apply is one template for all numeric values, so a new TYPE needs an overload both here
// and in WriteUniform.
USMetaVec2D < float > ApplyModifiers ( KGEMaterialModifierBase* chain, const USMetaVec2D < float >& value ) { return KGEMaterialModifier::ApplyVec2 ( chain, value ); }
USMetaVec3D < float > ApplyModifiers ( KGEMaterialModifierBase* chain, const USMetaVec3D < float >& value ) { return KGEMaterialModifier::ApplyVec3 ( chain, value ); }
USMetaVec4D < float > ApplyModifiers ( KGEMaterialModifierBase* chain, const USMetaVec4D < float >& value ) { return KGEMaterialModifier::ApplyVec4 ( chain, value ); }

// no upload now: the shader uploads what changed when it binds
void WriteUniform ( KGEShader& shader, const USHashedString& name, float value ) { shader.SetUniformFloat ( name, value, false ); }
void WriteUniform ( KGEShader& shader, const USHashedString& name, const USMetaVec2D < float >& value ) { shader.SetUniformVec2 ( name, value, false ); }
void WriteUniform ( KGEShader& shader, const USHashedString& name, const USMetaVec3D < float >& value ) { shader.SetUniformVec3 ( name, value, false ); }
void WriteUniform ( KGEShader& shader, const USHashedString& name, const USMetaVec4D < float >& value ) { shader.SetUniformVec4 ( name, value, false ); }

} // namespace

//================================================================//
// KGEMaterial::Value, KGEMaterial::TextureValue
//================================================================//

//----------------------------------------------------------------//
// The value after its modifiers goes to the uniform of its name, by type.
template < typename TYPE >
void KGEMaterial::Value < TYPE >::Apply ( KGEShader& shader ) {
	// Without a chain the stored value goes out as it is. Modifiers work only on the way to the
	// shader: mValue keeps the plain value, so nothing has to be restored when a modifier ends.
	WriteUniform ( shader, this->mName, this->mModifiers ? ApplyModifiers ( this->mModifiers, this->mValue ) : this->mValue );
}

//----------------------------------------------------------------//
// The last enabled texture modifier of the chain wins; a multi-texture
// fills no single sampler and is passed over.
void KGEMaterial::TextureValue::Apply ( KGEShader& shader ) {

	// Starts from the value's own texture, and each enabled modifier that has a texture replaces
	// the choice so far. The chain runs in the order of the modifier sets, so if sets A and B,
	// made in that order, both name this value, B's texture is used. A numeric modifier under the
	// same name gives null from AsTextureModifier and changes nothing.
	KGEGfxState* texture = this->mTexture.Get ();
	for ( KGEMaterialModifierBase* link = this->mModifiers; link; link = link->mNext ) {
		KGEMaterialTextureModifier* modifier = link->AsTextureModifier ();
		if ( modifier && modifier->mEnabled && modifier->GetTexture ()) {
			texture = modifier->GetTexture ();
		}
	}
	// Only a state that is itself a KGEGfxResource can go to a sampler; for others the cast gives
	// null and this value writes nothing.
	KGEGfxResource* resource = texture ? RTTITypeRecord::AsTypeOf < KGEGfxResource >( texture ) : nullptr;
	if ( resource ) {
		shader.SetUniformTexture ( this->mName, resource, false );
	}
}

//----------------------------------------------------------------//
KGEMaterial::TextureValue::TextureValue ( KGEMaterial& material, const USHashedString& name ) :
	ValueBase ( name, VALUETYPE_TEXTURE ),
	mMaterial ( material ) {
}

//----------------------------------------------------------------//
KGEMaterial::TextureValue::~TextureValue () {
	// Set is given the owning material to let go of the texture, so mMaterial must outlive this
	// value. The material's destructor deletes its values while it is still whole.
	this->mTexture.Set ( this->mMaterial, nullptr );
}

//================================================================//
// KGEMaterial
//================================================================//

//----------------------------------------------------------------//
void KGEMaterial::ApplyDynamicValues ( KGEShader& shader ) {

	// Each entry maps a value id to the uniform it feeds. These values depend on the frame and the
	// device, not on the material, so they are read anew at each apply and pass through no
	// modifier chain.
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;

	u32 width, height;
	device->GetBufferSize ( width, height );
	float w = ( float )width;
	float h = ( float )height;

	for ( auto& entry : this->mDynamicValues ) {
		const USHashedString& name = entry.second;
		s32 id = entry.first;
		// The ids are taken as one unbroken range. The Lua binding refuses ids outside it, but
		// SetDynamicShaderValue does not test them, so an unknown id set from C++ is skipped here
		// even where the assert is compiled out.
		bool known = ( id >= DYNAMICVALUE_TIME ) && ( id <= DYNAMICVALUE_FRAMEBUFFER_ASPECT_RATIO );
		KGE_ASSERT ( known );
		if ( !known ) continue;

		if (( id >= DYNAMICVALUE_CAMERA_POS ) && ( id <= DYNAMICVALUE_CAMERA_VIEW )) {
			// Where to start reading in the inverse view matrix, by distance from
			// DYNAMICVALUE_CAMERA_POS, so these four ids must stay consecutive and in this order.
			// With the matrix stored by columns, elements 12 to 14 are the camera's position, and
			// 0, 4 and 8 start its axes in world space. DYNAMICVALUE_CAMERA_UP, two on from the
			// position, picks offset 4 and so reads elements 4, 5 and 6.
			static const u32 first [] = { 12, 0, 4, 8 };
			const float* m = device->GetInverseViewMatrix ().m + first [ id - DYNAMICVALUE_CAMERA_POS ];
			shader.SetUniformVec3 ( name, { m [ 0 ], m [ 1 ], m [ 2 ]}, false );
			continue;
		}
		// For a buffer of 800 by 600 this gives 0.00125 and about 0.00167, the step from one pixel
		// to the next in coordinates from 0 to 1. The aspect ratio below is then 800 / 600, about
		// 1.33.
		const float pair [ 2 ] = { 1.0f / w, 1.0f / h };
		switch ( id ) {
			case DYNAMICVALUE_TIME: {
				shader.SetUniformFloat ( name, GetRenderClock (), false );
				break;
			}
			case DYNAMICVALUE_SIMTIME: {
				// There may be a device but no current simulation; its time then reads as 0.
				KGESimServices* sim = KGESimServices::Current ();
				shader.SetUniformFloat ( name, sim ? ( float )sim->GetSimTime () : 0.0f, false );
				break;
			}
			case DYNAMICVALUE_DT:
				shader.SetUniformFloat ( name, ( float )device->GetFrameDelta (), false );
				break;
			case DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_WIDTH:
				shader.SetUniformFloat ( name, pair [ 0 ], false );
				break;
			case DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_HEIGHT:
				shader.SetUniformFloat ( name, pair [ 1 ], false );
				break;
			case DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_SIZE:
				shader.SetUniformVec2 ( name, { pair [ 0 ], pair [ 1 ]}, false );
				break;
			case DYNAMICVALUE_FRAMEBUFFER_ASPECT_RATIO:
				shader.SetUniformFloat ( name, w / h, false );
				break;
		}
	}
}

//----------------------------------------------------------------//
// Without a shader nothing happens. A shader whose program does not link
// is still made current, without values.
bool KGEMaterial::ApplyState () {

	// Cleared before the shader is looked at, so the mark goes down even when there is no shader
	// to take the values.
	this->mValuesChanged = false;
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	KGEShader* shader = this->mShader.Get ();
	if ( !shader ) return false;

	// Has to come before the key and the values: it rebuilds the chains the values are read
	// through, and when it deletes a dead set with permutation modifiers it resets the key, which
	// is then computed below in this same call.
	this->UpdateModifiers ();
	shader->AffirmGPU ();
	KGEShaderPermutationProgram* program = shader->GetCurrentProgram ();
	// Without a linked program there are no uniforms to write. A key that is still 0 stays so and
	// is computed at a later apply.
	if ( program && program->mHandle ) {
		// The key is kept between applies, so a material whose permutation state did not change
		// does not go through its flags and switches again.
		if ( !this->mPermutationKey && shader->GetPermutations ()) {
			this->ComputePermutationKey ( *shader );
		}
		shader->SetPermutationKey ( this->mPermutationKey );
		if ( device ) {
			shader->SetPenColor ( device->GetPenColor (), false );
		}
		for ( auto& entry : this->mShaderValues ) {
			entry.second->Apply ( *shader );
		}
		// Comes after the named values, so a uniform that has both a named and a dynamic value
		// ends up with the dynamic one.
		this->ApplyDynamicValues ( *shader );
	}
	// Comes last because the values above were written without upload; the shader sends what
	// changed when it binds.
	shader->ApplyState ();
	return true;
}

//----------------------------------------------------------------//
void KGEMaterial::ClearDynamicPermutationState () {

	// With nothing to drop the key is left alone, so a caller may clear before every draw without
	// forcing a new key each time.
	if ( this->mDynamicPermutationFlags.empty () && this->mDynamicPermutationSwitches.empty ()) return;
	this->mDynamicPermutationFlags.clear ();
	this->mDynamicPermutationSwitches.clear ();
	this->mPermutationKey = 0;
}

//----------------------------------------------------------------//
void KGEMaterial::ClearModifierSet ( const USHashedString& setName ) {

	// Looked up without creating, so an unknown name does nothing. The set stays in mModifierSets
	// after Clear; UpdateModifiers deletes it once IsDead says so, which lets its modifiers fade
	// out first.
	KGEMaterialModifierSet* set = this->GetModifierSet ( setName, false );
	if ( set ) {
		set->Clear ();
		this->mModifiersDirty = true;
	}
}

//----------------------------------------------------------------//
void KGEMaterial::ClearShaderValues () {

	// Only the values are owned here. Their modifiers belong to the sets and stay there, and are
	// linked up again when a value of the same name is made.
	for ( auto& entry : this->mShaderValues ) {
		delete entry.second;
	}
	this->mShaderValues.clear ();
	this->mModifiersDirty = true;
}

//----------------------------------------------------------------//
const USHashedString& KGEMaterial::ColorModifierName () {
	// Modifiers of this name act on the material's colour instead of a shader value. GLSL
	// identifiers hold no spaces, so no uniform can have the same name.
	static const USHashedString name ( "_ color _" );
	return name;
}

//----------------------------------------------------------------//
// Later writes win: dynamic state over modifier sets over static state.
void KGEMaterial::ComputePermutationKey ( KGEShader& shader ) {

	// The shader must have permutations, which ApplyState tests before the call. The object
	// belongs to the shader, and other materials may use that shader too, so its state is reset
	// before this material's goes in. As an example, a flag that is on in the static state, false
	// in an enabled modifier set and true in the dynamic state ends up true; without the dynamic
	// entry it ends up false.
	KGEPermutations& permutations = *shader.GetPermutations ();
	permutations.ResetState ();
	for ( auto& entry : this->mPermutationFlags ) {
		// Static flags are stored only while they are on, hence the fixed true. Modifier and
		// dynamic flags carry a value, so they can also turn a flag off.
		permutations.SetFlag ( entry.second, true );
	}
	for ( auto& entry : this->mPermutationSwitches ) {
		SetSwitch ( permutations, entry.second );
	}
	for ( u32 i = 0; i < this->mModifierSetCount; ++i ) {
		// Sets are taken in array order, so when two enabled sets name the same flag or switch,
		// the later set decides.
		KGEMaterialModifierSet* set = this->mModifierSets [ i ];
		KGE_ASSERT ( set );
		if ( !( set && set->mEnabled && set->HasPermutationModifiers ())) continue;
		for ( auto& entry : set->mPermutationFlagModifiers ) {
			permutations.SetFlag ( entry.second.mName, entry.second.mValue );
		}
		for ( auto& entry : set->mPermutationSwitchModifiers ) {
			// SetSwitch works on a SwitchEntry, so the modifier's fields go into one and the
			// option index it finds is copied back. Without the copy back, the option would be
			// looked up by name again for each new key.
			SwitchEntry modifier = { entry.second.mName, entry.second.mOption, entry.second.mOptionIndex };
			SetSwitch ( permutations, modifier );
			entry.second.mOptionIndex = modifier.mOptionIndex;
		}
	}
	for ( auto& entry : this->mDynamicPermutationFlags ) {
		permutations.SetFlag ( entry.second.mName, entry.second.mValue );
	}
	for ( auto& entry : this->mDynamicPermutationSwitches ) {
		SetSwitch ( permutations, entry.second );
	}
	this->mPermutationKey = permutations.ComputeKey ();
}

//----------------------------------------------------------------//
void KGEMaterial::DeleteModifierSet ( u32 index ) {

	// Moves the later sets down one place rather than filling the gap with the last one, because
	// array order decides which modifier wins. With three sets, deleting index 0 moves 1 to 0 and
	// 2 to 1, clears slot 2 and leaves a count of 2. The chains are not marked dirty here:
	// UpdateModifiers has already emptied their heads when it calls this, and the destructor reads
	// no chain afterwards.
	delete this->mModifierSets [ index ];
	for ( u32 i = index; i + 1 < this->mModifierSetCount; ++i ) {
		this->mModifierSets [ i ] = this->mModifierSets [ i + 1 ];
	}
	this->mModifierSets [ --this->mModifierSetCount ] = nullptr;
}

//----------------------------------------------------------------//
void KGEMaterial::DisableValueModifier ( const USHashedString& setName, const USHashedString& valueName ) {

	KGEMaterialModifierSet* set = this->GetModifierSet ( setName, false );
	if ( !set ) return;
	// A value name whose hash is 0 stands for the material's colour. A missing set or modifier is
	// no error, since there is nothing to disable.
	KGEMaterialModifierBase* modifier = set->FindModifier ( valueName.GetHash () ? valueName : ColorModifierName ());
	if ( modifier ) {
		modifier->Disable ();
	}
}

//----------------------------------------------------------------//
KGEMaterial::ValueBase* KGEMaterial::FindShaderValue ( const USHashedString& name, u32 type ) {

	// The type test is what makes the callers' static_cast valid: they get back a value of the
	// type they asked for, or null. On a mismatch the old value is deleted, so the caller can
	// store a new one under the same name. If a name held a float and is now set as a vec3, the
	// float goes and a vec3 is made.
	auto found = this->mShaderValues.find ( name.GetHash ());
	if ( found == this->mShaderValues.end ()) return nullptr;
	if ( found->second->mType == type ) return found->second;

	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEMaterial: the shader value '%s' changes its type; the old value is dropped", name.GetText ());
	this->RemoveShaderValue ( name );
	return nullptr;
}

//----------------------------------------------------------------//
USColorVec KGEMaterial::GetColor ( const USColorVec& fallback ) {

	// The modifiers also work on the fallback, so a colour modifier shows on a material that has
	// no colour of its own.
	this->UpdateModifiers ();
	return KGEMaterialModifier::ApplyColor ( this->mColorModifiers, this->mColorSet ? this->mColor : fallback );
}

//----------------------------------------------------------------//
u32 KGEMaterial::GetDepthTest ( u32 fallback ) const {
	// The separate flag is needed because 0 is itself a setting, depth test off, and so cannot
	// also mean that the material leaves the choice to the caller.
	return this->mDepthTestSet ? this->mDepthTest : fallback;
}

//----------------------------------------------------------------//
// The last enabled set of the name; a cleared one fading out is not
// returned, so its name starts a new set. A ninth set is refused.
KGEMaterialModifierSet* KGEMaterial::GetModifierSet ( const USHashedString& name, bool create ) {

	// When the chains are dirty this first deletes the dead sets, so they no longer take up places
	// that a new set could use.
	this->UpdateModifiers ();
	// The test sees i before it is lowered, so the unsigned counter cannot run below zero: with 3
	// sets the body gets 2, 1 and 0, and with none it is not entered. Going backwards finds the
	// latest set of the name first.
	for ( u32 i = this->mModifierSetCount; i-- > 0; ) {
		KGEMaterialModifierSet* set = this->mModifierSets [ i ];
		if ( set && set->mEnabled && ( set->mName == name )) return set;
	}
	if ( !create ) return nullptr;

	if ( this->mModifierSetCount >= MAX_MODIFIER_SETS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEMaterial: modifier set '%s' is refused, the material has its %u", name.GetText (), MAX_MODIFIER_SETS );
		return nullptr;
	}
	// Slots from mModifierSetCount on are null; DeleteModifierSet keeps this true by clearing the
	// slot it frees.
	KGE_ASSERT ( this->mModifierSets [ this->mModifierSetCount ] == 0 );

	KGEMaterialModifierSet* set = new KGEMaterialModifierSet ( *this, name );
	this->mModifierSets [ this->mModifierSetCount++ ] = set;
	return set;
}

//----------------------------------------------------------------//
float KGEMaterial::GetRenderClock () {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	return device ? ( float )device->GetRenderTime () : 0.0f;
}

//----------------------------------------------------------------//
KGEGfxState* KGEMaterial::GetTexture ( KGEGfxState* fallback ) {

	this->UpdateModifiers ();
	// The material's own texture comes before the fallback, and a texture from an enabled modifier
	// comes before both. A modifier that is disabled or has no texture leaves the choice as it
	// was, so the result is null only if none of the three gives a texture.
	KGEGfxState* texture = this->mTexture.Get () ? this->mTexture.Get () : fallback;
	for ( KGEMaterialModifierBase* link = this->mTextureModifiers; link; link = link->mNext ) {
		KGEMaterialTextureModifier* modifier = link->AsTextureModifier ();
		if ( modifier && modifier->mEnabled && modifier->GetTexture ()) {
			texture = modifier->GetTexture ();
		}
	}
	return texture;
}

//----------------------------------------------------------------//
void KGEMaterial::RemoveShaderValue ( const USHashedString& name ) {

	this->mValuesChanged = true;
	// The map holds plain pointers that the material owns, so the value is deleted before its
	// entry goes. Pointers to it from an earlier FindShaderValue must not be used after this.
	auto found = this->mShaderValues.find ( name.GetHash ());
	if ( found == this->mShaderValues.end ()) return;
	delete found->second;
	this->mShaderValues.erase ( found );
	this->mModifiersDirty = true;
}

//----------------------------------------------------------------//
void KGEMaterial::ResetPermutationState () {
	// Drops only the static flags and switches; modifier sets and dynamic state still go into the
	// next key.
	this->mPermutationFlags.clear ();
	this->mPermutationSwitches.clear ();
	this->mPermutationKey = 0;
}

//----------------------------------------------------------------//
void KGEMaterial::SetBlendMode ( const KGEBlendFactors& factors ) {
	this->mBlendFactors = factors;
	this->mBlendFactorsSet = true;
}

//----------------------------------------------------------------//
void KGEMaterial::SetColor ( const USColorVec& color ) {
	this->mColor = color;
	this->mColorSet = true;
}

//----------------------------------------------------------------//
void KGEMaterial::SetCullMode ( s32 mode ) {
	this->mCullMode = mode;
	this->mCullModeSet = true;
}

//----------------------------------------------------------------//
// "On" is the usual less-than comparison: the device takes the value as a
// GL depth function.
void KGEMaterial::SetDepthTest ( bool enabled ) {
	this->mDepthTest = enabled ? GL_LESS : 0;
	this->mDepthTestSet = true;
}

//----------------------------------------------------------------//
void KGEMaterial::SetDepthWrite ( bool enabled ) {
	this->mDepthWrite = enabled;
	this->mDepthWriteSet = true;
}

//----------------------------------------------------------------//
bool KGEMaterial::SetDynamicPermutationFlag ( const USHashedString& name, bool value ) {

	// An existing entry is kept by emplace, so flag refers to the stored one either way. The key
	// is reset only if the stored value changes, which lets callers set the same value at every
	// draw cheaply. The result tells whether the key waits to be computed, possibly because of an
	// earlier change and not this call.
	DynamicFlag& flag = this->mDynamicPermutationFlags.emplace ( name.GetHash (), DynamicFlag { name, false }).first->second;
	if ( flag.mValue != value ) {
		flag.mValue = value;
		this->mPermutationKey = 0;
	}
	return this->mPermutationKey == 0;
}

//----------------------------------------------------------------//
bool KGEMaterial::SetDynamicPermutationSwitch ( const USHashedString& name, const USHashedString& option ) {

	SwitchEntry& entry = this->mDynamicPermutationSwitches.emplace ( name.GetHash (), SwitchEntry { name, USHashedString (), -1 }).first->second;
	if ( !( entry.mOption == option )) {
		// The option index is found per option, so it goes back to -1 along with the new option;
		// keeping the old index would select the old option.
		entry = { name, option, -1 };
		this->mPermutationKey = 0;
	}
	return this->mPermutationKey == 0;
}

//----------------------------------------------------------------//
void KGEMaterial::SetDynamicShaderValue ( s32 id, const USHashedString& name ) {

	this->mValuesChanged = true;
	// Each id feeds one uniform: setting an id again moves it to the new name. A name whose hash
	// is 0 takes the id out.
	if ( name.GetHash ()) {
		this->mDynamicValues [ id ] = name;
	}
	else {
		this->mDynamicValues.erase ( id );
	}
}

//----------------------------------------------------------------//
bool KGEMaterial::SetPermutationFlag ( const USHashedString& name, bool on ) {

	// Off is stored as absence, so turning a flag off erases it. Only a real change resets the
	// key; turning on a flag that is already on keeps it. As with the dynamic setters, true means
	// that the key waits to be computed.
	bool present = this->mPermutationFlags.count ( name.GetHash ()) != 0;
	if ( on && !present ) {
		this->mPermutationFlags [ name.GetHash ()] = name;
		this->mPermutationKey = 0;
	}
	if ( !on && present ) {
		this->mPermutationFlags.erase ( name.GetHash ());
		this->mPermutationKey = 0;
	}
	return this->mPermutationKey == 0;
}

//----------------------------------------------------------------//
void KGEMaterial::SetPermutationFlagModifier ( const USHashedString& setName, const USHashedString& name, bool value ) {

	// Makes the set if there is none of that name, and does nothing if a new set is refused. False
	// is stored too, and turns the flag off over the static state; it does not remove the
	// modifier.
	KGEMaterialModifierSet* set = this->GetModifierSet ( setName, true );
	if ( !set ) return;
	KGEMaterialModifierSet::FlagModifier& flag = set->mPermutationFlagModifiers.emplace ( name.GetHash (), KGEMaterialModifierSet::FlagModifier { name, false }).first->second;
	flag.mValue = value;
	// Reset without comparing, since the modifier may be new and its mere presence can change the
	// result.
	this->mPermutationKey = 0;
}

//----------------------------------------------------------------//
bool KGEMaterial::SetPermutationSwitch ( const USHashedString& name, const USHashedString& option ) {

	// A switch not yet stored counts as having a default-made option, so the comparison below
	// needs no separate case for it.
	auto found = this->mPermutationSwitches.find ( name.GetHash ());
	USHashedString current = found != this->mPermutationSwitches.end () ? found->second.mOption : USHashedString ();
	if ( !( current == option )) {
		this->mPermutationSwitches [ name.GetHash ()] = { name, option, -1 };
		this->mPermutationKey = 0;
	}
	return this->mPermutationKey == 0;
}

//----------------------------------------------------------------//
// Not supported: the set is made, the call reported, nothing stored.
void KGEMaterial::SetPermutationSwitchModifier ( const USHashedString& setName, const USHashedString& name, const USHashedString& option ) {

	this->GetModifierSet ( setName, true );
	KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEMaterial: setPermutationSwitchMod is not supported" );
}

//----------------------------------------------------------------//
void KGEMaterial::SetShader ( KGEShader* shader ) {
	this->mShader.Set ( *this, shader );
}

//----------------------------------------------------------------//
void KGEMaterial::SetShaderValueFloat ( const USHashedString& name, float value ) {
	this->SetNumericValue ( name, VALUETYPE_FLOAT, value );
}

//----------------------------------------------------------------//
void KGEMaterial::SetShaderValueTexture ( const USHashedString& name, KGEGfxState* texture ) {

	this->mValuesChanged = true;
	if ( !texture ) {
		this->RemoveShaderValue ( name );
		return;
	}
	// TEXTURE is the only type made as a TextureValue, so the cast is right. A null result means
	// there was none, or one of another type that has just been dropped.
	TextureValue* value = static_cast < TextureValue* >( this->FindShaderValue ( name, VALUETYPE_TEXTURE ));
	if ( !value ) {
		value = new TextureValue ( *this, name );
		this->mShaderValues [ name.GetHash ()] = value;
		this->mModifiersDirty = true;
	}
	value->mTexture.Set ( *this, texture );
}

//----------------------------------------------------------------//
void KGEMaterial::SetShaderValueVec ( const USHashedString& name, const float* values, u32 type ) {

	// Reads as many floats as the type has components, so values needs to be only that long. Other
	// types, textures included, match no case and change nothing.
	switch ( type ) {
		case VALUETYPE_FLOAT: this->SetShaderValueFloat ( name, values [ 0 ]); break;
		case VALUETYPE_VEC2: this->SetShaderValueVec2 ( name, { values [ 0 ], values [ 1 ]}); break;
		case VALUETYPE_VEC3: this->SetShaderValueVec3 ( name, { values [ 0 ], values [ 1 ], values [ 2 ]}); break;
		case VALUETYPE_VEC4: this->SetShaderValueVec4 ( name, { values [ 0 ], values [ 1 ], values [ 2 ], values [ 3 ]}); break;
	}
}

//----------------------------------------------------------------//
void KGEMaterial::SetShaderValueVec2 ( const USHashedString& name, const USMetaVec2D < float >& value ) {
	this->SetNumericValue ( name, VALUETYPE_VEC2, value );
}

//----------------------------------------------------------------//
void KGEMaterial::SetShaderValueVec3 ( const USHashedString& name, const USMetaVec3D < float >& value ) {
	this->SetNumericValue ( name, VALUETYPE_VEC3, value );
}

//----------------------------------------------------------------//
void KGEMaterial::SetShaderValueVec4 ( const USHashedString& name, const USMetaVec4D < float >& value ) {
	this->SetNumericValue ( name, VALUETYPE_VEC4, value );
}

//----------------------------------------------------------------//
void KGEMaterial::SetSwitch ( KGEPermutations& permutations, SwitchEntry& entry ) {

	// The option index is looked up at the first use and kept in entry, which is why entry comes
	// by reference: later keys skip the search by name. An index that is still negative sets
	// nothing, so the switch keeps what an earlier layer chose.
	if ( entry.mOptionIndex == -1 ) {
		entry.mOptionIndex = permutations.GetSwitchIndex ( entry.mName, entry.mOption );
	}
	if ( entry.mOptionIndex >= 0 ) {
		permutations.SetSwitch ( entry.mName, ( u32 )entry.mOptionIndex );
	}
}

//----------------------------------------------------------------//
void KGEMaterial::SetTexture ( KGETexture* texture ) {
	this->mTexture.Set ( *this, texture );
}

//----------------------------------------------------------------//
void KGEMaterial::SetTextureModifier ( const USHashedString& setName, const USHashedString& valueName, KGETexture* texture ) {

	// The default name is settled here, before the null test, because DisableValueModifier would
	// take a name with hash 0 as the colour and not the texture.
	const USHashedString& name = valueName.GetHash () ? valueName : TextureModifierName ();
	if ( !texture ) {
		this->DisableValueModifier ( setName, name );
		return;
	}
	KGEMaterialModifierSet* set = this->GetModifierSet ( setName, true );
	if ( !set ) return;

	// A set holds one modifier per name. If the one found is a numeric modifier it cannot take a
	// texture, so it is deleted and replaced under the same name. The old chains may still point
	// to it until they are rebuilt, so mModifiersDirty must be set before this returns.
	KGEMaterialModifierBase* found = set->FindModifier ( name );
	KGEMaterialTextureModifier* modifier = found ? found->AsTextureModifier () : nullptr;
	if ( !modifier ) {
		delete found;
		modifier = new KGEMaterialTextureModifier ( *set, name );
		set->mModifiers [ name.GetHash ()] = modifier;
	}
	modifier->SetTexture ( texture );
	modifier->Enable ();
	this->mModifiersDirty = true;
}

//----------------------------------------------------------------//
void KGEMaterial::SetValueModifier ( const USHashedString& setName, const USHashedString& valueName, const float* value, float fadeIn, float fadeOut, u32 mode, float frequency, float amplitude ) {

	// Called again for the same set and name, this overwrites the modifier in place instead of
	// adding a second one.
	KGEMaterialModifierSet* set = this->GetModifierSet ( setName, true );
	if ( !set ) return;

	const USHashedString& name = valueName.GetHash () ? valueName : ColorModifierName ();
	KGEMaterialModifierBase* found = set->FindModifier ( name );
	KGEMaterialModifier* modifier = found ? found->AsValueModifier () : nullptr;
	if ( !modifier ) {
		delete found;
		modifier = new KGEMaterialModifier ( *set, name );
		set->mModifiers [ name.GetHash ()] = modifier;
	}
	// Four floats are copied whatever the target's type, so value must point to at least four;
	// callers with fewer components pad them.
	std::copy ( value, value + 4, modifier->mValue );
	modifier->mFadeIn = fadeIn;
	modifier->mFadeOut = fadeOut;
	modifier->mAnimMode = mode;
	modifier->mAnimFrequency = frequency;
	modifier->mAnimAmplitude = amplitude;
	modifier->Enable ();
	this->mModifiersDirty = true;
}

//----------------------------------------------------------------//
// The value of that name and type is overwritten, or made with an empty
// chain that the next modifier update fills.
template < typename TYPE >
void KGEMaterial::SetNumericValue ( const USHashedString& name, u32 type, const TYPE& value ) {

	// The cast rests on each type code going with one C++ type, as the four setters above pair
	// them: VALUETYPE_VEC2 with USMetaVec2D < float >, and so on. A call with another pairing
	// would reinterpret a stored value.
	this->mValuesChanged = true;
	Value < TYPE >* stored = static_cast < Value < TYPE >* >( this->FindShaderValue ( name, type ));
	if ( !stored ) {
		stored = new Value < TYPE >( name, type );
		this->mShaderValues [ name.GetHash ()] = stored;
		this->mModifiersDirty = true;
	}
	stored->mValue = value;
}

//----------------------------------------------------------------//
const USHashedString& KGEMaterial::TextureModifierName () {
	// Names the material's own texture as a target, as the colour name does for the colour, and
	// for the same reason cannot clash with a uniform.
	static const USHashedString name ( "_ texture _" );
	return name;
}

//----------------------------------------------------------------//
void KGEMaterial::UpdateModifiers () {

	// Rebuilds the chains from nothing in two passes: the first empties them and deletes dead
	// sets, the second links each modifier to its target. With no change since the last call it
	// returns at once, so readers can call it freely.
	if ( !this->mModifiersDirty ) return;

	this->mTextureModifiers = nullptr;
	this->mColorModifiers = nullptr;
	for ( auto& entry : this->mShaderValues ) {
		entry.second->mModifiers = nullptr;
	}

	for ( u32 i = 0; i < this->mModifierSetCount; ) {
		KGEMaterialModifierSet* set = this->mModifierSets [ i ];
		KGE_ASSERT ( this->mModifierSets [ i ]);
		if ( set && !set->IsDead ()) {
			// Old links must go before any are made. A modifier that kept its old mNext could pull
			// others into the wrong chain, or close a loop that the search for the end below would
			// never leave.
			for ( auto& entry : set->mModifiers ) {
				entry.second->mNext = nullptr;
			}
			++i;
			continue;
		}
		// The dead set's flags and switches may be part of the current key, so it has to be
		// computed without them.
		if ( set && set->HasPermutationModifiers ()) {
			this->mPermutationKey = 0;
		}
		// The index stays as it is, because the next set has just moved into this place; raising
		// it would skip that set.
		this->DeleteModifierSet ( i );
	}

	for ( u32 i = 0; i < this->mModifierSetCount; ++i ) {
		for ( auto& entry : this->mModifierSets [ i ]->mModifiers ) {
			KGEMaterialModifierBase* modifier = entry.second;
			KGEMaterialModifierBase** chain = nullptr;
			if ( modifier->mName == ColorModifierName ()) {
				chain = &this->mColorModifiers;
			}
			else if ( modifier->mName == TextureModifierName ()) {
				chain = &this->mTextureModifiers;
			}
			else {
				// A modifier may name a value the material does not have. It then stays unlinked
				// in its set and gets its chain later, as making a value marks the chains dirty.
				auto value = this->mShaderValues.find ( modifier->mName.GetHash ());
				chain = value != this->mShaderValues.end () ? &value->second->mModifiers : nullptr;
			}
			if ( !chain ) continue;
			// Walks to the last link so that modifiers are added at the end, in set order. With
			// sets A and B both changing the colour the chain is A, then B, so B works on A's
			// result.
			while ( *chain ) {
				chain = &( *chain )->mNext;
			}
			*chain = modifier;
		}
	}
	this->mModifiersDirty = false;
}

//----------------------------------------------------------------//
KGEMaterial::KGEMaterial () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGfxState )
	RTTI_END
}

//----------------------------------------------------------------//
KGEMaterial::~KGEMaterial () {

	// The references are dropped while the material is still whole, since Set takes it as the
	// owner. ClearShaderValues has to run here for the same reason: deleting a texture value calls
	// Set with this material.
	this->mShader.Set ( *this, nullptr );
	this->mTexture.Set ( *this, nullptr );
	this->mDynamicValues.clear ();
	this->ClearShaderValues ();
	// Deleting from the end means no set has to be moved down.
	while ( this->mModifierSetCount ) {
		this->DeleteModifierSet ( this->mModifierSetCount - 1 );
	}
	this->mPermutationFlags.clear ();
	this->mPermutationSwitches.clear ();
	this->mDynamicPermutationFlags.clear ();
	this->mDynamicPermutationSwitches.clear ();
}

//================================================================//
// KGEMaterial: Lua
//================================================================//

namespace {

//----------------------------------------------------------------//
USHashedString NameArg ( KGELuaState& state, int index ) {
	// The default gives the hash some text to work on when the argument is missing.
	return USHashedString ( state.ValueOr < const char* >( index, "" ));
}

//----------------------------------------------------------------//
// Up to count numbers of the table at the index, in the order given by
// ordered (entries 1, 2 ... ) or by lua_next; an entry that is no number
// is reported, and read as 0 (ordered) or passed over.
u32 ReadTableNumbers ( KGELuaState& state, int index, float* values, bool ordered ) {

	// Looks at the value on top of the stack. Lua's lua_isnumber also accepts a string that
	// converts to a number, so "3" passes and reads as 3.
	auto isNumber = [ & ]() {
		bool number = lua_isnumber ( state, -1 ) != 0;
		if ( !number ) KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGEMaterial: a shader value's table holds something else than a number (lua_isnumber ( state, -1 ))" );
		return number;
	};

	if ( !state.IsOfType ( index, LUA_TTABLE )) return 0;
	// At most four, the room the callers have in values. The length counts array entries, so a
	// table with only named fields, such as { r = 1 }, has length 0 and gives nothing, in either
	// mode.
	u32 count = std::min < u32 >(( u16 )lua_objlen ( state, index ), 4 );
	if ( ordered ) {
		for ( u32 i = 0; i < count; ++i ) {
			// The index must be a positive stack position: a negative one would point elsewhere as
			// soon as a value is pushed.
			lua_rawgeti ( state, index, ( int )i + 1 );
			values [ i ] = isNumber () ? ( float )lua_tonumber ( state, -1 ) : 0.0f;
			lua_pop ( state, 1 );
		}
		return count;
	}
	u32 read = 0;
	// A nil key starts the walk. Each lua_next replaces the key with the next key and its value;
	// popping only the value leaves the key for the next step.
	lua_pushnil ( state );
	while (( read < count ) && lua_next ( state, index )) {
		if ( isNumber ()) {
			values [ read++ ] = ( float )lua_tonumber ( state, -1 );
		}
		lua_pop ( state, 1 );
	}
	// When lua_next reaches the end it has popped the key itself, and read is then below count.
	// For { 5, "x", 7 } count is 3, two numbers are read, the walk runs to its end and nothing is
	// left to pop. For { 5, 6 } the loop stops at read 2 with the last key still on the stack. A
	// count of 0 leaves the first nil, which goes the same way.
	if ( read == count ) {
		lua_pop ( state, 1 );       // the key lua_next left when the loop ended early
	}
	return read;
}

} // namespace

//----------------------------------------------------------------//
void KGEMaterial::RegisterClassTable ( KGELuaState& state ) {

	// The base class goes first and must leave the class table on top of the stack, where index -1
	// below expects it.
	KGEGfxState::RegisterClassTable ( state );

	static const struct { const char* mName; u32 mValue; } constants [] = {
		{ "VALUETYPE_FLOAT",                            VALUETYPE_FLOAT },
		{ "VALUETYPE_VEC2",                             VALUETYPE_VEC2 },
		{ "VALUETYPE_VEC3",                             VALUETYPE_VEC3 },
		{ "VALUETYPE_VEC4",                             VALUETYPE_VEC4 },
		{ "VALUETYPE_TEXTURE",                          VALUETYPE_TEXTURE },
		{ "DYNAMICVALUE_TIME",                          DYNAMICVALUE_TIME },
		{ "DYNAMICVALUE_SIMTIME",                       DYNAMICVALUE_SIMTIME },
		{ "DYNAMICVALUE_DT",                            DYNAMICVALUE_DT },
		{ "DYNAMICVALUE_CAMERA_POS",                    DYNAMICVALUE_CAMERA_POS },
		{ "DYNAMICVALUE_CAMERA_RIGHT",                  DYNAMICVALUE_CAMERA_RIGHT },
		{ "DYNAMICVALUE_CAMERA_UP",                     DYNAMICVALUE_CAMERA_UP },
		{ "DYNAMICVALUE_CAMERA_VIEW",                   DYNAMICVALUE_CAMERA_VIEW },
		{ "DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_WIDTH",    DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_WIDTH },
		{ "DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_HEIGHT",   DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_HEIGHT },
		{ "DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_SIZE",     DYNAMICVALUE_ONE_OVER_FRAMEBUFFER_SIZE },
		{ "DYNAMICVALUE_FRAMEBUFFER_ASPECT_RATIO",      DYNAMICVALUE_FRAMEBUFFER_ASPECT_RATIO },
		{ "ANIMMODE_NONE",                              KGEMaterialModifier::ANIMMODE_NONE },
		{ "ANIMMODE_SIN",                               KGEMaterialModifier::ANIMMODE_SIN },
		{ "ANIMMODE_FLICKER",                           KGEMaterialModifier::ANIMMODE_FLICKER },
	};
	for ( const auto& constant : constants ) {
		state.SetConstant ( -1, constant.mName, constant.mValue );
	}
}

//----------------------------------------------------------------//
void KGEMaterial::RegisterInterfaceTable ( KGELuaState& state ) {

	// The base functions go in first, so a function of the same name in the list below replaces
	// the inherited one.
	KGEGfxState::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "clearDynamicShaderValues",   _clearDynamicShaderValues },
		{ "clearModifierSet",           _clearModifierSet },
		{ "clearShaderValues",          _clearShaderValues },
		{ "resetPermutationState",      _resetPermutationState },
		{ "setBlendMode",               _setBlendMode },
		{ "setColor",                   _setColor },
		{ "setColorMod",                _setColorMod },
		{ "setCullMode",                _setCullMode },
		{ "setDepthTest",               _setDepthTest },
		{ "setDepthWrite",              _setDepthWrite },
		{ "setDynamicShaderValue",      _setDynamicShaderValue },
		{ "setPermutationFlag",         _setPermutationFlag },
		{ "setPermutationFlagMod",      _setPermutationFlagMod },
		{ "setPermutationSwitch",       _setPermutationSwitch },
		{ "setPermutationSwitchMod",    _setPermutationSwitchMod },
		{ "setShader",                  _setShader },
		{ "setShaderValue",             _setShaderValue },
		{ "setShaderValueMod",          _setShaderValueMod },
		{ "setTexture",                 _setTexture },
		{ "setTextureMod",              _setTextureMod },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: material:clearDynamicShaderValues ()
int KGEMaterial::_clearDynamicShaderValues ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "U" )
	self->ClearDynamicShaderValues ();
	return 0;
}

//----------------------------------------------------------------//
// lua: material:clearModifierSet ( setName )
int KGEMaterial::_clearModifierSet ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "US" )
	self->ClearModifierSet ( NameArg ( state, 2 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:clearShaderValues ()
int KGEMaterial::_clearShaderValues ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "U" )
	self->ClearShaderValues ();
	return 0;
}

//----------------------------------------------------------------//
// lua: material:resetPermutationState ()
int KGEMaterial::_resetPermutationState ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "U" )
	self->ResetPermutationState ();
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setBlendMode ([ source, destination ])
int KGEMaterial::_setBlendMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "U" )
	if ( state.StackTop () < 2 ) {
		self->ClearBlendMode ();
		return 0;
	}
	KGEBlendFactors factors;
	// Left out, the factors are those for colours already multiplied by their alpha: source 1,
	// destination 1 - source alpha.
	factors.SetBlendFactors ( state.ValueOr < u32 >( 2, GL_ONE ), state.ValueOr < u32 >( 3, GL_ONE_MINUS_SRC_ALPHA ));
	self->SetBlendMode ( factors );
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setColor ([ r, g, b, a ])
int KGEMaterial::_setColor ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "U" )
	if ( state.StackTop () < 2 ) {
		self->ClearColor ();
		return 0;
	}
	USColorVec color;
	// Missing colour parts read as 0 but a missing alpha as 1, so setColor ( 1 ) gives opaque red.
	color.mR = state.ValueOr < float >( 2, 0.0f );
	color.mG = state.ValueOr < float >( 3, 0.0f );
	color.mB = state.ValueOr < float >( 4, 0.0f );
	color.mA = state.ValueOr < float >( 5, 1.0f );
	self->SetColor ( color );
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setColorMod ( setName [, r, g, b, a, fadeIn, fadeOut, mode, frequency, amplitude ])
int KGEMaterial::_setColorMod ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "US" )
	USHashedString setName = NameArg ( state, 2 );
	// With only the set name the modifier is disabled rather than set to a default colour.
	if ( state.StackTop () < 3 ) {
		self->DisableValueModifier ( setName, ColorModifierName ());
		return 0;
	}
	// Gathered into four floats because SetValueModifier copies that many. As in setColor, alpha
	// alone defaults to 1.
	float color [ 4 ] = {
		state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ),
		state.ValueOr < float >( 5, 0.0f ), state.ValueOr < float >( 6, 1.0f ),
	};
	self->SetValueModifier ( setName, ColorModifierName (), color, state.ValueOr < float >( 7, 0.0f ), state.ValueOr < float >( 8, 0.0f ),
		state.ValueOr < u32 >( 9, 0 ), state.ValueOr < float >( 10, 1.0f ), state.ValueOr < float >( 11, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setCullMode ([ mode ])
int KGEMaterial::_setCullMode ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "U" )
	if ( state.StackTop () < 2 ) {
		self->ClearCullMode ();
		return 0;
	}
	self->SetCullMode ( state.ValueOr < s32 >( 2, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setDepthTest ([ enabled ])
int KGEMaterial::_setDepthTest ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "U" )
	if ( state.StackTop () < 2 ) {
		self->ClearDepthTest ();
		return 0;
	}
	// An explicit false differs from no argument: it is stored as the material's own setting,
	// which GetDepthTest then returns in place of the caller's fallback.
	self->SetDepthTest ( state.ValueOr < bool >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setDepthWrite ([ enabled ])
int KGEMaterial::_setDepthWrite ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "U" )
	if ( state.StackTop () < 2 ) {
		self->ClearDepthWrite ();
		return 0;
	}
	self->SetDepthWrite ( state.ValueOr < bool >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setDynamicShaderValue ( id [, uniformName ])
int KGEMaterial::_setDynamicShaderValue ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "UN" )
	s32 id = state.ValueOr < s32 >( 2, 0 );
	// Refused here with a message to the script, so that the id does not reach the assert in
	// ApplyDynamicValues at each apply.
	if (( id < DYNAMICVALUE_TIME ) || ( id > DYNAMICVALUE_FRAMEBUFFER_ASPECT_RATIO )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGEMaterial:setDynamicShaderValue: dynamic value %d is refused (%d to %d)", id, DYNAMICVALUE_TIME, DYNAMICVALUE_FRAMEBUFFER_ASPECT_RATIO );
		return 0;
	}
	self->SetDynamicShaderValue ( id, NameArg ( state, 3 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setPermutationFlag ( name [, value ])
int KGEMaterial::_setPermutationFlag ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "US" )
	self->SetPermutationFlag ( NameArg ( state, 2 ), state.ValueOr < bool >( 3, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setPermutationFlagMod ( setName, name [, value ])
int KGEMaterial::_setPermutationFlagMod ( lua_State* L ) {
	// Giving false stores a modifier that holds the flag off while the set is enabled; it does not
	// take the modifier away.
	KGE_LUA_SETUP ( KGEMaterial, "USS" )
	self->SetPermutationFlagModifier ( NameArg ( state, 2 ), NameArg ( state, 3 ), state.ValueOr < bool >( 4, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setPermutationSwitch ( name, option )
int KGEMaterial::_setPermutationSwitch ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "USS" )
	self->SetPermutationSwitch ( NameArg ( state, 2 ), NameArg ( state, 3 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setPermutationSwitchMod ( setName, name, option )
int KGEMaterial::_setPermutationSwitchMod ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "USSS" )
	self->SetPermutationSwitchModifier ( NameArg ( state, 2 ), NameArg ( state, 3 ), NameArg ( state, 4 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setShader ( shader )
int KGEMaterial::_setShader ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "UU" )
	self->SetShader ( state.GetObjectArg < KGEShader >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setShaderValue ( name [, type, value ])
int KGEMaterial::_setShaderValue ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "USN" )
	USHashedString name = NameArg ( state, 2 );
	if ( state.StackTop () < 4 ) {
		self->RemoveShaderValue ( name );
		return 0;
	}
	u32 type = state.ValueOr < u32 >( 3, 0 );
	// Tested here because SetShaderValueVec would pass over an unknown type without a word. The
	// test relies on the type codes running without a gap from float to texture.
	if (( type < VALUETYPE_FLOAT ) || ( type > VALUETYPE_TEXTURE )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "KGEMaterial:setShaderValue: value type %u is refused (%d to %d)", type, VALUETYPE_FLOAT, VALUETYPE_TEXTURE );
		return 0;
	}

	if ( type == VALUETYPE_TEXTURE ) {
		self->SetShaderValueTexture ( name, KGETexture::TextureFromLuaArg ( state, 4 ));
		return 0;
	}
	// Starts at zero, so components missing from the table are 0: { 1, 2 } given as a vec3 becomes
	// ( 1, 2, 0 ). Entries are read in order 1, 2, 3, since their position decides the component.
	float values [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	if ( type == VALUETYPE_FLOAT ) {
		values [ 0 ] = state.ValueOr < float >( 4, 0.0f );
	}
	else {
		ReadTableNumbers ( state, 4, values, true );
	}
	self->SetShaderValueVec ( name, values, type );
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setShaderValueMod ( setName, valueName [, values, fadeIn, fadeOut, mode, frequency, amplitude ])
int KGEMaterial::_setShaderValueMod ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "USS" )
	USHashedString setName = NameArg ( state, 2 );
	USHashedString valueName = NameArg ( state, 3 );
	if ( state.StackTop () < 4 ) {
		self->DisableValueModifier ( setName, valueName );
		return 0;
	}
	// Zeros fill what the table does not give, as SetValueModifier copies all four. No type is
	// given here; the chain applies the modifier according to the type of the value it is linked
	// to.
	float values [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	ReadTableNumbers ( state, 4, values, false );
	self->SetValueModifier ( setName, valueName, values, state.ValueOr < float >( 5, 0.0f ), state.ValueOr < float >( 6, 0.0f ),
		state.ValueOr < u32 >( 7, 0 ), state.ValueOr < float >( 8, 1.0f ), state.ValueOr < float >( 9, 1.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setTexture ( texture )
int KGEMaterial::_setTexture ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMaterial, "UU" )
	self->SetTexture ( state.GetObjectArg < KGETexture >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: material:setTextureMod ( setName, texture )
int KGEMaterial::_setTextureMod ( lua_State* L ) {
	// Aims at the material's own texture; the samplers of named shader values are not reached from
	// here. A null texture disables the modifier.
	KGE_LUA_SETUP ( KGEMaterial, "USU" )
	self->SetTextureModifier ( NameArg ( state, 2 ), TextureModifierName (), state.GetObjectArg < KGETexture >( 3, false ));
	return 0;
}
