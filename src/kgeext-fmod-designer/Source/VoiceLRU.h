#ifndef AUDIO_VOICE_LRU_H
#define AUDIO_VOICE_LRU_H

#include "kgeext-fmod-designer/Source/EventProperties.h"

#include <map>

namespace audiokit {
class Sound;
}

class EventManager;

//================================================================//
// VoiceLRU
//================================================================//
// The cache of voice line sounds, limited in bytes: above the soft limit the
// oldest line that no longer plays goes; a line that would pass the hard
// limit is refused.
class VoiceLRU {
public:

	static constexpr u32 kBYTES_PER_SECOND = 15360;     // the size estimate of a streamed line

private:

	struct Entry {
		audiokit::Sound*    m_pSound = nullptr;
		u32                 m_iSize = 0;
		u32                 m_iLastUse = 0;     // ms
	};

	const EventManager&     m_owner;
	std::map < s32, Entry > m_aEntries;
	u32                     m_iSoftSizeLimit = 0;
	u32                     m_iHardSizeLimit = 0;
	u32                     m_iCurrentSize = 0;
	u32                     m_iNow = 0;

public:

	//----------------------------------------------------------------//
	static u32          NowMs           ();

	//----------------------------------------------------------------//
	// The cached sound, or a freshly opened one (none for a refused line).
	audiokit::Sound*    Acquire         ( s32 lineCode, u32 now, const EventProperties& properties );
	void                Clear           ();
	bool                EvictOne        ();
	const audiokit::Sound* Find         ( s32 lineCode ) const;
	u32                 GetCurrentSize  () const { return m_iCurrentSize; }
	u32                 GetHardLimit    () const { return m_iHardSizeLimit; }
	void                Init            ( u32 hardMB, u32 softMB );
	u32                 SizeOf          ( s32 lineCode ) const;
	void                Trim            ();
	                    VoiceLRU        ( const EventManager& owner ) : m_owner ( owner ) {}
};

#endif
