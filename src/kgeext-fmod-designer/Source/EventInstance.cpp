/*
 * Controls and queries one playing kit object, which is either a raw sound's channel or a kit
 * event. The object is held as an untyped pointer, and the raw flag decides which cast is used, so
 * the two must agree. Methods that work on channels start from one helper that gathers the
 * channels with their sounds, while beat, measure and tempo come from the markers stored in a
 * sound. Without a kit object, setters have nothing to act on and getters return a default, but
 * some state, such as the muted flag, is still kept in the record.
 */
#include "kgeext-fmod-designer/Source/EventInstance.h"
#include "kgeext-fmod-designer/Source/EventManager.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"

#include "kgecore/core/KGELogMgr.h"

#include <algorithm>
#include <cmath>

using namespace audiokit;

namespace {

// Markers closer than this are one marker.
constexpr float kDUPLICATE_MARKER_SECONDS = 0.01f;
// The tempo averages at most this many intervals from the current beat on.
constexpr size_t kTEMPO_INTERVALS = 8;

//----------------------------------------------------------------//
int CountChannels ( ChannelGroup& group ) {
	// Adds up the direct channels and those of nested groups at any depth: a group with 2 channels
	// and child groups of 1 and 3 gives 6.
	int count = 0;
	int groups = 0;
	group.getNumChannels ( &count );
	group.getNumGroups ( &groups );
	for ( int i = 0; i < groups; ++i ) {
		ChannelGroup* child = nullptr;
		if ( group.getGroup ( i, &child ) == RESULT_OK ) count += CountChannels ( *child );
	}
	return count;
}

//----------------------------------------------------------------//
// The first i with m[i] < t < m[i + stride], trying i = 0, stride, 2 stride ...;
// -1 when none.
int FindSpan ( const std::vector < float >& m, float t, size_t stride ) {
	// Adding the stride to i, instead of subtracting it from the unsigned size, keeps an empty or
	// short list from wrapping around to a huge bound.
	for ( size_t i = 0; i + stride < m.size (); i += stride ) {
		// Both comparisons are strict, so a time exactly on a marker can miss: for markers 0, 0.5
		// and 1 with stride 1, 0.5 gives -1.
		if (( m [ i ] < t ) && ( t < m [ i + stride ])) return ( int )i;
	}
	return -1;
}

//----------------------------------------------------------------//
float SpanFraction ( const std::vector < float >& m, float t, size_t stride, size_t minimum ) {
	if ( m.size () < minimum ) return 0.0f;
	int i = FindSpan ( m, t, stride );
	// The strict comparisons in the search mean that a found span has a length above zero, so the
	// division holds. Markers 0, 0.5 and 1 at time 0.75 with stride 1 give i = 1 and a fraction of
	// 0.5.
	return i < 0 ? 0.0f : ( t - m [ i ]) / ( m [ i + stride ] - m [ i ]);
}

} // namespace

//================================================================//
// EventInstance
//================================================================//

//----------------------------------------------------------------//
void EventInstance::ApplyMuted () {
	// Pushes the stored flag to the kit object without changing it, so it can be repeated at will.
	if ( !m_pInternalData ) return;
	bool muted = this->GetFlag ( kSIF_Muted );
	if ( this->IsRaw ()) {
		this->Channel ()->setMute ( muted );
	}
	else {
		this->KitEvent ()->setMute ( muted );
	}
}

//----------------------------------------------------------------//
EventInstance::EventInstance ( EventManager* manager, const Event& event, void* kitObject, bool raw ) :
	m_uFlags ( kSIF_Released | ( raw ? kSIF_RawSound : 0 )),
	m_pInternalData ( kitObject ),
	m_event ( event ),
	m_pManager ( manager ) {
}

//----------------------------------------------------------------//
float EventInstance::GetBeatFraction () {
	if ( !m_pInternalData ) return 0.0f;
	std::vector < float > markers;
	this->GetTimingData ( markers );
	// Markers are offsets within a sound, so the time asked for is a channel's position, not the
	// event's.
	return SpanFraction ( markers, this->GetTimeSeconds ( true ), 1, 3 );
}

