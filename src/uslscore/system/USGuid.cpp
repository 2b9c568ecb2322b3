/*
 * Makes a random GUID by drawing 16 bytes from the system, stamping the version and variant bits
 * into them and printing them as hex with dashes.
 */
#include "uslscore/system/USGuid.h"
#include "uslscore/system/USSystemInfo.h"

#include <cstdio>
#include <stdexcept>

//================================================================//
// USGuid
//================================================================//

//----------------------------------------------------------------//
std::string USGuid::GenerateRandom () {

	u8 bytes [ 16 ];
	if ( !USSystemInfo::GetRandomBytes ( bytes, sizeof ( bytes ))) {
		throw std::runtime_error ( RANDOM_FAILURE );
	}
	// Byte 6 keeps its low four bits under a high digit of 4, and byte 8 ends up between 0x80 and
	// 0xBF: two bytes of 0xFF become 0x4F and 0xBF.
	bytes [ 6 ] = ( u8 )(( bytes [ 6 ] & 0x4F ) | 0x40 );
	bytes [ 8 ] = ( u8 )(( bytes [ 8 ] & 0xBF ) | 0x80 );

	std::string text;
	text.reserve ( 36 );
	for ( u32 i = 0; i < sizeof ( bytes ); ++i ) {
		char hex [ 3 ];
		snprintf ( hex, sizeof ( hex ), "%02x", bytes [ i ]);
		text += hex;
		if ( i == 3 || i == 5 || i == 7 || i == 9 ) {
			text += '-';
		}
	}
	return text;
}

//----------------------------------------------------------------//
std::string USGuid::GetMACAddressStub () {
	return "000000000000";
}
