/*
 * Checks the engine's start-up and shut-down from both sides: which Lua classes are registered, in
 * what order and form, which globals a context holds, and what happens to live contexts when the
 * system ends. The table sExpected drives the class tests, which look up names by index in C++ and
 * evaluate small Lua expressions through the fixture's Text and Script. KGEGlobals::Get and those
 * helpers work on the current context, so tests with two contexts depend on which one was filled
 * or entered last. The last test ends the system itself and starts it again, as the fixture shuts
 * it down once more.
 */
#include "support/StartupFixture.h"

#include "kgecore/sim/KGEActionMgr.h"
#include "kgecore/core/KGEEnvironment.h"
#include "kgecore/data/KGECurlMultiMgr.h"
#include "kgecore/anim/KGEEaseType.h"
#include "kgecore/data/KGEFileSystem.h"
#include "kgecore/data/KGEJsonParser.h"
#include "kgecore/data/KGEXmlParser.h"
#include "kgecore/gfx/KGEDebugLines.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/scene/KGEPartitionResultMgr.h"
#include "kgecore/node/KGENodeMgr.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "kgecore/sim/KGESim.h"
#include "zlcore/zl_file.h"

#include <string>
#include <vector>

namespace {

// A class's Lua name and the form of its global. A singleton's global is the object itself, a
// userdata; any other class is a table, with a "new" that scripts can call.
struct ClassForm {
	const char*     mName;
	bool            mSingleton;
};

// The engine's Lua API in its registration order.
const ClassForm sExpected [] = {
	{ "KGEAction", false }, { "KGEActionMgr", true }, { "KGEAnim", false }, { "KGEAnimCurve", false },
	{ "KGEAnimCurveQuat", false }, { "KGEAnimCurveVec", false }, { "KGEBitmapFontReader", false },
	{ "KGEBoundsDeck", false }, { "KGEButtonSensor", false }, { "KGECamera", false },
	{ "KGECameraAnchor2D", false }, { "KGECameraFitter2D", false }, { "KGEColor", false },
	{ "KGECompassSensor", false }, { "KGECoroutine", false }, { "KGEDataBuffer", false },
	{ "KGEDataBufferStream", false }, { "KGEDataIOAction", false }, { "KGEDebugLines", true },
	{ "KGEDeckRemapper", false }, { "KGEDeserializer", false }, { "KGEDraw", true },
	{ "KGEGlyphCache", false }, { "KGEEnvironment", true }, { "KGEEaseDriver", false },
	{ "KGEEaseType", true }, { "KGEFileStream", false }, { "KGEFileSystem", true },
	{ "KGEFoo", false }, { "KGEFooMgr", true }, { "KGEFont", false }, { "KGEFrameBuffer", false },
	{ "KGEGfxDevice", true }, { "KGEGfxQuad2D", false }, { "KGEGfxQuadDeck2D", false },
	{ "KGEGfxQuadListDeck2D", false }, { "KGEGrid", false }, { "KGEGridDeck2D", false },
	{ "KGEGridSpace", false }, { "KGEGridPathGraph", false }, { "KGEGpuProfileReportBox", false },
	{ "KGEImage", false }, { "KGEImageTexture", false }, { "KGEIndexBuffer", false },
	{ "KGEInputDevice", false }, { "KGEInputMgr", true }, { "KGEJoystickSensor", false },
	{ "KGEJsonParser", true }, { "KGEKeyboardSensor", false }, { "KGELayer", false },
	{ "KGELayerBridge", false }, { "KGELocationSensor", false }, { "KGELogMgr", true },
	{ "KGEMaterial", false }, { "KGEMemStream", false }, { "KGEMesh", false }, { "KGEMeshDeck", false },
	{ "KGEMotionSensor", false }, { "KGEMultiTexture", false }, { "KGEParser", false },
	{ "KGEParticleCallbackPlugin", false }, { "KGEParticleDistanceEmitter", false },
	{ "KGEParticleForce", false }, { "KGEParticlePexPlugin", false }, { "KGEParticleScript", false },
	{ "KGEParticleState", false }, { "KGEParticleSystem", false }, { "KGEParticleTimedEmitter", false },
	{ "KGEPartition", false }, { "KGEPathFinder", false }, { "KGEPathTerrainDeck", false },
	{ "KGEPointerSensor", false }, { "KGEProfileReportBox", false }, { "KGEProp", false },
	{ "KGERenderMgr", true }, { "KGEScissorRect", false }, { "KGEScriptDeck", false },
	{ "KGEScriptNode", false }, { "KGESerializer", false }, { "KGEShader", false },
	{ "KGEShaderMgr", true }, { "KGESim", true }, { "KGESkinnedMesh", false },
	{ "KGEStaticGlyphCache", false }, { "KGEStreamReader", false }, { "KGEStreamWriter", false },
	{ "KGEStretchPatch2D", false }, { "KGESurfaceDeck2D", false }, { "KGETextBundle", false },
	{ "KGETextBox", false }, { "KGETextStyle", false }, { "KGETexture", false },
	{ "KGETileDeck2D", false }, { "KGETimer", false }, { "KGETouchSensor", false },
	{ "KGETransform", false }, { "KGEVertexBuffer", false }, { "KGEVertexFormat", false },
	{ "KGEViewport", false }, { "KGEWheelSensor", false }, { "KGEXmlParser", true },
	{ "KGEHttpTaskCurl", false },
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class KGESystemTest : public StartupFixture {};

// The order is part of what is checked, so a class registered anew needs its entry in sExpected at
// the same place. The count is asserted first, which stops the test before a shifted list fails on
// entry after entry.
TEST_F ( KGESystemTest, ClassesRegisterInTheirFixedOrder ) {
	constexpr u32 count = sizeof ( sExpected ) / sizeof ( sExpected [ 0 ]);
	ASSERT_EQ ( kgecore::CountLuaClasses (), count );
	for ( u32 i = 0; i < count; ++i ) {
		EXPECT_STREQ ( kgecore::GetLuaClassName ( i ), sExpected [ i ].mName ) << "entry " << i;
	}
	// One past the last index answers null, which lets a caller walk the list without the count.
	EXPECT_EQ ( kgecore::GetLuaClassName ( count ), nullptr );
}

// Input devices and sensors come only from the host: their "new" gives nothing.
bool IsMadeByTheEngineOnly ( const std::string& name ) {
	// The length test comes first because size () - 6 is unsigned and would wrap for a shorter
	// name; it also leaves out a bare "Sensor". For "KGETouchSensor", 14 characters, the
	// comparison starts at index 8.
	return name == "KGEInputDevice" || ( name.size () > 6 && name.compare ( name.size () - 6, 6, "Sensor" ) == 0 );
}

TEST_F ( KGESystemTest, EveryClassIsAGlobalOfItsForm ) {
	for ( const ClassForm& form : sExpected ) {
		std::string name = form.mName;
		EXPECT_EQ ( Text ( "type ( " + name + " )" ), form.mSingleton ? "userdata" : "table" ) << name;
		// Called with a dot and no object, which has to work for tables and userdata alike.
		EXPECT_EQ ( Text ( name + ".getClassName ()" ), name );
		if ( form.mSingleton ) continue;
		if ( IsMadeByTheEngineOnly ( name )) {
			// Counting the results tells "returns nothing" from "returns nil", which would count
			// as 1.
			EXPECT_EQ ( Text ( "select ( '#', " + name + ".new ())" ), "0" ) << name;
		}
		else {
			// The name is asked of a new object here, not of the class table, so this also shows
			// that each of these classes can be made without arguments.
			EXPECT_EQ ( Text ( name + ".new ():getClassName ()" ), name );
		}
	}
}

// The node class stands after the map: a class scripts make, whose nodes
// link with the engine's own.
TEST_F ( KGESystemTest, NodesAreMadeByScriptsAndLinkWithEngineNodes ) {
	// The two directions differ. A prop cannot pull an attribute from a bare node, so that link is
	// not kept, while a node keeps a link to a prop's attribute though it has no such attribute
	// itself. The update then runs with that link in place, and reading the attribute still
	// returns no value at all, not nil.
	Script (
		"assert ( type ( KGENode ) == 'table' and KGENode.getClassName () == 'KGENode' )\n"
		"local node, prop = KGENode.new (), KGEProp.new ()\n"
		"assert ( node:getClassName () == 'KGENode' and node:getClass () == KGENode )\n"
		"prop:setAttrLink ( KGEProp.ATTR_X_LOC, node, KGEProp.ATTR_X_LOC )\n"
		"assert ( prop:getAttrLink ( KGEProp.ATTR_X_LOC ) == nil, 'a bare node owns no attribute' )\n"
		"prop:setNodeLink ( node )\n"
		"assert ( prop:getAttrLink ( 0x3fffffff ) == node )\n"
		"node:setAttrLink ( KGEProp.ATTR_X_LOC, prop, KGEProp.ATTR_X_LOC )\n"
		"assert ( node:getAttrLink ( KGEProp.ATTR_X_LOC ) == prop, 'held, though the node reports no such attribute' )\n"
		"node:forceUpdate ()\n"
		"assert ( select ( '#', node:getAttr ( KGEProp.ATTR_X_LOC )) == 0 )\n" );
}

// The two singletons without a type record of their own answer casts as
// their nearest registered base, and scripts still reach them by name.
TEST_F ( KGESystemTest, EaseTypeAndFileSystemAnswerAsLuaObjects ) {
	// Held as KGELuaObject pointers, so that the type record found below comes from the object and
	// not from the pointer's type. The file system is entry 1.
	KGELuaObject* singletons [] = { KGEGlobals::Get < KGEEaseType >(), KGEGlobals::Get < KGEFileSystem >() };
	for ( KGELuaObject* singleton : singletons ) {
		// Compares addresses: both must answer with the very record of KGELuaObject, not with one
		// derived from it.
		EXPECT_EQ ( &singleton->GetTypeRecord (), &RTTITypeRecord::Get < KGELuaObject >()) << singleton->TypeName ();
		EXPECT_EQ ( RTTITypeRecord::AsTypeOf < KGELuaObject >( singleton ), singleton );
	}
	// The object is a KGEFileSystem, yet the cast gives null because no record names that type.
	// Code that needs it has to use KGEGlobals::Get instead of a cast.
	EXPECT_EQ ( RTTITypeRecord::AsTypeOf < KGEFileSystem >( singletons [ 1 ]), nullptr );
	Script (
		"assert ( KGEEaseType.getClassName () == 'KGEEaseType' and KGEEaseType.SMOOTH ~= nil )\n"
		"assert ( KGEFileSystem.getClassName () == 'KGEFileSystem' and KGEFileSystem.checkPathExists ( '.' ))\n" );
}

TEST_F ( KGESystemTest, GlobalsWithoutALuaClassAreNotPublished ) {
	// These are engine globals in C++ only; their names must stay undefined in Lua.
	for ( const char* name : { "KGELuaRuntime", "KGECurlMultiMgr", "KGENodeMgr", "KGEPartitionResultMgr", "KGEVertexFormatMgr" }) {
		EXPECT_EQ ( Text ( name ), "nil" ) << name;
	}
	EXPECT_EQ ( Text ( "type ( kge )" ), "table" );
}

// In a fresh process the core globals take their slots in creation order, so
// the runtime is released last.
TEST_F ( KGESystemTest, CoreGlobalsExistInCreationOrder ) {
	const u32 slots [] = {
		KGEGlobals::TypeIndex < KGELuaRuntime >(),
		KGEGlobals::TypeIndex < KGELogMgr >(),
		KGEGlobals::TypeIndex < KGEGfxDevice >(),
		KGEGlobals::TypeIndex < KGECurlMultiMgr >(),
		KGEGlobals::TypeIndex < KGEXmlParser >(),
		KGEGlobals::TypeIndex < KGEActionMgr >(),
		KGEGlobals::TypeIndex < KGEInputMgr >(),
		KGEGlobals::TypeIndex < KGENodeMgr >(),
		KGEGlobals::TypeIndex < KGEDraw >(),
		KGEGlobals::TypeIndex < KGEDebugLines >(),
		KGEGlobals::TypeIndex < KGEPartitionResultMgr >(),
		KGEGlobals::TypeIndex < KGESim >(),
		KGEGlobals::TypeIndex < KGERenderMgr >(),
		KGEGlobals::TypeIndex < KGEVertexFormatMgr >(),
		KGEGlobals::TypeIndex < KGEShaderMgr >(),
	};
	// Each slot is compared with the one before, so the loop starts at 1. The indices need only
	// rise; other globals may stand between two of them.
	for ( u32 i = 1; i < sizeof ( slots ) / sizeof ( slots [ 0 ]); ++i ) {
		EXPECT_LT ( slots [ i - 1 ], slots [ i ]) << "global " << i;
	}
	// A type index gives a global's place but does not show that the object exists. These four
	// have no Lua name, so no check by script would notice one missing.
	EXPECT_TRUE ( KGEGlobals::Has < KGECurlMultiMgr >());
	EXPECT_TRUE ( KGEGlobals::Has < KGENodeMgr >());
	EXPECT_TRUE ( KGEGlobals::Has < KGEPartitionResultMgr >());
	EXPECT_TRUE ( KGEGlobals::Has < KGEVertexFormatMgr >());
	// singletons that registration alone creates
	EXPECT_TRUE ( KGEGlobals::Has < KGEEnvironment >());
	EXPECT_TRUE ( KGEGlobals::Has < KGEJsonParser >());
	EXPECT_TRUE ( KGEGlobals::Has < KGEFileSystem >());
}

TEST_F ( KGESystemTest, SimOwnsItsThreadsAndPool ) {
	KGESim* sim = KGEGlobals::Get < KGESim >();
	USThreadPool& pool = sim->GetTaskPool ();
	// Asserted, not expected, as thread 0 is read next. The expected number is worked out from
	// this machine's processors, so the test holds on any of them.
	ASSERT_EQ ( pool.GetThreadCount (), USThreadPool::GetWorkerCount ( USThreadPool::GetProcessorCount ()));
	EXPECT_STREQ ( pool.GetThread ( 0 ).GetName ().GetText (), "Task Mgr. #0" );
}

// Type indices belong to the process, while the objects in the slots belong to one context. A
// second context must therefore fill the same slots with objects of its own.
TEST_F ( KGESystemTest, SecondContextRegistersAgainWithTheSameTypeIndices ) {
	KGEGlobals* first = mContext;
	u32 slotCount = first->CountSlots ();
	KGELuaClass* firstProp = KGEGlobals::Get < KGELuaFactoryClass < KGEProp >>();

	// The new context becomes the current one, so the calls of Get and Text below answer for it
	// until Enter goes back.
	KGEGlobals* second = FillContext ();
	// A higher count would mean that registering again had handed out new indices.
	EXPECT_EQ ( second->CountSlots (), slotCount );
	KGELuaClass* secondProp = KGEGlobals::Get < KGELuaFactoryClass < KGEProp >>();
	// A class object shared by two contexts would tie one Lua state to the other's class.
	EXPECT_NE ( secondProp, firstProp );
	for ( const ClassForm& form : sExpected ) {
		EXPECT_EQ ( Text ( std::string ( "type ( " ) + form.mName + " )" ), form.mSingleton ? "userdata" : "table" ) << form.mName;
	}
	EXPECT_EQ ( Text ( "type ( KGEEnvironment.hostName )" ), "string" );

	// Back in the first context, a new prop must still find that context's own class table. This
	// would fail if the second registration had replaced the first one's classes.
	Enter ( first );
	EXPECT_EQ ( Text ( "KGEProp.new ():getClass () == KGEProp" ), "true" );
}

//================================================================//
// shut-down
//================================================================//

// A context's last word: whether the file layer was still up when it ended.
struct FinalizeProbe :
	public KGEGlobalsFinalizer,
	public virtual KGEObject {
	// Static, because each probe is destroyed with its context and the test reads the events
	// afterwards.
	static std::vector < std::string > sEvents;
	void OnGlobalsFinalize () override {
		// zl_stdout is set while the file layer is up and null once the system is finalized, so it
		// shows which of the two ended first.
		sEvents.push_back ( zl_stdout ? "finalized, files up" : "finalized, files down" );
	}
};
std::vector < std::string > FinalizeProbe::sEvents;

TEST_F ( KGESystemTest, FinalizeDestroysLiveContextsBeforeTheLibraries ) {
	// The list lives as long as the process, so a repeated run would otherwise start with old
	// entries.
	FinalizeProbe::sEvents.clear ();
	KGEGlobals::GetOrCreate < FinalizeProbe >();
	FillContext ();
	// FillContext has made a second context current, so this creates a second probe; the first
	// stays in the fixture's context. Both contexts are still alive when the system ends, hence
	// the two entries expected below.
	KGEGlobals::GetOrCreate < FinalizeProbe >();

	kgecore::SystemFinalize ();
	// These are EXPECT and not ASSERT for a reason: an ASSERT that failed would leave the test
	// before SystemInit, and the fixture would then shut down a system that is already down.
	EXPECT_EQ ( FinalizeProbe::sEvents, std::vector < std::string >( 2, "finalized, files up" ));
	// The registry must not go on naming a context that was just destroyed.
	EXPECT_EQ ( KGEGlobalsRegistry::GetCurrent (), nullptr );
	EXPECT_EQ ( zl_stdout, nullptr );

	kgecore::SystemInit ();     // for the fixture's own shut-down
}

} // namespace
