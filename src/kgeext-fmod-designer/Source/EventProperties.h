#ifndef AUDIO_EVENT_PROPERTIES_H
#define AUDIO_EVENT_PROPERTIES_H

#include "zlcore/zl_types.h"

#include <map>
#include <string>
#include <vector>

//================================================================//
// EventProperties
//================================================================//
// The facts read once from the kit for an event name: where it lives, how it
// plays, and the user properties the sound designers attach to it.
struct EventProperties {
	int                             m_iProjectIndex = -1;
	int                             m_iEventId = -1;        // within the project
	bool                            m_b3D = false;
	bool                            m_bHeadRelative = false;
	bool                            m_bEndless = false;
	bool                            m_bUnloadOnSilence = false;
	float                           m_fDuration = 0.0f;     // seconds
	float                           m_fRetriggerRadius = -1.0f;
	float                           m_fMaxDistance = -1.0f;
	s32                             m_iMaxRetriggerInstances = 1;
	float                           m_fMinRetriggerTime = 0.0f;
	float                           m_fDelayTime = 0.0f;
	std::vector < std::string >     m_aDuckingCategories;
	std::vector < float >           m_aDuckingVolumes;
	std::map < std::string, int >   m_aParameters;          // name -> kit parameter index
	std::string                     m_name;
};

#endif
