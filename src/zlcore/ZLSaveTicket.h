#ifndef ZL_SAVE_TICKET_H
#define ZL_SAVE_TICKET_H

#include "zlcore/zl_types.h"

#include <string>

//================================================================//
// ZLSaveTicket
//================================================================//
// A save's place in the order in which the process's saves were asked,
// taken when it is asked: a background save's when the script asks for it,
// not when its thread gets to it. A save puts its file in the target's place
// only while no save of that target asked after it has done so, so the later
// asked stays whichever finishes last. Held from the asking to the end of
// the save; a ticket given back (or gone) holds no place.
class ZLSaveTicket {
private:

	u64     mNumber = 0;    // 0: no place

public:

	//----------------------------------------------------------------//
	ZLSaveTicket                    () = default;
	ZLSaveTicket                    ( ZLSaveTicket&& other );
	ZLSaveTicket& operator =        ( ZLSaveTicket&& other );
	ZLSaveTicket                    ( const ZLSaveTicket& ) = delete;
	ZLSaveTicket& operator =        ( const ZLSaveTicket& ) = delete;
	~ZLSaveTicket                   ();

	// Renames the file over the target (an absolute path without links),
	// unless a save of the target asked later has already landed there: then
	// the file stays where it is and superseded is set. False, with errno,
	// when the rename fails. A ticket that holds no place is in no order: it
	// lands, and supersedes nothing.
	bool            Land            ( const std::string& file, const std::string& target, bool& superseded );
	void            Release         ();
	// Whether a save of the target asked after this one has landed there.
	bool            IsSuperseded    ( const std::string& target ) const;

	// Renames the file over the target (an absolute path without links) as a
	// save asked and landed at once: no save asked before lands over it.
	// False, with errno, when the rename fails.
	static bool             Replace     ( const std::string& file, const std::string& target );
	static ZLSaveTicket     Take        ();
	// The name the order knows the file at the path (absolute) by: its
	// folder's own path, links resolved, so that every name of a file keeps
	// the order of its saves. The path as it is while its folder is missing.
	static std::string      TargetOf    ( const std::string& path );
};

#endif
