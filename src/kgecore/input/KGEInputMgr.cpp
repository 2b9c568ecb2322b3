/*
 * Packs input into one byte stream and later replays it into the sensors. The enqueue calls funnel
 * through a shared template, which writes a three-byte header and then the payload, provided the
 * device is active and holds a sensor of that type. The stream's cursor is the shared state: while
 * queuing it marks the end of the data, during replay it is the read position, and it returns to
 * zero once the queue is used up or dropped. Setup has an order too: room for devices, then the
 * device, then its sensors, since calls that find no device do nothing.
 */
#include "kgecore/input/KGEInputMgr.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/input/KGESensor.h"
#include "kgecore/input/KGETouchSensor.h"
#include "uslscore/system/USClock.h"

namespace {

// Payload sizes by type code; a touch cancel carries only its event word.
const u32 sPayloadSizes [ KGESensor::TOTAL_TYPES ] = {
	1,      // button: down
	4,      // compass: heading
	8,      // joystick: x, y
	5,      // keyboard: key, down
	12,     // level: x, y, z
	36,     // location: three doubles, three floats
	8,      // pointer: x, y
	20,     // touch: event, id, x, y, time
	4,      // wheel: value
};
// Must equal the width of the one word EnqueueTouchCancel writes, or a skipped cancel would leave
// the cursor inside another record.
const u32 TOUCH_CANCEL_SIZE = 4;

} // namespace

//================================================================//
// KGEInputMgr
//================================================================//

//----------------------------------------------------------------//
bool KGEInputMgr::BeginEvent ( u8 deviceID, u8 sensorID, u32 type ) {

	// Both lookups come before the first write, so a refused event leaves no partial header in the
	// queue.
	KGEInputDevice* device = this->GetDevice ( deviceID );
	if ( !device || !device->IsActive ()) return false;

	KGESensor* sensor = device->GetSensor ( sensorID );
	// The full 32-bit type is compared here, before the header narrows it to one byte.
	if ( !sensor || ( sensor->GetType () != type )) return false;

	this->mInput.Write < u8 >( deviceID );
	this->mInput.Write < u8 >( sensorID );
	this->mInput.Write < u8 >(( u8 )type );
	return true;
}

//----------------------------------------------------------------//
template < typename... ARGS >
void KGEInputMgr::Enqueue ( u8 deviceID, u8 sensorID, u32 type, ARGS... payload ) {
	// The comma fold below writes the arguments left to right, each at the width of its deduced
	// type. Argument order and types at the call sites are therefore the record format, and must
	// agree with sPayloadSizes and the sensor's ParseEvent. A keyboard event takes 3 header bytes
	// plus 4 for the key and 1 for the flag, 8 in all.
	if ( !this->BeginEvent ( deviceID, sensorID, type )) return;
	( this->mInput.Write < ARGS >( payload ), ... );
}

//----------------------------------------------------------------//
void KGEInputMgr::EnqueueButtonEvent ( u8 deviceID, u8 sensorID, bool down ) {
	this->Enqueue ( deviceID, sensorID, KGESensor::BUTTON, down );
}

//----------------------------------------------------------------//
void KGEInputMgr::EnqueueCompassEvent ( u8 deviceID, u8 sensorID, float heading ) {
	this->Enqueue ( deviceID, sensorID, KGESensor::COMPASS, heading );
}

//----------------------------------------------------------------//
void KGEInputMgr::EnqueueKeyboardEvent ( u8 deviceID, u8 sensorID, u32 keyID, bool down ) {
	this->Enqueue ( deviceID, sensorID, KGESensor::KEYBOARD, keyID, down );
}

//----------------------------------------------------------------//
void KGEInputMgr::EnqueueLevelEvent ( u8 deviceID, u8 sensorID, float x, float y, float z ) {
	this->Enqueue ( deviceID, sensorID, KGESensor::LEVEL, x, y, z );
}

//----------------------------------------------------------------//
void KGEInputMgr::EnqueueLocationEvent ( u8 deviceID, u8 sensorID, double longitude, double latitude, double altitude, float hAccuracy, float vAccuracy, float speed ) {
	this->Enqueue ( deviceID, sensorID, KGESensor::LOCATION, longitude, latitude, altitude, hAccuracy, vAccuracy, speed );
}

