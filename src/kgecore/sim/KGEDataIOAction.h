#ifndef KGE_DATA_IO_ACTION_H
#define KGE_DATA_IO_ACTION_H

#include "kgecore/sim/KGEAction.h"
#include "uslscore/stream/USAskedSave.h"

#include <memory>

class KGEDataBuffer;
class USDataIOTask;

//================================================================//
// KGEDataIOAction
//================================================================//
// Loads a file into a data buffer, or saves the buffer, on the simulation's
// "IO Thread": the task starts at the action's first update, the callback
// gets the buffer once the task is published, and the action stops at the
// update after that. A task out holds the action, and so the buffer, until
// it is published or dropped. A save writes the bytes the buffer held when
// it was asked for, whatever the script does with the buffer meanwhile, and
// takes its place among the saves of its file then: one asked after it that
// lands first stays (ZLSaveTicket). A file operation on the file asked after
// it (a rename, a removal, a copy) comes after it. However the game ends, a
// save asked for is written before, or named in a line as lost. A save whose
// action is stopped before its first update is given up.
class KGEDataIOAction :
	public KGEAction {
public:

	enum {
		STATE_IDLE,
		STATE_LOAD,
		STATE_SAVE,
		STATE_BUSY,
		STATE_DONE,
	};

private:

	std::string                         mFilename;
	KGELuaSharedPtr < KGEDataBuffer >   mData;
	std::shared_ptr < USAskedSave >     mSave;      // a save's bytes as the buffer held them when it was asked for
	KGELuaMemberRef                     mOnFinish;
	u32                                 mState = STATE_IDLE;

	//----------------------------------------------------------------//
	void            Finish                  ( USDataIOTask* task );
	void            StartTask               ();

	//----------------------------------------------------------------//
	static int      _setCallback            ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEDataIOAction )

	//----------------------------------------------------------------//
	void            OnStop                  () override;
	void            OnUpdate                ( float step ) override;
	bool            IsDone                  () override;

	u32             GetState                () const { return this->mState; }
	// Only an idle action takes a file and a buffer.
	void            Init                    ( const char* filename, KGEDataBuffer* data );
	void            StartLoad               ();
	void            StartSave               ();
	// The game ends, however it ends: every save asked for and not given up
	// is written first.
	static void     WriteAskedSaves         ();

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEDataIOAction         ();
	                ~KGEDataIOAction        () override;
};

#endif
