#ifndef US_SYSTEM_INFO_H
#define US_SYSTEM_INFO_H

#include "zlcore/zl_types.h"

#include <cstddef>
#include <string>

//================================================================//
// USSystemSource
//================================================================//
// The raw calls behind the machine facts, each answering false when the
// system gives nothing. The platform's calls are the default; tests install a
// source of their own to make any of them fail.
struct USSystemSource {
	bool    ( *mHostName )( std::string& name );                            // sockets host name
	bool    ( *mNodeName )( std::string& name );                            // the machine's own name
	bool    ( *mHostAddress )( const char* host, std::string& address );    // first IPv4 address, dotted
	bool    ( *mHardwareAddress )( u8* address );                           // 6 bytes of the first adapter
	bool    ( *mHomeFolder )( std::string& path );
	bool    ( *mKernelRelease )( std::string& release );
	bool    ( *mMemoryInfo )( std::string& text );                          // the memory status table
	bool    ( *mRandomBytes )( void* buffer, size_t size );
};

//================================================================//
// USSystemInfo
//================================================================//
// Machine facts for the environment, with their fallbacks applied.
class USSystemInfo {
public:

	static constexpr size_t HOST_NAME_SIZE = 256;
	static constexpr const char* OS_BRAND = "Linux";

	// The documents folder, or empty when there is no home folder.
	static std::string  GetDocumentDirectory    ();
	// Host name, else the machine's own name, else "localhost".
	static std::string  GetHostName             ();
	// First address of the host name, else "127.0.0.1".
	static std::string  GetHostIP               ( const std::string& hostName );
	// Available memory in mebibytes; false when it cannot be read.
	static bool         GetAvailableMemoryMB    ( u32& megabytes );
	// "Linux " and the kernel release, or "LinuxUnknown".
	static std::string  GetOSVersion            ();
	// Twelve upper-case hex digits of the first adapter's hardware address.
	static std::string  GetUDID                 ();
	static bool         GetRandomBytes          ( void* buffer, size_t size );

	// The figure of "MemAvailable" in a memory status table, in mebibytes.
	static bool         ParseAvailableMemory    ( const std::string& text, u32& megabytes );

	// Installs a source; null restores the platform's.
	static void         SetSource               ( const USSystemSource* source );

	static const USSystemSource& PlatformSource ();
};

#endif
