#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGEHostCallbacks.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "zlcore/zl_file.h"
#include "zlcore/zl_mem.h"

#include <cerrno>
#include <cstring>

namespace {

//----------------------------------------------------------------//
// Runs a formatting entry point against the context's log manager, if any.
template < typename FUNC >
void WithLogMgr ( FUNC func ) {
	KGELogMgr* logMgr = KGEGlobals::Find < KGELogMgr >();
	if ( logMgr ) {
		func ( *logMgr );
	}
}

} // namespace

//================================================================//
// KGELogMgr
//================================================================//

//----------------------------------------------------------------//
void KGELogMgr::CloseFile () {

	if ( !this->mIsFileOpen ) return;

	zl_fflush ( this->mLogFile );
	zl_fclose ( this->mLogFile );
	this->mLogFile = nullptr;
	this->mFile = stdout;
	this->mIsFileOpen = false;
}

//----------------------------------------------------------------//
const char* KGELogMgr::GetMessageFormat ( u32 id ) const {
	auto it = this->mMessages.find ( id );
	return it == this->mMessages.end () ? nullptr : it->second.mFormat.c_str ();
}

//----------------------------------------------------------------//
bool KGELogMgr::IsFormatAllowed ( u32 id, const char* format ) const {
	return KGELogFormat::Matches ( format, KGELogMessages::ArgLetters ( id ));
}

//----------------------------------------------------------------//
KGELogMgr::KGELogMgr () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGELogMgr::~KGELogMgr () {
	this->CloseFile ();
}

//----------------------------------------------------------------//
void KGELogMgr::Log ( u32 level, const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	WithLogMgr ([ & ]( KGELogMgr& logMgr ) { logMgr.PrintIfLevelV ( level, format, args ); });
	va_end ( args );
}

//----------------------------------------------------------------//
// Goes the way of a numbered message: with a state, to the error report.
void KGELogMgr::LogForState ( lua_State* state, u32 level, const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	LogForStateV ( state, level, format, args );
	va_end ( args );
}

//----------------------------------------------------------------//
void KGELogMgr::LogForStateV ( lua_State* state, u32 level, const char* format, va_list args ) {

	KGELogMgr* logMgr = KGEGlobals::Find < KGELogMgr >();
	if ( !logMgr || level == LOG_NONE || level > logMgr->mLevel ) return;

	va_list measure;
	va_copy ( measure, args );
	int length = vsnprintf ( nullptr, 0, format, measure );
	va_end ( measure );
	std::string text ( length > 0 ? ( size_t )length : 0, '\0' );
	if ( length > 0 ) {
		vsnprintf ( &text [ 0 ], text.size () + 1, format, args );
	}
	logMgr->Report ( state, text );
}

//----------------------------------------------------------------//
void KGELogMgr::LogMessageV ( lua_State* state, u32 id, const KGELogArg* args, u32 count ) {

	if ( this->mLevel == LOG_NONE ) return;

	auto it = this->mMessages.find ( id );
	if ( it == this->mMessages.end () || it->second.mLevel > this->mLevel ) return;

	this->Report ( state, KGELogFormat::Format ( it->second.mFormat.c_str (), args, count ));
}

//----------------------------------------------------------------//
// Opened through the file layer as a save is, so the name follows the
// engine's working path and no special file is taken. Files opened for
// writing are never archive entries, so the C stream serves the reports that
// write to the log file.
bool KGELogMgr::OpenFile ( const char* filename ) {

	ZLFile* file = zl_fopen_write ( filename, "w" );
	if ( !file ) return false;
	KGE_ASSERT ( !file->mIsArchive );

	this->CloseFile ();
	this->mLogFile = file;
	this->mFile = file->mFile;
	this->mFileName = filename;
	this->mIsFileOpen = true;
	this->mFileRefused = false;
	zl_setvbuf ( file, nullptr, _IONBF, 0 );
	return true;
}

//----------------------------------------------------------------//
void KGELogMgr::Print ( const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	WithLogMgr ([ & ]( KGELogMgr& logMgr ) { logMgr.PrintV ( format, args ); });
	va_end ( args );
}

//----------------------------------------------------------------//
KGELogMgr::LogHook KGELogMgr::SetLogHook ( LogHook hook ) {
	LogHook previous = KGEHostCallbacks::Get ().mLogLine;
	KGEHostCallbacks::Get ().mLogLine = hook;
	return previous;
}

//----------------------------------------------------------------//
void KGELogMgr::PrintIfLevelV ( u32 level, const char* format, va_list args ) {
	if ( level <= this->mLevel ) {
		this->PrintV ( format, args );
	}
}

//----------------------------------------------------------------//
// Short lines are formatted on the stack; longer ones in a block of their own.
void KGELogMgr::PrintV ( const char* format, va_list args ) {

	va_list measure;
	va_copy ( measure, args );
	int length = vsnprintf ( nullptr, 0, format, measure );
	va_end ( measure );
	if ( length < 0 ) return;

	char stackLine [ STACK_LINE_SIZE ];
	size_t size = ( size_t )length + 2;
	char* line = size <= STACK_LINE_SIZE ? stackLine : ( char* )zl_malloc ( size );
	if ( !line ) return;

	va_list write;
	va_copy ( write, args );
	vsnprintf ( line, size, format, write );
	va_end ( write );

	KGEHostCallbacks::LogLineFunc hear = KGEHostCallbacks::Get ().mLogLine;
	if ( hear ) {
		hear ( line );
	}

	line [ length ] = '\n';
	line [ length + 1 ] = '\0';

	fputs ( line, stdout );
	fflush ( stdout );

	if ( this->mFile != stdout ) {
		this->WriteToFile ( line );
	}

	if ( line != stackLine ) {
		zl_free ( line );
	}
}

