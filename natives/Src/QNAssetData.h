#ifndef QN_ASSET_DATA_H
#define QN_ASSET_DATA_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/thread/USTask.h"
#include "uslscore/thread/USThreadPool.h"

#include <atomic>
#include <string>

class QNPayloadReader;

//================================================================//
// QNAssetData
//================================================================//
// What the animation and rig data (QNAnimData, QNRigData) share: one load
// of one file on the simulation's "IO Thread", the load state, the native
// load operations and the five Lua methods. The IO thread reads, inflates
// and parses the file into plain data and hands the outcome over through
// one flag. The engine objects made of that data (curves, vertex formats
// and buffers) are made on the main thread, by each class's OnLoadFinished,
// when the main thread settles the load: the first time it looks at it
// after the parse (a Lua method, a native accessor, a wait, or the next
// frame's publishing at the latest). Making them registers them with the
// Lua runtime and the graphics device, which only the main thread touches.
// The hold that keeps the object alive during the load is given back on the
// main thread too.
class QNAssetData :
	public virtual KGELuaObject {
public:

	enum {
		STATE_CREATED,
		STATE_LOADING,      // asked for; the IO thread reads and parses
		STATE_LOADED,
		STATE_FAILED,
	};

private:

	enum {
		PARSE_PENDING,
		PARSE_SUCCEEDED,
		PARSE_FAILED,
	};

	class AsyncPublishTask;
	class AsyncLoadTask_LoadData;

	u32                 mState = STATE_CREATED;     // the main thread's
	std::atomic < u32 > mParse { PARSE_PENDING };   // the IO thread's hand-over
	std::string         mParseError;                // written before mParse
	std::string         mFilename;
	// The read and parse, which the IO thread's task claims; a wait waits
	// for it to finish.
	USThreadPool::Ticket mRead;

	//----------------------------------------------------------------//
	void            Fail                    ( const char* format, ... ) __attribute__ (( format ( printf, 2, 3 )));
	void            FailRead                ( const char* cause );
	void            OnReadFinished          ( AsyncLoadTask_LoadData* task );
	void            OnLoadPublished         ( AsyncPublishTask* task );
	void            ReadFile                ( const std::string& path );
	void            RunRead                 ( const std::string& path );
	void            Settle                  ();

	//----------------------------------------------------------------//
	static int      _isLoaded               ( lua_State* L );
	static int      _load                   ( lua_State* L );
	static int      _loadAsync              ( lua_State* L );
	static int      _loadSucceeded          ( lua_State* L );
	static int      _sync                   ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	// The file's magic and the most its payload may inflate to.
	virtual u32     GetFileMagic            () const = 0;
	virtual u32     GetMaxPayloadSize       () const = 0;
	// The completion of a successful load, on the main thread, once: the
	// engine objects made of the parsed data. The object counts as loaded
	// from its return on.
	virtual void    OnLoadFinished          () = 0;
	// On the IO thread: parses the payload into the object's plain data,
	// leaving it untouched when the reader fails.
	virtual void    ReadPayload             ( QNPayloadReader& reader ) = 0;

public:

	//----------------------------------------------------------------//
	// Main thread only, as are the other operations.
	const std::string&  GetFilename         () const { return this->mFilename; }
	u32             GetState                ();
	bool            IsLoaded                ();
	// The failure was named in its log line: what is asked of the object
	// afterwards is refused without a line of its own.
	bool            IsLoadFailed            ();
	bool            IsLoadSucceeded         ();
	// Starts the load; an object loads once, so a later request is refused.
	void            LoadAsync               ( const char* path );
	// Blocks until the load has finished; whether it succeeded. An object
	// asked for no load answers false at once.
	bool            WaitForLoad             ();

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                QNAssetData             ();
	                ~QNAssetData            () override;
};

#endif
