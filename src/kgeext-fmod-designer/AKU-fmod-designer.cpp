#include "kgeext-fmod-designer/AKU-fmod-designer.h"
#include "kgeext-fmod-designer/KGEFmodStandIns.h"

//----------------------------------------------------------------//
void AKUFmodDesignerInit () {
	KGEFmodEventMgr::GetOrCreate ();
	KGERegisterLuaClass < KGEFmodEventMgr >();
	KGERegisterLuaClass < KGEFmodEventInstance >();
	KGERegisterLuaClass < KGEFmodMicrophone >();
}

//----------------------------------------------------------------//
// No event system exists yet, so a frame has nothing to advance.
void AKUFmodDesignerUpdate ( float seconds ) {
}
