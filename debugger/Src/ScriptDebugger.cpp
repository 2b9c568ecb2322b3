/*
 * Carries out what a remote front end asks of the running scripts, and reports state, errors and
 * log lines back. The network thread puts parsed requests into a locked queue and raises a flag;
 * the main thread takes them out, from Poll or from the paused loop, and HandleRequest acts on
 * them. Pausing means staying in DebugPausedLoop until a handled request clears mPaused, so the
 * script stands still while requests are still served. The free functions forward to the single
 * instance, which exists from a successful ScriptDebuggerInit to ScriptDebuggerShutdown.
 */
#include "debugger/Src/ScriptDebugger.h"
#include "debugger/Src/DebugFrame.h"
#include "debugger/Src/DebugPlatform.h"
#include "debugger/Src/DebugServer.h"
#include "debugger/Src/QN2trelLibrary.h"
#include "debugger/Src/SourceNameTable.h"

#include <event2/event.h>
#include <event2/listener.h>
#include <event2/thread.h>

#include <cstdio>
#include <cstring>
#include <string>

// Set once construction is complete and cleared before destruction begins, so nobody reaches a
// half-built debugger through Get.
ScriptDebugger* ScriptDebugger::sDebugger = nullptr;
bool ScriptDebugger::sIsLuaJIT = false;

namespace {

// Seconds and microseconds: 33 ms, about 30 window pumps a second while paused.
const timeval   PAUSED_PUMP_PERIOD  = { 0, 33000 };
const size_t    LOG_STACK_BUFFER    = 128;

//----------------------------------------------------------------//
void LibeventFatalToDebugOutput ( int error ) {
	char text [ 64 ];
	snprintf ( text, sizeof ( text ), "libevent fatal error %d", error );
	DebugOutputLine ( text );
}

//----------------------------------------------------------------//
void LibeventLogToDebugOutput ( int severity, const char* message ) {
	std::string text = "libevent log " + std::to_string ( severity ) + ": " + ( message ? message : "" );
	DebugOutputLine ( text.c_str ());
}

//----------------------------------------------------------------//
event_base* NewNotifiableBase () {
	// Notifiable means that another thread can wake a loop waiting on this base. The answer is
	// either a base with that ability or null, with nothing left to release.
	event_config* config = event_config_new ();
	event_base* base = config ? event_base_new_with_config ( config ) : nullptr;
	if ( config ) {
		event_config_free ( config );
	}
	if ( base && evthread_make_base_notifiable ( base ) != 0 ) {
		event_base_free ( base );
		base = nullptr;
	}
	return base;
}

//----------------------------------------------------------------//
void FillStackEntry ( const lua_Debug& ar, debug::StackEntry& entry ) {
	// The setters need a real string, so null becomes an empty one. The name is left unset
	// instead, which lets a front end tell a function without a known name from one with an empty
	// name.
	entry.set_source ( ar.source ? ar.source : "" );
	entry.set_linedefined ( ar.linedefined );
	entry.set_lastlinedefined ( ar.lastlinedefined );
	entry.set_what ( ar.what ? ar.what : "" );
	if ( ar.name ) {
		entry.set_name ( ar.name );
	}
	entry.set_currentline ( ar.currentline );
	entry.set_namewhat ( ar.namewhat ? ar.namewhat : "" );
	entry.set_nups ( ar.nups );
}

//----------------------------------------------------------------//
template < typename STACK >
void FillStack ( lua_State* L, STACK* stack ) {
	lua_Debug ar;
	// Level 0 is the function running now, and lua_getstack answers 0 past the outermost one,
	// which ends the loop. The list covers L's own stack, so a coroutine's entries do not include
	// those of the code that resumed it.
	for ( int level = 0; lua_getstack ( L, level, &ar ); ++level ) {
		lua_getinfo ( L, "nSlu", &ar );
		FillStackEntry ( ar, *stack->Add ());
	}
}

//----------------------------------------------------------------//
void PausedLoopTimer ( evutil_socket_t, short, void* arg ) {
	*( bool* )arg = true;
}

} // namespace

//================================================================//
// entry points
//================================================================//

