#ifndef KGE_ENVIRONMENT_H
#define KGE_ENVIRONMENT_H

#include "kgecore/core/KGEEventSource.h"
#include "kgecore/lua/KGELuaClass.h"

#include <string>

//================================================================//
// KGEEnvironment
//================================================================//
// Facts about the machine and the running program, kept as fields of the
// class table where scripts read them. Every change made through SetValue
// reaches the EVENT_VALUE_CHANGED listener.
class KGEEnvironment :
	public KGEGlobalClass < KGEEnvironment, KGEGlobalEventSource > {
private:

	//----------------------------------------------------------------//
	static int      _generateGUID           ( lua_State* L );
	static int      _getMACAddress          ( lua_State* L );
	static int      _setValue               ( lua_State* L );

public:

	enum {
		EVENT_VALUE_CHANGED,
	};

	enum {
		CONNECTION_TYPE_NONE,
		CONNECTION_TYPE_WIFI,
		CONNECTION_TYPE_WWAN,
	};

	enum {
		OS_BRAND_ANDROID,
		OS_BRAND_IOS,
		OS_BRAND_OSX,
		OS_BRAND_LINUX,
		OS_BRAND_WINDOWS,
		OS_BRAND_UNAVAILABLE,
	};

	KGE_LUA_SINGLETON_CLASS ( KGEEnvironment )

	//----------------------------------------------------------------//
	// Fills the machine facts; once per context, before any script runs.
	void                DetectEnvironment       ();
	static std::string  GetHostName             ();
	void                RegisterClassTable      ( KGELuaState& state ) override;
	// Stores the value on top of the stack under the key below it; both stay.
	void                SetValue                ( lua_State* L );
	void                SetValue                ( const char* key, const char* value );
	void                SetValue                ( const char* key, u32 value );

	                    KGEEnvironment          ();
};

#endif
