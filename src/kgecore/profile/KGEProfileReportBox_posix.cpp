/*
 * Reads the process's whole /proc/self/status text and lets ParseWorkingSet extract the figure,
 * returning false when the file cannot be opened.
 */
#include "kgecore/profile/KGEProfileReportBox.h"

#include <fstream>
#include <sstream>

//----------------------------------------------------------------//
bool KGEProfileReportBox::GetWorkingSetMB ( u32& megabytes ) {

	std::ifstream file ( "/proc/self/status" );
	if ( !file ) return false;
	std::stringstream text;
	text << file.rdbuf ();
	return ParseWorkingSet ( text.str (), megabytes );
}
