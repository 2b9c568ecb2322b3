#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNKavo.h"
#include "zlcore/ZLFileSystem.h"

//----------------------------------------------------------------//
// The redirect stays installed for the life of the process.
void AKUQNKavoInit () {
	ZLFileSystem::Get ().SetPathRemapCallback ( QNKavo::RemapAssetPath );
}