//----------------------------------------------------------------//
void KGEInputMgr::EnqueuePointerEvent ( u8 deviceID, u8 sensorID, int x, int y ) {
	// The casts pin both coordinates to the four-byte type that KGEPointerSensor::ParseEvent
	// reads.
	this->Enqueue ( deviceID, sensorID, KGESensor::POINTER, ( s32 )x, ( s32 )y );
}

//----------------------------------------------------------------//
void KGEInputMgr::EnqueueTouchCancel ( u8 deviceID, u8 sensorID ) {
	// Without the cast the template would deduce the enum's own type, and the written width would
	// depend on it.
	this->Enqueue ( deviceID, sensorID, KGESensor::TOUCH, ( u32 )KGETouchSensor::TOUCH_CANCEL );
}

//----------------------------------------------------------------//
// The touch is stamped with the device clock as it is queued.
void KGEInputMgr::EnqueueTouchEvent ( u8 deviceID, u8 sensorID, u32 touchID, bool down, float x, float y ) {
	// Held as u32 so that the event word has the same width here as in a cancel; SkipPayload
	// relies on that to tell the two apart.
	u32 event = down ? KGETouchSensor::TOUCH_DOWN : KGETouchSensor::TOUCH_UP;
	this->Enqueue ( deviceID, sensorID, KGESensor::TOUCH, event, touchID, x, y, ( float )USClock::GetSeconds ());
}

//----------------------------------------------------------------//
void KGEInputMgr::EnqueueWheelEvent ( u8 deviceID, u8 sensorID, float value ) {
	this->Enqueue ( deviceID, sensorID, KGESensor::WHEEL, value );
}

//----------------------------------------------------------------//
KGESensor* KGEInputMgr::GetSensor ( u8 deviceID, u8 sensorID ) const {
	KGEInputDevice* device = this->GetDevice ( deviceID );
	// The active flag is not consulted here, unlike in BeginEvent: it gates queuing, while Update
	// looks sensors up through this method.
	return device ? device->GetSensor ( sensorID ) : nullptr;
}

//----------------------------------------------------------------//
KGEInputMgr::KGEInputMgr () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END

	this->mInput.SetChunkSize ( CHUNK_SIZE );
}

//----------------------------------------------------------------//
KGEInputMgr::~KGEInputMgr () {
	// The array's calls take the manager as an argument, so the devices are released in the
	// destructor body, while the manager's members still exist.
	this->mDevices.ReleaseAll ( *this );
}

//----------------------------------------------------------------//
void KGEInputMgr::ReserveDevices ( u8 total ) {
	// Comes before SetDevice, which ignores an ID at or beyond the array's size.
	this->mDevices.Reserve ( *this, total );
}

//----------------------------------------------------------------//
void KGEInputMgr::ReserveSensors ( u8 deviceID, u8 total ) {
	KGEInputDevice* device = this->GetDevice ( deviceID );
	// An ID without a device is ignored silently, so SetDevice has to come first.
	if ( device ) {
		device->ReserveSensors ( total );
	}
}

//----------------------------------------------------------------//
void KGEInputMgr::ResetAll () {
	this->ResetSensors ();
	// The cursor doubles as the queue's length, so rewinding it is enough to discard the pending
	// records.
	this->mInput.SetCursor ( 0 );
}

//----------------------------------------------------------------//
void KGEInputMgr::ResetSensors () {
	for ( u32 i = 0; i < this->mDevices.Size (); ++i ) {
		// A slot can be empty, for instance when room was reserved but SetDevice has not filled
		// it.
		if ( this->mDevices [ i ]) {
			this->mDevices [ i ]->ResetSensors ();
		}
	}
}

//----------------------------------------------------------------//
void KGEInputMgr::SetConfigurationName ( const char* name ) {

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () ) return;
	this->PushLuaClassTable ( state );
	// Setting a field on a value that is not a table can raise a Lua error, so give up quietly
	// instead.
	if ( !lua_istable ( state, -1 )) return;
	// A null name is stored as an empty string, so the field still gets a string value.
	lua_pushstring ( state, name ? name : "" );
	lua_setfield ( state, -2, "configuration" );
}

