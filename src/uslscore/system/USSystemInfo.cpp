/*
 * Answers questions about the machine by calling the functions of the current USSystemSource and
 * putting a fallback in place of a failed or empty answer. Source picks the installed source or,
 * when there is none, the platform's. Memory and random bytes have no fallback, so their callers
 * must check the result.
 */
#include "uslscore/system/USSystemInfo.h"
#include "uslscore/system/USProcessMemory.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only the pointer is atomic and kept; the source it points to belongs to whoever installed it.
std::atomic < const USSystemSource* > sSource { nullptr };

const USSystemSource& Source () {
	const USSystemSource* source = sSource.load ();
	return source ? *source : USSystemInfo::PlatformSource ();
}

} // namespace

//================================================================//
// USSystemInfo
//================================================================//

//----------------------------------------------------------------//
bool USSystemInfo::GetAvailableMemoryMB ( u32& megabytes ) {
	std::string text;
	// The figure is left unset if either the read or the parse fails.
	return Source ().mMemoryInfo ( text ) && USSystemInfo::ParseAvailableMemory ( text, megabytes );
}

//----------------------------------------------------------------//
std::string USSystemInfo::GetDocumentDirectory () {
	std::string home;
	if ( !Source ().mHomeFolder ( home ) || home.empty ()) return "";
	// Keeps a single slash: "/home/user" and "/home/user/" both give "/home/user/Documents". The
	// folder is neither created nor checked.
	if ( home.back () != '/' ) {
		home.push_back ( '/' );
	}
	return home + "Documents";
}

//----------------------------------------------------------------//
std::string USSystemInfo::GetHostIP ( const std::string& hostName ) {
	std::string address;
	if ( Source ().mHostAddress ( hostName.c_str (), address ) && !address.empty ()) return address;
	return "127.0.0.1";
}

//----------------------------------------------------------------//
std::string USSystemInfo::GetHostName () {
	std::string name;
	// A call that succeeds with an empty name counts as a failure, and the next source is tried.
	if ( Source ().mHostName ( name ) && !name.empty ()) return name;
	if ( Source ().mNodeName ( name ) && !name.empty ()) return name;
	return "localhost";
}

//----------------------------------------------------------------//
// As the Windows rule answers "WinUnknown" for a version it cannot read.
std::string USSystemInfo::GetOSVersion () {
	std::string release;
	if ( !Source ().mKernelRelease ( release ) || release.empty ()) {
		// No space here, unlike the normal answer below.
		return std::string ( OS_BRAND ) + "Unknown";
	}
	return std::string ( OS_BRAND ) + " " + release;
}

//----------------------------------------------------------------//
bool USSystemInfo::GetRandomBytes ( void* buffer, size_t size ) {
	return Source ().mRandomBytes ( buffer, size );
}

//----------------------------------------------------------------//
std::string USSystemInfo::GetUDID () {
	u8 address [ 6 ] = { 0, 0, 0, 0, 0, 0 };
	if ( !Source ().mHardwareAddress ( address )) {
		// A failed call may have written some of the bytes, so they are cleared again and the
		// answer is twelve zeros.
		memset ( address, 0, sizeof ( address ));
	}
	// Twelve digits and the terminating null.
	char text [ 13 ];
	snprintf ( text, sizeof ( text ), "%02X%02X%02X%02X%02X%02X",
		address [ 0 ], address [ 1 ], address [ 2 ], address [ 3 ], address [ 4 ], address [ 5 ]);
	return text;
}

//----------------------------------------------------------------//
// The line reads "MemAvailable:   123456 kB"; anything else leaves the figure unknown.
bool USSystemInfo::ParseAvailableMemory ( const std::string& text, u32& megabytes ) {
	u64 kibibytes;
	if ( !USProcessMemory::ParseKibibytes ( text, "MemAvailable:", kibibytes )) return false;
	// Rounds down: 123456 kB gives 120.
	u64 mebibytes = kibibytes >> 10;
	// A figure too large for 32 bits is capped at the maximum instead of wrapping to a small one.
	megabytes = mebibytes > 0xffffffffull ? 0xffffffffu : ( u32 )mebibytes;
	return true;
}

//----------------------------------------------------------------//
void USSystemInfo::SetSource ( const USSystemSource* source ) {
	// The source must outlive its use, since later calls read through this pointer.
	sSource.store ( source );
}
