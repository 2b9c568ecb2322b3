/*
 * Checks when a KGEShaderUniform counts as dirty, what it stores and which GL upload it makes.
 * Setters mark a uniform dirty only if the value changes, and Apply uploads a dirty uniform and
 * cleans it, provided the global g_shaderUniformMask lets its kind through. Most tests therefore
 * apply once to get a clean uniform, set a value, and then look at the dirty flag or the recorded
 * calls.
 */
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderUniform.h"
#include "kgecore/node/KGEAttrValue.h"
#include "support/GLRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

typedef GLRecorder::Calls Calls;

// Restores the process-wide upload mask after each test.
class KGEShaderUniformTest : public ::testing::Test {
protected:

	GLRecorder  mGL;
	// Read when the fixture object is built, which is before the test body can change the mask.
	u32         mMask = g_shaderUniformMask;

	void SetUp () override {
		KGERenderState::Reset ();
	}

	void TearDown () override {
		g_shaderUniformMask = mMask;
	}

	// Whether applying uploads (under the mask given), after a clean start.
	bool Uploads ( KGEShaderUniform& uniform, u32 mask ) {
		g_shaderUniformMask = mask;
		mGL.Clear ();
		// The 3 is the uniform's location and shows up as the first argument of the recorded call.
		uniform.Apply ( 3, false );
		// Counts just the upload calls that the kinds in the mask table use; a row for a two- or
		// three-component vector would need its call added here.
		return mGL.Count ( "Uniform1i" ) + mGL.Count ( "Uniform1f" ) + mGL.Count ( "Uniform4fv" ) + mGL.Count ( "UniformMatrix4fv" ) > 0;
	}
};

//----------------------------------------------------------------//
// Values are compared while clean; a change of one component dirties all.
TEST_F ( KGEShaderUniformTest, OnlyChangedValuesNeedAnUpload ) {

	KGEShaderUniform color;
	color.Init ( KGEShaderUniform::UNIFORM_COLOR );
	EXPECT_TRUE ( color.IsDirty ());
	color.Apply ( 0, false );
	EXPECT_FALSE ( color.IsDirty ());
	// White on a freshly applied colour changes nothing, so white is also the value Init gives it.
	color.SetValueColor ( USColorVec ( 1.0f, 1.0f, 1.0f, 1.0f ));
	EXPECT_FALSE ( color.IsDirty ());
	color.SetValueColor ( USColorVec ( 1.0f, 0.5f, 1.0f, 1.0f ));
	EXPECT_TRUE ( color.IsDirty ());

	KGEShaderUniform number;
	number.Init ( KGEShaderUniform::UNIFORM_FLOAT );
	number.Apply ( 0, false );
	KGEAttrValue zero;
	zero.SetValue ( 0.0f );
	// Adding 0 leaves the sum at its initial 0 and the uniform clean; adding 2 below gives 0 + 2 =
	// 2 and dirties it.
	number.ApplyAttrAdd ( zero );
	EXPECT_FALSE ( number.IsDirty ());
	KGEAttrValue two;
	two.SetValue ( 2.0f );
	number.ApplyAttrAdd ( two );
	EXPECT_TRUE ( number.IsDirty ());
	EXPECT_EQ ( number.GetFloat (), 2.0f );

	KGEShaderUniform matrix;
	matrix.Init ( KGEShaderUniform::UNIFORM_MATRIX );
	USMatrix4x4 mtx;
	for ( int i = 0; i < 16; ++i ) mtx.m [ i ] = ( float )( i + 1 );
	matrix.SetValueMatrix ( mtx );
	// Rows and columns are swapped on storing: the second stored value is m [ 4 ], which is 4 + 1
	// = 5.
	const std::vector < float > transposed = { 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16 };
	EXPECT_EQ ( matrix.GetValue (), transposed );
}

