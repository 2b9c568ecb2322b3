#ifndef US_STREAM_READER_H
#define US_STREAM_READER_H

#include "uslscore/USStream.h"

//================================================================//
// USStreamReader
//================================================================//
// Decodes another stream (not owned) while reading from it.
class USStreamReader : public USStream {
public:

	virtual void    Close       () = 0;
	// True once the input could not be decoded in full: the data read so far is
	// all there is.
	virtual bool    HasFailed   () const { return false; }
	virtual bool    Open        ( USStream* stream ) = 0;
};

#endif