//----------------------------------------------------------------//
// What the steps made is released again when a later one fails: no debugger then.
void ScriptDebuggerInit ( lua_State* L, const char* instanceName ) {

	if ( ScriptDebugger::Get () || !L ) return;

	// Set before the first base is made, so that trouble while setting up is reported too.
	event_set_log_callback ( LibeventLogToDebugOutput );
	event_set_fatal_callback ( LibeventFatalToDebugOutput );
	if ( !NetworkStartup ()) return;

	// Each step runs only when the one before it succeeded, so a negative socket stands for a
	// failure anywhere in the chain. If the listener fails, for example, the socket stays -1 and
	// both bases are freed below.
	event_base* mainBase = NewNotifiableBase ();
	event_base* networkBase = mainBase ? NewNotifiableBase () : nullptr;
	evconnlistener* listener = networkBase ? CreateDebugListener ( networkBase ) : nullptr;
	evutil_socket_t broadcastSocket = listener ? CreateBroadcastSocket () : -1;

	if ( broadcastSocket < 0 ) {
		// The listener is registered with the network base, so it goes before that base.
		if ( listener ) evconnlistener_free ( listener );
		if ( networkBase ) event_base_free ( networkBase );
		if ( mainBase ) event_base_free ( mainBase );
		return;
	}

	ScriptDebugger* debugger = new ScriptDebugger ( L, mainBase, networkBase, listener, broadcastSocket, instanceName );
	// Published before HoldAtStart and after the constructor, which installs the hook while its
	// server does not exist yet.
	ScriptDebugger::SetDebugger ( debugger );
	if ( instanceName ) {
		debugger->HoldAtStart ();
	}
}

//----------------------------------------------------------------//
bool ScriptDebuggerIsPumpingWindow () {
	return DebugIsPumpingWindow ();
}

//----------------------------------------------------------------//
void ScriptDebuggerLog ( const char* line ) {
	ScriptDebugger* debugger = ScriptDebugger::Get ();
	if ( debugger ) {
		debugger->SendLogOutput ( line );
	}
}

//----------------------------------------------------------------//
void ScriptDebuggerLogFormat ( const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	// A variadic function cannot pass its arguments on directly, so the work sits in the va_list
	// form.
	ScriptDebuggerLogFormatV ( format, args );
	va_end ( args );
}

//----------------------------------------------------------------//
void ScriptDebuggerLogFormatV ( const char* format, va_list args ) {
	ScriptDebugger* debugger = ScriptDebugger::Get ();
	if ( debugger ) {
		debugger->SendLogOutputFormatted ( format, args );
	}
}

//----------------------------------------------------------------//
bool ScriptDebuggerHasConnection () {
	ScriptDebugger* debugger = ScriptDebugger::Get ();
	return debugger && debugger->HasDebugConnections ();
}

//----------------------------------------------------------------//
void ScriptDebuggerOnError ( const char* message, lua_State* L, int level ) {
	ScriptDebugger* debugger = ScriptDebugger::Get ();
	if ( debugger ) {
		debugger->BreakOnError ( message, L, level );
	}
}

//----------------------------------------------------------------//
void ScriptDebuggerPoll () {
	ScriptDebugger* debugger = ScriptDebugger::Get ();
	if ( debugger ) {
		debugger->Poll ();
	}
}

//----------------------------------------------------------------//
void ScriptDebuggerRegisterThread ( lua_State* L, int index ) {
	ScriptDebugger* debugger = ScriptDebugger::Get ();
	if ( debugger ) {
		debugger->RegisterThread ( L, index );
	}
}

//----------------------------------------------------------------//
void ScriptDebuggerShutdown () {
	ScriptDebugger* debugger = ScriptDebugger::Get ();
	// Cleared first, so that anything calling Get during the destruction finds no debugger. A
	// second shutdown deletes null, which does nothing.
	ScriptDebugger::SetDebugger ( nullptr );
	delete debugger;
}

//================================================================//
// ScriptDebugger
//================================================================//

//----------------------------------------------------------------//
void ScriptDebugger::BreakOnError ( const char* message, lua_State* L, int level ) {
	this->EnterPausedState ();
	this->SendDebugError ( L, message, level );
	// The loop ends when mPaused is cleared, which takes a request from a front end. Without one
	// the error must not hold the game, so the call returns at once.
	if ( this->HasDebugConnections ()) {
		this->DebugPausedLoop ( L );
	}
}

