/*
 * Keeps the engine's default log messages in a table indexed by message id, with checks that
 * report failures through the log manager. RegisterDefaults copies the levels and formats into a
 * manager, RegisterConstants gives scripts the ids by name, and ArgLetters supplies the kinds
 * against which a script's replacement format is tested. The index checks log by id, so they print
 * whatever format the manager holds at that time, and they answer false even when the log level
 * hides the message.
 */
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/system/USFileOps.h"

namespace {

// One row, found by using the id as the index. A new id needs a row at its position and a larger
// KGELogMessages::TOTAL; with too few rows the last would hold null pointers.
struct DefaultMessage {
	const char*     mName;
	// The kinds of the message's arguments, in order. RegisterDefaults does not compare mFormat
	// with them, so the two must be kept in step by hand.
	const char*     mLetters;
	u32             mLevel;
	const char*     mFormat;
};

// In id order.
const DefaultMessage sDefaults [ KGELogMessages::TOTAL ] = {
	{ "KGE_BadCast_DS", "DS", KGELogMgr::LOG_ERROR, "Bad cast at position %d: unexpected '%s'" },
	{ "KGE_FileNotFound_S", "S", KGELogMgr::LOG_ERROR, "File not found: %s" },
	{ "KGE_FunctionDeprecated_S", "S", KGELogMgr::LOG_WARNING, "WARNING: Function '%s' has been deprecated." },
	{ "KGE_IndexNoReserved", "", KGELogMgr::LOG_ERROR, "Nothing reserved" },
	{ "KGE_IndexOutOfRange_DDD", "DDD", KGELogMgr::LOG_ERROR, "Index %d is out of acceptable range [%d, %d]" },
	{ "KGE_NewIsUnsupported", "", KGELogMgr::LOG_ERROR, "Method 'new' is unsupported. Instances of this class are created by the engine or through another interface." },
	{ "KGE_ParamTypeMismatch", "", KGELogMgr::LOG_ERROR, "Param type mismatch: check function call" },
	{ "KGE_ParamTypeMismatch_DSS", "DSS", KGELogMgr::LOG_ERROR, "Param type mismatch at position %d: expected a '%s' but got a '%s'" },
	// Its format takes two strings, one more than its name says.
	{ "KGEAction_Profile_PSFF", "PSSFF", KGELogMgr::LOG_STATUS, "KGEAction::Update(%p: %s [%s]) step %.2f ms took %.2f ms" },
	{ "KGEBox2DBody_InvalidVertexCount_D", "D", KGELogMgr::LOG_ERROR, "BOX2D ERROR: Vertex count %d is invalid (less than 3 or greater than max)" },
	{ "KGEBox2DBody_MissingInstance", "", KGELogMgr::LOG_ERROR, "BOX2D ERROR: Attempt to access missing Box2D body instance" },
	{ "KGEBox2DFixture_MissingInstance", "", KGELogMgr::LOG_ERROR, "BOX2D ERROR: Attempt to access missing Box2D fixture instance" },
	{ "KGEBox2DJoint_MissingInstance", "", KGELogMgr::LOG_ERROR, "BOX2D ERROR: Attempt to access missing Box2D joint instance" },
	{ "KGEBox2DWorld_IsLocked", "", KGELogMgr::LOG_ERROR, "BOX2D ERROR: Attempt to perform illegal operation during collision update" },
	{ "KGEGfxDevice_OpenGLError_S", "S", KGELogMgr::LOG_ERROR, "OPENGL ERROR: %s" },
	{ "KGEGfxResource_MissingDevice", "", KGELogMgr::LOG_ERROR, "Unable to bind graphics resource - missing graphics device" },
	{ "KGENode_AttributeNotFound", "", KGELogMgr::LOG_ERROR, "No such attribute" },
	{ "KGEShader_ShaderInfoLog_S", "S", KGELogMgr::LOG_ERROR, "SHADER ERROR: %s" },
	{ "KGETexture_MemoryUse_SDFS", "SDFS", KGELogMgr::LOG_STATUS, "TEXTURE: '%s' %10lu = %6.2fMB < %s" },
	{ "KGETexture_NoFramebuffer", "", KGELogMgr::LOG_ERROR, "TEXTURE: OpenGL framebuffer object is unsupported on this device" },
	{ "KGETexture_NonPowerOfTwo_SDD", "SDD", KGELogMgr::LOG_WARNING, "TEXTURE: '%s' is not a power of two (w:%d, h:%d)" },
};

} // namespace

