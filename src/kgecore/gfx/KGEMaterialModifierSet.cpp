/*
 * Keeps a group of modifiers by name hash, ends them together and tells when the group can be
 * dropped. Clear leaves the entries in place so that their fade-outs can play; IsDead turns true
 * once the set is disabled and the last of them has finished.
 */
#include "kgecore/gfx/KGEMaterialModifierSet.h"
#include "kgecore/gfx/KGEMaterial.h"

//================================================================//
// KGEMaterialModifierSet
//================================================================//

//----------------------------------------------------------------//
void KGEMaterialModifierSet::Clear () {

	for ( auto& entry : this->mModifiers ) {
		entry.second->Disable ();
	}
	this->mEnabled = false;
	// A set without permutation modifiers leaves the material's stored key alone.
	if ( this->HasPermutationModifiers ()) {
		this->mOwner->mPermutationKey = 0;
	}
}

//----------------------------------------------------------------//
KGEMaterialModifierBase* KGEMaterialModifierSet::FindModifier ( const USHashedString& name ) {

	auto found = this->mModifiers.find ( name.GetHash ());
	return found != this->mModifiers.end () ? found->second : nullptr;
}

//----------------------------------------------------------------//
bool KGEMaterialModifierSet::HasPermutationModifiers () const {
	return !( this->mPermutationFlagModifiers.empty () && this->mPermutationSwitchModifiers.empty ());
}

//----------------------------------------------------------------//
bool KGEMaterialModifierSet::IsDead () {

	if ( this->mEnabled ) return false;
	for ( auto& entry : this->mModifiers ) {
		// For value modifiers this call may mark the material's chains for rebuilding. A disabled
		// set with no modifiers is dead at once.
		if ( !entry.second->IsFinished ()) return false;
	}
	return true;
}

//----------------------------------------------------------------//
KGEMaterialModifierSet::KGEMaterialModifierSet ( KGEMaterial& owner, const USHashedString& name ) :
	mOwner ( &owner ),
	mName ( name ) {
}

//----------------------------------------------------------------//
KGEMaterialModifierSet::~KGEMaterialModifierSet () {

	for ( auto& entry : this->mModifiers ) {
		// The map holds raw owning pointers, so one found through FindModifier is invalid from
		// here on.
		delete entry.second;
	}
}
