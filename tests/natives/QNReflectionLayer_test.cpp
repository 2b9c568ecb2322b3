/*
 * Checks which props a QNReflectionLayer draws, in what order, and which of them draw as
 * reflections. The scene is built in Lua, so the tests reach its objects through global names and
 * change it with further scripts. Drawing the layer calls MirrorProp::Draw, which adds each name
 * to one static record, and the fixture's Draw clears that record, draws once and returns the text
 * to compare. Errors gather in the host, which tells a refused script from an accepted one.
 */
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/scene/KGERenderMgr.h"
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNReflectionLayer.h"
#include "sim_host/SimTestHost.h"
#include "support/GLRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

//================================================================//
// MirrorProp
//================================================================//
// Draws by noting its name, with a star when it draws as a reflection.
class MirrorProp :
	public KGEProp {
public:

	std::string     mName;

	// One record serves all props and outlives each test, so it has to be cleared before a draw
	// that is to be compared.
	static std::string& Drawn () { static std::string record; return record; }

	KGE_LUA_FACTORY_CLASS ( MirrorProp )

	bool DrawsDeckItem () const override { return false; }

	void Draw ( s32 subPrimID ) override {
		// The flag is read during the draw itself, so a star proves that the layer had set it by
		// then, not merely at some time.
		bool reflection = ( this->GetFlags () & QNReflectionLayer::FLAGS_DRAWING_REFLECTION ) != 0;
		Drawn () += ( Drawn ().empty () ? "" : " " ) + this->mName + ( reflection ? "*" : "" );
	}

	// lua: prop:setUp ( name, reflectable )
	static int _setUp ( lua_State* L ) {
		KGE_LUA_SETUP ( MirrorProp, "US" )
		self->mName = state.ValueOr < std::string >( 2, "" );
		const u32 reflectable = state.ValueOr < bool >( 3, false ) ? QNReflectionLayer::FLAGS_REFLECTABLE : 0;
		// The bit is cleared before it is set, so a later setUp with false turns reflection off
		// again; the other flags stay as they were.
		self->SetFlags (( self->GetFlags () & ~QNReflectionLayer::FLAGS_REFLECTABLE ) | reflectable );
		return 0;
	}

	void RegisterInterfaceTable ( KGELuaState& state ) override {
		// The base class goes first: the script also calls setBounds and forceUpdate, which are
		// not in the table below.
		KGEProp::RegisterInterfaceTable ( state );
		static const luaL_Reg methods [] = {
			{ "setUp",      _setUp },
			{ nullptr, nullptr },
		};
		KGELuaClass::SetFunctions ( state, methods );
	}

	MirrorProp () {
		RTTI_BEGIN
			RTTI_EXTEND ( KGEProp )
		RTTI_END
	}
};

//----------------------------------------------------------------//
// A source layer with a reflectable and a plain prop, and a reflection
// layer with one of each of its own, all in one 100 x 100 view.
class QNReflectionLayerTest : public ::testing::Test {
protected:

	SimTestHost     mHost;
	GLRecorder      mGL { false };

	void SetUp () override {
		AKUQNKavoInit ();
		KGEGfxDevice* device = KGEGfxDevice::Find ();
		ASSERT_NE ( device, nullptr );
		device->ReadContextCaps ();
		device->SetWindowSize ( 100, 100 );
		// Has to precede the script, which calls MirrorProp.new.
		KGERegisterLuaClass < MirrorProp >();
		MirrorProp::Drawn ().clear ();
		// Only p is local. The rest are globals because later scripts and GlobalObject look them
		// up by name, and both partitions are kept to be compared after a draw.
		AKURunString (
			"viewport = KGEViewport.new () viewport:setSize ( 100, 100 ) viewport:setScale ( 100, 100 )\n"
			"function prop ( layer, name, reflectable )\n"
			"	local p = MirrorProp.new () p:setUp ( name, reflectable ) p:setBounds ( -1, -1, 0, 1, 1, 0 )\n"
			"	layer:insertProp ( p ) p:forceUpdate ()\n"
			"	return p\n"
			"end\n"
			"source = KGELayer.new () source:setViewport ( viewport )\n"
			"mirrored = prop ( source, 'mirrored', true ) prop ( source, 'plain', false )\n"
			"reflection = QNReflectionLayer.new () reflection:setViewport ( viewport )\n"
			"prop ( reflection, 'own', false ) prop ( reflection, 'ownMirrored', true )\n"
			"ownPartition, sourcePartition = reflection:getPartition (), source:getPartition ()\n" );
		ASSERT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
	}

	// What one draw of the reflection layer drew.
	std::string Draw () {
		MirrorProp::Drawn ().clear ();
		KGELayer* layer = SimTestHost::GlobalObject < KGELayer >( "reflection" );
		// Without the layer the record stays empty, so the comparison fails instead of the test
		// crashing.
		if ( layer ) layer->Draw ( -1 );
		return MirrorProp::Drawn ();
	}

};

