/*
 * Starts and stops the engine and holds the ordered list of its Lua classes. SystemInit prepares
 * the process-wide libraries, InitGlobals then builds one context, and SystemFinalize deletes the
 * contexts before it shuts the libraries down. Within InitGlobals the order carries the weight:
 * the context becomes current, the core globals are created, the Lua runtime opens, the default
 * log messages are registered, and after that the classes are registered one by one. The class
 * list also answers the queries for the number and names of the Lua classes.
 */
#include "kgecore/KGESystem.h"
#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/anim/KGEAnim.h"
#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/anim/KGEAnimCurveQuat.h"
#include "kgecore/anim/KGEAnimCurveVec.h"
#include "kgecore/input/KGEButtonSensor.h"
#include "kgecore/scene/KGECamera.h"
#include "kgecore/scene/KGECameraAnchor2D.h"
#include "kgecore/scene/KGECameraFitter2D.h"
#include "kgecore/gfx/KGEDebugLines.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEVertexFormat.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/scene/KGEColor.h"
#include "kgecore/sim/KGECoroutine.h"
#include "kgecore/data/KGECurlMultiMgr.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/data/KGEDataBufferStream.h"
#include "kgecore/sim/KGEDataIOAction.h"
#include "kgecore/data/KGEFileStream.h"
#include "kgecore/data/KGEFileSystem.h"
#include "kgecore/data/KGEHttpTaskCurl.h"
#include "kgecore/data/KGEJsonParser.h"
#include "kgecore/data/KGEMemStream.h"
#include "kgecore/data/KGEParser.h"
#include "kgecore/data/KGEStreamReader.h"
#include "kgecore/data/KGEStreamWriter.h"
#include "kgecore/data/KGEXmlParser.h"
#include "kgecore/input/KGECompassSensor.h"
#include "kgecore/serial/KGEDeserializer.h"
#include "kgecore/anim/KGEEaseDriver.h"
#include "kgecore/anim/KGEEaseType.h"
#include "kgecore/core/KGEEnvironment.h"
#include "kgecore/core/KGEFoo.h"
#include "kgecore/core/KGEFooMgr.h"
#include "kgecore/deck/KGEBoundsDeck.h"
#include "kgecore/deck/KGEDeckRemapper.h"
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/deck/KGEGfxQuadDeck2D.h"
#include "kgecore/deck/KGEGfxQuadListDeck2D.h"
#include "kgecore/deck/KGEGridDeck2D.h"
#include "kgecore/deck/KGEMesh.h"
#include "kgecore/deck/KGEMeshDeck.h"
#include "kgecore/deck/KGEScriptDeck.h"
#include "kgecore/deck/KGESkinnedMesh.h"
#include "kgecore/deck/KGEStretchPatch2D.h"
#include "kgecore/deck/KGESurfaceDeck2D.h"
#include "kgecore/deck/KGETileDeck2D.h"
#include "kgecore/space/KGEGrid.h"
#include "kgecore/gfx/KGEFrameBuffer.h"
#include "kgecore/profile/KGEGpuProfileReportBox.h"
#include "kgecore/profile/KGEProfileReportBox.h"
#include "kgecore/text/KGEBitmapFontReader.h"
#include "kgecore/text/KGEFont.h"
#include "kgecore/text/KGEGlyphCache.h"
#include "kgecore/text/KGEStaticGlyphCache.h"
#include "kgecore/text/KGETextBox.h"
#include "kgecore/text/KGETextStyle.h"
#include "kgecore/scene/KGEPartition.h"
#include "kgecore/scene/KGEPartitionResultMgr.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/image/KGEImage.h"
#include "kgecore/gfx/KGEImageTexture.h"
#include "kgecore/gfx/KGEIndexBuffer.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGEMultiTexture.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/space/KGEGridSpace.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/input/KGEJoystickSensor.h"
#include "kgecore/input/KGEKeyboardSensor.h"
#include "kgecore/scene/KGELayer.h"
#include "kgecore/scene/KGELayerBridge.h"
#include "kgecore/input/KGELocationSensor.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "kgecore/input/KGEMotionSensor.h"
#include "kgecore/node/KGENode.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/particles/KGEParticleCallbackPlugin.h"
#include "kgecore/particles/KGEParticleDistanceEmitter.h"
#include "kgecore/particles/KGEParticleForce.h"
#include "kgecore/particles/KGEParticlePexPlugin.h"
#include "kgecore/particles/KGEParticleScript.h"
#include "kgecore/particles/KGEParticleState.h"
#include "kgecore/particles/KGEParticleSystem.h"
#include "kgecore/particles/KGEParticleTimedEmitter.h"
#include "kgecore/pathfinder/KGEGridPathGraph.h"
#include "kgecore/pathfinder/KGEPathFinder.h"
#include "kgecore/pathfinder/KGEPathTerrainDeck.h"
#include "kgecore/input/KGEPointerSensor.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/scene/KGEScissorRect.h"
#include "kgecore/sim/KGEScriptNode.h"
#include "kgecore/serial/KGESerializer.h"
#include "kgecore/sim/KGESim.h"
#include "kgecore/text/KGETextBundle.h"
#include "kgecore/anim/KGETimer.h"
#include "kgecore/input/KGETouchSensor.h"
#include "kgecore/space/KGETransform.h"
#include "kgecore/gfx/KGEViewport.h"
#include "kgecore/input/KGEWheelSensor.h"
#include "uslscore/math/USRand.h"
#include "zlcore/zl_file.h"

