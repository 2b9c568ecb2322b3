#include "Host.h"

// Both builds start here; failed assertions and runtime errors already report
// on standard error, so there is no error mode to set.
int main ( int argc, char** argv ) {
	return HostMain ( argc, argv );
}