//----------------------------------------------------------------//
// Scripts reach the device as the field of its name on the class table.
void KGEInputMgr::SetDevice ( u8 deviceID, const char* name ) {

	if ( deviceID >= this->mDevices.Size ()) return;

	KGEInputDevice* device = new KGEInputDevice ();
	device->SetName ( name );
	// The device enters the array before any Lua work, so the early returns below still leave it
	// installed for native callers; only the script field is then not set.
	this->mDevices.Replace ( *this, deviceID, device );

	KGELuaStateGuard state = device->PushUserdataScoped ();
	if ( state.IsNull ()) return;
	this->PushLuaClassTable ( state );
	if ( !lua_istable ( state, -1 )) return;
	// The stack holds the userdata with the class table above it, so -2 is the userdata. Once its
	// copy is pushed, -2 means the table, which is what lua_setfield needs.
	lua_pushvalue ( state, -2 );
	lua_setfield ( state, -2, device->GetName ().c_str ());
}

//----------------------------------------------------------------//
void KGEInputMgr::SetDeviceActive ( u8 deviceID, bool active ) {
	KGEInputDevice* device = this->GetDevice ( deviceID );
	if ( device ) {
		device->SetActive ( active );
	}
}

//----------------------------------------------------------------//
void KGEInputMgr::SetSensor ( u8 deviceID, u8 sensorID, const char* name, u32 type ) {
	KGEInputDevice* device = this->GetDevice ( deviceID );
	if ( device ) {
		// Events already queued for this slot stay in the queue; Update compares their type with
		// the new sensor's before delivering them.
		device->SetSensor ( sensorID, name, type );
	}
}

//----------------------------------------------------------------//
bool KGEInputMgr::SkipPayload ( u32 type ) {

	// Guards the table index below: the type comes from a queued byte.
	if ( type >= KGESensor::TOTAL_TYPES ) return false;

	u32 size = sPayloadSizes [ type ];
	// A touch has two payload lengths, 4 or 20 bytes, and its first word decides which. The word
	// is peeked, not read, so the cursor stays at the payload's start for the addition below.
	if ( type == KGESensor::TOUCH ) {
		u32 event = 0;
		this->mInput.PeekBytes ( &event, sizeof ( event ));
		size = ( event == KGETouchSensor::TOUCH_CANCEL ) ? TOUCH_CANCEL_SIZE : size;
	}
	// Expects the cursor just past the header. For a wheel event at the queue's start that is 3,
	// and 3 + 4 moves it to 7, the next record. A nonzero result from SetCursor also makes this
	// false.
	return this->mInput.SetCursor ( this->mInput.GetCursor () + size ) == 0;
}

//----------------------------------------------------------------//
// An event whose sensor was replaced by one of another type, or removed,
// since it was queued is skipped by its payload size, so its bytes are never
// read as the next header.
void KGEInputMgr::Update () {

	// Taken before the rewind, because the cursor is the only record of how much was queued.
	u32 end = this->mInput.GetCursor ();
	// Resetting before the replay, not after it, lets per-step state set by these events last
	// until the next call.
	this->ResetSensors ();

	this->mInput.SetCursor ( 0 );
	while ( this->mInput.GetCursor () < end ) {

		u8 deviceID = this->mInput.ReadByte ( 0 );
		u8 sensorID = this->mInput.ReadByte ( 0 );
		u32 type = this->mInput.ReadByte ( 0 );

		KGESensor* sensor = this->GetSensor ( deviceID, sensorID );
		if ( sensor && ( sensor->GetType () == type )) {
			// The sensor must consume exactly its payload, since the next header is read from
			// wherever it stops.
			sensor->ParseEvent ( this->mInput );
			continue;
		}

		KGELogMgr::Print ( "Warning: Sensor couldn't be found: %i (device: %i)\n", ( int )sensorID, ( int )deviceID );
		// Without a size the next header cannot be located, so the remaining records are dropped.
		if ( !this->SkipPayload ( type )) break;
	}
	// Reached after a break as well, so the next step's events start again at the front of the
	// stream.
	this->mInput.SetCursor ( 0 );
}