//----------------------------------------------------------------//
TEST_F ( QNReflectionLayerTest, WithoutSourcesItDrawsAsALayer ) {
	EXPECT_EQ ( Draw (), "own ownMirrored" );
	AKURunString ( "reflection:reserveSourceLayers ()" );
	EXPECT_EQ ( Draw (), "own ownMirrored" );
}

//----------------------------------------------------------------//
// The first pass draws the source's reflectable prop alone, flagged while
// it draws; then the layer's own props draw as usual, and both layers keep
// their partitions.
TEST_F ( QNReflectionLayerTest, TheFirstPassDrawsOnlyReflectableProps ) {
	// Slot 1 is left empty on purpose: drawing has to pass over it and still reach slot 2.
	AKURunString ( "reflection:reserveSourceLayers ( 2 ) reflection:setSourceLayer ( 2, source )" );
	EXPECT_EQ ( Draw (), "mirrored* own ownMirrored" );

	KGEProp* mirrored = SimTestHost::GlobalObject < KGEProp >( "mirrored" );
	ASSERT_NE ( mirrored, nullptr );
	EXPECT_EQ ( mirrored->GetFlags () & QNReflectionLayer::FLAGS_DRAWING_REFLECTION, 0u );
	EXPECT_NE ( mirrored->GetFlags () & QNReflectionLayer::FLAGS_REFLECTABLE, 0u );
	AKURunString ( "assert ( reflection:getPartition () == ownPartition and source:getPartition () == sourcePartition )" );

	// a layer drawn by the render table draws the same
	MirrorProp::Drawn ().clear ();
	// This path goes around the fixture's Draw, hence the record cleared by hand above.
	AKURunString ( "KGERenderMgr.setRenderTable ({ reflection })" );
	KGERenderMgr::Get ()->Render ();
	EXPECT_EQ ( MirrorProp::Drawn (), "mirrored* own ownMirrored" );

	// a source may be the layer itself
	AKURunString ( "reflection:setSourceLayer ( 1, reflection )" );
	// Sources draw in slot order, so slot 1 gives ownMirrored* and slot 2 mirrored*; the usual
	// pass then draws ownMirrored a second time, without a star.
	EXPECT_EQ ( Draw (), "ownMirrored* mirrored* own ownMirrored" );
	// A viewport is no layer, so it empties the slot, and the check below shows that this logs no
	// error.
	AKURunString ( "reflection:setSourceLayer ( 1, KGEViewport.new ()) reflection:setSourceLayer ( 2, KGEViewport.new ())" );
	EXPECT_EQ ( Draw (), "own ownMirrored" );
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
}

//----------------------------------------------------------------//
// A collected source empties its slot; slots beyond the reserved ones are
// logged and set nothing.
TEST_F ( QNReflectionLayerTest, CollectedSourcesAndMissingSlotsDrawNothing ) {
	AKURunString ( "reflection:setSourceLayer ( 1, source )" );
	EXPECT_EQ ( Draw (), "own ownMirrored" );

	AKURunString ( "reflection:reserveSourceLayers ( 1 ) reflection:setSourceLayer ( 1, source )" );
	EXPECT_EQ ( Draw (), "mirrored* own ownMirrored" );
	// The slot does not keep its layer alive, so dropping the global is enough. The prop mirrored
	// still has its own global, yet is no longer drawn because its layer is gone.
	AKURunString ( "source = nil collectgarbage () collectgarbage ()" );
	QNReflectionLayer* layer = SimTestHost::GlobalObject < QNReflectionLayer >( "reflection" );
	ASSERT_NE ( layer, nullptr );
	EXPECT_EQ ( Draw (), "own ownMirrored" );
	// Slots count from 0 here but from 1 in Lua, so this is the slot the script calls 1.
	EXPECT_EQ ( layer->GetSourceLayer ( 0 ), nullptr );

	// One slot is reserved when these start, so slot 2 is the first beyond it. 0 / 0 gives NaN,
	// and 2 ^ 40 does not fit in 32 bits. The last entry gives up the only slot, which leaves the
	// count of 0 checked at the end.
	const char* refused [] = {
		"reflection:setSourceLayer ( 2, reflection )",
		"reflection:setSourceLayer ( 0, reflection )",
		"reflection:setSourceLayer ( -1, reflection )",
		"reflection:setSourceLayer ( 0 / 0, reflection )",
		"reflection:reserveSourceLayers ( 2 ^ 40 )",
		"reflection:reserveSourceLayers ( 100000 )",
		"reflection:reserveSourceLayers ( 0 ) reflection:setSourceLayer ( 1, reflection )",
	};
	for ( const char* script : refused ) {
		// Errors add up over the loop, so each script is judged by the growth it causes.
		size_t before = mHost.GetErrors ().size ();
		AKURunString ( script );
		EXPECT_GT ( mHost.GetErrors ().size (), before ) << script;
		EXPECT_EQ ( Draw (), "own ownMirrored" ) << script;
	}
	EXPECT_EQ ( layer->CountSourceLayers (), 0u );
}

} // namespace