//----------------------------------------------------------------//
void ScriptDebugger::CheckDebugRequests ( lua_State* L ) {
	// Repeated at each check because a script's own debug.sethook may have replaced the hook.
	this->InstallDebugHook ();
	// Lowered before the queue is read. A request that arrives later raises the flag again and is
	// seen next time; lowering it after the read could wipe the sign of a request queued in
	// between.
	AtomicExchange ( this->mRequestsPending, 0 );
	event_base_loop ( this->mMainBase, EVLOOP_NONBLOCK );
	this->ProcessDebugRequests ( L );
}

//----------------------------------------------------------------//
// The window stays responsive while no frame runs.
void ScriptDebugger::DebugPausedLoop ( lua_State* L ) {

	if ( !L ) L = this->mState;

	bool pump = false;
	// The callback runs inside event_base_loop on this same thread, so a plain bool is enough. It
	// only sets the flag, and the window is pumped outside libevent's dispatch.
	event* timer = event_new ( this->mMainBase, -1, EV_PERSIST, PausedLoopTimer, &pump );
	event_add ( timer, &PAUSED_PUMP_PERIOD );

	while ( this->mPaused ) {
		// Sleeps until an event is due. The repeating timer bounds that sleep, so a request queued
		// meanwhile waits about 33 ms at most before the queue is looked at.
		event_base_loop ( this->mMainBase, EVLOOP_ONCE );
		this->ProcessDebugRequests ( L );
		if ( pump ) {
			pump = false;
			PumpWindowMessages ();
		}
	}
	// The event points at the local flag above, so it must be gone before this function returns.
	event_free ( timer );
}

//----------------------------------------------------------------//
void ScriptDebugger::DrainQueue () {
	ScopedLock lock ( this->mQueueLock );
	// Each queued item owes one Release of its connection, which ProcessDebugRequests pays after
	// handling. Items dropped unhandled must pay it as well, so the server has to exist still.
	for ( QueuedRequest& item : this->mQueue ) {
		this->mServer->Release ( item.mConnection );
	}
	this->mQueue.clear ();
}

//----------------------------------------------------------------//
void ScriptDebugger::EnterPausedState () {
	this->mPaused = true;
	// Entering a pause cancels any step under way, so a caller that wants one armed must set the
	// mode afterwards.
	this->mStepMode = STEP_NONE;
	this->mCallDepth = 0;
	this->InstallDebugHook ();
}

//----------------------------------------------------------------//
// A flush walks every trace slot the VM ever made, and a condition calls this
// at every hit: with no machine code kept there is nothing to drop.
void ScriptDebugger::FlushCompiledCode () {
	if ( luaJIT_getmode ( this->mState, LUAJIT_MODE_TRACE ) == LUAJIT_MODE_ON ) {
		luaJIT_setmode ( this->mState, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH );
	}
}

//----------------------------------------------------------------//
// One message may carry several kinds; they are handled in this order.
void ScriptDebugger::HandleRequest ( const debug::DebugRequestMessage& request, lua_State* L, DebugConnection* connection ) {

	// Does not return until the pause is over, because it runs the paused loop inside this
	// handler. A status request in the same message is therefore answered with RUNNING.
	if ( request.HasExtension ( debug::request_pause )) {
		this->PauseAndWait ( L );
	}
	if ( request.HasExtension ( debug::request_status )) {
		this->SendDebugStatus ( L, connection );
	}
	if ( request.HasExtension ( debug::request_continue )) {
		this->ResumeExecution ( L );
	}
	if ( request.HasExtension ( debug::request_breakpoint_add )) {
		this->AddBreakpoint ( request.GetExtension ( debug::request_breakpoint_add ), L );
	}
	if ( request.HasExtension ( debug::request_breakpoint_remove )) {
		this->RemoveBreakpoint ( request.GetExtension ( debug::request_breakpoint_remove ), L );
	}
	if ( request.HasExtension ( debug::request_breakpoint_remove_all )) {
		this->RemoveAllBreakpoints ( L );
	}
	// A step makes sense only from a pause. A continue in the same message has already cleared
	// mPaused, so the step is then skipped.
	if ( request.HasExtension ( debug::request_step ) && this->mPaused ) {
		this->StartStep ( request.GetExtension ( debug::request_step ), L );
	}
	if ( request.HasExtension ( debug::request_evaluate )) {
		this->EvaluateRequest ( request.GetExtension ( debug::request_evaluate ), L, connection );
	}
}

