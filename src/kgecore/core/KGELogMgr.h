#ifndef KGE_LOG_MGR_H
#define KGE_LOG_MGR_H

#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/core/KGELogFormat.h"
#include "kgecore/lua/KGELuaClass.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

struct ZLFile;

//================================================================//
// KGELogMgr
//================================================================//
// The context's log: leveled lines to the log hook, standard output and an
// optional log file, the table of numbered messages, and the switch for the
// type-letter check of Lua bindings.
class KGELogMgr :
	public KGEGlobalClass < KGELogMgr, KGELuaObject > {
private:

	struct Message {
		u32             mLevel;
		std::string     mFormat;
	};

	std::map < u32, Message >   mMessages;
	u32                         mLevel = LOG_STATUS;
	FILE*                       mFile = stdout;
	ZLFile*                     mLogFile = nullptr;     // the open log file, through the file layer
	std::string                 mFileName;              // the open log file's, as the script named it
	bool                        mIsFileOpen = false;
	bool                        mFileRefused = false;   // a line was refused by the open log file: said once
	bool                        mTypeCheckLuaParams = true;

	//----------------------------------------------------------------//
	void            WriteToFile             ( const char* line );

	//----------------------------------------------------------------//
	static int      _closeFile              ( lua_State* L );
	static int      _isDebugBuild           ( lua_State* L );
	static int      _log                    ( lua_State* L );
	static int      _openFile               ( lua_State* L );
	static int      _registerLogMessage     ( lua_State* L );
	static int      _setLogLevel            ( lua_State* L );
	static int      _setTypeCheckLuaParams  ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGELogMgr )

	enum {
		LOG_NONE,
		LOG_ERROR,
		LOG_WARNING,
		LOG_STATUS,
	};

	static constexpr size_t STACK_LINE_SIZE = 256;
	static constexpr const char* SEPARATOR = "----------------------------------------------------------------\n";

	//----------------------------------------------------------------//
	// lines
	void            PrintIfLevelV           ( u32 level, const char* format, va_list args );
	void            PrintV                  ( const char* format, va_list args );

	// entry points for the rest of the engine; each drops the line without a
	// log manager. LogForState is for a binding's errors: with a state the
	// line goes, like a numbered message, to the host's error report with
	// the Lua traceback.
	static void     Log                     ( u32 level, const char* format, ... ) __attribute__ (( format ( printf, 2, 3 )));
	static void     LogForState             ( lua_State* state, u32 level, const char* format, ... ) __attribute__ (( format ( printf, 3, 4 )));
	static void     LogForStateV            ( lua_State* state, u32 level, const char* format, va_list args );
	static void     Print                   ( const char* format, ... ) __attribute__ (( format ( printf, 1, 2 )));

	// The process-wide hook that hears every line, without its newline, before
	// it is printed (the development build's debugger forwards them); it lives
	// in the host's callback record. Null removes it; answers the one replaced.
	typedef KGEHostCallbacks::LogLineFunc LogHook;
	static LogHook  SetLogHook              ( LogHook hook );

	template < typename... ARGS >
	static void LogMessage ( lua_State* state, u32 id, ARGS... args ) {
		KGELogMgr* logMgr = KGEGlobals::Find < KGELogMgr >();
		if ( logMgr ) {
			logMgr->LogMessageArgs ( state, id, args... );
		}
	}

	template < typename... ARGS >
	static void LogMessageAlways ( lua_State* state, u32 id, ARGS... args ) {
		KGELogMgr* logMgr = KGEGlobals::Get < KGELogMgr >();
		if ( logMgr ) {
			logMgr->LogMessageArgs ( state, id, args... );
		}
	}

	template < typename... ARGS >
	void LogMessageArgs ( lua_State* state, u32 id, ARGS... args ) {
		const KGELogArg list [] = { KGELogArg ( args )..., KGELogArg () };
		this->LogMessageV ( state, id, list, ( u32 )sizeof... ( ARGS ));
	}

	// messages
	const char*     GetMessageFormat        ( u32 id ) const;
	bool            IsFormatAllowed         ( u32 id, const char* format ) const;
	void            LogMessageV             ( lua_State* state, u32 id, const KGELogArg* args, u32 count );
	void            RegisterMessage         ( u32 id, u32 level, const char* format );
	void            Report                  ( lua_State* state, const std::string& text );

	// log file
	void            CloseFile               ();
	FILE*           GetFile                 () const { return this->mFile; }
	bool            IsFileOpen              () const { return this->mIsFileOpen; }
	// A file that cannot be opened is said in a line, and so is the first
	// line the open file refuses (a full disk refuses the later ones too).
	bool            OpenFile                ( const char* filename );

	// settings
	u32             GetLogLevel             () const { return this->mLevel; }
	bool            IsTypeCheckLuaParams    () const { return this->mTypeCheckLuaParams; }
	void            SetLogLevel             ( u32 level ) { this->mLevel = level; }
	void            SetTypeCheckLuaParams   ( bool check ) { this->mTypeCheckLuaParams = check; }

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGELogMgr               ();
	                ~KGELogMgr              () override;
};

#endif
