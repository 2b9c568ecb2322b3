#ifndef KGE_INPUT_MGR_H
#define KGE_INPUT_MGR_H

#include "kgecore/input/KGEInputDevice.h"
#include "uslscore/stream/USMemStream.h"

//================================================================//
// KGEInputMgr
//================================================================//
// Collects the host's input between simulation steps as packed event records
// (device, sensor and type bytes, then the type's payload) in one queue, and
// replays them into the sensors at the start of the next step. Scripts reach
// the devices as fields of the class table under their names.
class KGEInputMgr :
	public KGEGlobalClass < KGEInputMgr, KGELuaObject > {
private:

	USMemStream                             mInput;
	KGEInputMemberArray < KGEInputDevice >  mDevices;

	//----------------------------------------------------------------//
	// Writes the event's header when an active device has a sensor of the type there.
	bool            BeginEvent              ( u8 deviceID, u8 sensorID, u32 type );
	template < typename... ARGS >
	void            Enqueue                 ( u8 deviceID, u8 sensorID, u32 type, ARGS... payload );
	void            ResetSensors            ();
	// Moves the queue past the payload of an event that reaches no sensor;
	// false when the type tells no size.
	bool            SkipPayload             ( u32 type );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEInputMgr )

	static constexpr u32 CHUNK_SIZE = 1024;

	//----------------------------------------------------------------//
	// configuration
	KGEInputDevice* GetDevice               ( u8 deviceID ) const { return this->mDevices.Find ( deviceID ); }
	KGESensor*      GetSensor               ( u8 deviceID, u8 sensorID ) const;
	void            ReserveDevices          ( u8 total );
	void            ReserveSensors          ( u8 deviceID, u8 total );
	void            SetConfigurationName    ( const char* name );
	void            SetDevice               ( u8 deviceID, const char* name );
	void            SetDeviceActive         ( u8 deviceID, bool active );
	void            SetSensor               ( u8 deviceID, u8 sensorID, const char* name, u32 type );

	// events
	void            EnqueueButtonEvent      ( u8 deviceID, u8 sensorID, bool down );
	void            EnqueueCompassEvent     ( u8 deviceID, u8 sensorID, float heading );
	void            EnqueueKeyboardEvent    ( u8 deviceID, u8 sensorID, u32 keyID, bool down );
	void            EnqueueLevelEvent       ( u8 deviceID, u8 sensorID, float x, float y, float z );
	void            EnqueueLocationEvent    ( u8 deviceID, u8 sensorID, double longitude, double latitude, double altitude, float hAccuracy, float vAccuracy, float speed );
	void            EnqueuePointerEvent     ( u8 deviceID, u8 sensorID, int x, int y );
	void            EnqueueTouchEvent       ( u8 deviceID, u8 sensorID, u32 touchID, bool down, float x, float y );
	void            EnqueueTouchCancel      ( u8 deviceID, u8 sensorID );
	void            EnqueueWheelEvent       ( u8 deviceID, u8 sensorID, float value );
	u32             GetQueuedBytes          () { return this->mInput.GetCursor (); }

	// Empties the queue without replaying it and resets every sensor.
	void            ResetAll                ();
	// Once per simulation step: resets the sensors, then replays the queue.
	void            Update                  ();

	                KGEInputMgr             ();
	                ~KGEInputMgr            () override;
};

#endif
