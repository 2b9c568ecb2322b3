#include "AssetDataFixture.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/scene/KGELayer.h"
#include "kgecore/sim/KGESim.h"
#include "natives/DynamicMeshRigs.h"
#include "natives/Src/QNAnimController.h"
#include "natives/Src/QNDynamicMesh.h"
#include "natives/Src/QNDynamicMeshDrawContext.h"
#include "natives/Src/QNKavo.h"
#include "support/AssertCapture.h"
#include "uslscore/thread/USSemaphore.h"
#include "uslscore/thread/USThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

//================================================================//
// QNDynamicMeshTest
//================================================================//
// A loaded rig of two skinned squares (DynamicMeshRigs::TwoSquares) in the
// global rig, with meshes bound to it by scripts or natively.
class QNDynamicMeshTest : public AssetDataFixture {
protected:

	void SetUp () override {
		AssetDataFixture::SetUp ();
		std::string path = this->Put ( "two.rig", DynamicMeshRigs::File ( DynamicMeshRigs::TwoSquares ()));
		AKURunString (( "rig = QNRigData.new () rig:load ( '" + path + "' )" ).c_str ());
	}

	// Log lines and reported errors that hold the text.
	size_t Reported ( const std::string& text ) const {
		size_t count = CountLines ( text );
		for ( const std::string& error : mHost.GetErrors ()) count += error.find ( text ) != std::string::npos;
		return count;
	}

	size_t CountReports () const { return Lines ().size () + mHost.GetErrors ().size (); }

	// A new mesh bound to the rig through a controller of its own.
	QNDynamicMesh& BoundMesh () {
		QNAnimController& controller = this->Make < QNAnimController >();
		controller.GetSkeleton ().InitJointHierarchy ( *SimTestHost::GlobalObject < QNRigData >( "rig" ));
		QNDynamicMesh& mesh = this->Make < QNDynamicMesh >();
		mesh.SetAnimController ( &controller );
		EXPECT_TRUE ( mesh.BindRig ( *SimTestHost::GlobalObject < QNRigData >( "rig" ), 0 ));
		return mesh;
	}

	// Subsets of the list that the mesh owns.
	static size_t CountOwnedBy ( const std::vector < QNDynamicMesh::Subset* >& list, const QNDynamicMesh* mesh ) {
		return ( size_t )std::count_if ( list.begin (), list.end (), [ mesh ]( const QNDynamicMesh::Subset* subset ) { return subset->mOwner == mesh; });
	}
};

//================================================================//
// HeldMesh
//================================================================//
// A mesh of the game singleton's list whose preparation job holds its
// worker until let go.
class HeldMesh : public QNDynamicMeshBase {
public:

	USSemaphore         mStarted;
	USSemaphore         mRelease;
	std::atomic < bool > mEnded { false };

	void PrepareForRender () override {}
	void PrepareAsync () override {
		this->mStarted.Signal ( 1 );
		this->mRelease.Wait ( USSemaphore::INFINITE_WAIT );
		this->mEnded = true;
	}
	u32 GetSubsetCount () override { return 0; }
	bool IsSubsetVisible ( u32 ) override { return false; }
	void SetSubsetVisible ( u32, bool ) override {}

	HeldMesh () { QNKavo::Get ()->AddDynamicMesh ( *this ); }
	~HeldMesh () override {
		while ( !this->mEnded ) std::this_thread::yield ();
		QNKavo::Get ()->RemoveDynamicMesh ( *this );
	}
};

// Scripts' meshes in a layer that sees them all: rigged ( controller )
// binds a new one to the rig through the controller and inserts it.
const char* const RIGGED_MESHES =
	"local viewport = KGEViewport.new () viewport:setSize ( 64, 64 ) viewport:setScale ( 64, 64 )\n"
	"layer = KGELayer.new () layer:setViewport ( viewport )\n"
	"function rigged ( controller )\n"
	"	local mesh = QNDynamicMesh.new () mesh:setAnimController ( controller ) mesh:setRigData ( rig )\n"
	"	layer:insertProp ( mesh ) return mesh\n"
	"end\n"
	"function posed () local c = QNAnimController.new () c:initJointHierarchy ( rig ) c:reserveLayers ( 1 ) c:initRestPose ( 0 ) return c end\n";

