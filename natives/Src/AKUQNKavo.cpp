/*
 * Prepares a context for the native classes: creates two of them as context globals, registers the
 * Lua classes, then installs the path redirect.
 */
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNAnimController.h"
#include "natives/Src/QNAnimData.h"
#include "natives/Src/QNDynamicMesh.h"
#include "natives/Src/QNKavo.h"
#include "natives/Src/QNLightEnvironment.h"
#include "natives/Src/QNLightProbe.h"
#include "natives/Src/QNOxygenGrid.h"
#include "natives/Src/QNReflectionLayer.h"
#include "natives/Src/QNRigData.h"
#include "zlcore/ZLFileSystem.h"

//----------------------------------------------------------------//
// The redirect stays installed for the life of the process.
void AKUQNKavoInit () {

	// A QNAnimController adds itself to QNKavo only if its constructor finds one, so this must
	// precede any script.
	KGEGlobals::GetOrCreateChecked < QNKavo >();
	KGEGlobals::GetOrCreateChecked < QNLightEnvironment >();

	KGERegisterLuaClass < QNDynamicMesh >();
	KGERegisterLuaClass < QNOxygenGrid >();
	KGERegisterLuaClass < QNAnimController >();
	KGERegisterLuaClass < QNReflectionLayer >();
	KGERegisterLuaClass < QNLightProbe >();
	KGERegisterLuaClass < QNRigData >();
	KGERegisterLuaClass < QNAnimData >();
	KGERegisterLuaClass < QNKavo >();
	KGERegisterLuaClass < QNLightEnvironment >();

	// Each further context sets the same static function again.
	ZLFileSystem::Get ().SetPathRemapCallback ( QNKavo::RemapAssetPath );
}
