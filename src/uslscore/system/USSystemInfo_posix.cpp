/*
 * Supplies the platform's own USSystemSource, built on the C library's and Linux's calls. Each
 * function reports failure by returning false and leaves the fallback to USSystemInfo. The string
 * readers copy their result out before the local buffer or system list behind it goes away.
 */
#include "uslscore/system/USSystemInfo.h"
#include "uslscore/system/USProcessMemory.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

//----------------------------------------------------------------//
bool ReadHostName ( std::string& name ) {
	char buffer [ USSystemInfo::HOST_NAME_SIZE ];
	if ( gethostname ( buffer, sizeof ( buffer )) != 0 ) return false;
	// gethostname may leave a name cut to the buffer's size without its terminating null.
	buffer [ sizeof ( buffer ) - 1 ] = 0;
	name = buffer;
	return true;
}

//----------------------------------------------------------------//
bool ReadNodeName ( std::string& name ) {
	utsname info;
	if ( uname ( &info ) != 0 ) return false;
	name = info.nodename;
	return true;
}

//----------------------------------------------------------------//
bool ReadHostAddress ( const char* host, std::string& address ) {
	addrinfo hints;
	memset ( &hints, 0, sizeof ( hints ));
	// Asking for AF_INET alone is what makes the cast to sockaddr_in below valid.
	hints.ai_family = AF_INET;
	// Without a socket type, getaddrinfo lists the same address once for each type.
	hints.ai_socktype = SOCK_STREAM;

	addrinfo* found = nullptr;
	if ( getaddrinfo ( host, nullptr, &hints, &found ) != 0 || !found ) return false;

	char text [ INET_ADDRSTRLEN ];
	const sockaddr_in* ipv4 = reinterpret_cast < const sockaddr_in* >( found->ai_addr );
	bool result = inet_ntop ( AF_INET, &ipv4->sin_addr, text, sizeof ( text )) != nullptr;
	// The address is already written as text into the local buffer, so the list can go, whether or
	// not the conversion worked.
	freeaddrinfo ( found );
	if ( result ) {
		address = text;
	}
	return result;
}

//----------------------------------------------------------------//
// The first interface that is not the loopback and has a 6-byte hardware address.
bool ReadHardwareAddress ( u8* address ) {
	ifaddrs* list = nullptr;
	if ( getifaddrs ( &list ) != 0 ) return false;

	bool found = false;
	for ( ifaddrs* it = list; it && !found; it = it->ifa_next ) {
		// An interface may have no address, and the list has separate entries for its IP
		// addresses; only AF_PACKET entries carry the hardware address.
		if ( !it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET ) continue;
		if ( it->ifa_flags & IFF_LOOPBACK ) continue;
		const sockaddr_ll* link = reinterpret_cast < const sockaddr_ll* >( it->ifa_addr );
		// Other lengths are skipped, as the caller's buffer holds exactly 6 bytes.
		if ( link->sll_halen != 6 ) continue;
		memcpy ( address, link->sll_addr, 6 );
		found = true;
	}
	freeifaddrs ( list );
	return found;
}

//----------------------------------------------------------------//
bool ReadHomeFolder ( std::string& path ) {
	const char* home = getenv ( "HOME" );
	// A HOME that is set but empty counts as missing, and the user database is asked instead.
	if ( home && home [ 0 ]) {
		path = home;
		return true;
	}
	passwd entry;
	passwd* result = nullptr;
	char buffer [ 4096 ];
	// getpwuid_r returns 0 even when the user has no entry; only the null result tells. Its
	// strings lie in buffer, so the path is copied before returning.
	if ( getpwuid_r ( getuid (), &entry, buffer, sizeof ( buffer ), &result ) != 0 || !result || !result->pw_dir ) return false;
	path = result->pw_dir;
	return true;
}

//----------------------------------------------------------------//
bool ReadKernelRelease ( std::string& release ) {
	utsname info;
	if ( uname ( &info ) != 0 ) return false;
	release = info.release;
	return true;
}

//----------------------------------------------------------------//
bool ReadMemoryInfo ( std::string& text ) {
	return USProcessMemory::ReadStatusTable ( "/proc/meminfo", text );
}

//----------------------------------------------------------------//
bool ReadRandomBytes ( void* buffer, size_t size ) {
	u8* bytes = static_cast < u8* >( buffer );
	while ( size > 0 ) {
		// getrandom may give fewer bytes than asked for: if 10 of 16 arrive, the next round asks
		// for the other 6. A size of zero succeeds without a call.
		ssize_t count = getrandom ( bytes, size, 0 );
		if ( count < 0 ) {
			// A signal broke in before any bytes came, so the same request is made again.
			if ( errno == EINTR ) continue;
			return false;
		}
		bytes += count;
		size -= ( size_t )count;
	}
	return true;
}

// The entries are matched to the struct's members by position. Several share a signature, so
// swapping ReadHostName and ReadNodeName, say, would still compile.
const USSystemSource sPlatform = {
	ReadHostName,
	ReadNodeName,
	ReadHostAddress,
	ReadHardwareAddress,
	ReadHomeFolder,
	ReadKernelRelease,
	ReadMemoryInfo,
	ReadRandomBytes,
};

} // namespace

//----------------------------------------------------------------//
const USSystemSource& USSystemInfo::PlatformSource () {
	// The table is constant and lives as long as the program, so the reference stays valid.
	return sPlatform;
}