//----------------------------------------------------------------//
// Each case runs protected; none may raise, and each is logged or not.
TEST_F ( QNDynamicMeshTest, BadInputIsLoggedNeverRaised ) {
	AKURunString (
		"controller = QNAnimController.new () controller:initJointHierarchy ( rig )\n"
		"mesh = QNDynamicMesh.new () mesh:setAnimController ( controller ) mesh:setRigData ( rig )\n"
		"other = QNDynamicMesh.new () third = QNDynamicMesh.new ()\n"
		"pending = QNRigData.new ()\n" );

	const struct {
		const char*     mScript;
		const char*     mLogged;        // null: nothing logged
	} cases [] = {
		{ "mesh:setRigData ( pending )",                        "the rig has not loaded" },
		{ "mesh:setRigData ( rig, 7 )",                         "the rig has no such mesh" },
		{ "mesh:setRigData ( rig, 0 )",                         "0 is no mesh index" },
		{ "mesh:setRigData ( rig, 0 / 0 )",                     nullptr },
		{ "QNDynamicMesh.new ():setRigData ( rig )",            "needs its animation controller first" },
		{ "mesh:addExternalMesh ( mesh )",                      "cannot adopt itself" },
		{ "mesh:addExternalMesh ( other )",                     nullptr },
		{ "mesh:addExternalMesh ( other )",                     "adopted here already" },
		{ "other:addExternalMesh ( third )",                    nullptr },
		{ "third:addExternalMesh ( mesh )",                     "adopts this one" },
		{ "mesh:removeExternalMesh ( third )",                  "not adopted here" },
		{ "mesh:setShaderValue ( 'v', 9, 1 )",                  "9 is no value type" },
		{ "mesh:setShaderValue ( 'v', -1, 1 )",                 "-1 is no value type" },
		{ "mesh:setShaderValue ( 'v', 2.5, 1 )",                "2.5 is no value type" },
		{ "mesh:setShaderValue ( 'v', 3, { 'a', 1 })",          "entry 1 is not a number" },
		{ "mesh:setShaderValue ( 'v', 3 )",                     nullptr },
		{ "mesh:setEntityPivot ( 1, 0 / 0, 'x' )",              nullptr },
		{ "mesh:setTargetLightLayerName ( 'a', 1 / 0 )",        nullptr },
		{ "mesh:showSubset ( 0 ) mesh:showSubset ( 3 ) mesh:showSubset ( 0 / 0 )", nullptr },
		{ "assert ( mesh:getSubsetInfo ( 0 ) == nil and mesh:getSubsetName ( -1 ) == nil )", nullptr },
		{ "mesh:setSubsetAppearance ({ 'no table', { nil, 5 }, {}, {}, {} })", nullptr },
		{ "mesh:setReflectionOffset ( 'no transform' ) mesh:setReflectionOffset ( 2.5 )", nullptr },
	};
	for ( const auto& test : cases ) {
		size_t before = this->CountReports ();
		size_t matching = test.mLogged ? this->Reported ( test.mLogged ) : 0;
		AKURunString (( std::string ( "ok = pcall ( function () " ) + test.mScript + " end )" ).c_str ());
		lua_State* L = AKUGetLuaState ();
		lua_getglobal ( L, "ok" );
		EXPECT_TRUE ( lua_toboolean ( L, -1 )) << test.mScript;
		lua_pop ( L, 1 );
		if ( test.mLogged ) {
			EXPECT_EQ ( this->Reported ( test.mLogged ), matching + 1 ) << test.mScript;
		}
		else {
			EXPECT_EQ ( this->CountReports (), before ) << test.mScript;
		}
	}

	// the refused calls left the mesh and the adoptions as they were
	QNDynamicMesh* mesh = SimTestHost::GlobalObject < QNDynamicMesh >( "mesh" );
	QNDynamicMesh* other = SimTestHost::GlobalObject < QNDynamicMesh >( "other" );
	ASSERT_TRUE ( mesh && other );
	EXPECT_EQ ( mesh->GetSubsetCount (), 2u );
	EXPECT_EQ ( other->GetDrawContext ().GetExternalOwnerCount (), 1u );
	EXPECT_EQ ( SimTestHost::GlobalObject < QNDynamicMesh >( "third" )->GetDrawContext ().GetExternalOwnerCount (), 1u );
	EXPECT_TRUE ( mesh->IsSubsetVisible ( 0 ));
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());
}

