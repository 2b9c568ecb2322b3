/*
 * Plays events as limited sets of instances. An event without an owner is the master: it holds the
 * sounds built from the description and a pool of instances, which carry the playback state and
 * play the master's sounds. Control runs from AcquireInstance to start, which sets the clock,
 * takes channels and applies pauses, and ends in Finish, reached from stop, StopAll, Tick or the
 * theft of the oldest instance. Settings are kept as well as pushed to live channels, so they also
 * reach channels taken later. Callbacks run inside these calls and may come back into this class.
 */
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"

#include <algorithm>
#include <cmath>

namespace audiokit {

namespace {

// Limits pitch in both directions and is also the size of one raw unit. Four octaves up is a
// factor of 2^4 = 16, four down is 1/16.
constexpr float MAX_PITCH_OCTAVES = 4.0f;

//----------------------------------------------------------------//
// How many octaves one unit of each pitch unit is; 0 for an unknown unit.
float OctavesPerUnit ( int units ) {
	switch ( units ) {
		case PITCHUNITS_RAW:        return MAX_PITCH_OCTAVES;
		case PITCHUNITS_OCTAVES:    return 1.0f;
		case PITCHUNITS_SEMITONES:  return 1.0f / 12.0f;
		case PITCHUNITS_TONES:      return 1.0f / 6.0f;
		default:                    return 0.0f;
	}
}

//----------------------------------------------------------------//
const std::string& BuiltInPropertyName ( int index ) {
	static std::vector < std::string > names;
	// The table is filled on the first call and then left alone, so the pointers that
	// getPropertyName hands out stay valid. There is no range check here: the index must lie from
	// 0 to EVENTPROPERTY_USER_BASE - 1.
	if ( names.empty ()) {
		for ( int i = 0; i < EVENTPROPERTY_USER_BASE; ++i ) {
			names.push_back ( "builtin_" + std::to_string ( i ));
		}
		names [ EVENTPROPERTY_MODE ] = "mode";
		names [ EVENTPROPERTY_MAX_DISTANCE ] = "max_distance";
		names [ EVENTPROPERTY_3D_POSITION ] = "3d_position";
	}
	return names [ index ];
}

} // namespace

//================================================================//
// SoundEvent
//================================================================//

//----------------------------------------------------------------//
Result SoundEvent::AcquireChannels () {

	// The clock must already be started, since its start time goes to the channels taken here;
	// start keeps that order.
	System& system = m_group->Owner ().LowLevel ();
	const SoundEvent& master = this->Master ();
	for ( size_t i = 0; i < m_desc->mSounds.size (); ++i ) {
		const SoundDesc& slot = m_desc->mSounds [ i ];
		// The master's sounds stand in the same order as the description's slots, so one index
		// serves both. A programmer slot holds null here.
		Sound* sound = master.m_sounds [ i ];
		if ( slot.mProgrammer ) {
			// The callback gets the address of the local pointer and may fill it in; the master's
			// own list stays unchanged.
			if ( m_callback ) m_callback ( this, EVENT_CALLBACK_SOUNDDEF_CREATE, const_cast < char* >( slot.mName.c_str ()), &sound, m_userData );
			// Noted even if no channel turns out to be free, so that Finish can still make the
			// release call for this slot.
			m_programmerSounds.push_back ({ &slot, sound });
		}
		Channel* channel = sound ? system.AcquireChannel () : nullptr;
		if ( !channel ) continue;   // no voice left: the sound stays virtual
		channel->Begin ( sound, this->SoundMode (), &m_channelGroup, m_clock.mStartMs );
		channel->SetDistanceRange ( 1.0f, m_desc->mMaxDistance > 0.0f ? m_desc->mMaxDistance : Channel::DEFAULT_MAX_DISTANCE );
		// Settings made before start exist only in the fields, so they are copied to the new
		// channel. Pitch isn't among them because setPitch puts it on the group.
		channel->set3DAttributes ( &m_position, &m_velocity );
		channel->set3DOcclusion ( m_directOcclusion, m_reverbOcclusion );
		channel->setVolume ( m_volume );
		channel->setMute ( m_mute );
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::AcquireInstance ( SoundEvent** instance ) {

	// Only a master hands out instances. It reuses one that isn't playing, else makes a new one
	// while below mMaxPlaybacks, else steals the one that started first. With a limit of 2 and
	// instances started at 100 and 300 ms, a third request takes the one from 100.
	if ( this->IsInstance () || !instance ) return RESULT_INVALID_PARAM;

	for ( SoundEvent* candidate : m_instances ) {
		// An instance that was fetched but not started counts as free too, so a second fetch
		// before start can return the same pointer with its settings reset.
		if ( candidate->m_state != PLAYING ) {
			candidate->Reset ();
			*instance = candidate;
			return RESULT_OK;
		}
	}

	if (( int )m_instances.size () < m_desc->mMaxPlaybacks ) {
		SoundEvent* fresh = new SoundEvent ( m_desc, m_group, this, m_systemId, m_projectId );
		if ( !fresh ) return RESULT_MEMORY;
		// The master keeps ownership and deletes the instance in its destructor.
		m_instances.push_back ( fresh );
		*instance = fresh;
		return RESULT_OK;
	}

	SoundEvent* oldest = m_instances.front ();
	for ( SoundEvent* candidate : m_instances ) {
		if ( candidate->m_clock.mStartMs < oldest->m_clock.mStartMs ) oldest = candidate;
	}
	// Finish must come before Reset, which clears the callback that has to hear of the theft.
	oldest->Finish ( EVENT_CALLBACK_STOLEN );
	oldest->Reset ();
	*instance = oldest;
	return RESULT_OK;
}

//----------------------------------------------------------------//
// The instance pauses for itself or for its category; the channels follow,
// and go quiet at the event's end, which a pause moves on.
void SoundEvent::ApplyPause () {
	// The two flags are kept apart so that lifting one pause doesn't lift the other: an instance
	// paused by setPaused stays paused when its category resumes.
	bool paused = m_paused || m_held;
	// The clock changes first because UpdateChannelStops reads its paused flag and start time.
	m_clock.SetPaused ( paused );
	Channel* channel;
	for ( int i = 0; m_channelGroup.getChannel ( i, &channel ) == RESULT_OK; ++i ) {
		channel->setPaused ( paused );
	}
	this->UpdateChannelStops ();
}

//----------------------------------------------------------------//
int SoundEvent::CountPlaying () const {
	int count = 0;
	for ( const SoundEvent* instance : m_instances ) {
		if ( instance->m_state == PLAYING ) ++count;
	}
	return count;
}

//----------------------------------------------------------------//
Result SoundEvent::DescProperty ( int index, bool* isFloat, int* intValue, float* floatValue ) {

	// Built-in indices give a negative userIndex, the others count into the user properties. With
	// one user property, EVENTPROPERTY_USER_BASE passes as 0 and the next index is refused. A
	// built-in index without a branch below succeeds as the integer 0.
	int userIndex = index - EVENTPROPERTY_USER_BASE;
	if (( index < 0 ) || ( userIndex >= ( int )m_desc->mUserProperties.size ())) return RESULT_INVALID_PARAM;

	*isFloat = false;
	*intValue = 0;
	*floatValue = 0.0f;
	if ( userIndex >= 0 ) {
		const UserPropertyDesc& property = m_desc->mUserProperties [ userIndex ];
		*isFloat = property.mIsFloat;
		*intValue = property.mInt;
		*floatValue = property.mFloat;
	}
	else if ( index == EVENTPROPERTY_MODE ) {
		*intValue = m_desc->m3D ? MODE_3D : MODE_2D;
	}
	else if ( index == EVENTPROPERTY_3D_POSITION ) {
		*intValue = m_desc->mHeadRelative ? MODE_3D_HEADRELATIVE : MODE_3D_WORLDRELATIVE;
	}
	else if ( index == EVENTPROPERTY_MAX_DISTANCE ) {
		*isFloat = true;
		*floatValue = m_desc->mMaxDistance;
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
SoundEvent::SoundEvent ( const EventDesc* desc, EventGroup* group, SoundEvent* owner, u32 systemId, int projectId ) :
	m_desc ( desc ),
	m_group ( group ),
	m_owner ( owner ),
	m_systemId ( systemId ),
	m_projectId ( projectId ) {

	// Reset also sizes the parameter arrays, so masters and instances both need it.
	this->Reset ();
	// An instance leaves here with an empty m_sounds and plays the master's. Its channel group
	// hangs below that of its category, if one is found.
	if ( owner ) {
		m_category = group->Owner ().FindCategory ( desc->mCategory );
		if ( m_category ) m_channelGroup.SetParent ( &m_category->Group ());
		return;
	}
	for ( const SoundDesc& slot : desc->mSounds ) {
		// A negative length becomes the largest u32 value; 1500 stays 1500.
		u32 length = slot.mLengthMs < 0 ? 0xffffffff : ( u32 )slot.mLengthMs;
		Sound* sound = slot.mProgrammer ? nullptr : new Sound ( slot.mName, length, slot.mMarkersMs );
		if ( sound && !slot.mFile.empty ()) sound->SetFile ( slot.mFilePath, slot.mSample, slot.mSampleResult );
		// A programmer slot stores null instead of being left out, which keeps m_sounds in step
		// with mSounds.
		m_sounds.push_back ( sound );
	}
}

//----------------------------------------------------------------//
// Releases the voices and programmer sounds, then tells the owner of the
// playback. The callback may fetch or start other instances.
void SoundEvent::Finish ( int kind ) {

	// Ending an instance that isn't playing does nothing, so a second stop sends no second
	// callback.
	if ( m_state != PLAYING ) return;

	Channel* channel;
	// The loop ends only if End takes the channel out of the group. Index 0 is asked for each
	// time, as counting up would skip channels while the list shrinks.
	while ( m_channelGroup.getChannel ( 0, &channel ) == RESULT_OK ) {
		channel->End ();
	}
	for ( auto& programmer : m_programmerSounds ) {
		// Programmer sounds are given back only after the channels that used them have ended.
		if ( m_callback ) m_callback ( this, EVENT_CALLBACK_SOUNDDEF_RELEASE, const_cast < char* >( programmer.first->mName.c_str ()), programmer.second, m_userData );
	}
	m_programmerSounds.clear ();
	// The state changes before the last callback, so a callback that starts this instance again
	// isn't met by the early return for one already playing.
	m_state = ENDED;

	EventCallback callback = m_callback;
	if ( callback ) callback ( this, kind, nullptr, nullptr, m_userData );
}

//----------------------------------------------------------------//
Result SoundEvent::get3DAttributes ( Vector* position, Vector* velocity ) {
	if ( position ) *position = m_position;
	if ( velocity ) *velocity = m_velocity;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::get3DOcclusion ( float* direct, float* reverb ) {
	if ( direct ) *direct = m_directOcclusion;
	if ( reverb ) *reverb = m_reverbOcclusion;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::getChannelGroup ( ChannelGroup** group ) {
	return this->IsInstance () ? Answer ( group, &m_channelGroup ) : RESULT_INFO_ONLY;
}

//----------------------------------------------------------------//
Result SoundEvent::getInfo ( int* index, const char** name, EventInfo* info ) {

	Result result = CheckFault ( "SoundEvent::getInfo" );
	if ( result != RESULT_OK ) return result;
	if ( index ) *index = m_projectId;
	if ( name ) *name = m_desc->mName.c_str ();
	if ( !info ) return RESULT_OK;

	const SoundEvent& master = this->Master ();
	// The position is capped by the event's length, as Tick may not have ended it yet, and then by
	// the largest int. After 2500 ms, a 2000 ms event reads 2000.
	u64 elapsed = m_state == PLAYING ? m_clock.ElapsedMs () : 0;
	if ( m_desc->mLengthMs >= 0 ) elapsed = std::min < u64 >( elapsed, ( u64 )m_desc->mLengthMs );

	info->mPositionMs = ( int )std::min < u64 >( elapsed, 0x7fffffff );
	info->mLengthMs = m_desc->mLengthMs;
	info->mInstancesActive = master.CountPlaying ();
	info->mSystemId = m_systemId;
	int written = 0;
	for ( SoundEvent* instance : master.m_instances ) {
		// mMaxInstances goes in as the room in mInstances and comes back as the number written.
		// With three playing and room for two, mInstancesActive is 3 and mMaxInstances becomes 2.
		if ( !info->mInstances || ( written >= info->mMaxInstances )) break;
		if ( instance->m_state == PLAYING ) info->mInstances [ written++ ] = instance;
	}
	info->mMaxInstances = written;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::getMute ( bool* mute ) {
	return Answer ( mute, m_mute );
}

//----------------------------------------------------------------//
Result SoundEvent::getNumParameters ( int* count ) {
	return Answer ( count, ( int )m_desc->mParameters.size ());
}

//----------------------------------------------------------------//
Result SoundEvent::getNumProperties ( int* count ) {
	// Built-in indices count too, so a loop from 0 up to this count reaches both kinds.
	return Answer ( count, EVENTPROPERTY_USER_BASE + ( int )m_desc->mUserProperties.size ());
}

//----------------------------------------------------------------//
Result SoundEvent::getParameterName ( int index, const char** name ) {
	if (( index < 0 ) || ( index >= ( int )m_desc->mParameters.size ())) return RESULT_INVALID_PARAM;
	return Answer ( name, m_desc->mParameters [ index ].c_str ());
}

//----------------------------------------------------------------//
Result SoundEvent::getParameterValue ( int index, float* value ) {
	if (( index < 0 ) || ( index >= ( int )m_parameters.size ())) return RESULT_INVALID_PARAM;
	return Answer ( value, m_parameters [ index ]);
}

//----------------------------------------------------------------//
Result SoundEvent::getParentGroup ( EventGroup** group ) {
	Result result = CheckFault ( "SoundEvent::getParentGroup" );
	return result != RESULT_OK ? result : Answer ( group, m_group );
}

//----------------------------------------------------------------//
void SoundEvent::FreeSamples () {
	// Null entries are programmer slots, whose sounds come from the callback.
	for ( Sound* sound : m_sounds ) {
		if ( sound ) sound->FreeFile ();
	}
}

//----------------------------------------------------------------//
Result SoundEvent::getPaused ( bool* paused ) {
	// Reports only what setPaused asked for; a hold by the category doesn't show.
	return Answer ( paused, m_paused );
}

//----------------------------------------------------------------//
Result SoundEvent::getPitch ( float* pitch, int units ) {
	// Converts back from the clamped octaves: 60 semitones are 5 octaves, are cut to 4 and read
	// back as 48.
	float perUnit = OctavesPerUnit ( units );
	if ( perUnit == 0.0f ) return RESULT_INVALID_PARAM;
	return Answer ( pitch, m_pitchOctaves / perUnit );
}

//----------------------------------------------------------------//
Result SoundEvent::getPropertyByIndex ( int index, int* value ) {
	bool isFloat;
	int intValue;
	float floatValue;
	Result result = this->DescProperty ( index, &isFloat, &intValue, &floatValue );
	if ( result != RESULT_OK ) return result;
	// A property of the other type is refused, not converted; the float overload mirrors this.
	return isFloat ? RESULT_INVALID_PARAM : Answer ( value, intValue );
}

//----------------------------------------------------------------//
Result SoundEvent::getPropertyByIndex ( int index, float* value ) {
	bool isFloat;
	int intValue;
	float floatValue;
	Result result = this->DescProperty ( index, &isFloat, &intValue, &floatValue );
	if ( result != RESULT_OK ) return result;
	return isFloat ? Answer ( value, floatValue ) : RESULT_INVALID_PARAM;
}

//----------------------------------------------------------------//
Result SoundEvent::getPropertyName ( int index, const char** name ) {
	int userIndex = index - EVENTPROPERTY_USER_BASE;
	if (( index < 0 ) || ( userIndex >= ( int )m_desc->mUserProperties.size ())) return RESULT_INVALID_PARAM;
	return Answer ( name, userIndex >= 0 ? m_desc->mUserProperties [ userIndex ].mName.c_str () : BuiltInPropertyName ( index ).c_str ());
}

//----------------------------------------------------------------//
Result SoundEvent::getVolume ( float* volume ) {
	return Answer ( volume, m_volume );
}

//----------------------------------------------------------------//
Result SoundEvent::isPlaying ( bool* playing ) {
	return Answer ( playing, m_state == PLAYING );
}

//----------------------------------------------------------------//
bool SoundEvent::IsComplete () const {
	for ( size_t i = 0; i < m_sounds.size (); ++i ) {
		if ( !m_sounds [ i ] && !m_desc->mSounds [ i ].mProgrammer ) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool SoundEvent::IsParameterKeyedOff ( int index ) const {
	// A bad index counts as not keyed off instead of being an error.
	return ( index >= 0 ) && ( index < ( int )m_keyedOff.size ()) && m_keyedOff [ index ];
}

//----------------------------------------------------------------//
Result SoundEvent::keyOffParameter ( int index ) {
	if (( index < 0 ) || ( index >= ( int )m_keyedOff.size ())) return RESULT_INVALID_PARAM;
	// The flag stays set until Reset; setting the parameter's value doesn't clear it.
	m_keyedOff [ index ] = true;
	return RESULT_OK;
}

//----------------------------------------------------------------//
void SoundEvent::LoadSamples ( const FileAccess& files ) {
	for ( Sound* sound : m_sounds ) {
		if ( sound ) sound->LoadFile ( files );
	}
}

//----------------------------------------------------------------//
// A fetched instance starts from the event's defaults.
void SoundEvent::Reset () {
	// Reset leaves m_state alone, so a playing instance has to go through Finish first.
	m_clock.mPaused = false;
	m_paused = false;
	m_held = false;
	m_mute = false;
	m_volume = 1.0f;
	m_pitchOctaves = 0.0f;
	// Pitch sits on the group, which outlasts a playback, so it is put back together with
	// m_pitchOctaves: 2^0 = 1.
	m_channelGroup.setPitch ( 1.0f );
	m_parameters.assign ( m_desc->mParameters.size (), 0.0f );
	m_keyedOff.assign ( m_desc->mParameters.size (), false );
	m_position = { 0.0f, 0.0f, 0.0f };
	m_velocity = { 0.0f, 0.0f, 0.0f };
	m_directOcclusion = 0.0f;
	m_reverbOcclusion = 0.0f;
	// Without this, the previous user's callback would hear of the next playback.
	m_callback = nullptr;
	m_userData = nullptr;
}

//----------------------------------------------------------------//
// The first sample file of the event's own sounds that can't play, if any.
Result SoundEvent::SampleResult () const {
	for ( const Sound* sound : this->Master ().m_sounds ) {
		if ( sound && ( sound->FileResult () != RESULT_OK )) return sound->FileResult ();
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::set3DAttributes ( const Vector* position, const Vector* velocity ) {
	// Both vectors are checked before either is stored, so a refused call changes nothing.
	if ( !IsFinite ( position ) || !IsFinite ( velocity )) return RESULT_INVALID_PARAM;
	if ( position ) m_position = *position;
	if ( velocity ) m_velocity = *velocity;
	Channel* channel;
	for ( int i = 0; m_channelGroup.getChannel ( i, &channel ) == RESULT_OK; ++i ) {
		channel->set3DAttributes ( position, velocity );
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::set3DOcclusion ( float direct, float reverb ) {
	// The clamped values are stored, so the channels and get3DOcclusion agree.
	m_directOcclusion = ClampUnit ( direct );
	m_reverbOcclusion = ClampUnit ( reverb );
	Channel* channel;
	for ( int i = 0; m_channelGroup.getChannel ( i, &channel ) == RESULT_OK; ++i ) {
		channel->set3DOcclusion ( m_directOcclusion, m_reverbOcclusion );
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::setCallback ( EventCallback callback, void* userData ) {
	Result result = CheckFault ( "SoundEvent::setCallback" );
	if ( result != RESULT_OK ) return result;
	m_callback = callback;
	m_userData = userData;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::setMute ( bool mute ) {
	m_mute = mute;
	Channel* channel;
	for ( int i = 0; m_channelGroup.getChannel ( i, &channel ) == RESULT_OK; ++i ) {
		channel->setMute ( mute );
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::setParameterValue ( int index, float value ) {
	if (( index < 0 ) || ( index >= ( int )m_parameters.size ()) || !std::isfinite ( value )) return RESULT_INVALID_PARAM;
	m_parameters [ index ] = value;
	return RESULT_OK;
}

//----------------------------------------------------------------//
void SoundEvent::SetHeld ( bool held ) {
	// Changes only the category's side of the pause; m_paused keeps its value.
	m_held = held;
	this->ApplyPause ();
}

//----------------------------------------------------------------//
// The position stands still while paused, so a paused event never ends.
Result SoundEvent::setPaused ( bool paused ) {
	m_paused = paused;
	this->ApplyPause ();
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::setPitch ( float pitch, int units ) {
	float perUnit = OctavesPerUnit ( units );
	if (( perUnit == 0.0f ) || !std::isfinite ( pitch )) return RESULT_INVALID_PARAM;
	// The limit applies in octaves whatever the unit, then becomes a factor: 12 semitones are 1
	// octave and give 2, while -1 raw is -4 octaves and gives 1/16.
	m_pitchOctaves = std::min ( std::max ( pitch * perUnit, -MAX_PITCH_OCTAVES ), MAX_PITCH_OCTAVES );
	return m_channelGroup.setPitch ( std::exp2 ( m_pitchOctaves ));
}

//----------------------------------------------------------------//
Result SoundEvent::setVolume ( float volume ) {
	m_volume = ClampUnit ( volume );
	Channel* channel;
	for ( int i = 0; m_channelGroup.getChannel ( i, &channel ) == RESULT_OK; ++i ) {
		channel->setVolume ( m_volume );
	}
	return RESULT_OK;
}

//----------------------------------------------------------------//
u32 SoundEvent::SoundMode () const {
	if ( !m_desc->m3D ) return MODE_2D;
	return MODE_3D | ( m_desc->mHeadRelative ? MODE_3D_HEADRELATIVE : MODE_3D_WORLDRELATIVE );
}

//----------------------------------------------------------------//
Result SoundEvent::start () {

	// The checks come before any change, so a failed start leaves the instance as it was. Starting
	// one that already plays succeeds without restarting it.
	Result result = CheckFault ( "SoundEvent::start" );
	if ( result != RESULT_OK ) return result;
	if ( !this->IsInstance ()) return RESULT_INFO_ONLY;
	if ( !m_group->IsLoaded ()) return RESULT_EVENT_FAILED;
	if ( m_state == PLAYING ) return RESULT_OK;
	// One sample file that can't play fails the whole start, even if the other slots are fine.
	result = this->SampleResult ();
	if ( result != RESULT_OK ) return result;

	// Set before AcquireChannels, so a programmer sound callback already sees the instance as
	// playing.
	m_state = PLAYING;
	// Picks up a category that was paused before this start.
	m_held = m_category && m_category->IsPaused ();
	m_clock.Start ( NowMs ());
	this->AcquireChannels ();
	// Comes last because the channels must exist to be paused and given their stop time. An
	// instance paused before start begins paused.
	this->ApplyPause ();
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result SoundEvent::stop ( bool immediate ) {
	// An idle instance also gets RESULT_OK, as Finish ignores it.
	if ( !this->IsInstance ()) return RESULT_INFO_ONLY;
	this->Finish ( EVENT_CALLBACK_FINISHED );
	return RESULT_OK;
}

//----------------------------------------------------------------//
void SoundEvent::StopAll () {
	// Goes by index because a callback from Finish may fetch an instance and grow the vector,
	// which would invalidate iterators.
	for ( size_t i = 0; i < m_instances.size (); ++i ) {
		m_instances [ i ]->Finish ( EVENT_CALLBACK_FINISHED );
	}
}

//----------------------------------------------------------------//
void SoundEvent::Tick () {
	// An event with a negative length has no end of its own and plays until stopped or stolen.
	// Returning here also keeps the cast to u64 below from seeing a negative number.
	if ( m_desc->mLengthMs < 0 ) return;
	for ( size_t i = 0; i < m_instances.size (); ++i ) {
		SoundEvent* instance = m_instances [ i ];
		if (( instance->m_state != PLAYING ) || instance->m_clock.mPaused ) continue;
		if ( instance->m_clock.ElapsedMs () >= ( u64 )m_desc->mLengthMs ) {
			instance->Finish ( EVENT_CALLBACK_FINISHED );
		}
	}
}

//----------------------------------------------------------------//
void SoundEvent::UpdateChannelStops () {
	// A start at 1000 ms with a length of 500 gives a stop at 1500. Without a length, or while
	// paused, the channels get 0; on resuming, ApplyPause comes here again and the stop is worked
	// out from the clock's current start time.
	bool ends = ( m_desc->mLengthMs >= 0 ) && !m_clock.mPaused;
	u64 stop = ends ? m_clock.mStartMs + ( u64 )m_desc->mLengthMs : 0;
	Channel* channel;
	for ( int i = 0; m_channelGroup.getChannel ( i, &channel ) == RESULT_OK; ++i ) {
		channel->SetStopAt ( stop );
	}
}

//----------------------------------------------------------------//
SoundEvent::~SoundEvent () {
	Channel* channel;
	// Ends the channels directly instead of through Finish, so no event callback runs during
	// destruction.
	while ( m_channelGroup.getChannel ( 0, &channel ) == RESULT_OK ) {
		channel->End ();
	}
	// Instances go before the sounds, because their channels may still be playing sounds that this
	// master owns.
	for ( SoundEvent* instance : m_instances ) {
		delete instance;
	}
	for ( Sound* sound : m_sounds ) {
		delete sound;
	}
}

} // namespace audiokit
