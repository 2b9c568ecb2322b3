#ifndef US_GUID_H
#define US_GUID_H

#include <string>

//================================================================//
// USGuid
//================================================================//
class USGuid {
public:

	static constexpr const char* RANDOM_FAILURE = "system failed to generate random data.";

	// A version 4 GUID as 36 lower-case characters in the 8-4-4-4-12 form.
	// Throws std::runtime_error when the system's random source fails.
	static std::string  GenerateRandom          ();
	// The network adapters' hardware addresses are not reported.
	static std::string  GetMACAddressStub       ();
};

#endif
