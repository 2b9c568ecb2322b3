#ifndef KGE_LOG_MESSAGES_H
#define KGE_LOG_MESSAGES_H

#include "kgecore/lua/KGELuaState.h"

class KGELogMgr;

// The engine's own log message ids. The letters after the last '_' name the
// arguments the message takes, in order: D integer, S string, F float, P pointer.
enum KGELogMessageID : u32 {
	KGE_BadCast_DS                      = 0,
	KGE_FileNotFound_S                  = 1,
	KGE_FunctionDeprecated_S            = 2,
	KGE_IndexNoReserved                 = 3,
	KGE_IndexOutOfRange_DDD             = 4,
	KGE_NewIsUnsupported                = 5,
	KGE_ParamTypeMismatch               = 6,
	KGE_ParamTypeMismatch_DSS           = 7,
	KGEAction_Profile_PSFF              = 8,
	KGEBox2DBody_InvalidVertexCount_D   = 9,
	KGEBox2DBody_MissingInstance        = 10,
	KGEBox2DFixture_MissingInstance     = 11,
	KGEBox2DJoint_MissingInstance       = 12,
	KGEBox2DWorld_IsLocked              = 13,
	KGEGfxDevice_OpenGLError_S          = 14,
	KGEGfxResource_MissingDevice        = 15,
	KGENode_AttributeNotFound           = 16,
	KGEShader_ShaderInfoLog_S           = 17,
	KGETexture_MemoryUse_SDFS           = 18,
	KGETexture_NoFramebuffer            = 19,
	KGETexture_NonPowerOfTwo_SDD        = 20,
};

//================================================================//
// KGELogMessages
//================================================================//
// The default message table and the small checks that report through it.
class KGELogMessages {
public:

	static constexpr u32 TOTAL = 21;

	//----------------------------------------------------------------//
	// The argument letters of an engine message id; empty for any other id.
	static const char*  ArgLetters          ( u32 id );
	static bool         CheckFileExists     ( const char* path, lua_State* state );
	static bool         CheckIndex          ( u32 index, u32 size, lua_State* state );
	static bool         CheckIndexPlusOne   ( u32 index, u32 size, lua_State* state );
	static bool         CheckReserved       ( u32 index, u32 size, lua_State* state );
	static int          NewIsUnsupported    ( lua_State* L );
	// Reads the count argument of a reserve call (default 0); a count that is
	// negative, not a number or above the class's limit is reported and refused.
	static bool         ReadCount           ( KGELuaState& state, int index, u32 max, u32& count );
	// Sets every id as a constant of the class table at the top of the stack.
	static void         RegisterConstants   ( KGELuaState& state );
	static void         RegisterDefaults    ( KGELogMgr& logMgr );
};

#endif