//----------------------------------------------------------------//
// Only a raw sound's channel has a spectrum to read.
float EventInstance::GetDominantFrequency () const {
	if ( !m_pInternalData || !this->IsRaw ()) return -1.0f;
	Result result = RESULT_OK;
	int bin = EventManager::DominantBin ( *this->Channel (), EventManager::kSPECTRUM_VALUES - 1, result );
	if ( result != RESULT_OK ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Couldn't get spectrum of sound channel: %s", m_event.GetName ().c_str ());
		// -1 marks a missing reading and can't be confused with bin 0, which gives 0 Hz.
		return -1.0f;
	}
	return bin * EventManager::kSPECTRUM_BIN_HZ;
}

//----------------------------------------------------------------//
EventInstance::Voices EventInstance::GetVoices () const {
	// Builds two parallel lists: the sound at index i is the one that channel i plays. Both stay
	// empty without a kit object or channel group.
	Voices voices;
	std::vector < audiokit::Channel* >& channels = voices.first;
	if ( !m_pInternalData ) return voices;
	ChannelGroup* group = nullptr;
	if ( this->IsRaw ()) {
		channels.push_back ( this->Channel ());
	}
	else if ( this->KitEvent ()->getChannelGroup ( &group ) == RESULT_OK ) {
		audiokit::Channel* channel = nullptr;
		// Runs until the kit refuses an index. Channels in nested groups aren't visited here,
		// although the channel count includes them.
		for ( int i = 0; group->getChannel ( i, &channel ) == RESULT_OK; ++i ) {
			channels.push_back ( channel );
		}
	}
	for ( audiokit::Channel* channel : channels ) {
		Sound* sound = nullptr;
		channel->getCurrentSound ( &sound );
		// A null sound is stored too, because leaving it out would shift later sounds against
		// their channels. Callers must check for null.
		voices.second.push_back ( sound );
	}
	return voices;
}

//----------------------------------------------------------------//
float EventInstance::GetElapsed () {
	// Gives the played share of the first channel's sound, or -1 when it can't be read: 1500 ms
	// into 6000 ms gives 0.25.
	auto [ channels, sounds ] = this->GetVoices ();
	if ( channels.size () > 1 ) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "GetElapsed() called on a EventInstance with more than 1 sub-sound. May yield inaccurate results." );
	}
	u32 position = 0;
	u32 length = 0;
	// The order matters: the empty check guards index 0, and the zero length check guards the
	// division below.
	if ( channels.empty () || !sounds [ 0 ]
		|| ( channels [ 0 ]->getPosition ( &position, TIMEUNIT_MS ) != RESULT_OK )
		|| ( sounds [ 0 ]->getLength ( &length, TIMEUNIT_MS ) != RESULT_OK ) || ( length == 0 )) return -1.0f;
	return ( float )position / ( float )length;
}

//----------------------------------------------------------------//
float EventInstance::GetLength () {
	// Reports the first voice alone, in seconds; 0 also stands for no voice or an unreadable
	// length.
	auto [ channels, sounds ] = this->GetVoices ();
	u32 length = 0;
	if ( sounds.empty () || !sounds [ 0 ] || ( sounds [ 0 ]->getLength ( &length, TIMEUNIT_MS ) != RESULT_OK )) return 0.0f;
	return length * 0.001f;
}

//----------------------------------------------------------------//
std::string EventInstance::GetSubSoundName () {
	auto [ channels, sounds ] = this->GetVoices ();
	// One byte more than the longest name, all zeros at the start, leaves room for the terminator.
	char name [ kMAX_SUB_SOUND_NAME + 1 ] = {};
	if ( sounds.empty () || !sounds [ 0 ] || ( sounds [ 0 ]->getName ( name, sizeof ( name )) != RESULT_OK )) return "";
	return name;
}

//----------------------------------------------------------------//
bool EventInstance::IsLoading () {
	// One sound still being opened, buffered or sought is enough for true; without voices the
	// answer is false.
	auto [ channels, sounds ] = this->GetVoices ();
	for ( Sound* sound : sounds ) {
		int state = OPENSTATE_READY;
		if ( !sound || ( sound->getOpenState ( &state ) != RESULT_OK )) continue;
		if (( state == OPENSTATE_LOADING ) || ( state == OPENSTATE_CONNECTING ) || ( state == OPENSTATE_BUFFERING ) || ( state == OPENSTATE_SEEKING )) return true;
	}
	return false;
}