#include <curl/curl.h>

#include <ctime>

namespace {

//================================================================//
// the engine's Lua classes
//================================================================//

struct ClassEntry {
	// A string literal made by KGE_CLASS_ENTRY, so the pointers that GetLuaClassName gives out
	// stay valid for the whole run.
	const char*     mName;
	// Run once for each context by InitGlobals, in the order of the list.
	void            ( *mRegister )();
};

// Takes the name and the registration function from one token, so the two cannot drift apart:
// KGETimer becomes { "KGETimer", KGERegisterLuaClass < KGETimer > }.
#define KGE_CLASS_ENTRY(type) { #type, KGERegisterLuaClass < type > }

// The map of the engine's Lua API. Scripts may rely on this order: a class
// registered later can replace a global published earlier.
const ClassEntry sClasses [] = {
	KGE_CLASS_ENTRY ( KGEAction ),
	KGE_CLASS_ENTRY ( KGEActionMgr ),
	KGE_CLASS_ENTRY ( KGEAnim ),
	KGE_CLASS_ENTRY ( KGEAnimCurve ),
	KGE_CLASS_ENTRY ( KGEAnimCurveQuat ),
	KGE_CLASS_ENTRY ( KGEAnimCurveVec ),
	KGE_CLASS_ENTRY ( KGEBitmapFontReader ),
	KGE_CLASS_ENTRY ( KGEBoundsDeck ),
	KGE_CLASS_ENTRY ( KGEButtonSensor ),
	KGE_CLASS_ENTRY ( KGECamera ),
	KGE_CLASS_ENTRY ( KGECameraAnchor2D ),
	KGE_CLASS_ENTRY ( KGECameraFitter2D ),
	KGE_CLASS_ENTRY ( KGEColor ),
	KGE_CLASS_ENTRY ( KGECompassSensor ),
	KGE_CLASS_ENTRY ( KGECoroutine ),
	KGE_CLASS_ENTRY ( KGEDataBuffer ),
	KGE_CLASS_ENTRY ( KGEDataBufferStream ),
	KGE_CLASS_ENTRY ( KGEDataIOAction ),
	KGE_CLASS_ENTRY ( KGEDebugLines ),
	KGE_CLASS_ENTRY ( KGEDeckRemapper ),
	KGE_CLASS_ENTRY ( KGEDeserializer ),
	KGE_CLASS_ENTRY ( KGEDraw ),
	KGE_CLASS_ENTRY ( KGEGlyphCache ),
	KGE_CLASS_ENTRY ( KGEEnvironment ),
	KGE_CLASS_ENTRY ( KGEEaseDriver ),
	KGE_CLASS_ENTRY ( KGEEaseType ),
	KGE_CLASS_ENTRY ( KGEFileStream ),
	KGE_CLASS_ENTRY ( KGEFileSystem ),
	KGE_CLASS_ENTRY ( KGEFoo ),
	KGE_CLASS_ENTRY ( KGEFooMgr ),
	KGE_CLASS_ENTRY ( KGEFont ),
	KGE_CLASS_ENTRY ( KGEFrameBuffer ),
	KGE_CLASS_ENTRY ( KGEGfxDevice ),
	KGE_CLASS_ENTRY ( KGEGfxQuad2D ),
	KGE_CLASS_ENTRY ( KGEGfxQuadDeck2D ),
	KGE_CLASS_ENTRY ( KGEGfxQuadListDeck2D ),
	KGE_CLASS_ENTRY ( KGEGrid ),
	KGE_CLASS_ENTRY ( KGEGridDeck2D ),
	KGE_CLASS_ENTRY ( KGEGridSpace ),
	KGE_CLASS_ENTRY ( KGEGridPathGraph ),
	KGE_CLASS_ENTRY ( KGEGpuProfileReportBox ),
	KGE_CLASS_ENTRY ( KGEImage ),
	KGE_CLASS_ENTRY ( KGEImageTexture ),
	KGE_CLASS_ENTRY ( KGEIndexBuffer ),
	KGE_CLASS_ENTRY ( KGEInputDevice ),
	KGE_CLASS_ENTRY ( KGEInputMgr ),
	KGE_CLASS_ENTRY ( KGEJoystickSensor ),
	KGE_CLASS_ENTRY ( KGEJsonParser ),
	KGE_CLASS_ENTRY ( KGEKeyboardSensor ),
	KGE_CLASS_ENTRY ( KGELayer ),
	KGE_CLASS_ENTRY ( KGELayerBridge ),
	KGE_CLASS_ENTRY ( KGELocationSensor ),
	KGE_CLASS_ENTRY ( KGELogMgr ),
	KGE_CLASS_ENTRY ( KGEMaterial ),
	KGE_CLASS_ENTRY ( KGEMemStream ),
	KGE_CLASS_ENTRY ( KGEMesh ),
	KGE_CLASS_ENTRY ( KGEMeshDeck ),
	KGE_CLASS_ENTRY ( KGEMotionSensor ),
	KGE_CLASS_ENTRY ( KGEMultiTexture ),
	KGE_CLASS_ENTRY ( KGEParser ),
	KGE_CLASS_ENTRY ( KGEParticleCallbackPlugin ),
	KGE_CLASS_ENTRY ( KGEParticleDistanceEmitter ),
	KGE_CLASS_ENTRY ( KGEParticleForce ),
	KGE_CLASS_ENTRY ( KGEParticlePexPlugin ),
	KGE_CLASS_ENTRY ( KGEParticleScript ),
	KGE_CLASS_ENTRY ( KGEParticleState ),
	KGE_CLASS_ENTRY ( KGEParticleSystem ),
	KGE_CLASS_ENTRY ( KGEParticleTimedEmitter ),
	KGE_CLASS_ENTRY ( KGEPartition ),
	KGE_CLASS_ENTRY ( KGEPathFinder ),
	KGE_CLASS_ENTRY ( KGEPathTerrainDeck ),
	KGE_CLASS_ENTRY ( KGEPointerSensor ),
	KGE_CLASS_ENTRY ( KGEProfileReportBox ),
	KGE_CLASS_ENTRY ( KGEProp ),
	KGE_CLASS_ENTRY ( KGERenderMgr ),
	KGE_CLASS_ENTRY ( KGEScissorRect ),
	KGE_CLASS_ENTRY ( KGEScriptDeck ),
	KGE_CLASS_ENTRY ( KGEScriptNode ),
	KGE_CLASS_ENTRY ( KGESerializer ),
	KGE_CLASS_ENTRY ( KGEShader ),
	KGE_CLASS_ENTRY ( KGEShaderMgr ),
	KGE_CLASS_ENTRY ( KGESim ),
	KGE_CLASS_ENTRY ( KGESkinnedMesh ),
	KGE_CLASS_ENTRY ( KGEStaticGlyphCache ),
	KGE_CLASS_ENTRY ( KGEStreamReader ),
	KGE_CLASS_ENTRY ( KGEStreamWriter ),
	KGE_CLASS_ENTRY ( KGEStretchPatch2D ),
	KGE_CLASS_ENTRY ( KGESurfaceDeck2D ),
	KGE_CLASS_ENTRY ( KGETextBundle ),
	KGE_CLASS_ENTRY ( KGETextBox ),
	KGE_CLASS_ENTRY ( KGETextStyle ),
	KGE_CLASS_ENTRY ( KGETexture ),
	KGE_CLASS_ENTRY ( KGETileDeck2D ),
	KGE_CLASS_ENTRY ( KGETimer ),
	KGE_CLASS_ENTRY ( KGETouchSensor ),
	KGE_CLASS_ENTRY ( KGETransform ),
	KGE_CLASS_ENTRY ( KGEVertexBuffer ),
	KGE_CLASS_ENTRY ( KGEVertexFormat ),
	KGE_CLASS_ENTRY ( KGEViewport ),
	KGE_CLASS_ENTRY ( KGEWheelSensor ),
	KGE_CLASS_ENTRY ( KGEXmlParser ),
	KGE_CLASS_ENTRY ( KGEHttpTaskCurl ),
};

//----------------------------------------------------------------//
// Created in this order: the runtime takes the lowest slot, so the context
// releases it after every other global. No Lua state exists yet.
void CreateCoreGlobals () {

	// The runtime has no row in the class list; InitGlobals opens it and registers its table by
	// separate calls.
	KGEGlobals::GetOrCreateChecked < KGELuaRuntime >();
	// Second in line, so by the same release rule it outlasts the globals created below, and they
	// can still log while they are torn down.
	KGEGlobals::GetOrCreateChecked < KGELogMgr >();
	KGEGlobals::GetOrCreateChecked < KGEGfxDevice >();
	// Has no Lua class, so this call and not the class list brings it into being. The same goes
	// for the node, partition result and vertex format managers below.
	KGEGlobals::GetOrCreateChecked < KGECurlMultiMgr >();
	// This parser is a global and also has a row in the class list, so the object exists before
	// its Lua class is registered.
	KGEGlobals::GetOrCreateChecked < KGEXmlParser >();
	KGEGlobals::GetOrCreateChecked < KGEActionMgr >();
	KGEGlobals::GetOrCreateChecked < KGEInputMgr >();
	KGEGlobals::GetOrCreateChecked < KGENodeMgr >();
	KGEGlobals::GetOrCreateChecked < KGEDraw >();
	KGEGlobals::GetOrCreateChecked < KGEDebugLines >();
	KGEGlobals::GetOrCreateChecked < KGEPartitionResultMgr >();
	// Building the simulation also constructs its two task threads and its worker pool, so these
	// exist before the Lua state is opened.
	KGEGlobals::GetOrCreateChecked < KGESim >();
	KGEGlobals::GetOrCreateChecked < KGERenderMgr >();
	KGEGlobals::GetOrCreateChecked < KGEVertexFormatMgr >();
	KGEGlobals::GetOrCreateChecked < KGEShaderMgr >();
}

} // namespace

