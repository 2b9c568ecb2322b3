/*
 * Copies a message catalogue into memory, checks its layout once, then answers lookups straight
 * from that copy. A load fills the offsets and sizes from the header, and lookups rely on them: a
 * key is hashed, its slots are probed for an entry number, and the same number picks the
 * translation from a parallel table. Each word passes through one reader that handles byte order
 * and bounds. A failed load leaves the bundle empty, so later lookups find nothing. The Lua
 * functions wrap these steps and fall back to the key itself.
 */
#include "kgecore/text/KGETextBundle.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/core/KGELogMgr.h"

#include <cstring>

namespace {

//----------------------------------------------------------------//
u32 SwapWord ( u32 word ) {
	// Reverses the four bytes: 0x950412de becomes 0xde120495.
	return ( word >> 24 ) | (( word >> 8 ) & 0xff00 ) | (( word << 8 ) & 0xff0000 ) | ( word << 24 );
}

//----------------------------------------------------------------//
// Whether count items of itemSize bytes from the offset fit in size bytes.
bool Fits ( u32 offset, u32 count, u32 itemSize, u32 size ) {
	// The sum is taken in 64 bits because the values come from the file: offset 0xfffffffc plus 4
	// would wrap to 0 in 32 bits and seem to fit.
	return ( u64 )offset + ( u64 )count * itemSize <= size;
}

} // namespace

//================================================================//
// KGETextBundle
//================================================================//

//----------------------------------------------------------------//
void KGETextBundle::Clear () {

	this->mData.Clear ();
	this->mSwapped = false;
	this->mNumStrings = 0;
	this->mSourcesOffset = 0;
	this->mTranslationsOffset = 0;
	this->mHashSize = 0;
	this->mHashOffset = 0;
}

//----------------------------------------------------------------//
// Double hashing over the slots; a word naming no string ends the search.
s32 KGETextBundle::FindEntry ( const char* key ) const {

	// A loaded bundle has at least MIN_HASH_SIZE slots, so neither remainder below divides by
	// zero.
	if ( !this->IsLoaded () || !key ) return -1;

	u32 size = this->mHashSize;
	u32 hash = HashPJW ( key );
	u32 start = hash % size;
	// The step lies between 1 and size - 2, so each probe moves to another slot. With size 7 and
	// hash 23, start is 2 and step is 4, giving slots 2, 6, 3, 0, 4, 1, 5.
	u32 step = 1 + ( hash % ( size - 2 ));

	u32 slot = start;
	for ( u32 probe = 0; probe < size; ++probe ) {
		u32 word = this->ReadWord ( this->mHashOffset + 4 * slot );
		// Slots number the strings from 1, leaving 0 for an empty slot; hence the word - 1 below.
		if (( word == 0 ) || ( word > this->mNumStrings )) return -1;
		const char* source = this->GetSource ( word - 1 );
		// An unreadable source doesn't end the search; the probe goes on to the next slot.
		if ( source && ( strcmp ( source, key ) == 0 )) return ( s32 )( word - 1 );
		slot = ( u32 )((( u64 )slot + step ) % size );
		// When step and size share a factor the probe circles early: size 9 with step 3 comes back
		// after three slots.
		if ( slot == start ) break;
	}
	return -1;
}

//----------------------------------------------------------------//
// A string ends with its NUL byte inside the catalogue.
const char* KGETextBundle::GetString ( u32 table, u32 index ) const {

	if ( index >= this->mNumStrings ) return nullptr;
	// A table entry is two words, the length and then the offset; only the offset is read, 4 bytes
	// in.
	u32 offset = this->ReadWord ( table + 8 * index + 4 );
	u32 size = this->mData.Size ();
	if ( offset >= size ) return nullptr;

	const char* text = reinterpret_cast < const char* >( this->mData.Data ()) + offset;
	// The result points into the copy, so it is valid only until the next Clear or load.
	return memchr ( text, 0, size - offset ) ? text : nullptr;
}

//----------------------------------------------------------------//
// The hashpjw function of the gettext catalogues.
u32 KGETextBundle::HashPJW ( const char* key ) {

	u32 hash = 0;
	// Bytes are taken unsigned, so UTF-8 bytes above 0x7f add to the hash instead of subtracting
	// from it.
	for ( const u8* c = reinterpret_cast < const u8* >( key ); *c; ++c ) {
		hash = ( hash << 4 ) + *c;
		u32 high = hash & 0xf0000000;
		if ( high ) {
			hash ^= high >> 24;
			// Clears the top four bits once they are folded into bits 4 to 7, so the next shift
			// loses nothing.
			hash ^= high;
		}
	}
	return hash;
}