//----------------------------------------------------------------//
// A rig that failed to load is named once, by its load: the controller,
// the meshes and the clip's layer over it refuse without a line of their
// own, through frames too. The same skinned mesh over a controller that
// was given no rig at all is a script's mistake, said in one line.
TEST_F ( QNDynamicMeshTest, AFailedRigIsNamedOnceAndWhatFollowsIsRefusedQuietly ) {

	AnimRigFiles::Clip clip;
	clip.mJointGroups = {{ 1, {{ QNSkeleton::CHANNEL_X_LOC, {{{ 0, 1.0f }, { 65535, 2.0f }}}}}}};
	std::string missing = mTemp.Path ( "missing.rig" );
	std::string clipPath = this->Put ( "wave.anm", AnimRigFiles::Pack ( AnimRigFiles::ANIM_MAGIC, AnimRigFiles::Write ( clip )));
	AKURunString (( "MISSING = '" + missing + "' CLIP = '" + clipPath + "'" ).c_str ());
	size_t before = this->CountReports ();

	EXPECT_EQ ( mHost.Run ( std::string ( NATIVES_SCRIPTS ) + "failed_rig.lua" ), "" );
	EXPECT_EQ ( this->CountReports (), before + 1 );
	EXPECT_EQ ( this->Reported ( missing + " was not found" ), 1u );
	EXPECT_TRUE ( mAsserts.Expressions ().empty ());

	AKURunString ( "other = QNDynamicMesh.new () other:setAnimController ( QNAnimController.new ()) other:setRigData ( rig )" );
	EXPECT_EQ ( this->CountReports (), before + 2 );
	EXPECT_EQ ( this->Reported ( "2 of the 2 skin joints name joints the controller does not have (it has 0)" ), 1u );
}

//----------------------------------------------------------------//
// An adopted mesh that dies leaves its owner drawing the rest; an owner
// that dies gives its adopted meshes back; draw lists that held the
// subsets of a rebound or dead mesh are dropped.
TEST_F ( QNDynamicMeshTest, AdoptionsOutliveNeitherSide ) {
	QNDynamicMesh& owner = this->BoundMesh ();
	QNDynamicMesh* adopted = new QNDynamicMesh ();
	adopted->Retain ();
	QNAnimController& controller = this->Make < QNAnimController >();
	controller.GetSkeleton ().InitJointHierarchy ( *SimTestHost::GlobalObject < QNRigData >( "rig" ));
	adopted->SetAnimController ( &controller );
	ASSERT_TRUE ( adopted->BindRig ( *SimTestHost::GlobalObject < QNRigData >( "rig" ), 0 ));
	ASSERT_TRUE ( owner.AddExternalMesh ( *adopted ));
	EXPECT_EQ ( adopted->GetDrawContext ().GetExternalOwnerCount (), 1u );

	u32 generation = QNDynamicMesh::GetGeneration ();
	adopted->Release ();
	EXPECT_NE ( QNDynamicMesh::GetGeneration (), generation );
	std::vector < QNDynamicMesh::Subset* >* list = nullptr;
	owner.OnUpdate ( 0.0f );
	owner.GetVisibleSubsets ( &list );
	ASSERT_NE ( list, nullptr );
	for ( QNDynamicMesh::Subset* subset : *list ) {
		EXPECT_EQ ( subset->mOwner, &owner );
	}

	QNDynamicMesh& kept = this->BoundMesh ();
	QNDynamicMesh* dying = new QNDynamicMesh ();
	dying->Retain ();
	ASSERT_TRUE ( dying->AddExternalMesh ( kept ));
	EXPECT_EQ ( kept.GetDrawContext ().GetExternalOwnerCount (), 1u );
	dying->Release ();
	EXPECT_EQ ( kept.GetDrawContext ().GetExternalOwnerCount (), 0u );
	EXPECT_EQ ( QNKavo::Get ()->CountDynamicMeshes (), 2u );
}