//----------------------------------------------------------------//
bool ScriptDebugger::HasDebugConnections () {
	return this->mServer->HasConnections ();
}

//----------------------------------------------------------------//
// Step into is armed with no start line, so the first line run afterwards stops.
void ScriptDebugger::HoldAtStart () {
	this->EnterPausedState ();
	// Has to follow EnterPausedState, which resets the mode to STEP_NONE.
	this->mStepMode = STEP_INTO;
	this->mStepThread = nullptr;
	this->CheckDebugRequests ( this->mState );
}

//----------------------------------------------------------------//
// Compiled code raises no hook events. While a line hook is in, LuaJIT aborts
// every recording at the hook's calls, so the game's code compiles nothing
// (the hook's own Lua is OnHook's concern); what was compiled while it was
// out (before the first install, during an evaluation, after a script's own
// debug.sethook) is dropped when it goes back in.
void ScriptDebugger::InstallDebugHook () {
	// Read before lua_sethook overwrites it. The line mask counts as well: our function installed
	// without line events would have let code compile, so that case flushes too.
	bool wasIn = ( lua_gethook ( this->mState ) == DebugHook ) && ( lua_gethookmask ( this->mState ) & LUA_MASKLINE );
	lua_sethook ( this->mState, DebugHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0 );
	if ( !wasIn ) {
		this->FlushCompiledCode ();
	}
}

//----------------------------------------------------------------//
void ScriptDebugger::PauseAndWait ( lua_State* L ) {
	this->EnterPausedState ();
	// Sent after the state has changed, so that the front end reads PAUSED, and before the loop,
	// which would delay it until the end of the pause.
	this->SendStatusIfConnected ( L );
	this->DebugPausedLoop ( L );
}

//----------------------------------------------------------------//
void ScriptDebugger::Poll () {
	this->mServer->Prune ();
	this->CheckDebugRequests ( this->mState );
}

//----------------------------------------------------------------//
// Each item is taken under the lock and handled after it, so the network
// thread never waits for a handler.
void ScriptDebugger::ProcessDebugRequests ( lua_State* L ) {

	for ( ;; ) {
		QueuedRequest item;
		{
			ScopedLock lock ( this->mQueueLock );
			if ( this->mQueue.empty ()) return;
			item = std::move ( this->mQueue.front ());
			this->mQueue.pop_front ();
		}
		// The item has already left the queue, so a handler that pauses can run this function
		// again from the paused loop without meeting it twice.
		this->HandleRequest ( *item.mRequest, L, item.mConnection );
		event_base_loop ( this->mMainBase, EVLOOP_NONBLOCK );
		// Given back last, since the handler may answer on this connection.
		this->mServer->Release ( item.mConnection );
	}
}

//----------------------------------------------------------------//
void ScriptDebugger::QueueDebugRequest ( DebugConnection* connection, std::unique_ptr < debug::DebugRequestMessage > request ) {
	{
		ScopedLock lock ( this->mQueueLock );
		this->mQueue.push_back ( QueuedRequest { connection, std::move ( request )});
	}
	// Raised after the push. In the other order the main thread could lower the flag, find the
	// queue empty and leave the request without a sign.
	this->SetRequestsPending ();
}

//----------------------------------------------------------------//
void ScriptDebugger::ResumeExecution ( lua_State* L ) {
	// Ends every paused loop now running, nested ones included, as they all test this one member.
	this->mPaused = false;
	if ( this->mStepMode != STEP_NONE ) {
		this->mStepMode = STEP_NONE;
		this->InstallDebugHook ();
	}
	this->SendStatusIfConnected ( L );
}

//----------------------------------------------------------------//
ScriptDebugger::ScriptDebugger ( lua_State* L, event_base* mainBase, event_base* networkBase, evconnlistener* listener, int broadcastSocket, const char* instanceName ) :
	mState ( L ),
	mQueueLock ( CreateLock ()),
	mSourceNames ( new SourceNameTable ()),
	mMainBase ( mainBase ) {

	// Comes before the support script, which needs the table, and before InstallDebugHook, because
	// clearing the evaluation thread's hook can clear the state's.
	this->mEvalThread = QN2trelLibrary::Register ( L );

	// LuaJIT provides a global table "jit" with a version field. Each value is popped again, so
	// the stack ends as it began.
	lua_getglobal ( L, "jit" );
	if ( lua_istable ( L, -1 )) {
		lua_getfield ( L, -1, "version" );
		sIsLuaJIT = !lua_isnil ( L, -1 );
		lua_pop ( L, 1 );
	}
	lua_pop ( L, 1 );

	QN2trelLibrary::RunSupportScript ( L );
	this->InstallDebugHook ();
	// Made last because it is handed this object: a request arriving through it needs the queue
	// and its lock.
	this->mServer = new DebugServer ( this, networkBase, listener, broadcastSocket, instanceName );
}