//----------------------------------------------------------------//
void EventInstance::Schedule ( u32 ms, bool start ) {
	// Sets a start or an end on the mixer clock, counted in milliseconds from now. The clock is
	// read once for all channels, so they share the same tick.
	auto [ channels, sounds ] = this->GetVoices ();
	System* system = nullptr;
	u32 high = 0;
	u32 low = 0;
	int rate = 0;
	if ( channels.empty () || ( channels [ 0 ]->getSystemObject ( &system ) != RESULT_OK )
		|| ( system->getDSPClock ( &high, &low ) != RESULT_OK )
		|| ( system->getSoftwareFormat ( &rate, nullptr, nullptr, nullptr, nullptr ) != RESULT_OK )) return;

	// Multiplying before dividing keeps the precision: 250 ms at 48000 Hz is 12000 ticks. The
	// product needs 64 bits, since 100000 ms at that rate is already 4.8 billion.
	u64 ticks = (( u64 )high << 32 ) + low + ( u64 )ms * ( u64 )rate / 1000;
	for ( audiokit::Channel* channel : channels ) {
		// The kit takes the 64-bit tick as two 32-bit halves, high half first.
		channel->setDelay ( start ? DELAYTYPE_DSPCLOCK_START : DELAYTYPE_DSPCLOCK_END, ( u32 )( ticks >> 32 ), ( u32 )ticks );
	}
}

//----------------------------------------------------------------//
void EventInstance::Set3DOcclusion ( float occlusion ) {
	if ( !m_pInternalData ) return;
	if ( this->IsRaw ()) {
		this->Channel ()->set3DOcclusion ( occlusion, 0.0f );
	}
	else {
		this->KitEvent ()->set3DOcclusion ( occlusion, 0.0f );
	}
}

//----------------------------------------------------------------//
void EventInstance::Set3DPanLevel ( float level ) {
	auto [ channels, sounds ] = this->GetVoices ();
	// Reaches the channels found at this moment; the level isn't stored for channels that start
	// later.
	for ( audiokit::Channel* channel : channels ) {
		channel->set3DPanLevel ( level );
	}
}

//----------------------------------------------------------------//
void EventInstance::SetLoopPoints ( float fStartTime, float fEndTime ) {
	KGE_ASSERT ( fStartTime >= 0.f );
	KGE_ASSERT ( fEndTime >= 0.f || fEndTime == -1.f );
	// Written as negated comparisons so that NaN, which fails every comparison of this kind, is
	// refused as well.
	if ( !( fStartTime >= 0.0f ) || !(( fEndTime >= 0.0f ) || ( fEndTime == -1.0f ))) return;

	auto [ apChannels, apSounds ] = this->GetVoices ();
	KGE_ASSERT_TEXT ( apChannels.size () == apSounds.size (), "apChannels.size() == apSounds.size()" );
	for ( size_t i = 0; ( i < apChannels.size ()) && ( i < apSounds.size ()); ++i ) {
		u32 end = ( u32 )( fEndTime * 1000.0f );
		// An end of -1 stands for the sound's own length, so channels with different sounds can
		// get different ends. A channel whose length can't be read keeps the loop points it had.
		if (( fEndTime == -1.0f ) && ( !apSounds [ i ] || ( apSounds [ i ]->getLength ( &end, TIMEUNIT_MS ) != RESULT_OK ))) continue;
		apChannels [ i ]->setLoopPoints (( u32 )( fStartTime * 1000.0f ), TIMEUNIT_MS, end, TIMEUNIT_MS );
	}
}

//----------------------------------------------------------------//
void EventInstance::SetSpeakerLevels ( const float* left, const float* right ) {
	auto [ channels, sounds ] = this->GetVoices ();
	for ( audiokit::Channel* channel : channels ) {
		// Both arrays must hold at least kNUM_SPEAKER_LEVELS values, because that count is passed
		// on whatever their real size.
		channel->setSpeakerLevels ( 0, left, kNUM_SPEAKER_LEVELS );
		channel->setSpeakerLevels ( 1, right, kNUM_SPEAKER_LEVELS );
	}
}

//----------------------------------------------------------------//
void EventInstance::SetTime ( float fTime ) {
	KGE_ASSERT ( fTime >= 0.f );
	// This form refuses NaN along with negative times, before the conversion to an unsigned
	// number.
	if ( !( fTime >= 0.0f )) return;
	auto [ channels, sounds ] = this->GetVoices ();
	for ( audiokit::Channel* channel : channels ) {
		channel->setPosition (( u32 )( fTime * 1000.0f ), TIMEUNIT_MS );
	}
}

