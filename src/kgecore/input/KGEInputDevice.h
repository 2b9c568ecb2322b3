#ifndef KGE_INPUT_DEVICE_H
#define KGE_INPUT_DEVICE_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USLeanArray.h"

#include <string>

class KGESensor;

//================================================================//
// KGEInputMemberArray
//================================================================//
// Numbered slots of scriptable objects retained by their owner; empty slots
// are null.
template < typename TYPE >
class KGEInputMemberArray :
	public USLeanArray < TYPE* > {
public:

	//----------------------------------------------------------------//
	TYPE* Find ( u32 index ) const {
		return index < this->Size () ? ( *this )[ index ] : nullptr;
	}

	//----------------------------------------------------------------//
	void ReleaseAll ( KGELuaObject& owner ) {
		for ( u32 i = 0; i < this->Size (); ++i ) {
			owner.ReleaseMember (( *this )[ i ]);
		}
		this->Clear ();
	}

	//----------------------------------------------------------------//
	// The members of the old slots are released, not leaked.
	void Reserve ( KGELuaObject& owner, u32 total ) {
		this->ReleaseAll ( owner );
		this->Resize ( total );
		for ( u32 i = 0; i < this->Size (); ++i ) {
			( *this )[ i ] = nullptr;
		}
	}

	//----------------------------------------------------------------//
	// False, with nothing changed, for a slot beyond the reserved ones.
	bool Replace ( KGELuaObject& owner, u32 index, TYPE* member ) {
		if ( index >= this->Size ()) return false;
		owner.ReleaseMember (( *this )[ index ]);
		( *this )[ index ] = member;
		owner.RetainMember ( member );
		return true;
	}
};

//================================================================//
// KGEInputDevice
//================================================================//
// One input device configured by the host: numbered sensors of fixed types,
// each also a field of the device's userdata under its name.
class KGEInputDevice :
	public KGELuaObject {
private:

	std::string                         mName;
	bool                                mIsActive = true;
	KGEInputMemberArray < KGESensor >   mSensors;

public:

	KGE_LUA_FACTORY_CLASS ( KGEInputDevice )

	//----------------------------------------------------------------//
	// A new sensor of the type code; null for a code outside the table.
	static KGESensor*   CreateSensor        ( u32 type );

	const std::string&  GetName             () const { return this->mName; }
	KGESensor*          GetSensor           ( u8 sensorID ) const { return this->mSensors.Find ( sensorID ); }
	bool                IsActive            () const { return this->mIsActive; }
	void                RegisterClassTable  ( KGELuaState& state ) override;
	void                ReserveSensors      ( u8 total );
	void                ResetSensors        ();
	void                SetActive           ( bool active ) { this->mIsActive = active; }
	void                SetName             ( const char* name );
	void                SetSensor           ( u8 sensorID, const char* name, u32 type );

	                KGEInputDevice          ();
	                ~KGEInputDevice         () override;
};

#endif
