#ifndef US_STREAM_WRITER_H
#define US_STREAM_WRITER_H

#include "uslscore/USStream.h"

//================================================================//
// USStreamWriter
//================================================================//
// Encodes into another stream (not owned) while writing; closing completes the output.
class USStreamWriter : public USStream {
public:

	virtual void    Close       () = 0;
	// True once the output refused bytes or the encoder failed.
	virtual bool    HasFailed   () const { return false; }
	virtual bool    Open        ( USStream* stream ) = 0;
};

#endif