//----------------------------------------------------------------//
// Adoptions as deep or as branching as scripts make them are walked mesh by
// mesh, each once: a chain of 100,000 meshes (deeper than a thread's stack
// could recurse) and forty levels of two meshes each adopting both below
// (2^40 paths), when the top gathers and when a new adoption is checked
// for a cycle through them.
TEST_F ( QNDynamicMeshTest, AdoptionWalksMeetEachMeshOnce ) {

	std::vector < QNDynamicMesh* > chain ( 100000 );
	for ( QNDynamicMesh*& mesh : chain ) mesh = &this->Make < QNDynamicMesh >();
	for ( size_t i = 0; i + 1 < chain.size (); ++i ) {
		ASSERT_TRUE ( chain [ i ]->AddExternalMesh ( *chain [ i + 1 ]));
	}
	QNDynamicMesh& first = this->BoundMesh ();
	this->Make < KGELayer >().InsertProp ( first );
	ASSERT_TRUE ( chain.back ()->AddExternalMesh ( first ));
	EXPECT_FALSE ( chain.back ()->AddExternalMesh ( *chain.front ()));
	EXPECT_EQ ( this->CountLines ( "the mesh adopts this one" ), 1u );
	chain.front ()->OnUpdate ( 0.0f );
	EXPECT_EQ ( chain.front ()->GetCachedBounds ().mMax.mX, 20.0f );

	const u32 LEVELS = 40;
	std::vector < QNDynamicMesh* > level ( 2 * LEVELS );
	for ( QNDynamicMesh*& mesh : level ) mesh = &this->Make < QNDynamicMesh >();
	for ( u32 i = 0; i + 1 < LEVELS; ++i ) {
		for ( u32 j = 0; j < 4; ++j ) {
			ASSERT_TRUE ( level [ 2 * i + j / 2 ]->AddExternalMesh ( *level [ 2 * i + 2 + j % 2 ]));
		}
	}
	QNDynamicMesh& outside = this->Make < QNDynamicMesh >();
	this->Make < QNDynamicMesh >().AddExternalMesh ( outside );
	EXPECT_TRUE ( outside.AddExternalMesh ( *level [ 0 ]));
	EXPECT_FALSE ( level [ 2 * LEVELS - 1 ]->AddExternalMesh ( outside ));
	level [ 0 ]->OnUpdate ( 0.0f );
	EXPECT_EQ ( level [ 2 * LEVELS - 1 ]->GetDrawContext ().GetExternalOwnerCount (), 2u );
}

