#ifndef QN_ANIM_DATA_H
#define QN_ANIM_DATA_H

#include "natives/Src/QNAssetData.h"

#include <memory>
#include <vector>

class KGEAnimCurve;

//================================================================//
// QNAnimData
//================================================================//
// One animation clip read from an "ANM " file: curves that move joint
// attributes and switch meshes and subsets on and off, over a span of time.
// The clip does not change after loading; the animation controller reads it.
class QNAnimData :
	public QNAssetData {
public:

	enum {
		TARGET_JOINT                = 1,
		TARGET_MESH_VISIBILITY      = 2,
		TARGET_SUBSET_VISIBILITY    = 3,
	};

	// How the values of joint curves are stored; mesh and subset curves
	// always use bytes.
	enum {
		ENCODING_F32,
		ENCODING_U16,
		ENCODING_BYTE,      // any other value in the file
	};

	// A clip's payload may inflate to at most 16 MB: some four million keys.
	static constexpr u32 MAX_PAYLOAD_SIZE = 0x1000000;
	// The curves a clip may hold: each becomes an engine curve of its own.
	static constexpr u32 MAX_CURVES = 0x10000;

	//================================================================//
	// AnimKey
	//================================================================//
	struct AnimKey {
		float       mTime;
		float       mValue;
	};

	//================================================================//
	// AnimCurve
	//================================================================//
	// One animated value. A curve stored with one key is a constant and has
	// no engine curve; any other has one whose keys hold their value until
	// the next key.
	struct AnimCurve {
		u32             mTargetType = 0;
		u16             mTargetIndex = 0;       // the joint, or the mesh
		u16             mAttrIdSubsetIdx = 0;   // the joint attribute, 0, or the subset
		KGEAnimCurve*   mCurve = nullptr;       // owned
		float           mConstantValue = 0.0f;
		bool            mIsConstant = false;
		std::vector < AnimKey > mKeys;          // as read, until mCurve is made of them
	};

	//================================================================//
	// AnimClip
	//================================================================//
	class AnimClip {
	public:

		// How a curve body's keys are read: their value encoding and the
		// span their 16-bit times are spread over.
		struct KeyFormat {
			u32     mEncoding;
			float   mStart;
			float   mDuration;
		};

		float                       mStartTime = 0.0f;
		float                       mEndTime = 0.0f;
		std::vector < AnimCurve >   mCurves;
		u32                         mNumCurves = 0;
		QNAnimData*                 mOwner;

		//----------------------------------------------------------------//
		u32         CountNonFiniteJointValues () const;
		void        MakeCurves      ();
		void        Read            ( QNPayloadReader& reader );

		explicit    AnimClip        ( QNAnimData* owner ) : mOwner ( owner ) {}
		            AnimClip        ( const AnimClip& ) = delete;
		AnimClip&   operator =      ( const AnimClip& ) = delete;
		            ~AnimClip       ();

	private:

		bool        AddCurve        ( QNPayloadReader& reader, u32 type, u16 target, u16 attrOrSubset, const KeyFormat& format );
		void        ReadGroups      ( QNPayloadReader& reader, const KeyFormat& jointKeys );
	};

	//================================================================//
	// AnimInstance
	//================================================================//
	// One playback of a clip: its time, speed, loop mode and the loops
	// completed. Other modes than LOOP_ONCE, LOOP and LOOP_ALT are kept;
	// their time runs on past the end.
	class AnimInstance {
	public:

		enum {
			LOOP_ONCE       = 0,    // holds at the end
			LOOP_ONCE_REVERSE = 1,  // finished outside ( start, end ]; not wrapped
			LOOP            = 2,
			LOOP_ALT        = 4,    // loops as LOOP does
		};

		const AnimClip&     mClip;
		s32                 mLoopCount = 0;
		float               mTime = 0.0f;
		float               mSpeed = 1.0f;
		s32                 mLoopMode = LOOP_ONCE;
		bool                mPlaying = false;

		//----------------------------------------------------------------//
		// Neither held at the end nor wrapped.
		static bool RunsPastEnd     ( s32 mode ) { return ( mode != LOOP_ONCE ) && ( mode != LOOP ) && ( mode != LOOP_ALT ); }

		void        Advance         ( float step );
		bool        IsFinished      () const;
		bool        IsPlaying       () const { return this->mPlaying && !this->IsFinished (); }
		void        Start           ();

		            AnimInstance    ( const AnimClip& clip, s32 loopMode ) : mClip ( clip ), mLoopMode ( loopMode ) {}

	private:

		void        Wrap            ( float length );
	};

private:

	std::unique_ptr < AnimClip >    mClip;

protected:

	//----------------------------------------------------------------//
	u32             GetFileMagic            () const override;
	u32             GetMaxPayloadSize       () const override { return MAX_PAYLOAD_SIZE; }
	void            OnLoadFinished          () override;
	void            ReadPayload             ( QNPayloadReader& reader ) override;

public:

	KGE_LUA_FACTORY_CLASS ( QNAnimData )

	//----------------------------------------------------------------//
	// The clip once it has loaded; null before and after a failed load.
	AnimClip*       GetClip                 ();

	                QNAnimData              ();
	                ~QNAnimData             () override;
};

#endif