//----------------------------------------------------------------//
float EventInstance::GetMeasureFraction () {
	if ( !m_pInternalData ) return 0.0f;
	std::vector < float > markers;
	this->GetTimingData ( markers );
	// A measure is taken as four beats, counted from the first marker. With markers 0, 0.5, 1, 1.5
	// and 2, time 0.5 gives 0.25. Four markers pass the minimum but hold no full span, so the
	// result is 0 until there is a fifth.
	return SpanFraction ( markers, this->GetTimeSeconds ( true ), 4, 4 );
}

//----------------------------------------------------------------//
int EventInstance::GetNumChannels () {
	// -1 means that the count isn't known, while 0 is a real count of an event with no channel
	// playing.
	if ( !m_pInternalData ) return -1;
	if ( this->IsRaw ()) return 1;
	ChannelGroup* group = nullptr;
	if ( this->KitEvent ()->getChannelGroup ( &group ) != RESULT_OK ) return -1;
	return CountChannels ( *group );
}

//----------------------------------------------------------------//
float EventInstance::GetParameter ( int index ) {
	float value = 0.0f;
	// -1 is what Event::GetParameterIndex returns for a parameter it can't find, so its result can
	// be passed on unchecked. The 0 returned here looks the same as a real value of 0.
	if ( !m_pInternalData || ( index == -1 ) || this->IsRaw ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "Attempted to set parameter on invalid sound event." );
		return value;
	}
	return this->KitEvent ()->getParameterValue ( index, &value ) == RESULT_OK ? value : 0.0f;
}

//----------------------------------------------------------------//
// In the kit's own unit: raw pitch for an event, the group's ratio for a raw sound.
float EventInstance::GetPitch () {
	float pitch = 0.0f;
	if ( !m_pInternalData ) return pitch;
	if ( this->IsRaw ()) {
		ChannelGroup* group = nullptr;
		if (( this->Channel ()->getChannelGroup ( &group ) != RESULT_OK ) || !group || ( group->getPitch ( &pitch ) != RESULT_OK )) return 0.0f;
		return pitch;
	}
	return this->KitEvent ()->getPitch ( &pitch, PITCHUNITS_RAW ) == RESULT_OK ? pitch : 0.0f;
}

//----------------------------------------------------------------//
float EventInstance::GetTempo () {
	if ( !m_pInternalData ) return 0.0f;
	std::vector < float > m;
	this->GetTimingData ( m );
	if ( m.size () < 3 ) return 0.0f;

	int found = FindSpan ( m, this->GetTimeSeconds ( true ), 1 );
	// Before the first marker, after the last or exactly on one, no span is found and the average
	// starts at the first marker.
	size_t i = found < 0 ? 0 : ( size_t )found;
	float sum = 0.0f;
	size_t intervals = 0;
	// Starts one interval before the current beat, so up to nine are averaged: at i = 3, k runs
	// from 2 to 10. At i = 0 there is no earlier one and the limit is eight.
	for ( size_t k = i > 0 ? i - 1 : 0; ( k < m.size () - 1 ) && ( k < i + kTEMPO_INTERVALS ); ++k ) {
		sum += m [ k + 1 ] - m [ k ];
		++intervals;
	}
	// Turns the mean interval into beats per minute: markers 0.5 seconds apart give 120.
	return sum > 0.0f ? 60.0f / ( sum / ( float )intervals ) : 0.0f;
}

//----------------------------------------------------------------//
u32 EventInstance::GetTime ( bool perChannel ) {
	if ( !m_pInternalData ) return 0;
	u32 position = 0;
	// A raw sound has one channel, so its position is the answer whatever the argument says.
	if ( this->IsRaw ()) {
		return this->Channel ()->getPosition ( &position, TIMEUNIT_MS ) == RESULT_OK ? position : 0;
	}

	ChannelGroup* group = nullptr;
	int channels = 0;
	// An event without channels falls through to the event's own position below. Once there is a
	// channel, a failed read gives 0 and not that position.
	if ( perChannel && ( this->KitEvent ()->getChannelGroup ( &group ) == RESULT_OK ) && ( group->getNumChannels ( &channels ) == RESULT_OK ) && ( channels > 0 )) {
		if ( channels > 1 ) {
			KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "GetTime() called on a EventInstance with more than 1 sub-sound. May yield inaccurate results." );
		}
		audiokit::Channel* first = nullptr;
		if (( group->getChannel ( 0, &first ) != RESULT_OK ) || ( first->getPosition ( &position, TIMEUNIT_MS ) != RESULT_OK )) return 0;
		return position;
	}

	EventInfo info;
	return this->KitEvent ()->getInfo ( nullptr, nullptr, &info ) == RESULT_OK ? ( u32 )info.mPositionMs : 0;
}

