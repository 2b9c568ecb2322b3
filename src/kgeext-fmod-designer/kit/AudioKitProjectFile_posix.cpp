/*
 * Turns a project's JSON text into a ProjectDesc, refusing the project at the first value that
 * breaks a rule. ParseProjectFile starts at the root and goes down through categories, reverb
 * presets and groups; groups lead to events, and events to sounds and their markers. Each level
 * fills a local description and appends it to its parent's vector, while false travels back up the
 * && chains. The json_t pointers passed between the readers are borrowed from the root, which
 * ParseProjectFile holds until it returns. Keys that no reader asks for are ignored.
 */
#include "kgeext-fmod-designer/kit/AudioKitProjectFile.h"

#include <jansson.h>

#include <climits>
#include <cmath>
#include <memory>

namespace audiokit {

namespace {

// Each reader answers false for a value of the wrong kind; an absent key
// keeps the default already in place.
typedef std::unique_ptr < json_t, void ( * )( json_t* )> JsonRef;

// The most that an event's "max_playbacks" may ask for; 1025 is refused, not lowered.
constexpr int MAX_PLAYBACKS_LIMIT = 1024;

//----------------------------------------------------------------//
bool ReadInt ( json_t* object, const char* key, int minimum, int maximum, int& value ) {
	json_t* item = json_object_get ( object, key );
	if ( !item ) return true;
	// A JSON null counts as a value, not as an absent key, so it is refused here. So is 5.0, which
	// jansson reads as a real.
	if ( !json_is_integer ( item )) return false;
	json_int_t number = json_integer_value ( item );
	// Compared before the cast to int, so that 4294967296 is refused and can't wrap to 0.
	if (( number < minimum ) || ( number > maximum )) return false;
	value = ( int )number;
	return true;
}

//----------------------------------------------------------------//
bool ReadFloat ( json_t* object, const char* key, float& value ) {
	json_t* item = json_object_get ( object, key );
	if ( !item ) return true;
	// Integers pass too: 1 and 1.0 give the same float.
	if ( !json_is_number ( item ) || !std::isfinite ( json_number_value ( item ))) return false;
	value = ( float )json_number_value ( item );
	return true;
}

//----------------------------------------------------------------//
bool ReadBool ( json_t* object, const char* key, bool& value ) {
	json_t* item = json_object_get ( object, key );
	if ( !item ) return true;
	if ( !json_is_boolean ( item )) return false;
	value = json_is_true ( item );
	return true;
}

//----------------------------------------------------------------//
bool ReadString ( json_t* object, const char* key, std::string& value ) {
	json_t* item = json_object_get ( object, key );
	if ( !item ) return true;
	if ( !json_is_string ( item )) return false;
	value = json_string_value ( item );
	return true;
}

//----------------------------------------------------------------//
// Names become path components, so they must be non-empty and free of '/'.
bool ReadName ( json_t* object, std::string& name ) {
	// An absent key passes ReadString and leaves the name empty, so the empty check is also what
	// makes "name" mandatory. This relies on the caller passing a name that is still empty.
	return ReadString ( object, "name", name ) && !name.empty () && ( name.find ( '/' ) == std::string::npos );
}

//----------------------------------------------------------------//
// Calls read for each element of an array (absent: none); false when the key
// holds something else or read refuses an element.
template < typename READ >
bool ReadArray ( json_t* object, const char* key, READ read ) {
	json_t* array = json_object_get ( object, key );
	if ( !array ) return true;
	if ( !json_is_array ( array )) return false;
	for ( size_t i = 0; i < json_array_size ( array ); ++i ) {
		// Stops at the first refusal; what read stored for earlier elements stays in the caller's
		// vector.
		if ( !read ( json_array_get ( array, i ))) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool ReadMarker ( json_t* item, std::vector < u32 >& markers ) {
	if ( !json_is_number ( item )) return false;
	double offset = json_number_value ( item );
	// The range must be checked before the cast, because converting a double that u32 can't hold
	// is undefined. A fraction is dropped: 1500.7 becomes 1500.
	if ( !std::isfinite ( offset ) || ( offset < 0.0 ) || ( offset > ( double )UINT_MAX )) return false;
	markers.push_back (( u32 )offset );
	return true;
}

//----------------------------------------------------------------//
bool ReadSound ( json_t* item, int eventLengthMs, std::vector < SoundDesc >& sounds ) {
	SoundDesc sound;
	// The event's length is the default: in an event of 2000 ms, a sound without "length_ms" gets
	// 2000, and one with 500 keeps 500.
	sound.mLengthMs = eventLengthMs;
	bool ok = json_is_object ( item )
		&& ReadString ( item, "name", sound.mName )
		&& ReadInt ( item, "length_ms", -1, INT_MAX, sound.mLengthMs )
		&& ReadBool ( item, "programmer", sound.mProgrammer )
		&& ReadString ( item, "file", sound.mFile )
		&& ReadArray ( item, "markers_ms", [ & ]( json_t* marker ) { return ReadMarker ( marker, sound.mMarkersMs ); });
	// Tells a length written for this sound from one taken over from the event, even when both are
	// the same number.
	sound.mLengthGiven = ok && json_object_get ( item, "length_ms" );
	// A "file" key must name something, and a sound can't be both a file and a programmer slot.
	// The key is looked up again because an empty mFile alone doesn't tell an absent key from an
	// empty string.
	ok = ok && !( json_object_get ( item, "file" ) && ( sound.mFile.empty () || sound.mProgrammer ));
	// Appended even when refused; the false returned below is what makes the whole project fail.
	sounds.push_back ( sound );
	return ok;
}

//----------------------------------------------------------------//
// JSON integers are integer properties, reals float properties.
bool ReadUserProperties ( json_t* object, std::vector < UserPropertyDesc >& properties ) {
	json_t* map = json_object_get ( object, "user_properties" );
	if ( !map ) return true;
	if ( !json_is_object ( map )) return false;
	const char* key;
	json_t* value;
	json_object_foreach ( map, key, value ) {
		UserPropertyDesc property;
		property.mName = key;
		// The way the number is written picks the type: 2 makes an integer property, 2.0 a float
		// one.
		if ( json_is_integer ( value )) {
			json_int_t number = json_integer_value ( value );
			if (( number < INT_MIN ) || ( number > INT_MAX )) return false;
			property.mInt = ( int )number;
		}
		else if ( json_is_real ( value ) && std::isfinite ( json_real_value ( value ))) {
			property.mIsFloat = true;
			property.mFloat = ( float )json_real_value ( value );
		}
		else {
			// Strings, booleans, nulls and nested values have no property type here.
			return false;
		}
		properties.push_back ( property );
	}
	return true;
}

//----------------------------------------------------------------//
bool ReadEvent ( json_t* item, std::vector < EventDesc >& events ) {
	if ( !json_is_object ( item )) return false;
	EventDesc event;
	bool ok = ReadName ( item, event.mName )
		&& ReadString ( item, "category", event.mCategory )
		&& ReadInt ( item, "length_ms", -1, INT_MAX, event.mLengthMs )
		&& ReadBool ( item, "mode_3d", event.m3D )
		&& ReadBool ( item, "head_relative", event.mHeadRelative )
		&& ReadFloat ( item, "max_distance", event.mMaxDistance )
		&& ReadInt ( item, "max_playbacks", 1, MAX_PLAYBACKS_LIMIT, event.mMaxPlaybacks )
		&& ReadArray ( item, "parameters", [ & ]( json_t* name ) {
			if ( !json_is_string ( name )) return false;
			event.mParameters.push_back ( json_string_value ( name ));
			return true;
		})
		&& ReadUserProperties ( item, event.mUserProperties );
	// The event's own values must be settled before its sounds are read, since ReadSound takes
	// mLengthMs as its default.
	if ( !ok ) return false;
	event.mLengthGiven = json_object_get ( item, "length_ms" ) != nullptr;

	// An absent key and an empty array differ: without "sounds" the event gets one unnamed sound
	// of its own length, while an empty array leaves it with no sounds.
	if ( json_object_get ( item, "sounds" )) {
		ok = ReadArray ( item, "sounds", [ & ]( json_t* sound ) { return ReadSound ( sound, event.mLengthMs, event.mSounds ); });
	}
	else {
		SoundDesc sound;
		sound.mLengthMs = event.mLengthMs;
		event.mSounds.push_back ( sound );
	}
	events.push_back ( event );
	return ok;
}

//----------------------------------------------------------------//
bool ReadGroup ( json_t* item, std::vector < GroupDesc >& groups ) {
	if ( !json_is_object ( item )) return false;
	GroupDesc group;
	bool ok = ReadName ( item, group.mName )
		&& ReadArray ( item, "events", [ & ]( json_t* event ) { return ReadEvent ( event, group.mEvents ); });
	groups.push_back ( group );
	return ok;
}

//----------------------------------------------------------------//
bool ReadCategory ( json_t* item, std::vector < CategoryDesc >& categories ) {
	if ( !json_is_object ( item )) return false;
	CategoryDesc category;
	// Unlike ReadName, this lets a category name contain '/'. An absent volume keeps 1, which
	// passes the range check; 1.5 is refused, not clamped.
	bool ok = ReadString ( item, "name", category.mName ) && !category.mName.empty ()
		&& ReadFloat ( item, "volume", category.mVolume )
		&& ( category.mVolume >= 0.0f ) && ( category.mVolume <= 1.0f );
	categories.push_back ( category );
	return ok;
}

//----------------------------------------------------------------//
// A preset names the reverb members it sets; the others stay off.
bool ReadReverbPreset ( json_t* item, std::vector < ReverbPresetDesc >& presets ) {

	// Each row sets one of the two member pointers and leaves the other null. That choice also
	// fixes the JSON kind: "room" must be an integer, "decay_time" takes either kind of number.
	struct Member { const char* mKey; int ReverbProperties::* mInt; float ReverbProperties::* mFloat; };
	static const Member members [] = {
		{ "environment", &ReverbProperties::mEnvironment, nullptr },
		{ "env_diffusion", nullptr, &ReverbProperties::mEnvDiffusion },
		{ "room", &ReverbProperties::mRoom, nullptr },
		{ "room_hf", &ReverbProperties::mRoomHF, nullptr },
		{ "room_lf", &ReverbProperties::mRoomLF, nullptr },
		{ "decay_time", nullptr, &ReverbProperties::mDecayTime },
		{ "decay_hf_ratio", nullptr, &ReverbProperties::mDecayHFRatio },
		{ "decay_lf_ratio", nullptr, &ReverbProperties::mDecayLFRatio },
		{ "reflections", &ReverbProperties::mReflections, nullptr },
		{ "reflections_delay", nullptr, &ReverbProperties::mReflectionsDelay },
		{ "reverb", &ReverbProperties::mReverb, nullptr },
		{ "reverb_delay", nullptr, &ReverbProperties::mReverbDelay },
		{ "modulation_time", nullptr, &ReverbProperties::mModulationTime },
		{ "modulation_depth", nullptr, &ReverbProperties::mModulationDepth },
		{ "hf_reference", nullptr, &ReverbProperties::mHFReference },
		{ "lf_reference", nullptr, &ReverbProperties::mLFReference },
		{ "diffusion", nullptr, &ReverbProperties::mDiffusion },
		{ "density", nullptr, &ReverbProperties::mDensity },
	};
	if ( !json_is_object ( item )) return false;
	ReverbPresetDesc preset;
	bool ok = ReadName ( item, preset.mName );
	for ( const Member& member : members ) {
		if ( !ok ) break;
		// The bounds are those of int itself, so an integer is refused only when the member can't
		// hold it.
		ok = member.mInt
			? ReadInt ( item, member.mKey, INT_MIN, INT_MAX, preset.mProperties.*member.mInt )
			: ReadFloat ( item, member.mKey, preset.mProperties.*member.mFloat );
	}
	presets.push_back ( preset );
	return ok;
}

} // namespace

//----------------------------------------------------------------//
Result ParseProjectFile ( const std::string& bytes, ProjectDesc& project ) {

	json_error_t error;
	// The JsonRef releases the whole tree on every return path. With no flags set, jansson lets
	// the last of several equal keys win.
	JsonRef root ( json_loadb ( bytes.data (), bytes.size (), 0, &error ), json_decref );
	if ( !root ) return MalformedJson ( error.line, error.column, error.text );
	// An array at the top level is valid JSON but not a project.
	if ( !json_is_object ( root.get ())) return RESULT_FILE_DAMAGED;

	// Cleared only once the text has parsed to an object, so the returns above leave the caller's
	// project as it was. If a reader refuses something below, the project keeps what was read up
	// to then, and only the result tells that it is incomplete.
	project = ProjectDesc ();
	bool ok = ReadName ( root.get (), project.mName )
		&& ReadArray ( root.get (), "categories", [ & ]( json_t* item ) { return ReadCategory ( item, project.mCategories ); })
		&& ReadArray ( root.get (), "reverb_presets", [ & ]( json_t* item ) { return ReadReverbPreset ( item, project.mReverbPresets ); })
		&& ReadArray ( root.get (), "groups", [ & ]( json_t* item ) { return ReadGroup ( item, project.mGroups ); });
	return ok ? RESULT_OK : RESULT_FILE_DAMAGED;
}

} // namespace audiokit
