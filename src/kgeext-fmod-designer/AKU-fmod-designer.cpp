/*
 * Connects the host's four lifecycle calls to the sound code. Start-up creates the KGEFmodEventMgr
 * singleton and registers three classes with Lua; the frame, mute and shutdown calls go straight
 * to the shared EventManager. The sound system itself is started elsewhere, by the script function
 * KGEFmodEventMgr.init.
 */
#include "kgeext-fmod-designer/AKU-fmod-designer.h"
#include "kgeext-fmod-designer/KGEFmodEventInstance.h"
#include "kgeext-fmod-designer/KGEFmodEventMgr.h"
#include "kgeext-fmod-designer/KGEFmodMicrophone.h"
#include "kgeext-fmod-designer/Source/EventManager.h"

//----------------------------------------------------------------//
void AKUFmodDesignerInit () {
	KGEGlobals::GetOrCreate < KGEFmodEventMgr >();
	KGERegisterLuaClass < KGEFmodEventMgr >();
	KGERegisterLuaClass < KGEFmodEventInstance >();
	KGERegisterLuaClass < KGEFmodMicrophone >();
}

//----------------------------------------------------------------//
void AKUFmodDesignerUpdate ( float seconds ) {
	EventManager::Get ().Update ( seconds );
}

//----------------------------------------------------------------//
void AKUFmodDesignerMuteAll ( bool mute ) {
	EventManager::Get ().MuteAll ( mute );
}

//----------------------------------------------------------------//
void AKUFmodDesignerFinalize () {
	EventManager::Get ().Finalize ();
}
