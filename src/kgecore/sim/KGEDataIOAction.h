#ifndef KGE_DATA_IO_ACTION_H
#define KGE_DATA_IO_ACTION_H

#include "kgecore/sim/KGEAction.h"
#include "uslscore/stream/USDataBuffer.h"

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
// lands first stays (ZLSaveTicket). A save asked for is written, or named in
// a line as lost, also when the game ends for want of memory before the
// action's next update.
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
	USDataBuffer                        mSaved;     // the bytes a save writes, as the buffer held them when it was asked for
	ZLSaveTicket                        mTicket;    // the save's place in the order of saves, taken when it was asked for
	KGELuaMemberRef                     mOnFinish;
	u32                                 mState = STATE_IDLE;
	USLinkedList < KGEDataIOAction* >::Node mAskedLink { this };    // in the simulation's asked saves

	//----------------------------------------------------------------//
	void            Finish                  ( USDataIOTask* task );
	void            StartTask               ();

	//----------------------------------------------------------------//
	static int      _setCallback            ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEDataIOAction )

	//----------------------------------------------------------------//
	void            OnUpdate                ( float step ) override;
	bool            IsDone                  () override;

	u32             GetState                () const { return this->mState; }
	// Only an idle action takes a file and a buffer.
	void            Init                    ( const char* filename, KGEDataBuffer* data );
	void            StartLoad               ();
	void            StartSave               ();
	// The game cannot go on: every save asked for is written before it ends.
	static void     WriteAskedSaves         ();

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEDataIOAction         ();
	                ~KGEDataIOAction        () override;
};

#endif
