#ifndef QN_DYNAMIC_MESH_H
#define QN_DYNAMIC_MESH_H

#include "kgecore/core/KGEWeakPtr.h"
#include "kgecore/gfx/KGEDrawTimeResource.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/sim/KGEAction.h"
#include "natives/Src/QNDynamicMeshBase.h"
#include "natives/Src/QNLightState.h"
#include "natives/Src/QNReflectionLayer.h"
#include "natives/Src/QNRigData.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/util/USHashedString.h"
#include "uslscore/util/USLeanArray.h"

#include <atomic>
#include <memory>
#include <vector>

class KGEMaterial;
class KGEShader;
class KGETexture;
class KGEVertexBuffer;
class QNAnimController;

//================================================================//
// QNDynamicMesh
//================================================================//
// A mesh of a rig posed by an animation controller: a prop that draws the
// mesh's visible subsets, an action stepped every simulation step that never
// finishes, and a graphics resource that hears when the GL context goes.
// Each subset has its own texture, material, visibility and bounds, carried
// by its dominant joint. A mesh can adopt others: their subsets are then
// gathered, bounded and drawn with its own, and they stop drawing
// themselves. Before each frame's drawing a pool job culls the mesh, builds
// its draw list and, when the list changed, its combined index list; the
// draw waits for that job and draws the list in batches of equal texture,
// material and mesh. Meshes skinned by more joints than a shader's palette
// holds are drawn through a shared client-memory copy of their vertices
// whose joints are renumbered batch by batch (QNDynamicSkinning).
//
// Adopted meshes and extra materials are held weakly: a destroyed one is
// skipped. Any change to a rig binding or an adoption bumps a process-wide
// generation, which makes every draw list built before it be thrown away
// rather than followed into freed subsets.
class QNDynamicMesh :
	public KGEProp,
	public KGEAction,
	public KGEDrawTimeResource,
	public QNDynamicMeshBase {
public:

	// Joints a shader's palette holds.
	static constexpr u32 MAX_PALETTE_JOINTS = QNRigData::MAX_SHADER_SKIN_JOINTS;
	static constexpr u32 UNKNOWN_INDEX_COUNT = 0xFFFFFFFF;

	enum {
		SHADER_VALUE_NONE,
		SHADER_VALUE_FLOAT,
		SHADER_VALUE_VEC2,
		SHADER_VALUE_VEC3,
		SHADER_VALUE_VEC4,
		SHADER_VALUE_TEXTURE,
	};

	//================================================================//
	// Subset
	//================================================================//
	struct Subset {
		QNDynamicMesh*                      mOwner = nullptr;
		USHashedString                      mName;
		KGELuaSharedPtr < KGEGfxState >     mTexture;
		KGELuaSharedPtr < KGEMaterial >     mMaterial;
		bool                                mVisible = false;
		const QNRigData::SubsetDef*         mDef = nullptr;
		bool                                mSkinned = false;
		USMetaVec3D < float >               mCornerA { 0.0f, 0.0f, 0.0f };
		USMetaVec3D < float >               mCornerB { 0.0f, 0.0f, 0.0f };
		float                               mSortKey = 0.0f;
	};

	//================================================================//
	// SkinJoint
	//================================================================//
	struct SkinJoint {
		s32             mJointIndex = -1;       // the controller's joint, -1 for none
		USAffine3D      mInvBindMatrix;
	};

	//================================================================//
	// Shading
	//================================================================//
	// What the lighting gives the shader, computed once a step.
	struct Shading {
		bool            mComputed = false;
		float           mLocalCenter [ 2 ] = {};
		float           mPivotXY [ 2 ] = {};
		bool            mGradientEnabled = false;
		float           mGradientTopWidth [ 4 ] = {};
		float           mGradientBottomOffset [ 4 ] = {};
		bool            mRimEnabled = false;
		bool            mRimDirectional = false;
		float           mRimDirectionCompositingDirectionality [ 4 ] = {};
		float           mRimColor [ 3 ] = {};
	};

	class DrawContext;

private:

	friend class DrawContext;

	USHashedString                          mName;
	KGELuaSharedPtr < QNRigData >           mRigData;
	u32                                     mMeshIndex = 0;
	KGEVertexBuffer*                        mVertexBuffer = nullptr;    // the rig's
	u32                                     mVertexStride = 0;
	USLeanArray < Subset >                  mSubsets;
	KGELuaSharedPtr < QNAnimController >    mAnimController;
	USLeanArray < SkinJoint >               mSkinJoints;
	USLeanArray < USAffine3D >              mSkinMatrices;
	bool                                    mUseDynamicSkinning = false;
	USBox                                   mBounds;
	bool                                    mHasGeometry = false;
	Shading                                 mShading;
	std::vector < KGEWeakPtr < QNDynamicMesh >> mExternalMeshes;
	std::vector < KGEWeakPtr < KGEMaterial >>   mSubsetMaterials;
	std::vector < Subset* >                 mVisibleSubsets;
	u32                                     mVisibleSubsetsIndexCount = UNKNOWN_INDEX_COUNT;
	s32                                     mUpdatesSinceGather = 0x7fffffff;
	u64                                     mWalkStamp = 0;     // of the last walk through adoptions that met the mesh
	USMetaVec3D < float >                   mEntityPivot { 0.0f, 0.0f, 0.0f };
	USHashedString                          mLightLayerName;
	QNLightState                            mLightState;
	bool                                    mLightStateValid = false;
	USHashedString                          mTargetLightLayerName;
	float                                   mTargetLightWeight = 0.0f;
	QNLightState                            mTargetLightState;
	bool                                    mTargetLightStateValid = false;
	float                                   mReflectionOffset = 0.0f;
	KGEWeakPtr < KGETransform >             mReflectionTransform;
	std::unique_ptr < DrawContext >         mDrawContext;
	s32                                     mViewState = -1;

	// The gathering walks the adopted meshes, which other owners share, and
	// poses skin matrices by controllers that other meshes share: it runs on
	// the main thread only, when the frame readies its meshes. A pool job
	// then only reads what its mesh gathered; every mesh counts the queued
	// jobs that read it, and whatever changes or destroys it waits for them.

	// Queued jobs that read the mesh: its own and those of its owners.
	std::atomic < u32 >                     mJobsReading { 0 };
	// The adopted meshes the last gathering met: the job holds them.
	std::vector < QNDynamicMesh* >          mReached;
	bool                                    mJobPrepares = false;   // decided when readied
	bool                                    mJobHolds = false;      // the queued job lets go of its holds

	// Bumped by every change of a rig binding or an adoption.
	static std::atomic < u32 > sGeneration;
	// One a walk through adoptions: a mesh whose stamp is the walk's was met.
	static std::atomic < u64 > sWalkStamps;

	//----------------------------------------------------------------//
	void            BindInverseBindMatrices ();
	static void     BumpGeneration          () { ++sGeneration; }
	u32             ComputeBounds           ( USBox& bounds );
	void            ComputeShading          ();
	bool            FindCarryingJoint       ( const Subset& subset, USAffine3D& world );
	u32             GatherOwnSubsets        ( std::vector < Subset* >& list, bool& first );
	u32             GatherVisibleSubsets    ( std::vector < Subset* >& list );
	u32             GetGatheredIndexCount   () const { return this->mVisibleSubsetsIndexCount == UNKNOWN_INDEX_COUNT ? 0 : this->mVisibleSubsetsIndexCount; }
	bool            HasGeometry             () const { return this->mHasGeometry; }
	bool            IsAdopted               () const;
	bool            IsAdopting              ( const QNDynamicMesh& other );
	static u64      NextWalkStamp           () { return ++sWalkStamps; }
	void            ReleaseSubsets          ();
	void            SetShaderValue          ( const USHashedString& name, u32 type, const float* values, KGEGfxState* texture );
	void            UpdateLightStates       ();
	void            UpdateSkinMatrices      ();

	//----------------------------------------------------------------//
	static bool     SubsetArg               ( KGELuaState& state, int index, u32 base, u32 count, u32& subset );
	static int      _addExternalMesh        ( lua_State* L );
	static int      _addSubsetMaterial      ( lua_State* L );
	static int      _getBounds              ( lua_State* L );
	static int      _getSubsetIndex         ( lua_State* L );
	static int      _getSubsetInfo          ( lua_State* L );
	static int      _getSubsetName          ( lua_State* L );
	static int      _getWorldBounds         ( lua_State* L );
	static int      _isSubsetVisible        ( lua_State* L );
	static int      _removeExternalMesh     ( lua_State* L );
	static int      _setAnimController      ( lua_State* L );
	static int      _setEntityPivot         ( lua_State* L );
	static int      _setLightLayerName      ( lua_State* L );
	static int      _setName                ( lua_State* L );
	static int      _setReflectable         ( lua_State* L );
	static int      _setReflectionOffset    ( lua_State* L );
	static int      _setRigData             ( lua_State* L );
	static int      _setShaderValue         ( lua_State* L );
	static int      _setSubsetAppearance    ( lua_State* L );
	static int      _setTargetLightLayerName ( lua_State* L );
	static int      _showSubset             ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	void            DeleteOnGPU             () override;
	void            ForgetGPUHandle         () override;

public:

	KGE_LUA_FACTORY_CLASS ( QNDynamicMesh )

	//----------------------------------------------------------------//
	// Adopts another mesh; false, with a log line, for itself, a mesh
	// already adopted here, or one that adopts this mesh (even through
	// others).
	bool            AddExternalMesh         ( QNDynamicMesh& other );
	void            AddSubsetMaterial       ( KGEMaterial& material );
	// Dynamic permutation flags for a batch; true when the material's
	// permutation changed.
	bool            ApplyShaderFlags        ( KGEMaterial& material, bool skinned, bool reflection );
	void            ApplyShaderUniforms     ( KGEShader& shader );
	// False, with a log line, when the rig has not loaded, has no such mesh,
	// or a skinned mesh has no controller to bind its joints against; false
	// without one when its load failed, which that load named.
	bool            BindRig                 ( QNRigData& rig, u32 meshIndex );
	const USBox&    GetCachedBounds         () const { return this->mBounds; }
	DrawContext&    GetDrawContext          () { return *this->mDrawContext; }
	static u32      GetGeneration           () { return sGeneration; }
	const USHashedString& GetName           () const { return this->mName; }
	const Shading&  GetShading              () const { return this->mShading; }
	const USLeanArray < USAffine3D >& GetSkinMatrices () const { return this->mSkinMatrices; }
	const Subset*   GetSubset               ( u32 index ) const { return index < this->mSubsets.Size () ? &this->mSubsets [ index ] : nullptr; }
	KGEVertexBuffer* GetVertexBuffer        () const { return this->mVertexBuffer; }
	// The gathered subsets and their index count, gathering first when stale.
	u32             GetVisibleSubsets       ( std::vector < Subset* >** list );
	bool            RemoveExternalMesh      ( QNDynamicMesh& other );
	void            SetAnimController       ( QNAnimController* controller );
	void            SetLightLayer           ( const USHashedString& name ) { this->mLightLayerName = name; }
	void            SetTargetLightLayer     ( const USHashedString& name, float weight );
	bool            UsesDynamicSkinning     () const { return this->mUseDynamicSkinning; }
	// Waits until no queued job reads the mesh: neither its own nor those
	// of the meshes that adopted it.
	void            WaitForJob              ();

	// QNDynamicMeshBase
	u32             GetSubsetCount          () override { return this->mSubsets.Size (); }
	void            HoldForJob              () override;
	bool            IsSubsetVisible         ( u32 index ) override;
	void            PrepareAsync            () override;
	void            PrepareForRender        () override;
	void            SetSubsetVisible        ( u32 index, bool visible ) override;

	// KGEProp
	bool            DrawsDeckItem           () const override { return false; }
	u32             GetPropBounds           ( USBox& bounds ) override;
	void            Draw                    ( s32 subPrimID ) override;

	// KGEAction
	bool            IsDone                  () override { return false; }
	void            OnUpdate                ( float step ) override;

	// KGEGfxResource
	bool            ApplyState              () override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                QNDynamicMesh           ();
	                ~QNDynamicMesh          () override;
};

#endif