//----------------------------------------------------------------//
// A vector stores its components and uploads them with the call of its
// size; the same components again leave it clean.
TEST_F ( KGEShaderUniformTest, VectorsStoreAndUploadTheirComponents ) {

	struct Case {
		u32                             mType;
		std::function < void ( KGEShaderUniform& )> mSet;
		std::vector < float >           mStored;
		const char*                     mUpload;
	};
	const Case cases [] = {
		{ KGEShaderUniform::UNIFORM_VEC2, []( KGEShaderUniform& u ) { u.SetValueVec2 ({ 1.0f, 2.0f }); }, { 1, 2 }, "Uniform2fv" },
		{ KGEShaderUniform::UNIFORM_VEC3, []( KGEShaderUniform& u ) { u.SetValueVec3 ({ 1.0f, 2.0f, 3.0f }); }, { 1, 2, 3 }, "Uniform3fv" },
		{ KGEShaderUniform::UNIFORM_VEC4, []( KGEShaderUniform& u ) { u.SetValueVec4 ({ 1.0f, 2.0f, 3.0f, 4.0f }); }, { 1, 2, 3, 4 }, "Uniform4fv" },
	};
	for ( const Case& c : cases ) {
		KGEShaderUniform uniform;
		uniform.Init ( c.mType );
		// Uses up the dirty state left by Init, so the upload counted below can come only from the
		// value set next.
		uniform.Apply ( 3, false );
		c.mSet ( uniform );
		EXPECT_EQ ( uniform.GetValue (), c.mStored ) << c.mUpload;
		mGL.Clear ();
		uniform.Apply ( 3, false );
		EXPECT_EQ ( mGL.Count ( c.mUpload ), 1u );
		c.mSet ( uniform );
		EXPECT_FALSE ( uniform.IsDirty ()) << c.mUpload;
	}
}

//----------------------------------------------------------------//
// Each row: a kind and an upload mask; whether a dirty uniform uploads.
TEST_F ( KGEShaderUniformTest, TheMaskLetsGroupsUpload ) {

	struct Case {
		u32     mType;
		u32     mMask;
		bool    mUploads;
	};
	// The combined world-view-projection matrix depends on two groups, so either bit is enough. A
	// colour goes out under the unrelated MASK_UV but not under 0, and UNIFORM_NONE stays put even
	// with 0xffff.
	const Case cases [] = {
		{ KGEShaderUniform::UNIFORM_COLOR, 0, false },
		{ KGEShaderUniform::UNIFORM_COLOR, KGEShaderUniform::MASK_UV, true },
		{ KGEShaderUniform::UNIFORM_BONES, 0xffff & ~KGEShaderUniform::MASK_BONES, false },
		{ KGEShaderUniform::UNIFORM_BONES, KGEShaderUniform::MASK_BONES, true },
		{ KGEShaderUniform::UNIFORM_WORLD_VIEW_PROJ, KGEShaderUniform::MASK_WORLD, true },
		{ KGEShaderUniform::UNIFORM_WORLD_VIEW_PROJ, KGEShaderUniform::MASK_VIEW_PROJ, true },
		{ KGEShaderUniform::UNIFORM_WORLD_VIEW_PROJ, KGEShaderUniform::MASK_UV, false },
		{ KGEShaderUniform::UNIFORM_UV, KGEShaderUniform::MASK_UV, true },
		{ KGEShaderUniform::UNIFORM_NONE, 0xffff, false },
	};
	for ( const Case& c : cases ) {
		KGEShaderUniform uniform;
		uniform.Init ( c.mType );
		EXPECT_EQ ( Uploads ( uniform, c.mMask ), c.mUploads ) << c.mType << " under " << c.mMask;
		// A uniform that was held back stays dirty, so its value isn't lost and can go out on a
		// later Apply under a wider mask.
		EXPECT_EQ ( uniform.IsDirty (), !c.mUploads ) << c.mType << " under " << c.mMask;
	}

	KGEShaderUniform sampler;
	sampler.Init ( KGEShaderUniform::UNIFORM_ALPHA_SAMPLER );
	// Sampler values count texture units from 1 while GL counts from 0, so 3 is uploaded as 3 - 1
	// = 2.
	sampler.SetValueInt ( 3 );
	Uploads ( sampler, 0xffff );
	EXPECT_EQ ( mGL.All (), Calls ({ "Uniform1i(3,2)" }));
}

} // namespace