//----------------------------------------------------------------//
KGETextBundle::KGETextBundle () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGETextBundle::~KGETextBundle () {
	this->Clear ();
}

//----------------------------------------------------------------//
// The header and the three tables must lie inside the copy, and the hash
// table needs room to step; strings are checked when they are read.
bool KGETextBundle::LoadBuffer ( USDataBuffer& buffer ) {

	this->Clear ();

	void* bytes = nullptr;
	u32 size = 0;
	buffer.Lock ( &bytes, &size );
	if ( size ) {
		this->mData.Resize ( size );
		memcpy ( this->mData.Data (), bytes, size );
	}
	buffer.Unlock ();

	u32 loaded = this->mData.Size ();
	if ( loaded < HEADER_SIZE ) {
		this->Clear ();
		return false;
	}

	u32 magic = this->ReadWord ( 0 );
	// Clear left the flag false, so the magic was read in native order; the header reads below
	// depend on it being set first.
	this->mSwapped = magic == MAGIC_SWAPPED;
	bool valid = ( magic == MAGIC ) || this->mSwapped;
	if ( valid ) {
		this->mNumStrings = this->ReadWord ( 8 );
		this->mSourcesOffset = this->ReadWord ( 12 );
		this->mTranslationsOffset = this->ReadWord ( 16 );
		this->mHashSize = this->ReadWord ( 20 );
		this->mHashOffset = this->ReadWord ( 24 );
		valid = ( this->mHashSize >= MIN_HASH_SIZE ) &&
			Fits ( this->mSourcesOffset, this->mNumStrings, 8, loaded ) &&
			Fits ( this->mTranslationsOffset, this->mNumStrings, 8, loaded ) &&
			Fits ( this->mHashOffset, this->mHashSize, 4, loaded );
	}
	if ( !valid ) {
		this->Clear ();
	}
	return valid;
}

//----------------------------------------------------------------//
bool KGETextBundle::LoadFile ( const char* path ) {

	this->Clear ();
	if ( !path ) return false;

	USDataBuffer buffer;
	if ( !buffer.Load ( path )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGETextBundle: cannot read '%s'", path );
		return false;
	}
	if ( !this->LoadBuffer ( buffer )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGETextBundle: '%s' is no message catalogue: its header or tables are missing or out of the file", path );
		return false;
	}
	return true;
}

//----------------------------------------------------------------//
// Callers keep the offset inside the copy; a word beyond it reads as 0.
u32 KGETextBundle::ReadWord ( u32 offset ) const {

	if ( !Fits ( offset, 1, 4, this->mData.Size ())) return 0;
	u32 word;
	// Copied bytewise, as an offset from the file need not be aligned.
	memcpy ( &word, this->mData.Data () + offset, 4 );
	return this->mSwapped ? SwapWord ( word ) : word;
}

//----------------------------------------------------------------//
const char* KGETextBundle::Translate ( const char* key ) const {

	s32 index = this->FindEntry ( key );
	return index >= 0 ? this->GetTranslation (( u32 )index ) : nullptr;
}

//================================================================//
// KGETextBundle: Lua
//================================================================//

//----------------------------------------------------------------//
void KGETextBundle::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "load",               _load },
		{ "lookup",             _lookup },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: ok = bundle:load ( buffer or path )
// Anything else empties the bundle and answers false.
int KGETextBundle::_load ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBundle, "U" )

	KGEDataBuffer* buffer = state.GetObjectArg < KGEDataBuffer >( 2, false );
	bool loaded = false;
	if ( buffer ) {
		loaded = self->LoadBuffer ( *buffer );
	}
	else if ( state.IsOfType ( 2, LUA_TSTRING )) {
		loaded = self->LoadFile ( state.FileNameOr ( 2, "" ));
	}
	else {
		self->Clear ();
	}
	state.PushBool ( loaded );
	return 1;
}

//----------------------------------------------------------------//
// lua: text, found = bundle:lookup ( key )
int KGETextBundle::_lookup ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextBundle, "US" )

	if ( !state.IsOfType ( 2, LUA_TSTRING )) {
		state.PushNil ();
		return 1;
	}
	const char* key = state.ValueOr < const char* >( 2, "" );
	const char* translation = self->Translate ( key );
	state.PushString ( translation ? translation : key );
	// Tells a translation equal to its key from a missing one.
	state.PushBool ( translation != nullptr );
	return 2;
}