//----------------------------------------------------------------//
// The hook stays on the state and finds no debugger from now on.
ScriptDebugger::~ScriptDebugger () {

	// The order matters. Draining calls the server and takes the lock, so both are destroyed after
	// it. Breakpoint conditions are registry references in the Lua state, so the state must still
	// be open when the debugger is deleted.
	this->mServer->Stop ();
	this->DrainQueue ();
	delete this->mServer;
	event_base_free ( this->mMainBase );
	DestroyLock ( this->mQueueLock );
	this->RemoveAllBreakpoints ( this->mState );
}

//----------------------------------------------------------------//
void ScriptDebugger::SendDebugError ( lua_State* L, const char* message, int level ) {

	if ( !this->HasDebugConnections ()) return;

	FramedResponse response;
	debug::Error* error = response.Message ().MutableExtension ( debug::error );
	error->set_message ( message ? message : "" );
	error->set_level ( level );
	FillStack ( L, error->mutable_stack ());
	// The address of the lua_State, the same one the support script's thread registry uses as its
	// key, widened to 64 bits for the message.
	error->set_thread_id (( uint64_t )( uintptr_t )L );
	this->mServer->Send ( nullptr, response.GetFrame (), response.GetFrameLength ());
}

//----------------------------------------------------------------//
void ScriptDebugger::SendDebugStatus ( lua_State* L, DebugConnection* target ) {

	FramedResponse response;
	debug::Status* status = response.Message ().MutableExtension ( debug::status );
	status->set_state ( this->mPaused ? debug::Status::PAUSED : debug::Status::RUNNING );
	FillStack ( L, status->mutable_stack ());
	status->set_thread_id (( uint64_t )( uintptr_t )L );
	this->mServer->Send ( target, response.GetFrame (), response.GetFrameLength ());
}

//----------------------------------------------------------------//
void ScriptDebugger::SendLogOutput ( const char* text ) {

	if ( !this->HasDebugConnections ()) return;

	FramedResponse response;
	response.Message ().MutableExtension ( debug::log_output )->set_text ( text ? text : "" );
	this->mServer->Send ( nullptr, response.GetFrame (), response.GetFrameLength ());
}

//----------------------------------------------------------------//
void ScriptDebugger::SendLogOutputFormatted ( const char* format, va_list args ) {

	// SendLogOutput tests this too; testing here saves formatting a line nobody receives.
	if ( !this->HasDebugConnections ()) return;

	// vsnprintf uses up the list it is given, and the text is formatted twice, once to measure and
	// once to write, so each pass gets its own copy.
	va_list measure;
	va_copy ( measure, args );
	int length = vsnprintf ( nullptr, 0, format, measure );
	va_end ( measure );
	if ( length < 0 ) return;

	char stackText [ LOG_STACK_BUFFER ];
	std::unique_ptr < char []> heapText;
	char* text = stackText;
	// The length leaves out the terminating zero: 127 characters fill the stack buffer exactly,
	// while 128 need 129 bytes and go to the heap.
	if (( size_t )length >= LOG_STACK_BUFFER ) {
		heapText.reset ( new char [( size_t )length + 1 ]);
		text = heapText.get ();
	}
	va_list write;
	va_copy ( write, args );
	vsnprintf ( text, ( size_t )length + 1, format, write );
	va_end ( write );
	this->SendLogOutput ( text );
}

//----------------------------------------------------------------//
void ScriptDebugger::SendStatusIfConnected ( lua_State* L ) {
	if ( this->HasDebugConnections ()) {
		this->SendDebugStatus ( L, nullptr );
	}
}

//----------------------------------------------------------------//
void ScriptDebugger::SetRequestsPending () {
	AtomicExchange ( this->mRequestsPending, 1 );
}
