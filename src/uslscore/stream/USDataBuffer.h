#ifndef US_DATA_BUFFER_H
#define US_DATA_BUFFER_H

#include "uslscore/util/USLeanArray.h"
#include "uslscore/thread/USMutex.h"
#include "zlcore/ZLSaveTicket.h"
#include "zlcore/zl_types.h"

class USStreamReader;
class USStreamWriter;

//================================================================//
// USDataBuffer
//================================================================//
// A block of bytes behind a lock, so one thread may fill or transform it while
// another reads it. Every operation that fails leaves the bytes as they were.
class USDataBuffer {
public:

	// The key Salt uses when a caller gives none, until SetDefaultSaltKey changes it.
	static constexpr u32 DEFAULT_SALT_KEY = 0x4b47452a;

	// The owning byte array, able to hand its storage over without copying.
	class Bytes : public USLeanArray < u8 > {
	public:
		// Empties the array and takes room for size bytes; false, with the
		// array empty, when the memory is not there (no exception is thrown).
		bool        Allocate            ( u32 size );
		void        Forget              ();
		void        Swap                ( Bytes& other );
	};

private:

	USMutex         mMutex;
	Bytes           mBytes;

public:

	//----------------------------------------------------------------//
	USDataBuffer                    () = default;
	USDataBuffer                    ( const USDataBuffer& ) = delete;
	USDataBuffer& operator =        ( const USDataBuffer& ) = delete;
	virtual ~USDataBuffer           ();

	bool            Base64Decode        ();
	bool            Base64Encode        ();
	void            Clear               ();
	// The bytes become the reader's output over them; false, with the bytes
	// kept, when the reader could not decode them in full.
	bool            Decode              ( USStreamReader& reader );
	bool            Deflate             ( int level, int windowBits );
	// Forgets the bytes without freeing them: the caller holding them from Lock takes them over.
	void            Detach              ();
	bool            Encode              ( USStreamWriter& writer );
	bool            Inflate             ( int windowBits );
	// False, with the bytes kept, unless the whole file was read.
	bool            Load                ( const char* filename );
	// Holds the lock until Unlock.
	void            Lock                ( void** bytes, u32* size );
	void            Reserve             ( u32 size );
	// Writes a file of its own beside the target and renames it over the
	// target only once every byte is on the disk, so a failed save loses
	// nothing and says why in a line (USFileStream::OpenSave). True once the
	// file holds the bytes, or a save of it asked later took their place
	// first. The ticket is the save's place in the order of saves: taken
	// now, unless it was asked before (ZLSaveTicket).
	bool            Save                ( const char* filename, ZLSaveTicket ticket = ZLSaveTicket::Take ());
	void            SetBytes            ( const void* bytes, u32 size );
	void            Unlock              ();

	// XORs every whole 32-bit little-endian word with the key; 1 to 3 trailing bytes stay.
	void            Salt                ( u32 key );
	void            Salt                ();

	static u32      GetDefaultSaltKey   ();
	static void     SetDefaultSaltKey   ( u32 key );
};

#endif