//----------------------------------------------------------------//
// The file's refusal goes to standard output alone, in the file layer's line.
void KGELogMgr::WriteToFile ( const char* line ) {

	if (( fputs ( line, this->mFile ) != EOF ) || this->mFileRefused ) return;
	this->mFileRefused = true;
	zl_refuse_write ( this->mFileName.c_str (), strerror ( errno ));
}

//----------------------------------------------------------------//
// With a state, the text goes to the host's error report (which adds the Lua
// traceback) after a separator on the ordinary route; without a report
// function it is printed like a line without a state.
void KGELogMgr::Report ( lua_State* state, const std::string& text ) {

	KGEHostCallbacks::ErrorTracebackFunc report = state ? KGEHostCallbacks::Get ().mErrorTraceback : nullptr;
	if ( !report ) {
		KGELogMgr::Print ( "%s", text.c_str ());
		return;
	}
	KGELogMgr::Print ( "%s", SEPARATOR );
	report ( text.c_str (), state, 0 );
}

//----------------------------------------------------------------//
void KGELogMgr::RegisterMessage ( u32 id, u32 level, const char* format ) {

	if ( !format || !format [ 0 ]) {
		this->mMessages.erase ( id );
		return;
	}
	Message& message = this->mMessages [ id ];
	message.mLevel = level;
	message.mFormat = format;
}

//================================================================//
// KGELogMgr: Lua class
//================================================================//

//----------------------------------------------------------------//
void KGELogMgr::RegisterClassTable ( KGELuaState& state ) {

	KGE_LUA_CONSTANT ( state, LOG_NONE );
	KGE_LUA_CONSTANT ( state, LOG_ERROR );
	KGE_LUA_CONSTANT ( state, LOG_WARNING );
	KGE_LUA_CONSTANT ( state, LOG_STATUS );
	KGELogMessages::RegisterConstants ( state );

	static const luaL_Reg functions [] = {
		{ "closeFile", _closeFile },
		{ "isDebugBuild", _isDebugBuild },
		{ "log", _log },
		{ "openFile", _openFile },
		{ "registerLogMessage", _registerLogMessage },
		{ "setLogLevel", _setLogLevel },
		{ "setTypeCheckLuaParams", _setTypeCheckLuaParams },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: KGELogMgr.closeFile ()
int KGELogMgr::_closeFile ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGELogMgr, "" )

	self->CloseFile ();
	return 0;
}

//----------------------------------------------------------------//
// lua: KGELogMgr.isDebugBuild ()
int KGELogMgr::_isDebugBuild ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	state.PushBool ( false );
	return 1;
}

//----------------------------------------------------------------//
// lua: KGELogMgr.log ( text )
// Checked whatever the type-check flag says; the text is never a format.
int KGELogMgr::_log ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGELogMgr, "" )

	if ( !state.CheckArgTypes ( 1, "S", true )) return 0;
	KGELogMgr::Print ( "%s", state.ValueOr < const char* >( 1, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGELogMgr.openFile ( filename )
// Checked whatever the type-check flag says. A file that cannot be opened is
// said in one line with the cause, and so is the first line the open file
// refuses (a full disk): the lines still go to standard output.
int KGELogMgr::_openFile ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGELogMgr, "" )

	if ( !state.CheckArgTypes ( 1, "S", true )) return 0;
	self->OpenFile ( state.FileNameOr ( 1, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGELogMgr.registerLogMessage ( id, [format], [level] )
// Checked whatever the type-check flag says. Native code fills the format
// with native arguments, so a script's format must take exactly what the
// message carries; an empty format removes the message.
int KGELogMgr::_registerLogMessage ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGELogMgr, "" )

	if ( !state.CheckArgTypes ( 1, "N", true )) return 0;
	if ( !KGENumberArgs::AreFinite ( state, 3, 3 )) return 0;

	u32 id = state.ValueOr < u32 >( 1, 0 );
	const char* format = state.ValueOr < const char* >( 2, "" );
	u32 level = state.ValueOr < u32 >( 3, LOG_STATUS );

	if ( format [ 0 ] && !self->IsFormatAllowed ( id, format )) {
		KGELogMgr::Log ( LOG_ERROR, "Log message %u not registered: its format must take the arguments '%s' in order, and no %%n",
			id, KGELogMessages::ArgLetters ( id ));
		return 0;
	}
	self->RegisterMessage ( id, level, format );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGELogMgr.setLogLevel ( [level] )
int KGELogMgr::_setLogLevel ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGELogMgr, "" )
	if ( !KGENumberArgs::AreFinite ( state, 1, 1 )) return 0;

	self->SetLogLevel ( state.ValueOr < u32 >( 1, LOG_NONE ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGELogMgr.setTypeCheckLuaParams ( [check] )
int KGELogMgr::_setTypeCheckLuaParams ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGELogMgr, "" )

	self->SetTypeCheckLuaParams ( state.ValueOr < bool >( 1, false ));
	return 0;
}