//----------------------------------------------------------------//
void EventInstance::GetTimingData ( std::vector < float >& times ) {
	// Cleared first, so a missing sound or a failed query leaves an empty list, which the callers
	// take as no timing.
	times.clear ();
	Sound* sound = m_pInternalData ? this->MarkedSound () : nullptr;
	int count = 0;
	if ( !sound || ( sound->getNumSyncPoints ( &count ) != RESULT_OK )) return;

	for ( int i = 0; i < count; ++i ) {
		u32 offset = 0;
		if ( sound->getSyncPointOffset ( i, &offset ) != RESULT_OK ) continue;
		float seconds = offset * 0.001f;
		// Compares with the last marker kept, not the last one seen: at 1000, 1008 and 1016 ms the
		// second is dropped and the third stays. Near duplicates would otherwise count as tiny
		// beats and push the tempo up.
		if ( !times.empty () && ( std::fabs ( seconds - times.back ()) <= kDUPLICATE_MARKER_SECONDS )) {
			KGELogMgr::Log ( KGELogMgr::LOG_STATUS, "Removing duplicate timing data at %f.", seconds );
			continue;
		}
		times.push_back ( seconds );
	}
}

//----------------------------------------------------------------//
float EventInstance::GetVolume () {
	float volume = 0.0f;
	if ( !m_pInternalData ) return volume;
	Result result = this->IsRaw () ? this->Channel ()->getVolume ( &volume ) : this->KitEvent ()->getVolume ( &volume );
	// A failed read gives 0, which a caller can't tell from silence.
	return result == RESULT_OK ? volume : 0.0f;
}

//----------------------------------------------------------------//
bool EventInstance::IsPaused () {
	bool paused = false;
	if ( !m_pInternalData ) return paused;
	Result result = this->IsRaw () ? this->Channel ()->getPaused ( &paused ) : this->KitEvent ()->getPaused ( &paused );
	return ( result == RESULT_OK ) && paused;
}

//----------------------------------------------------------------//
void EventInstance::KeyOff ( int index ) {
	// Cleared ahead of the checks, so the flag goes even when there is no parameter to key off.
	this->SetFlag ( kSIF_KeepAlive, false );
	if ( !m_pInternalData || ( index == -1 ) || this->IsRaw ()) return;
	this->KitEvent ()->keyOffParameter ( index );
}

//----------------------------------------------------------------//
void EventInstance::MakeResidentVoice ( Sound* ptr ) {
	KGE_ASSERT_TEXT ( !GetFlag ( kSIF_ResidentVoice ), "!GetFlag(kSIF_ResidentVoice)" );
	KGE_ASSERT ( ptr != NULL );
	m_pResidentVoice = ptr;
	// The flag follows the pointer, so a null sound leaves it unset and the two agree even where
	// asserts do nothing.
	this->SetFlag ( kSIF_ResidentVoice, ptr != nullptr );
}

//----------------------------------------------------------------//
Sound* EventInstance::MarkedSound () const {
	Sound* sound = nullptr;
	if ( this->IsRaw ()) {
		// A raw sound is returned whether or not it has markers; the caller finds out by counting
		// them.
		return this->Channel ()->getCurrentSound ( &sound ) == RESULT_OK ? sound : nullptr;
	}
	ChannelGroup* group = nullptr;
	if ( this->KitEvent ()->getChannelGroup ( &group ) != RESULT_OK ) return nullptr;
	audiokit::Channel* channel = nullptr;
	for ( int i = 0; group->getChannel ( i, &channel ) == RESULT_OK; ++i ) {
		int markers = 0;
		// An event can play several sounds, so the first one with at least one marker provides the
		// timing.
		if (( channel->getCurrentSound ( &sound ) == RESULT_OK ) && sound && ( sound->getNumSyncPoints ( &markers ) == RESULT_OK ) && ( markers > 0 )) return sound;
	}
	return nullptr;
}

