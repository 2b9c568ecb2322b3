#ifndef US_BASE64_WRITER_H
#define US_BASE64_WRITER_H

#include "uslscore/stream/USStreamWriter.h"

//================================================================//
// USBase64Writer
//================================================================//
// Writes base64 text for the bytes written to it; closing writes the last,
// padded group.
class USBase64Writer : public USStreamWriter {
private:

	u8          mGroup [ 3 ];

	bool        WriteGroup          ( u32 count );

public:

	//----------------------------------------------------------------//
	USBase64Writer              () = default;
	~USBase64Writer             () override;

	void        Close               () override;
	bool        Open                ( USStream* stream ) override;

	u32         WriteBytes          ( const void* buffer, u32 size ) override;
};

#endif
