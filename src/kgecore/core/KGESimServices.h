#ifndef KGE_SIM_SERVICES_H
#define KGE_SIM_SERVICES_H

#include "uslscore/thread/USTaskThread.h"

//================================================================//
// KGESimServices
//================================================================//
// What code below the simulation asks of the current context's simulation
// (its worker threads and clock) without including it. The simulation
// registers how it is found when it is made; Current answers null while the
// context has none.
class KGESimServices {
public:

	typedef KGESimServices* ( *Finder )();

private:

	static Finder       sFinder;

public:

	//----------------------------------------------------------------//
	static KGESimServices* Current      () { return sFinder ? sFinder () : nullptr; }
	static void         SetFinder       ( Finder finder ) { sFinder = finder; }

	virtual USTaskThread& GetDataIOThread () = 0;
	virtual USTaskThread& GetTaskThread () = 0;
	virtual double      GetSimTime      () const = 0;

protected:

	~KGESimServices () = default;
};

#endif
