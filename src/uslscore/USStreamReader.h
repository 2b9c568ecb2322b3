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
	virtual bool    Open        ( USStream* stream ) = 0;
};

#endif
