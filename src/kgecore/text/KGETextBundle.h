#ifndef KGE_TEXT_BUNDLE_H
#define KGE_TEXT_BUNDLE_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USLeanArray.h"

class USDataBuffer;

//================================================================//
// KGETextBundle
//================================================================//
// Translated strings from a compiled gettext message catalogue, looked up
// through the catalogue's hash table; what it doesn't hold comes back as
// asked. The catalogue is a private copy, checked where it is read: every
// table, hash word and string must lie inside it, so a damaged catalogue
// fails to load or to translate and is never read beyond its end.
class KGETextBundle :
	public virtual KGELuaObject {
public:

	static constexpr u32 MAGIC = 0x950412de;
	static constexpr u32 MAGIC_SWAPPED = 0xde120495;
	static constexpr u32 HEADER_SIZE = 28;
	// Double hashing steps by 1 + h mod (S - 2): smaller tables have no step.
	static constexpr u32 MIN_HASH_SIZE = 3;

private:

	USLeanArray < u8 >  mData;
	bool            mSwapped = false;
	u32             mNumStrings = 0;
	u32             mSourcesOffset = 0;
	u32             mTranslationsOffset = 0;
	u32             mHashSize = 0;
	u32             mHashOffset = 0;

	//----------------------------------------------------------------//
	const char*     GetString               ( u32 table, u32 index ) const;
	u32             ReadWord                ( u32 offset ) const;

	//----------------------------------------------------------------//
	static int      _load                   ( lua_State* L );
	static int      _lookup                 ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGETextBundle )

	//----------------------------------------------------------------//
	void            Clear                   ();
	// -1 when the key is not found, or the catalogue can't be read there.
	s32             FindEntry               ( const char* key ) const;
	// The string of an entry; null when the entry or its string lies outside the catalogue.
	const char*     GetSource               ( u32 index ) const { return this->GetString ( this->mSourcesOffset, index ); }
	const char*     GetTranslation          ( u32 index ) const { return this->GetString ( this->mTranslationsOffset, index ); }
	static u32      HashPJW                 ( const char* key );
	bool            IsLoaded                () const { return this->mData.Size () > 0; }
	bool            LoadBuffer              ( USDataBuffer& buffer );
	bool            LoadFile                ( const char* path );
	// The translation, or null when there is none.
	const char*     Translate               ( const char* key ) const;

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGETextBundle           ();
	                ~KGETextBundle          () override;
};

#endif