//----------------------------------------------------------------//
// A body and the hat it wears share a controller, and both adopt a cloak.
// While their preparation jobs run on the pool, the script moves a joint,
// asks for the centre of mass and hides and shows subsets, as draw
// callbacks do. Under the thread sanitizer nothing races; each owner's job
// lists the cloak's subsets as they were when the frame's preparation began.
TEST_F ( QNDynamicMeshTest, JobsOnSharedControllersAndMeshesNeverRace ) {
	AKURunString ( RIGGED_MESHES );
	AKURunString (
		"controller = posed ()\n"
		"body, hat, cloak = rigged ( controller ), rigged ( controller ), rigged ( posed ())\n"
		"body:addExternalMesh ( cloak ) hat:addExternalMesh ( cloak )\n" );
	QNDynamicMesh* owners [] = { SimTestHost::GlobalObject < QNDynamicMesh >( "body" ), SimTestHost::GlobalObject < QNDynamicMesh >( "hat" )};
	QNDynamicMesh* cloak = SimTestHost::GlobalObject < QNDynamicMesh >( "cloak" );
	ASSERT_TRUE ( owners [ 0 ] && owners [ 1 ] && cloak );

	for ( u32 round = 0; round < 50; ++round ) {
		QNKavo::Get ()->PrepareDynamicMeshes ();
		AKURunString (
			"controller:setJointLoc ( nil, 2, 0, 10, 0 ) controller:getCenterOfMass ()\n"
			"cloak:showSubset ( 1, false ) body:showSubset ( 2, false ) controller:setJointRot ( nil, 1, 1 )\n"
			"controller:setJointLoc ( nil, 2, 0, 0, 0 ) controller:setJointRot ( nil, 1, 0 )\n"
			"cloak:showSubset ( 1, true ) body:showSubset ( 2, true )\n" );
		for ( QNDynamicMesh* owner : owners ) {
			owner->WaitForJob ();
			const std::vector < QNDynamicMesh::Subset* >& list = owner->GetDrawContext ().GetDrawList ();
			EXPECT_EQ ( CountOwnedBy ( list, owner ), 2u );
			EXPECT_EQ ( CountOwnedBy ( list, cloak ), 2u );
		}
	}
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
}

//----------------------------------------------------------------//
// An owner's preparation job reads the meshes it adopted, which it holds
// only weakly: one dropped while the owner's job waits for a worker goes
// only once that job has ended, however soon its own job ended.
TEST_F ( QNDynamicMeshTest, AnAdoptedMeshOutlivesItsOwnersJob ) {

	QNDynamicMesh* adopted = new QNDynamicMesh ();
	adopted->Retain ();
	USThreadPool& pool = KGESim::Get ()->GetTaskPool ();
	std::vector < std::unique_ptr < HeldMesh >> held;
	for ( u32 i = 0; i < pool.GetThreadCount (); ++i ) held.emplace_back ( new HeldMesh ());
	QNDynamicMesh& owner = this->BoundMesh ();
	ASSERT_TRUE ( owner.AddExternalMesh ( *adopted ));

	// the adopted mesh's job, one holding each worker, then the owner's
	QNKavo::Get ()->PrepareDynamicMeshes ();
	for ( std::unique_ptr < HeldMesh >& mesh : held ) mesh->mStarted.Wait ( USSemaphore::INFINITE_WAIT );
	std::future < void > dropped = std::async ( std::launch::async, [ adopted ]{ adopted->Release (); });
	EXPECT_EQ ( dropped.wait_for ( std::chrono::milliseconds ( 500 )), std::future_status::timeout );

	for ( std::unique_ptr < HeldMesh >& mesh : held ) mesh->mRelease.Signal ( 1 );
	dropped.wait ();
	owner.WaitForJob ();
	EXPECT_TRUE ( owner.GetDrawContext ().IsPrepared ());
}