//----------------------------------------------------------------//
// The flag is kept even while no kit object plays, so a later start applies it.
void EventInstance::Mute ( bool muted ) {
	// Repeating the same value doesn't reach the kit, so a new kit object needs ApplyMuted to take
	// over the stored flag.
	if ( this->GetFlag ( kSIF_Muted ) == muted ) return;
	this->SetFlag ( kSIF_Muted, muted );
	this->ApplyMuted ();
}

//----------------------------------------------------------------//
Sound* EventInstance::ReadResidentVoice () const {
	KGE_ASSERT_TEXT ( GetFlag ( kSIF_ResidentVoice ), "GetFlag(kSIF_ResidentVoice)" );
	return m_pResidentVoice;
}

//----------------------------------------------------------------//
void EventInstance::ReleaseResidentVoice () {
	KGE_ASSERT_TEXT ( GetFlag ( kSIF_ResidentVoice ), "GetFlag(kSIF_ResidentVoice)" );
	// Forgets the pointer without releasing the kit sound, so a caller that still needs it must
	// read it first.
	m_pResidentVoice = nullptr;
	this->SetFlag ( kSIF_ResidentVoice, false );
}

//----------------------------------------------------------------//
void EventInstance::SetParameter ( int index, float value ) {
	if ( !m_pInternalData || ( index == -1 ) || this->IsRaw ()) return;
	this->KitEvent ()->setParameterValue ( index, value );
}

//----------------------------------------------------------------//
void EventInstance::SetPaused ( bool paused ) {
	// Unlike muting, pausing isn't remembered: without a kit object the request is lost.
	if ( !m_pInternalData ) return;
	if ( this->IsRaw ()) {
		this->Channel ()->setPaused ( paused );
	}
	else {
		this->KitEvent ()->setPaused ( paused );
	}
}

//----------------------------------------------------------------//
// A frequency ratio: octaves for an event, the channel group's ratio for a raw sound.
void EventInstance::SetPitch ( float ratio ) {
	if ( !m_pInternalData ) return;
	if ( this->IsRaw ()) {
		ChannelGroup* group = nullptr;
		// The pitch belongs to the group, so other channels in the same group change with it.
		if (( this->Channel ()->getChannelGroup ( &group ) == RESULT_OK ) && group ) group->setPitch ( ratio );
	}
	else {
		// Ratio 2 is one octave up, 1 is no change and 0.5 is one octave down. The ratio must be
		// above 0 for the logarithm to be finite.
		this->KitEvent ()->setPitch ( std::log2 ( ratio ), PITCHUNITS_OCTAVES );
	}
}

//----------------------------------------------------------------//
// Only a 3D record moves; a position that is not finite is skipped, keeping
// the last good one.
void EventInstance::SetPosition ( const Vector& position ) {
	if ( !this->GetFlag ( kSIF_3D )) return;
	if ( !EventManager::IsFinitePosition ( position, "sound instance" )) return;
	// Stored before the check for a kit object, so the record knows its position even when nothing
	// plays.
	m_position = position;
	if ( !m_pInternalData ) return;
	if ( this->IsRaw ()) {
		this->Channel ()->set3DAttributes ( &m_position, nullptr );
	}
	else {
		this->KitEvent ()->set3DAttributes ( &m_position, nullptr );
	}
}

//----------------------------------------------------------------//
// The kit holds the volume to 0 ... 1 (NaN is silence).
void EventInstance::SetVolume ( float volume ) {
	if ( !m_pInternalData ) return;
	if ( this->IsRaw ()) {
		this->Channel ()->setVolume ( volume );
	}
	else {
		this->KitEvent ()->setVolume ( volume );
	}
}

//----------------------------------------------------------------//
void EventInstance::Stop ( bool immediate ) {
	// Ducking is released first and in every case, even when there is no kit object left to stop.
	if ( m_pManager ) m_pManager->ReleaseDucking ( m_duckingRequest );
	if ( !m_pInternalData ) {
		// With nothing playing, stopping comes down to dropping the keep-alive flag; the branches
		// below leave that flag as it is.
		this->SetFlag ( kSIF_KeepAlive, false );
	}
	else if ( this->IsRaw ()) {
		// The immediate argument has no effect on a raw sound; it is passed on for events alone.
		this->Channel ()->stop ();
	}
	else {
		this->KitEvent ()->stop ( immediate );
	}
}
