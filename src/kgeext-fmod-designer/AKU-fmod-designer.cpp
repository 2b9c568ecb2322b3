#include "kgeext-fmod-designer/AKU-fmod-designer.h"
#include "kgeext-fmod-designer/KGEFmodStandIns.h"
#include "kgeext-fmod-designer/Source/EventManager.h"

//----------------------------------------------------------------//
void AKUFmodDesignerInit () {
	KGEFmodEventMgr::GetOrCreate ();
	KGERegisterLuaClass < KGEFmodEventMgr >();
	KGERegisterLuaClass < KGEFmodEventInstance >();
	KGERegisterLuaClass < KGEFmodMicrophone >();
}

//----------------------------------------------------------------//
void AKUFmodDesignerUpdate ( float seconds ) {
	EventManager::Get ().Update ( seconds );
}