//----------------------------------------------------------------//
// Nobody joins the preparation jobs the frame starts: a mesh destroyed,
// stepped or changed right after waits for its own job first.
TEST_F ( QNDynamicMeshTest, ChangesWaitForTheMeshsJob ) {
	for ( u32 round = 0; round < 20; ++round ) {
		QNDynamicMesh& kept = this->BoundMesh ();
		QNDynamicMesh* doomed = new QNDynamicMesh ();
		doomed->Retain ();
		QNKavo::Get ()->PrepareDynamicMeshes ();
		doomed->Release ();
		kept.OnUpdate ( 0.0f );
		kept.SetSubsetVisible ( 1, false );
		QNKavo::Get ()->PrepareDynamicMeshes ();
		EXPECT_TRUE ( kept.BindRig ( *SimTestHost::GlobalObject < QNRigData >( "rig" ), 0 ));
		kept.WaitForJob ();
		EXPECT_TRUE ( kept.GetDrawContext ().IsPrepared ());
	}
}

//----------------------------------------------------------------//
// Shading a mesh for drawing reports one that has no vertices, once a step,
// and centres it on the origin; a mesh with vertices reports nothing.
TEST_F ( QNDynamicMeshTest, ShadingAMeshWithoutVerticesIsReported ) {
	QNDynamicMesh& bound = this->BoundMesh ();
	QNDynamicMesh& empty = this->Make < QNDynamicMesh >();
	KGEMaterial& material = this->Make < KGEMaterial >();
	AssertCapture asserts;

	bound.ApplyShaderFlags ( material, true, false );
	EXPECT_TRUE ( asserts.Expressions ().empty ());
	for ( u32 step = 0; step < 2; ++step ) {
		empty.OnUpdate ( 0.0f );
		empty.ApplyShaderFlags ( material, false, false );
		empty.ApplyShaderFlags ( material, true, false );
	}
	EXPECT_EQ ( asserts.Expressions (), ( std::vector < std::string >{ "vertexBuffer.IsStreamValid ()", "vertexBuffer.IsStreamValid ()" }));
	EXPECT_EQ ( empty.GetShading ().mLocalCenter [ 0 ], 0.0f );
	EXPECT_EQ ( empty.GetShading ().mLocalCenter [ 1 ], 0.0f );
}

//----------------------------------------------------------------//
// The light state's defaults switch both the gradient and the rim light
// off; a gradient colour or a rim intensity switches them on again, each
// to the material's own setting.
TEST_F ( QNDynamicMeshTest, GradientAndRimSwitchOffWithoutLight ) {
	AKURunString (
		"probe = QNLightProbe.new ()\n"
		"local t = { false, false, false, false, false, { 0.5, 1, 1, 1 }, false, { 0, 1, 2, 0.5 }, false, { 100, 100 }}\n"
		"probe:setState ( t ) probe:addToEnvironment ( 'lit' )\n" );
	QNDynamicMesh& mesh = this->BoundMesh ();
	KGEMaterial& material = this->Make < KGEMaterial >();

	mesh.ApplyShaderFlags ( material, true, false );
	const QNDynamicMesh::Shading& shading = mesh.GetShading ();
	EXPECT_TRUE ( shading.mComputed );
	EXPECT_FALSE ( shading.mGradientEnabled );
	EXPECT_FALSE ( shading.mRimEnabled );
	EXPECT_FALSE ( shading.mRimDirectional );

	mesh.SetLightLayer ( USHashedString ( "lit" ));
	mHost.Frames ( 1, 1.0 );
	mesh.OnUpdate ( 0.0f );
	EXPECT_FALSE ( shading.mComputed );
	mesh.ApplyShaderFlags ( material, false, false );
	EXPECT_TRUE ( shading.mGradientEnabled );
	EXPECT_EQ ( shading.mGradientTopWidth [ 0 ], 0.5f );
	EXPECT_TRUE ( shading.mRimEnabled );
	EXPECT_TRUE ( shading.mRimDirectional );
	EXPECT_EQ ( shading.mRimColor [ 0 ], 2.0f );
	EXPECT_FLOAT_EQ ( shading.mRimDirectionCompositingDirectionality [ 1 ], 1.0f );
	EXPECT_EQ ( shading.mRimDirectionCompositingDirectionality [ 3 ], 0.5f );
}

} // namespace