//================================================================//
// kgecore
//================================================================//

//----------------------------------------------------------------//
u32 kgecore::CountLuaClasses () {
	// Derived from the array itself, so a new row needs no second edit: three rows of 16 bytes
	// would give 48 / 16 = 3. KGENode is registered outside the list and is not counted.
	return ( u32 )( sizeof ( sClasses ) / sizeof ( sClasses [ 0 ]));
}

//----------------------------------------------------------------//
const char* kgecore::GetLuaClassName ( u32 index ) {
	// Valid indexes run from 0 to the count minus one. Past the end the answer is null, so a
	// caller can also walk the names until it meets null.
	return index < CountLuaClasses () ? sClasses [ index ].mName : nullptr;
}

//----------------------------------------------------------------//
void kgecore::InitGlobals ( KGEGlobals* globals ) {

	// The lookups below name a type but no context, so they depend on the current one; this has to
	// come before all of them.
	KGEGlobalsRegistry::SetCurrent ( globals );
	// Leaves the runtime and the log manager in place, which is why the Get results below are used
	// without a null test.
	CreateCoreGlobals ();

	KGELuaRuntime* runtime = KGEGlobals::Get < KGELuaRuntime >();
	// Opening the runtime creates the Lua state, which the table and class registrations that
	// follow need.
	runtime->Open ();
	runtime->RegisterLuaRuntimeTable ( "kge" );
	// Comes before the class loop because LogMessageV drops IDs it does not know; a message raised
	// during registration would otherwise be lost.
	KGELogMessages::RegisterDefaults ( *KGEGlobals::Get < KGELogMgr >());

	// Walks the list from top to bottom, so moving a row changes which class has the last word on
	// a shared global name.
	for ( const ClassEntry& entry : sClasses ) {
		entry.mRegister ();
	}
	// The base of every attribute-bearing class is a class of its own, made
	// by scripts with "new"; it stands outside the map, after it, as the
	// game's and the audio classes do.
	KGERegisterLuaClass < KGENode >();
	// CreateCoreGlobals does not make the environment; it is a class in the list, so it is fetched
	// here, once the loop has registered it.
	KGEGlobals::Get < KGEEnvironment >()->DetectEnvironment ();
}

//----------------------------------------------------------------//
void kgecore::SystemFinalize () {

	// Contexts go first, because their globals, the curl manager among them, may still use the
	// libraries while they are being destroyed.
	KGEGlobalsRegistry::DeleteAll ();
	// libcurl wants its handles closed before the global cleanup, hence the place after DeleteAll.
	curl_global_cleanup ();
	// Last, as the reverse of SystemInit, where zl is set up before curl. PrintV takes the memory
	// for long lines from zl, so no logging may follow.
	zl_cleanup ();
}

//----------------------------------------------------------------//
void kgecore::SystemInit () {

	// The seed is the clock in whole seconds, so runs started in different seconds draw different
	// seeds, and two starts within one second share theirs.
	USRand::Seed (( u32 )time ( nullptr ));
	// Process-wide set-up, done once and not for each context, so it belongs here and not in
	// InitGlobals.
	zl_init ();
	// libcurl counts these calls, so each one is to be paired with one curl_global_cleanup, as
	// SystemFinalize does.
	curl_global_init ( CURL_GLOBAL_ALL );
}
