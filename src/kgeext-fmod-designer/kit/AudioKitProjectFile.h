#ifndef AUDIO_KIT_PROJECT_FILE_H
#define AUDIO_KIT_PROJECT_FILE_H

#include "kgeext-fmod-designer/kit/AudioKitSampleFile.h"

#include <string>
#include <vector>

// A project description as read from its JSON file (README.md beside this
// folder gives the format).
namespace audiokit {

struct SoundDesc {
	std::string                 mName;
	int                         mLengthMs = 0;
	bool                        mLengthGiven = false;
	std::vector < u32 >         mMarkersMs;
	bool                        mProgrammer = false;    // a slot the game fills when the event starts
	std::string                 mFile;                  // a sample file, as the project names it
	// Filled when the project loads: where the file was read from, what its
	// header says, or why it can't play.
	std::string                 mFilePath;
	SampleFormat                mSample;
	Result                      mSampleResult = RESULT_OK;
};

struct UserPropertyDesc {
	std::string                 mName;
	bool                        mIsFloat = false;
	int                         mInt = 0;
	float                       mFloat = 0.0f;
};

struct EventDesc {
	std::string                 mName;
	std::string                 mCategory;
	int                         mLengthMs = 0;          // -1: endless
	bool                        mLengthGiven = false;
	bool                        m3D = false;
	bool                        mHeadRelative = false;
	float                       mMaxDistance = -1.0f;
	int                         mMaxPlaybacks = 1;
	std::vector < std::string > mParameters;
	std::vector < UserPropertyDesc > mUserProperties;
	std::vector < SoundDesc >   mSounds;
};

struct GroupDesc {
	std::string                 mName;
	std::vector < EventDesc >   mEvents;
};

struct CategoryDesc {
	std::string                 mName;
	float                       mVolume = 1.0f;
};

struct ReverbPresetDesc {
	std::string                 mName;
	ReverbProperties            mProperties = REVERB_OFF;
};

struct ProjectDesc {
	std::string                 mName;
	std::vector < CategoryDesc > mCategories;
	std::vector < ReverbPresetDesc > mReverbPresets;
	std::vector < GroupDesc >   mGroups;
};

// RESULT_FILE_MALFORMED for text that is not JSON (ErrorString names the
// place of its first fault), RESULT_FILE_DAMAGED for JSON that is not a
// project.
Result          ParseProjectFile        ( const std::string& bytes, ProjectDesc& project );

} // namespace audiokit

#endif