//================================================================//
// KGELogMessages
//================================================================//

//----------------------------------------------------------------//
const char* KGELogMessages::ArgLetters ( u32 id ) {
	// An unknown id gets no letters, so a script's format for it is accepted only without
	// conversions.
	return id < TOTAL ? sDefaults [ id ].mLetters : "";
}

//----------------------------------------------------------------//
// Reports a missing file by the absolute form of the path, as the remap hook
// would read it; a folder is refused by the file layer's line.
bool KGELogMessages::CheckFileExists ( const char* path, lua_State* state ) {

	USFileOps::FileCheck found = USFileOps::CheckFileToLoad ( path, false );
	if ( found == USFileOps::FILE_MISSING ) {
		KGELogMgr::LogMessage ( state, KGE_FileNotFound_S, USFileOps::GetAbsoluteFilePath ( path, true ));
	}
	return found == USFileOps::FILE_FOUND;
}

//----------------------------------------------------------------//
bool KGELogMessages::CheckIndex ( u32 index, u32 size, lua_State* state ) {

	if ( index < size ) return true;
	// Zero is handled apart because size - 1 would wrap to 4294967295. With size 3, index 5 is
	// reported as outside [0, 2].
	if ( size == 0 ) {
		KGELogMgr::LogMessage ( state, KGE_IndexNoReserved );
	}
	else {
		KGELogMgr::LogMessage ( state, KGE_IndexOutOfRange_DDD, index, 0, size - 1 );
	}
	return false;
}

//----------------------------------------------------------------//
bool KGELogMessages::CheckIndexPlusOne ( u32 index, u32 size, lua_State* state ) {

	if ( index < size ) return true;
	if ( size == 0 ) {
		KGELogMgr::LogMessage ( state, KGE_IndexNoReserved );
	}
	else {
		// Index and bounds are shown counted from 1: index 3 with size 3 reads as 4 outside [1,
		// 3]. The sum wraps, so index 0xffffffff is shown as 0.
		KGELogMgr::LogMessage ( state, KGE_IndexOutOfRange_DDD, index + 1, 1, size );
	}
	return false;
}

//----------------------------------------------------------------//
bool KGELogMessages::CheckReserved ( u32 index, u32 size, lua_State* state ) {

	if ( index < size ) return true;
	KGELogMgr::LogMessage ( state, KGE_IndexNoReserved );
	return false;
}

//----------------------------------------------------------------//
int KGELogMessages::NewIsUnsupported ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )
	KGELogMgr::LogMessage ( L, KGE_NewIsUnsupported );
	// Returning 0 tells Lua that the call has no results, so a script that assigns it gets nil.
	return 0;
}

//----------------------------------------------------------------//
bool KGELogMessages::ReadCount ( KGELuaState& state, int index, u32 max, u32& count ) {

	double value = state.ValueOr < double >( index, 0.0 );
	// The range test is negated because comparisons with NaN are false, so NaN is refused too. It
	// is made on the double, before the conversion to u32: with max 100, 100 passes and 100.5 does
	// not. On refusal count is left untouched.
	if ( !(( value >= 0.0 ) && ( value <= ( double )max ))) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "Count %g is out of range [0, %u]; nothing reserved", value, max );
		return false;
	}
	count = state.ValueOr < u32 >( index, 0 );
	return true;
}

//----------------------------------------------------------------//
void KGELogMessages::RegisterConstants ( KGELuaState& state ) {
	for ( u32 id = 0; id < TOTAL; ++id ) {
		// Scripts see the table's name, so changing it breaks those that use the constant.
		state.SetConstant ( -1, sDefaults [ id ].mName, id );
	}
}

//----------------------------------------------------------------//
void KGELogMessages::RegisterDefaults ( KGELogMgr& logMgr ) {
	for ( u32 id = 0; id < TOTAL; ++id ) {
		// Registering replaces what the manager holds under the id, so a later run would undo a
		// script's own format and level.
		logMgr.RegisterMessage ( id, sDefaults [ id ].mLevel, sDefaults [ id ].mFormat );
	}
}
