#ifndef ZL_SAVE_TICKET_H
#define ZL_SAVE_TICKET_H

#include "zlcore/zl_types.h"

#include <memory>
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
// The file operations a script asks (rename, remove, copy, a folder's
// removal) come after the saves asked before them: what they read, move or
// reach into is first given the bytes of those saves (Settle), and what they
// replace takes the place of those saves (Replace).
class ZLSaveTicket {
public:

	// A save written later, on whichever thread gets to it first: its own
	// task, or the thread of a file operation that must come after it. Write
	// writes it, or waits while another thread does; once written (or given
	// up) it writes nothing more. It holds its ticket, and says in a line
	// why it was not saved.
	class Deferred {
	public:
		virtual void    Write           () = 0;
	protected:
		~Deferred () = default;
	};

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
	bool            IsHeld          () const { return this->mNumber != 0; }
	void            Release         ();
	// Whether a save of the target asked after this one has landed there.
	bool            IsSuperseded    ( const std::string& target ) const;

	// Renames the file over the target (an absolute path without links) as a
	// save asked and landed at once: no save asked before lands over it.
	// False, with errno, when the rename fails.
	static bool             Replace     ( const std::string& file, const std::string& target );
	// Before a file operation on the path (taken from the working folder):
	// the deferred saves asked before now of any file in it, were it a
	// folder, are written, and those of the path itself when the operation
	// reads or moves it (itself), not when it replaces it. On the caller's
	// thread, in the order asked; one that another thread is writing is
	// waited for.
	static void             Settle      ( const char* path, bool itself );
	// Every deferred save asked and not yet written is written, as Settle
	// writes them: the process ends.
	static void             SettleAll   ();
	static ZLSaveTicket     Take        ();
	// A ticket for a deferred save of the target (TargetOf), which holds it.
	static ZLSaveTicket     TakeDeferred    ( const std::string& target, const std::weak_ptr < Deferred >& save );
	// The name the order knows the file at the path (absolute) by: its
	// folder's own path, links resolved, so that every name of a file keeps
	// the order of its saves. While its folder is missing, the nearest
	// folder above it that is there is resolved.
	static std::string      TargetOf    ( const std::string& path );
};

#endif
