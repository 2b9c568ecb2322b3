#ifndef AUDIO_EVENT_H
#define AUDIO_EVENT_H

#include "zlcore/zl_types.h"

#include <string>
#include <vector>

class EventManager;

namespace audiokit {
class Sound;
}

//================================================================//
// Event
//================================================================//
// Names an event of a loaded project, or stands for a raw sound of the kit,
// and caches the kit's system id once the name has been resolved.
class Event {
public:

	static constexpr u32 kINVALID_ID = 0xffffffff;

private:

	std::string         m_name;
	u32                 m_id = kINVALID_ID;
	audiokit::Sound*    m_pSound = nullptr;     // a raw sound's kit sound
	bool                m_rawSound = false;

	//----------------------------------------------------------------//
	void                ReadSamples         ( std::vector < u8 >& bytes, u32 step );

public:

	//----------------------------------------------------------------//
	                    Event               () = default;
	explicit            Event               ( const std::string& name ) : m_name ( name ) {}
	explicit            Event               ( audiokit::Sound* sound, const std::string& name = "" ) : m_name ( name ), m_pSound ( sound ), m_rawSound ( true ) {}

	// A raw sound's 16-bit samples: all of them, or every step-th one where
	// step = the kit's software rate / divisor. Other events log an error and
	// leave the bytes empty.
	void                Copy                ( std::vector < u8 >& bytes );
	void                Downsample          ( EventManager& manager, std::vector < u8 >& bytes, int divisor );
	// Lets go of a raw sound (its owner released it).
	void                ForgetSound         () { m_pSound = nullptr; }

	// Seconds: the voice line's duration for a line code within the voice line
	// table, the raw sound's length, else the event's; 0 when unresolved.
	float               GetDuration         ( EventManager& manager, int lineCode = -1 );
	u32                 GetId               () const { return m_id; }
	const std::string&  GetName             () const { return m_name; }
	// -1 when unresolved, raw, without properties or without that parameter.
	int                 GetParameterIndex   ( EventManager& manager, const std::string& name );
	audiokit::Sound*    GetSound            () const { return m_pSound; }
	bool                IsRaw               () const { return m_rawSound; }
	bool                Resolve             ( EventManager& manager );
};

#endif
