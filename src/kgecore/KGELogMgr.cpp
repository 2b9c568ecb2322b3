/*
 * Writes the engine's log lines to standard output and, when one is open, to a log file. The
 * static entry points look up the current context's manager and do nothing without one; their text
 * ends in PrintV, which formats the line, shows it to the hook and writes it out. Numbered
 * messages are kept in a table with a level and a format, and LogMessageV sends them to Print or,
 * given a Lua state, to the host's error report. A message counts as enabled when its level is not
 * above the manager's level.
 */
#include "kgecore/KGELogMgr.h"
#include "kgecore/KGELogMessages.h"
#include "kgecore/KGELuaRuntime.h"
#include "zlcore/zl_mem.h"

// Static, so one hook serves the managers of all contexts.
KGELogHook KGELogMgr::sLogHook = nullptr;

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

	fflush ( this->mFile );
	fclose ( this->mFile );
	// mFile falls back to stdout, which PrintV takes to mean that there is no separate file.
	// stdout itself is not closed, thanks to the test above.
	this->mFile = stdout;
	this->mIsFileOpen = false;
}

//----------------------------------------------------------------//
const char* KGELogMgr::GetMessageFormat ( u32 id ) const {
	auto it = this->mMessages.find ( id );
	// The pointer belongs to the table entry and goes stale once the message is registered anew or
	// erased.
	return it == this->mMessages.end () ? nullptr : it->second.mFormat.c_str ();
}

//----------------------------------------------------------------//
bool KGELogMgr::IsFormatAllowed ( u32 id, const char* format ) const {
	return KGELogFormat::Matches ( format, KGELogMessages::ArgLetters ( id ));
}

//----------------------------------------------------------------//
KGELogMgr::KGELogMgr () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEObject )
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
void KGELogMgr::LogForState ( lua_State* state, u32 level, const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	WithLogMgr ([ & ]( KGELogMgr& logMgr ) { logMgr.PrintIfLevelV ( level, format, args ); });
	va_end ( args );
}

//----------------------------------------------------------------//
// With a state, the text goes to the host's error report (which adds the Lua
// traceback) after a separator on the ordinary route.
void KGELogMgr::LogMessageV ( lua_State* state, u32 id, const KGELogArg* args, u32 count ) {

	if ( this->mLevel == LOG_NONE ) return;

	auto it = this->mMessages.find ( id );
	// An unregistered ID is dropped without a trace, just like one that is too detailed for the
	// current level.
	if ( it == this->mMessages.end () || it->second.mLevel > this->mLevel ) return;

	std::string text = KGELogFormat::Format ( it->second.mFormat.c_str (), args, count );

	if ( !state ) {
		// The text is finished, so it passes through "%s"; as a format, any percent sign in it
		// would be read again.
		KGELogMgr::Print ( "%s", text.c_str ());
		return;
	}

	KGELogMgr::Print ( "%s", SEPARATOR );
	KGEErrorTracebackFunc report = KGELuaRuntime::GetErrorTracebackFunc ();
	if ( report ) {
		report ( text.c_str (), state, 0 );
	}
}

//----------------------------------------------------------------//
bool KGELogMgr::OpenFile ( const char* filename ) {

	FILE* file = filename ? fopen ( filename, "w" ) : nullptr;
	if ( !file ) return false;

	// The old file is closed only after the new one has opened, so a failed open leaves logging as
	// it was.
	this->CloseFile ();
	this->mFile = file;
	this->mIsFileOpen = true;
	// Unbuffered, so each line is handed to the system at once; PrintV flushes only stdout.
	setvbuf ( file, nullptr, _IONBF, 0 );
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
void KGELogMgr::PrintIfLevelV ( u32 level, const char* format, va_list args ) {
	if ( level <= this->mLevel ) {
		this->PrintV ( format, args );
	}
}

//----------------------------------------------------------------//
// Short lines are formatted on the stack; longer ones in a block of their own.
void KGELogMgr::PrintV ( const char* format, va_list args ) {

	va_list measure;
	// Reading a va_list uses it up, so measuring and writing each work on a copy.
	va_copy ( measure, args );
	int length = vsnprintf ( nullptr, 0, format, measure );
	va_end ( measure );
	if ( length < 0 ) return;

	char stackLine [ STACK_LINE_SIZE ];
	// Two extra bytes hold the newline and the null: a text of 5 characters needs 7, with '\n' at
	// index 5 and '\0' at index 6.
	size_t size = ( size_t )length + 2;
	char* line = size <= STACK_LINE_SIZE ? stackLine : ( char* )zl_malloc ( size );
	if ( !line ) return;

	va_list write;
	va_copy ( write, args );
	vsnprintf ( line, size, format, write );
	va_end ( write );

	// The hook gets the line before the newline is added, in a buffer that lives only for this
	// call, so it must copy what it keeps.
	if ( sLogHook ) {
		sLogHook ( line );
	}

	line [ length ] = '\n';
	line [ length + 1 ] = '\0';

	fputs ( line, stdout );
	fflush ( stdout );

	if ( this->mFile != stdout ) {
		fputs ( line, this->mFile );
	}

	if ( line != stackLine ) {
		zl_free ( line );
	}
}

//----------------------------------------------------------------//
void KGELogMgr::RegisterMessage ( u32 id, u32 level, const char* format ) {

	// A null or empty format removes the message, which silences it.
	if ( !format || !format [ 0 ]) {
		this->mMessages.erase ( id );
		return;
	}
	Message& message = this->mMessages [ id ];
	message.mLevel = level;
	message.mFormat = format;
}

//----------------------------------------------------------------//
KGELogHook KGELogMgr::SetLogHook ( KGELogHook hook ) {
	KGELogHook previous = sLogHook;
	sLogHook = hook;
	// Handing back the old hook lets a caller restore it later.
	return previous;
}
