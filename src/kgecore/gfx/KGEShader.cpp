/*
 * Turns vertex and fragment sources into linked GL programs and feeds them uniform values, either
 * as one program or as a set chosen by permutation state. CreateOnGPU ties programs to their
 * stages; with deferred assembly the compile and link wait until GetCurrentProgram first picks a
 * program. That method turns the permutation state into a cached key and the key into a program,
 * whose own locations the uniforms are then applied to. Uniform values belong to the shader and
 * are shared by its programs, so mLastBoundProgram tells when they must be sent again.
 */
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/node/KGEAttrValue.h"
#include "uslscore/stream/USFileStream.h"

#include <algorithm>
#include <cstdarg>

namespace {

// Placed ahead of every stage source, so one text can write LOWP and MEDP on both kinds of GL:
// real qualifiers on OpenGL ES, nothing on desktop. A source with its own #version line would have
// it after these defines, where GLSL does not accept it.
const char* const PREAMBLE_ES = "#define LOWP lowp\n #define MEDP mediump\n";
const char* const PREAMBLE_DESKTOP = "#define LOWP\n #define MEDP\n";

// the global permutation overrides, process-wide
std::map < u32, bool >& FlagOverrides () { static std::map < u32, bool > overrides; return overrides; }
// Both override maps are built on first use, so code that runs during static initialisation can
// already reach them. They are keyed by name hash, as the hooks below look them up.
std::map < u32, USHashedString >& SwitchOverrides () { static std::map < u32, USHashedString > overrides; return overrides; }

//----------------------------------------------------------------//
// A permutation call the shader can't take: logged with the script's
// traceback, and the call returns nothing.
int Refuse ( lua_State* L, const char* format, ... ) __attribute__ (( format ( printf, 2, 3 )));
int Refuse ( lua_State* L, const char* format, ... ) {
	va_list args;
	va_start ( args, format );
	KGELogMgr::LogForStateV ( L, KGELogMgr::LOG_ERROR, format, args );
	va_end ( args );
	return 0;
}

//----------------------------------------------------------------//
bool FlagOverrideHook ( const USHashedString& name, bool on ) {
	// A name without an override keeps the state it was asked with, so a missing entry differs
	// from one that holds false.
	std::map < u32, bool >::const_iterator found = FlagOverrides ().find ( name.GetHash ());
	return found != FlagOverrides ().end () ? found->second : on;
}

//----------------------------------------------------------------//
USHashedString SwitchOverrideHook ( const USHashedString& name, const USHashedString& option ) {
	std::map < u32, USHashedString >::const_iterator found = SwitchOverrides ().find ( name.GetHash ());
	return found != SwitchOverrides ().end () ? found->second : option;
}

//----------------------------------------------------------------//
// Deletes go through the device's queue while it exists: draws already
// issued this frame may still use the objects.
bool QueueDeletes () {
	// True also guarantees that KGEGfxDevice::Get can be used: the Delete methods call through it
	// without a check when told to queue.
	return KGEGfxDevice::Find () != nullptr;
}

//----------------------------------------------------------------//
// A GL info log worth printing (longer than one character) as message 17.
void LogInfo ( GLint length, void ( *read )( GLuint, GLsizei, GLsizei*, GLchar* ), GLuint name ) {
	// GL counts the terminating zero in the length, so 1 means an empty log. The buffer holds that
	// zero too, and c_str stops at it.
	if ( length <= 1 ) return;
	std::string log (( size_t )length, '\0' );
	read ( name, length, nullptr, &log [ 0 ]);
	KGELogMgr::LogMessage ( nullptr, KGEShader_ShaderInfoLog_S, log.c_str ());
}

//----------------------------------------------------------------//
// A source as the log shows it: the first MAX_LOGGED_SOURCE bytes at most.
const size_t MAX_LOGGED_SOURCE = 4096;

void LogSource ( const std::string& text ) {
	if ( text.size () <= MAX_LOGGED_SOURCE ) {
		KGELogMgr::Print ( "Shader source:\n%s", text.c_str ());
		return;
	}
	// A source of 5000 bytes is printed as its first 4096, with both numbers in the heading so
	// that the cut is not taken for the end of the source.
	KGELogMgr::Print ( "Shader source (the first %u of its %u bytes):\n%s", ( u32 )MAX_LOGGED_SOURCE, ( u32 )text.size (), text.substr ( 0, MAX_LOGGED_SOURCE ).c_str ());
}

//----------------------------------------------------------------//
bool ReadFile ( const std::string& path, std::string& text ) {
	USFileStream file;
	if ( !file.OpenRead ( path.c_str ())) return false;
	text.assign ( file.GetLength (), '\0' );
	// Cut to what was really read, so a short read leaves no run of zero bytes at the end. An
	// empty file is a success with an empty text.
	text.resize ( file.ReadBytes ( &text [ 0 ], ( u32 )text.size ()));
	return true;
}

} // namespace

//================================================================//
// KGEShaderStage
//================================================================//

//----------------------------------------------------------------//
// A failed compile leaves no GL object and says why, once: the same source
// is not compiled again every frame.
bool KGEShaderStage::Compile ( const std::string& rootFolder ) {

	// Programs may share a stage: the first one to link compiles it and the later ones find the
	// handle here. The failure flag works the same way, so a broken stage is logged once and not
	// once per program.
	if ( this->mHandle ) return true;
	if ( this->mFailed ) return false;
	// This refusal does not set mFailed on the stage. The program that asked sets its own flag in
	// Link, which keeps it from asking again.
	if (( this->mSourceType == SRCTYPE_UNDEFINED ) || ( this->mShaderType == SHDTYPE_UNKNOWN )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEShader: a stage without a source or a role cannot compile" );
		return false;
	}

	std::string text = this->mSourceOrFilename;
	if ( this->mSourceType == SRCTYPE_FILE ) {
		// Plain concatenation: the root folder has to bring its own trailing separator.
		std::string path = rootFolder + this->mSourceOrFilename;
		if ( path.size () >= KGEShader::MAX_PATH ) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEShader: the shader path is %u characters long, at most %u are allowed: %s", ( u32 )path.size (), ( u32 )KGEShader::MAX_PATH - 1, path.c_str ());
			return false;
		}
		if ( !ReadFile ( path, text )) {
			KGELogMgr::Print ( "Unable to open shader file: %s", this->mSourceOrFilename.c_str ());
			// Remembered like a compile error, so a missing file is not looked for again on every
			// draw. A new source, or a lost context, clears the flag.
			this->mFailed = true;
			return false;
		}
	}

	// Without a device there are no caps to ask, and the desktop preamble is used.
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	const GLchar* strings [ 2 ] = {( device && device->GetCaps ().IsOpenGLES ()) ? PREAMBLE_ES : PREAMBLE_DESKTOP, text.c_str ()};
	GLuint handle = g_kgeGL.CreateShader ( this->mShaderType == SHDTYPE_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER );
	// The null length array makes GL read both strings up to their terminating zero, so a source
	// file with a zero byte inside would end there.
	g_kgeGL.ShaderSource ( handle, 2, strings, nullptr );
	g_kgeGL.CompileShader ( handle );
	// Starts as a failure, so a query that writes nothing is not mistaken for a compiled shader.
	GLint status = GL_FALSE;
	g_kgeGL.GetShaderiv ( handle, GL_COMPILE_STATUS, &status );

	if ( status == GL_FALSE ) {
		KGELogMgr::Print ( "Shader compilation error!" );
		GLint length = 0;
		g_kgeGL.GetShaderiv ( handle, GL_INFO_LOG_LENGTH, &length );
		LogInfo ( length, g_kgeGL.GetShaderInfoLog, handle );
		if ( this->mSourceType == SRCTYPE_FILE ) {
			KGELogMgr::Print ( "Shader filename:\n%s", this->mSourceOrFilename.c_str ());
		}
		else {
			LogSource ( text );
		}
		g_kgeGL.DeleteShader ( handle );
		// The references of programs still waiting for this stage are void now. Release copes with
		// that: at zero it neither counts down nor finds a handle to delete.
		this->mRefCount = 0;
		this->mFailed = true;
		return false;
	}
	this->mHandle = handle;
	return true;
}

//----------------------------------------------------------------//
void KGEShaderStage::Delete ( bool queued ) {

	if ( this->mHandle ) {
		if ( queued ) {
			KGEGfxDevice::Get ()->QueueGLDelete ( KGEGfxDevice::DELETE_SHADER, this->mHandle );
		}
		else {
			g_kgeGL.DeleteShader ( this->mHandle );
		}
	}
	// mFailed stays as it is: deleting the GL object does not make a broken source worth another
	// try. ForgetGPUHandle and the source setters are what clear it.
	this->mHandle = 0;
	this->mRefCount = 0;
}

//----------------------------------------------------------------//
// The GL object goes as soon as no program still needs it.
void KGEShaderStage::Release () {

	// The count stops at zero and does not wrap. The two stages of a single program are never
	// counted, so their first Release, at the end of Link, deletes the GL object.
	if ( this->mRefCount ) {
		--this->mRefCount;
	}
	if ( !this->mRefCount && this->mHandle ) {
		g_kgeGL.DeleteShader ( this->mHandle );
		this->mHandle = 0;
	}
}

//================================================================//
// KGEShaderPermutationProgram
//================================================================//

//----------------------------------------------------------------//
void KGEShaderPermutationProgram::Delete ( bool queued ) {

	if ( this->mHandle ) {
		if ( queued ) {
			KGEGfxDevice::Get ()->QueueGLDelete ( KGEGfxDevice::DELETE_PROGRAM, this->mHandle );
		}
		else {
			// Programs are bound through KGERenderState and so must be deleted through it as well,
			// to keep its record of the current program right. Shader objects are not part of that
			// record and go straight to GL.
			KGERenderState::DeleteProgram ( this->mHandle );
		}
	}
	this->Forget ();
}

//----------------------------------------------------------------//
void KGEShaderPermutationProgram::Forget () {

	this->mHandle = 0;
	// Locations are only valid for the program they were asked from. With the list empty,
	// LocationOf answers NO_LOCATION until the next link fills it.
	this->mUniformLocations.clear ();
	this->mFailed = false;
}

//----------------------------------------------------------------//
// A failed link leaves no GL program and says why, once: it is not tried
// again until a stage's source or the context changes.
bool KGEShaderPermutationProgram::Link () {

	if ( this->mHandle ) return true;
	// GetCurrentProgram calls Link on each use, so these two early returns are the normal path: a
	// linked program and a failed one both cost just a test.
	if ( this->mFailed ) return false;
	KGEShader* owner = this->mOwner;
	// Not a failure to remember: an owner that is not created yet may be later, and the same
	// program then links.
	if ( !( owner && owner->mCreated )) return false;

	// SINGLE_STAGE picks the shader's own vertex and fragment stage, another index one of its
	// permutation stages. Nothing has been compiled or referenced at this point, so leaving here
	// needs no release.
	KGEShaderStage* vertex = owner->GetStage ( this->mVertexStage, true );
	KGEShaderStage* fragment = owner->GetStage ( this->mFragmentStage, false );
	if ( !( vertex && fragment )) return false;

	// Each exit below this line must call it exactly once, because it gives back the references
	// PrepareProgram took for this program. A missed call would keep the stage objects alive, a
	// second one could delete a stage other programs still wait for.
	auto release = [ vertex, fragment ]() { vertex->Release (); fragment->Release (); };
	bool compiled = vertex->Compile ( owner->mRootFolder );
	// The call stands left of the && so that the fragment stage is compiled even after the vertex
	// stage failed, and one run logs the errors of both.
	compiled = fragment->Compile ( owner->mRootFolder ) && compiled;
	GLuint program = compiled ? g_kgeGL.CreateProgram () : 0;
	if ( !program ) {
		release ();
		this->mFailed = true;
		return false;
	}

	g_kgeGL.AttachShader ( program, vertex->mHandle );
	g_kgeGL.AttachShader ( program, fragment->mHandle );
	// Attribute locations take effect when a program is linked, so they have to be bound before
	// LinkProgram. Names set after that wait for the next link.
	for ( const auto& attribute : owner->mAttributes ) {
		g_kgeGL.BindAttribLocation ( program, attribute.first, attribute.second.c_str ());
	}
	g_kgeGL.LinkProgram ( program );
	GLint status = GL_FALSE;
	g_kgeGL.GetProgramiv ( program, GL_LINK_STATUS, &status );

	if ( status == GL_FALSE ) {
		KGELogMgr::Print ( "Program linking error!" );
		GLint length = 0;
		g_kgeGL.GetProgramiv ( program, GL_INFO_LOG_LENGTH, &length );
		LogInfo ( length, g_kgeGL.GetProgramInfoLog, program );
		KGERenderState::DeleteProgram ( program );
		release ();
		this->mFailed = true;
		return false;
	}

	// One slot for each uniform, in the same order, so a uniform's index finds its location. Slots
	// whose type is UNIFORM_NONE were reserved but not declared and keep NO_LOCATION without
	// asking GL.
	this->mUniformLocations.assign ( owner->mUniforms.size (), KGEShaderUniform::NO_LOCATION );
	for ( size_t i = 0; i < owner->mUniforms.size (); ++i ) {
		const KGEShaderUniform& uniform = owner->mUniforms [ i ];
		if ( uniform.GetType () != KGEShaderUniform::UNIFORM_NONE ) {
			this->mUniformLocations [ i ] = g_kgeGL.GetUniformLocation ( program, uniform.mName.c_str ());
		}
	}
	// Allowed with the shaders still attached: GL only marks an attached shader for deletion and
	// keeps it until the program lets go of it.
	release ();
	// Set last, so a handle other than zero means a complete program with its locations filled in.
	this->mHandle = program;
	return true;
}

//----------------------------------------------------------------//
s32 KGEShaderPermutationProgram::LocationOf ( u32 uniform ) const {
	// The list is empty before a link and keeps the length the uniforms had at link time, so an
	// index past its end is normal and gets NO_LOCATION.
	return uniform < this->mUniformLocations.size () ? this->mUniformLocations [ uniform ] : KGEShaderUniform::NO_LOCATION;
}

//================================================================//
// KGEShader
//================================================================//

//----------------------------------------------------------------//
// The low 16 bits of an attribute id are a uniform's index + 1.
bool KGEShader::ApplyAttr ( u32 attrID, KGEAttrValue& value, u32 op ) {

	// An id whose low bits hold 3 means mUniforms [ 2 ]. Zero and numbers above the uniform count
	// are not uniforms of this shader and go to the node's own attributes.
	u32 index = AttrIndex ( attrID );
	if (( index == 0 ) || ( index > this->mUniforms.size ())) return KGENode::ApplyAttr ( attrID, value, op );

	KGEShaderUniform& uniform = this->mUniforms [ index - 1 ];
	switch ( op ) {
		case ATTR_OP_ADD:
			return uniform.ApplyAttrAdd ( value );
		case ATTR_OP_CHECK:
			// Uniforms answer a check as writable only; there is no case for reading one back.
			value.SetFlags ( ATTR_FLAG_WRITE );
			return true;
		case ATTR_OP_SET:
			return uniform.ApplyAttrSet ( value );
	}
	return false;
}

//----------------------------------------------------------------//
bool KGEShader::ApplyState () {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// Binding goes through the device and not straight to BindOnGPU, so the device knows which
	// shader is current. Without a device there is nothing to do, and the call still succeeds.
	if ( device ) {
		device->SetShader ( this, true );
	}
	return true;
}

//----------------------------------------------------------------//
void KGEShader::ApplyUniforms () {
	KGEShaderPermutationProgram* program = this->GetCurrentProgram ();
	if ( !program ) return;
	this->ApplyUniformsTo ( *program, program != this->mLastBoundProgram );
	this->mLastBoundProgram = program;
}

//----------------------------------------------------------------//
// Samplers are numbered in declaration order: the k-th uses texture unit k,
// counting from 1.
void KGEShader::ApplyUniformsTo ( KGEShaderPermutationProgram& program, bool forced ) {

	for ( u32 i = 0; i < this->mUniforms.size (); ++i ) {
		KGEShaderUniform& uniform = this->mUniforms [ i ];
		if ( uniform.GetType () == KGEShaderUniform::UNIFORM_SAMPLER ) {
			// BindOnGPU sets the counter to 0 beforehand, so the first sampler stores 1 + 1 = 2
			// and the second 3. The stored number is the unit plus one, which makes these units 1
			// and 2; SetUniformTexture takes the one off again.
			++program.mSamplerCounter;
			uniform.SetValueInt ( program.mSamplerCounter + 1 );
		}
		// The value comes from the shared uniform, the location from this program. Forced is set
		// when another program was bound last, whose copy of the values says nothing about this
		// one's.
		uniform.Apply ( program.LocationOf ( i ), forced );
	}
}

//----------------------------------------------------------------//
void KGEShader::BindOnGPU () {

	// A zero mask turns the whole bind off, including the choice of program.
	if ( !g_shaderUniformMask ) return;
	if ( this->mPermutations ) {
		// Installed ahead of GetCurrentProgram, which may have to compute the permutation key.
		// Setting them on each bind also covers a permutation object that InitPermutations has
		// replaced.
		this->mPermutations->SetFlagOverrideHook ( FlagOverrideHook );
		this->mPermutations->SetSwitchOverrideHook ( SwitchOverrideHook );
	}

	KGEShaderPermutationProgram* program = this->GetCurrentProgram ();
	if ( !program ) return;

	// The description is built only during a capture, since putting the string together on every
	// bind would be wasted work.
	if ( zl_gpu_is_capturing ()) {
		std::string permutation = ( this->mPermutationType == PERMTYPE_MULTIPLE ) && this->mPermutations ? this->mPermutations->DescribeState () : std::string ( "N/A" );
		zl_gpu_record_eventf ( KGEGpuEventSink::EVENT_USE_PROGRAM, "Handle: %i||Name: %s||Permutation: %s", ( int )program->mHandle, this->GetDebugName (), permutation.c_str ());
	}

	// Compared before mLastBoundProgram is replaced at the end. GL keeps uniform values per
	// program, while the uniforms here remember only whether they changed, so after a switch from
	// program A to B they may count as sent although B never got them.
	bool forced = program != this->mLastBoundProgram;
	if ( program->Link ()) {
		// UseProgram comes first because GL uniform uploads go to the program in use. It only
		// records the program as pending, and KGERenderState has the means to issue it earlier.
		KGERenderState::UseProgram ( program->mHandle );
		program->mSamplerCounter = 0;
		this->ApplyUniformsTo ( *program, forced );
	}
	// Recorded even when the link failed. NeedsRebind then sees no difference and does not ask for
	// a new bind until the permutation picks another program.
	this->mLastBoundProgram = program;
}

//----------------------------------------------------------------//
void KGEShader::ClearUniform ( u32 index ) {
	if ( index < this->mUniforms.size ()) {
		this->mUniforms [ index ].Clear ();
	}
}

//----------------------------------------------------------------//
// Programs get their owner and stages; without deferred assembly they link
// now and the stage objects go right after.
void KGEShader::CreateOnGPU () {

	if ( this->mCreated ) return;

	if ( this->mPermutationType == PERMTYPE_SINGLE ) {
		KGEShaderPermutationProgram& program = this->mUniqueProgram;
		// The single program uses the same Link as the permutations. SINGLE_STAGE in both indices
		// makes GetStage return the shader's own two stages.
		program.mOwner = this;
		program.mVertexStage = KGEShaderPermutationProgram::SINGLE_STAGE;
		program.mFragmentStage = KGEShaderPermutationProgram::SINGLE_STAGE;
		if ( program.mHandle ) {
			this->Clear ();
			return;
		}
		// Must be set before Link, which refuses a program whose owner is not created. If the link
		// fails, Clear takes the shader back.
		this->mCreated = true;
		if ( !this->mDeferredAssembly && !program.Link ()) {
			this->Clear ();
			return;
		}
	}
	else if ( this->mPermutationType == PERMTYPE_MULTIPLE ) {
		// Set ahead of the loop for the same reason: Link checks it on the owner.
		this->mCreated = true;
		for ( KGEShaderPermutationProgram& program : this->mPrograms ) {
			// A refused program is skipped and the others go on, so one bad entry does not take
			// the whole shader down. A failed link below is treated the same way.
			if ( !this->PrepareProgram ( program )) continue;
			if ( !this->mDeferredAssembly ) {
				program.Link ();
			}
		}
		if ( !this->mDeferredAssembly ) {
			// Each program took two references and its link gave back one, so the stages are still
			// alive here. Delete drops them whatever the count says.
			for ( KGEShaderStage& stage : this->mShaders ) {
				stage.Delete ( false );
			}
		}
		// No program has been bound since creation, so NeedsRebind answers true until the first
		// bind.
		this->mLastBoundProgram = nullptr;
	}

	// The names serve GetUniformLocation, which has run for the programs linked above. With
	// deferred assembly they must stay, because the links are still to come.
	if ( !this->mDeferredAssembly ) {
		for ( KGEShaderUniform& uniform : this->mUniforms ) {
			uniform.mName.clear ();
		}
	}
	this->mCreated = true;
}

//----------------------------------------------------------------//
void KGEShader::DeclareUniform ( u32 index, const char* name, u32 type ) {

	// ReserveUniforms has to come first: it fixes the number of slots, and a declaration beyond it
	// is ignored.
	if ( index >= this->mUniforms.size ()) return;
	KGEShaderUniform& uniform = this->mUniforms [ index ];
	uniform.Clear ();
	uniform.mName = name ? name : "";
	uniform.Init ( type );
	// Lookups by name go through this map of hashes. When two uniforms are declared with one name,
	// the later declaration is the one found.
	this->mUniformNames [ USHashedString ( uniform.mName.c_str ()).GetHash ()] = index;
}

//----------------------------------------------------------------//
void KGEShader::DeclareUniformFloat ( u32 index, const char* name, u32 type, float value ) {
	// Checked here as well as in DeclareUniform, since the value below is written to the slot
	// without another test.
	if ( index >= this->mUniforms.size ()) return;
	this->DeclareUniform ( index, name, type );
	this->mUniforms [ index ].SetValueFloat ( value );
}

//----------------------------------------------------------------//
void KGEShader::DeclareUniformInt ( u32 index, const char* name, u32 type, s32 value ) {
	if ( index >= this->mUniforms.size ()) return;
	this->DeclareUniform ( index, name, type );
	this->mUniforms [ index ].SetValueInt ( value );
}

//----------------------------------------------------------------//
void KGEShader::DeleteGPUObjects ( bool queued ) {

	this->mVertexStage.Delete ( queued );
	this->mFragmentStage.Delete ( queued );
	this->mUniqueProgram.Delete ( queued );
	for ( KGEShaderStage& stage : this->mShaders ) {
		stage.Delete ( queued );
	}
	for ( KGEShaderPermutationProgram& program : this->mPrograms ) {
		program.Delete ( queued );
	}
	// The programs are gone, and a pointer left here could match a relinked program at the same
	// address. The next bind would then skip the forced upload and leave the new GL program
	// without its values.
	this->mLastBoundProgram = nullptr;
	for ( KGEShaderUniform& uniform : this->mUniforms ) {
		// The new GL objects start with default uniform values, so every value kept here has to be
		// sent again.
		uniform.SetDirty ();
	}
	this->mCreated = false;
}

//----------------------------------------------------------------//
void KGEShader::DeleteOnGPU () {
	this->DeleteGPUObjects ( QueueDeletes ());
}

//----------------------------------------------------------------//
void KGEShader::DestroyPermutations () {

	// Asked once for all: the GL objects must be handed over for deletion before the vectors that
	// hold their handles are cleared.
	bool queued = QueueDeletes ();
	for ( KGEShaderStage& stage : this->mShaders ) {
		stage.Delete ( queued );
	}
	for ( KGEShaderPermutationProgram& program : this->mPrograms ) {
		program.Delete ( queued );
	}
	this->mShaders.clear ();
	this->mPrograms.clear ();
	this->mPermutations.reset ();
	this->mKeyToProgram.clear ();
	// Zero stands for a key that has to be computed again, not for a state.
	this->mPermutationKey = 0;
	// It may point into mPrograms, which has just been emptied.
	this->mLastBoundProgram = nullptr;
}

//----------------------------------------------------------------//
KGEShaderUniform* KGEShader::FindUniform ( const USHashedString& name, bool sampler ) {

	std::map < u32, u32 >::const_iterator found = this->mUniformNames.find ( name.GetHash ());
	if ( found == this->mUniformNames.end ()) return nullptr;
	// No range check is needed: DeclareUniform stores only valid indices, and ReserveUniforms and
	// FreeCPUData clear the map together with the uniforms.
	KGEShaderUniform& uniform = this->mUniforms [ found->second ];
	// Samplers and other uniforms have separate setters. Asking for a sampler by the name of a
	// float logs an error and finds nothing, so a texture unit is never written as a plain value
	// or the other way round.
	if (( uniform.GetType () == KGEShaderUniform::UNIFORM_SAMPLER ) != sampler ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEShader: the uniform '%s' is %sa sampler", uniform.mName.c_str (), sampler ? "not " : "" );
		return nullptr;
	}
	return &uniform;
}

//----------------------------------------------------------------//
// Applies every uniform of the kind in the current program, not forced.
void KGEShader::ForEachUniform ( u32 type, void ( *apply )( KGEShaderUniform&, s32, void* ), void* data ) {

	// Before the shader is created there is no current program, so the callback does not run and
	// the value it would have stored is dropped.
	KGEShaderPermutationProgram* program = this->GetCurrentProgram ();
	if ( !program ) return;
	for ( u32 i = 0; i < this->mUniforms.size (); ++i ) {
		KGEShaderUniform& uniform = this->mUniforms [ i ];
		if ( uniform.GetType () == type ) {
			// The callback is a plain function pointer, so callers pass their values through data
			// and not through captures. The data needs to live only as long as this call.
			apply ( uniform, program->LocationOf ( i ), data );
		}
	}
}

//----------------------------------------------------------------//
// The GL objects belong to a lost context: they are forgotten, never
// deleted, since their names may already be objects of the new one.
void KGEShader::ForgetGPUHandle () {

	for ( KGEShaderStage* stage : { &this->mVertexStage, &this->mFragmentStage }) {
		stage->mHandle = 0;
		stage->mRefCount = 0;
		// A source that failed in the old context may compile in the new one, so the failure is
		// forgotten with the handle.
		stage->mFailed = false;
	}
	for ( KGEShaderStage& stage : this->mShaders ) {
		stage.mHandle = 0;
		// The references go too, because CreateOnGPU runs PrepareProgram again and counts them
		// anew. Old counts on top would keep stages alive after their last link.
		stage.mRefCount = 0;
		stage.mFailed = false;
	}
	this->mUniqueProgram.Forget ();
	for ( KGEShaderPermutationProgram& program : this->mPrograms ) {
		program.Forget ();
	}
	this->mLastBoundProgram = nullptr;
	for ( KGEShaderUniform& uniform : this->mUniforms ) {
		uniform.SetDirty ();
	}
	// Lets CreateOnGPU run again; it returns at once while this is set.
	this->mCreated = false;
}

//----------------------------------------------------------------//
// The sources stay; everything else the shader was given goes.
void KGEShader::FreeCPUData () {

	this->mAttributes.clear ();
	this->mUniforms.clear ();
	this->mUniformNames.clear ();
	// Read once for the stages and the single program; DestroyPermutations asks for itself. It
	// also clears mLastBoundProgram, which may point to the single program.
	bool queued = QueueDeletes ();
	this->mVertexStage.Delete ( queued );
	this->mFragmentStage.Delete ( queued );
	this->mUniqueProgram.Delete ( queued );
	this->DestroyPermutations ();
	// With no type set the shader can be loaded either way again: with single sources or with
	// InitPermutations, which refuse each other's type.
	this->mPermutationType = PERMTYPE_NONE;
	this->mCreated = false;
	// The default is deferred, so a choice made through setDeferredAssembly has to be repeated
	// after this.
	this->mDeferredAssembly = true;
}

//----------------------------------------------------------------//
// A permutation key no program was bound to draws with program 0. A program
// without a GL object links now.
KGEShaderPermutationProgram* KGEShader::GetCurrentProgram () {

	if ( !this->mCreated ) return nullptr;

	KGEShaderPermutationProgram* program = nullptr;
	if ( this->mPermutationType == PERMTYPE_SINGLE ) {
		program = &this->mUniqueProgram;
	}
	else if (( this->mPermutationType == PERMTYPE_MULTIPLE ) && !this->mPrograms.empty ()) {
		// The key is kept between calls and computed only after a setter put it back to zero. Code
		// that changes mPermutations directly must reset it, or the old program stays in use.
		if ( !this->mPermutationKey ) {
			this->mPermutationKey = this->mPermutations->ComputeKey ();
		}
		// The emplace does both jobs. A bound key returns its program and the 0 is ignored; an
		// unbound key is entered with 0, so the next lookup finds it. That entry stays until
		// DestroyPermutations.
		u32 index = this->mKeyToProgram.emplace ( this->mPermutationKey, 0 ).first->second;
		program = index < this->mPrograms.size () ? &this->mPrograms [ index ] : nullptr;
	}
	if ( program ) {
		// The result is ignored on purpose: a program that failed to link is still returned, so
		// callers that need the GL object test mHandle.
		program->Link ();
	}
	return program;
}

//----------------------------------------------------------------//
KGEShaderStage* KGEShader::GetStage ( u16 index, bool vertex ) {
	// InitPermutations keeps the stage count below SINGLE_STAGE, so this value cannot also be the
	// index of a permutation stage.
	if ( index == KGEShaderPermutationProgram::SINGLE_STAGE ) {
		return vertex ? &this->mVertexStage : &this->mFragmentStage;
	}
	return index < this->mShaders.size () ? &this->mShaders [ index ] : nullptr;
}

//----------------------------------------------------------------//
const KGEShaderUniform* KGEShader::GetUniform ( u32 index ) const {
	return index < this->mUniforms.size () ? &this->mUniforms [ index ] : nullptr;
}

//----------------------------------------------------------------//
void KGEShader::GetUsageStats ( bool& isPermutation, u32& programs, u32& linked ) const {

	isPermutation = this->mPermutationType == PERMTYPE_MULTIPLE;
	// A shader without permutations reports one program even before it has sources; linked then
	// tells whether it exists in GL.
	programs = isPermutation ? ( u32 )this->mPrograms.size () : 1;
	linked = 0;
	if ( isPermutation ) {
		for ( const KGEShaderPermutationProgram& program : this->mPrograms ) {
			// Looks at the handles only and links nothing, unlike HasGPUHandle, so asking for
			// statistics does not change them.
			linked += program.mHandle ? 1 : 0;
		}
	}
	else {
		linked = this->mUniqueProgram.mHandle ? 1 : 0;
	}
}

//----------------------------------------------------------------//
bool KGEShader::HasGPUHandle () {
	// Goes through GetCurrentProgram, so under deferred assembly this question can itself compile
	// and link the program.
	KGEShaderPermutationProgram* program = this->GetCurrentProgram ();
	return program && program->mHandle;
}

//----------------------------------------------------------------//
KGEShader::KGEShader () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEGfxResource )
		RTTI_EXTEND ( KGENode )
	RTTI_END
}

//----------------------------------------------------------------//
KGEShader::~KGEShader () {

	// The device can be gone before its shaders. If it is there, it drops its reference to this
	// shader before the GL objects are given up.
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->ForgetShader ( *this );
	}
	this->Clear ();
}

//----------------------------------------------------------------//
// Only a permutation shader can choose another program.
bool KGEShader::NeedsRebind () {
	// A shader that is not on the GPU has nothing bound that could be kept.
	if ( !this->mCreated ) return true;
	if ( this->mPermutationType != PERMTYPE_MULTIPLE ) return false;
	// May link the chosen program as a side effect. The comparison is by program and not by key,
	// so two states bound to the same program need no new bind.
	return this->GetCurrentProgram () != this->mLastBoundProgram;
}

//----------------------------------------------------------------//
// A program's stages take their roles; a stage asked for both is refused.
bool KGEShader::PrepareProgram ( KGEShaderPermutationProgram& program ) {

	// The cast loses nothing, since InitPermutations refuses counts that 16 bits cannot hold.
	u16 count = ( u16 )this->mShaders.size ();
	if ( program.mHandle || ( program.mVertexStage >= count ) || ( program.mFragmentStage >= count )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEShader: a permutation program names no stage pair of its shader" );
		return false;
	}
	KGEShaderStage& vertex = this->mShaders [ program.mVertexStage ];
	KGEShaderStage& fragment = this->mShaders [ program.mFragmentStage ];
	// The first program to use a stage decides its role. If program 0 takes stage 0 as vertex and
	// program 1 names it as fragment, program 1 is refused. A program that names one stage for
	// both roles is refused by the same test.
	if ( vertex.mShaderType == KGEShaderStage::SHDTYPE_UNKNOWN ) vertex.mShaderType = KGEShaderStage::SHDTYPE_VERTEX;
	if ( fragment.mShaderType == KGEShaderStage::SHDTYPE_UNKNOWN ) fragment.mShaderType = KGEShaderStage::SHDTYPE_FRAGMENT;
	if (( vertex.mShaderType != KGEShaderStage::SHDTYPE_VERTEX ) || ( fragment.mShaderType != KGEShaderStage::SHDTYPE_FRAGMENT )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEShader: a permutation stage is used both as vertex and as fragment stage" );
		return false;
	}
	// With deferred assembly all programs are prepared before one links, so a stage used by three
	// programs starts at 3 and its object goes after the third link. Without it, preparing and
	// linking alternate: a single reference would drop to zero after the first link, and the
	// second program would have to compile the stage again. Two leave the count above zero until
	// CreateOnGPU deletes the stages.
	u16 references = this->mDeferredAssembly ? 1 : 2;
	vertex.mRefCount += references;
	fragment.mRefCount += references;
	program.mOwner = this;
	return true;
}

//----------------------------------------------------------------//
void KGEShader::ReserveUniforms ( u32 count ) {
	// Cleared along with the name map, whose indices are used without a range check. Earlier
	// declarations are lost, so this comes before the DeclareUniform calls.
	this->mUniforms.clear ();
	this->mUniformNames.clear ();
	this->mUniforms.resize ( count );
}

//----------------------------------------------------------------//
// More bones than the palette holds are cut to it, with an error.
void KGEShader::SetBones ( const USAffine3D* bones, u32 count ) {

	if ( count > KGEShaderUniform::MAX_BONES ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEShader: %u bone matrices given, the palette holds %u", count, KGEShaderUniform::MAX_BONES );
		count = KGEShaderUniform::MAX_BONES;
	}
	// Carries both values through the single data pointer of ForEachUniform. It lives on this
	// stack frame, which is enough because the callback runs before the call returns.
	struct Palette { const USAffine3D* mBones; u32 mCount; } palette = { bones, count };
	this->ForEachUniform ( KGEShaderUniform::UNIFORM_BONES, []( KGEShaderUniform& uniform, s32 location, void* data ) {
		const Palette* given = static_cast < const Palette* >( data );
		uniform.SetValueBones ( given->mBones, given->mCount );
		uniform.Apply ( location, false );
	}, &palette );
}

//----------------------------------------------------------------//
void KGEShader::SetPenColor ( const USColorVec& color, bool upload ) {

	// With upload the colour goes to the current program and is lost if there is none. Without it,
	// the value is only stored, which works before the shader is created, and the next apply sends
	// it.
	if ( upload ) {
		this->UpdatePenColor ( color.mR, color.mG, color.mB, color.mA );
		return;
	}
	for ( KGEShaderUniform& uniform : this->mUniforms ) {
		if ( uniform.GetType () == KGEShaderUniform::UNIFORM_PEN_COLOR ) {
			uniform.SetValueColor ( color );
		}
	}
}

//----------------------------------------------------------------//
// A permutation shader takes no single sources. Both texts are needed to
// change them; the resource reloads either way.
void KGEShader::SetSource ( const char* vertex, const char* fragment ) {

	// The two kinds of shader exclude each other: once single sources are set, InitPermutations
	// refuses in turn, until FreeCPUData takes the type away.
	if ( this->mPermutationType == PERMTYPE_MULTIPLE ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEShader: a permutation shader takes its sources per stage" );
		return;
	}
	this->mPermutationType = PERMTYPE_SINGLE;
	// Vertex and fragment are replaced as a pair or not at all, so a null for one of them cannot
	// leave a new stage beside an old one.
	if ( vertex && fragment ) {
		this->mVertexStage.mSourceOrFilename = vertex;
		this->mVertexStage.mSourceType = KGEShaderStage::SRCTYPE_TEXT;
		this->mVertexStage.mShaderType = KGEShaderStage::SHDTYPE_VERTEX;
		// A new text deserves a new try, whatever the last one did.
		this->mVertexStage.mFailed = false;
		this->mFragmentStage.mSourceOrFilename = fragment;
		this->mFragmentStage.mSourceType = KGEShaderStage::SRCTYPE_TEXT;
		this->mFragmentStage.mShaderType = KGEShaderStage::SHDTYPE_FRAGMENT;
		this->mFragmentStage.mFailed = false;
	}
	this->Load ();
}

//----------------------------------------------------------------//
void KGEShader::SetSourceFiles ( const char* vertex, const char* fragment ) {

	this->SetSource ( vertex, fragment );
	if ( vertex && fragment ) {
		this->mVertexStage.mSourceType = KGEShaderStage::SRCTYPE_FILE;
		this->mFragmentStage.mSourceType = KGEShaderStage::SRCTYPE_FILE;
	}
}

//----------------------------------------------------------------//
bool KGEShader::SetUniformFloat ( const USHashedString& name, float value, bool upload ) {
	return this->SetUniformValue ( name, upload, [ value ]( KGEShaderUniform& uniform ) { uniform.SetValueFloat ( value ); });
}

//----------------------------------------------------------------//
bool KGEShader::SetUniformTexture ( const USHashedString& name, KGEGfxResource* texture, bool upload ) {

	KGEShaderPermutationProgram* program = this->GetCurrentProgram ();
	// A uniform is only looked up once there is a current program, so false can mean that the
	// shader is not created, that the name is unknown or that the uniform is no sampler.
	KGEShaderUniform* uniform = program ? this->FindUniform ( name, true ) : nullptr;
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !( uniform && device )) return false;

	// The uniform stores its unit plus one. After a bind the first declared sampler holds 2, and
	// the texture goes to unit 1.
	device->SetTexture ( texture, ( u8 )(( uniform->GetInt () - 1 ) & 0xff ));
	if ( upload ) {
		// FindUniform returns a pointer into mUniforms, so its distance from the first element is
		// the index LocationOf needs.
		uniform->Apply ( program->LocationOf (( u32 )( uniform - this->mUniforms.data ())), false );
	}
	return true;
}

//----------------------------------------------------------------//
// The uniform of that name, not a sampler, in the current program.
template < typename STORE >
bool KGEShader::SetUniformValue ( const USHashedString& name, bool upload, STORE store ) {

	// All typed setters end here. They differ only in the store call, which puts the value into
	// the shared uniform; without upload it reaches GL at the next apply.
	KGEShaderPermutationProgram* program = this->GetCurrentProgram ();
	KGEShaderUniform* uniform = program ? this->FindUniform ( name, false ) : nullptr;
	if ( !uniform ) return false;

	store ( *uniform );
	if ( upload ) {
		// Not forced: the uniform may skip the upload if its value did not change. This assumes
		// the current program is the one in use.
		uniform->Apply ( program->LocationOf (( u32 )( uniform - this->mUniforms.data ())), false );
	}
	return true;
}

//----------------------------------------------------------------//
bool KGEShader::SetUniformVec ( const USHashedString& name, const float* values, u32 count, bool upload ) {

	// One to four components choose the matching setter; another count changes nothing and returns
	// false. The caller must supply at least count values.
	switch ( count ) {
		case 1: return this->SetUniformFloat ( name, values [ 0 ], upload );
		case 2: return this->SetUniformVec2 ( name, { values [ 0 ], values [ 1 ]}, upload );
		case 3: return this->SetUniformVec3 ( name, { values [ 0 ], values [ 1 ], values [ 2 ]}, upload );
		case 4: return this->SetUniformVec4 ( name, { values [ 0 ], values [ 1 ], values [ 2 ], values [ 3 ]}, upload );
	}
	return false;
}

//----------------------------------------------------------------//
bool KGEShader::SetUniformVec2 ( const USHashedString& name, const USMetaVec2D < float >& value, bool upload ) {
	return this->SetUniformValue ( name, upload, [ &value ]( KGEShaderUniform& uniform ) { uniform.SetValueVec2 ( value ); });
}

//----------------------------------------------------------------//
bool KGEShader::SetUniformVec3 ( const USHashedString& name, const USMetaVec3D < float >& value, bool upload ) {
	return this->SetUniformValue ( name, upload, [ &value ]( KGEShaderUniform& uniform ) { uniform.SetValueVec3 ( value ); });
}

//----------------------------------------------------------------//
bool KGEShader::SetUniformVec4 ( const USHashedString& name, const USMetaVec4D < float >& value, bool upload ) {
	return this->SetUniformValue ( name, upload, [ &value ]( KGEShaderUniform& uniform ) { uniform.SetValueVec4 ( value ); });
}

//----------------------------------------------------------------//
void KGEShader::SetUVTransform ( const USMatrix4x4& mtx ) {
	// The const is cast away only to fit the void pointer; the callback puts it back and just
	// reads the matrix.
	this->ForEachUniform ( KGEShaderUniform::UNIFORM_UV, []( KGEShaderUniform& uniform, s32 location, void* data ) {
		uniform.SetValueMatrix ( *static_cast < const USMatrix4x4* >( data ));
		uniform.Apply ( location, false );
	}, const_cast < USMatrix4x4* >( &mtx ));
}

//----------------------------------------------------------------//
void KGEShader::SetVertexAttribute ( u32 index, const char* name ) {
	// A second name for an index replaces the first. The map is read in Link alone, so a program
	// that is already linked keeps its locations.
	if ( name ) {
		this->mAttributes [ index ] = name;
	}
}

//----------------------------------------------------------------//
void KGEShader::UpdatePenColor ( float r, float g, float b, float a ) {
	USColorVec color ( r, g, b, a );
	// Uses the uniform's own pen colour call, which stores and sends in one step, where the other
	// callbacks here set a value and then apply it.
	this->ForEachUniform ( KGEShaderUniform::UNIFORM_PEN_COLOR, []( KGEShaderUniform& uniform, s32 location, void* data ) {
		uniform.ApplyPenColor ( location, *static_cast < USColorVec* >( data ));
	}, &color );
}

//----------------------------------------------------------------//
bool KGEShader::UpdateTransforms ( const USMatrix4x4& world, const USMatrix4x4& view, const USMatrix4x4& proj ) {

	// True tells the caller that the transforms matter to this shader. Without a program that
	// cannot be known yet, and the answer is true as well.
	KGEShaderPermutationProgram* program = this->GetCurrentProgram ();
	if ( !program ) return true;
	// a program without a GL object takes the transforms once it links
	bool takes = !program->mHandle;
	for ( u32 i = 0; i < this->mUniforms.size (); ++i ) {
		// ApplyTransforms stands left of the || so that it runs for every uniform. The other way
		// round, the first uniform that takes a transform would keep the rest from getting theirs.
		takes = this->mUniforms [ i ].ApplyTransforms ( program->LocationOf ( i ), world, view, proj ) || takes;
	}
	return takes;
}

//----------------------------------------------------------------//
bool KGEShader::TakesPenColorOrWorld () const {
	// Judges by the declared types alone, so it answers before the shader is created and links
	// nothing. A uniform counts even if the GL program does not use it.
	return std::any_of ( this->mUniforms.begin (), this->mUniforms.end (), []( const KGEShaderUniform& uniform ) {
		const u32 type = uniform.GetType ();
		return ( type == KGEShaderUniform::UNIFORM_PEN_COLOR ) || ( type == KGEShaderUniform::UNIFORM_WORLD ) || ( type == KGEShaderUniform::UNIFORM_WORLD_VIEW_PROJ );
	});
}

//----------------------------------------------------------------//
bool KGEShader::Validate () {

	KGEShaderPermutationProgram* program = this->GetCurrentProgram ();
	if ( !( program && program->mHandle )) return false;

	// GL validates a program against the state at the moment of the call, so the answer holds for
	// the textures and bindings in place now and not in general.
	g_kgeGL.ValidateProgram ( program->mHandle );
	GLint length = 0;
	g_kgeGL.GetProgramiv ( program->mHandle, GL_INFO_LOG_LENGTH, &length );
	// Printed before the status is read: a program that passes may still have remarks in its log.
	LogInfo ( length, g_kgeGL.GetProgramInfoLog, program->mHandle );
	GLint status = GL_FALSE;
	g_kgeGL.GetProgramiv ( program->mHandle, GL_VALIDATE_STATUS, &status );
	return status == GL_TRUE;
}

//================================================================//
// KGEShader: permutations
//================================================================//

//----------------------------------------------------------------//
bool KGEShader::AddPermutationFlag ( const char* name, bool on ) {
	return this->mPermutations && this->mPermutations->AddFlag ( name, on );
}

//----------------------------------------------------------------//
bool KGEShader::AddPermutationSwitch ( const char* name, const std::vector < std::string >& options, u32 state ) {
	return this->mPermutations && this->mPermutations->AddSwitch ( name, options, state );
}

//----------------------------------------------------------------//
// False when the current state's key already has a program.
bool KGEShader::BindPermutationKey ( u32 program ) {
	// Bindings are taken only while the shader is not on the GPU. The key comes from the state set
	// at this moment, so the caller sets the features first and then binds.
	if ( this->mCreated || !this->mPermutations ) return false;
	// emplace leaves an existing entry alone, so the first program bound to a key keeps it.
	return this->mKeyToProgram.emplace ( this->mPermutations->ComputeKey (), program ).second;
}

//----------------------------------------------------------------//
void KGEShader::ClearFlagOverrides () {
	FlagOverrides ().clear ();
}

//----------------------------------------------------------------//
void KGEShader::ClearSwitchOverrides () {
	SwitchOverrides ().clear ();
}

//----------------------------------------------------------------//
// False on a single-program shader, with fewer than two stages, or with
// more stages or programs than 16-bit indices can name.
bool KGEShader::InitPermutations ( u32 totalStages, u32 totalPrograms ) {

	// A shader that has permutations already may pass: its old stages, programs and bindings are
	// destroyed below and it starts over.
	if (( this->mPermutationType == PERMTYPE_SINGLE ) || ( totalStages < 2 )) return false;
	if (( totalStages >= KGEShaderPermutationProgram::SINGLE_STAGE ) || ( totalPrograms > 0xffff )) return false;
	this->mPermutationType = PERMTYPE_MULTIPLE;
	this->DestroyPermutations ();
	this->mShaders.resize ( totalStages );
	this->mPrograms.resize ( totalPrograms );
	for ( KGEShaderPermutationProgram& program : this->mPrograms ) {
		// Both indices on stage 0 mark a program nobody has set up. PrepareProgram cannot give one
		// stage both roles, so such a program is refused there if SetPermutationProgram was never
		// called for it.
		program.mVertexStage = 0;
		program.mFragmentStage = 0;
	}
	this->mPermutations.reset ( new KGEPermutations ());
	// Last, so that the stages, programs and permutations are in place when loading starts.
	this->Load ();
	return true;
}

//----------------------------------------------------------------//
void KGEShader::ResetPermutationState () {
	if ( !this->mPermutations ) return;
	this->mPermutations->ResetState ();
	// The cached key belongs to the state before the reset; left in place, it would keep choosing
	// the old program.
	this->mPermutationKey = 0;
}

//----------------------------------------------------------------//
void KGEShader::SetFlagOverride ( const char* name, bool on ) {
	// Stored for the whole process and not for one shader. It reaches a shader's permutations
	// through the hook BindOnGPU installs.
	FlagOverrides ()[ USHashedString ( name ).GetHash ()] = on;
}

//----------------------------------------------------------------//
bool KGEShader::SetPermutationFlag ( const USHashedString& name, bool on ) {
	bool changed = this->mPermutations && this->mPermutations->SetFlag ( name, on );
	// Only a reported change drops the key, so setting a flag to the state it already has need not
	// cost a new computation and lookup.
	if ( changed ) this->mPermutationKey = 0;
	return changed;
}

//----------------------------------------------------------------//
// A program that already has a GL object keeps its stages.
bool KGEShader::SetPermutationProgram ( u32 program, u32 vertexStage, u32 fragmentStage ) {

	// Programs and stages count from 0 here. The casts to 16 bits below lose nothing, as both
	// indices are under the stage count.
	if ( this->mCreated || ( program >= this->mPrograms.size ()) || ( vertexStage >= this->mShaders.size ()) || ( fragmentStage >= this->mShaders.size ())) return false;
	KGEShaderPermutationProgram& entry = this->mPrograms [ program ];
	// Reported as success although the given stages are not taken.
	if ( entry.mHandle ) return true;
	entry.mOwner = this;
	entry.mVertexStage = ( u16 )vertexStage;
	entry.mFragmentStage = ( u16 )fragmentStage;
	return true;
}

//----------------------------------------------------------------//
bool KGEShader::SetPermutationShaderFile ( u32 stage, const char* filename ) {
	return this->SetPermutationStage ( stage, filename, KGEShaderStage::SRCTYPE_FILE );
}

//----------------------------------------------------------------//
bool KGEShader::SetPermutationShaderSource ( u32 stage, const char* text ) {
	return this->SetPermutationStage ( stage, text, KGEShaderStage::SRCTYPE_TEXT );
}

//----------------------------------------------------------------//
// A stage that has compiled keeps its source; a new source is tried again
// by the programs that use the stage.
bool KGEShader::SetPermutationStage ( u32 stage, const char* source, u8 sourceType ) {

	// A stage number of 0 from a script arrives as 0xffffffff after the shift and is refused here
	// as out of range.
	if (( stage >= this->mShaders.size ()) || this->mShaders [ stage ].mHandle ) return false;
	KGEShaderStage& entry = this->mShaders [ stage ];
	entry.mSourceOrFilename = source ? source : "";
	entry.mSourceType = sourceType;
	entry.mFailed = false;
	for ( KGEShaderPermutationProgram& program : this->mPrograms ) {
		// A failed program stays failed only if it uses neither side of this stage. With stage 2
		// replaced, a failed program on stages 0 and 2 is tried again, one on stages 0 and 1 is
		// not.
		program.mFailed = program.mFailed && ( program.mVertexStage != stage ) && ( program.mFragmentStage != stage );
	}
	return true;
}

//----------------------------------------------------------------//
bool KGEShader::SetPermutationState ( u32 position, u32 state ) {
	bool changed = this->mPermutations && this->mPermutations->SetStateByOrdinal ( position, state );
	if ( changed ) this->mPermutationKey = 0;
	return changed;
}

//----------------------------------------------------------------//
bool KGEShader::SetPermutationSwitch ( const USHashedString& name, u32 option ) {
	bool changed = this->mPermutations && this->mPermutations->SetSwitch ( name, option );
	if ( changed ) this->mPermutationKey = 0;
	return changed;
}

//----------------------------------------------------------------//
bool KGEShader::SetPermutationSwitchByOption ( const USHashedString& name, const USHashedString& option ) {
	bool changed = this->mPermutations && this->mPermutations->SetSwitchByOption ( name, option );
	if ( changed ) this->mPermutationKey = 0;
	return changed;
}

//----------------------------------------------------------------//
void KGEShader::SetSwitchOverride ( const char* name, const char* option ) {
	// The option is kept as a hashed name and not as an index, so one override can fit switches
	// that list their options in different orders.
	SwitchOverrides ()[ USHashedString ( name ).GetHash ()] = USHashedString ( option );
}

//================================================================//
// KGEShader: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEShader::RegisterClassTable ( KGELuaState& state ) {

	KGENode::RegisterClassTable ( state );
	KGEGfxResource::RegisterClassTable ( state );

	// The uniform types scripts name: all but none and the alpha sampler.
	static const struct { const char* mName; u32 mType; } sUniformTypes [] = {
		{ "UNIFORM_COLOR",            KGEShaderUniform::UNIFORM_COLOR },
		{ "UNIFORM_FLOAT",            KGEShaderUniform::UNIFORM_FLOAT },
		{ "UNIFORM_VEC2",             KGEShaderUniform::UNIFORM_VEC2 },
		{ "UNIFORM_VEC3",             KGEShaderUniform::UNIFORM_VEC3 },
		{ "UNIFORM_VEC4",             KGEShaderUniform::UNIFORM_VEC4 },
		{ "UNIFORM_INT",              KGEShaderUniform::UNIFORM_INT },
		{ "UNIFORM_PEN_COLOR",        KGEShaderUniform::UNIFORM_PEN_COLOR },
		{ "UNIFORM_SAMPLER",          KGEShaderUniform::UNIFORM_SAMPLER },
		{ "UNIFORM_TRANSFORM",        KGEShaderUniform::UNIFORM_TRANSFORM },
		{ "UNIFORM_MATRIX",           KGEShaderUniform::UNIFORM_MATRIX },
		{ "UNIFORM_VIEW_PROJ",        KGEShaderUniform::UNIFORM_VIEW_PROJ },
		{ "UNIFORM_WORLD",            KGEShaderUniform::UNIFORM_WORLD },
		{ "UNIFORM_WORLD_VIEW_PROJ",  KGEShaderUniform::UNIFORM_WORLD_VIEW_PROJ },
		{ "UNIFORM_UV",               KGEShaderUniform::UNIFORM_UV },
		{ "UNIFORM_BONES",            KGEShaderUniform::UNIFORM_BONES },
	};
	// The constants land in the table on top of the Lua stack, where scripts read them to pass a
	// type to declareUniform.
	for ( const auto& type : sUniformTypes ) {
		state.SetConstant ( -1, type.mName, type.mType );
	}
}

//----------------------------------------------------------------//
void KGEShader::RegisterInterfaceTable ( KGELuaState& state ) {

	KGENode::RegisterInterfaceTable ( state );
	KGEGfxResource::RegisterInterfaceTable ( state );

	// The pair of nulls at the end marks where the list stops, so new entries go in front of it.
	static const luaL_Reg functions [] = {
		{ "addPermutationFeature",          _addPermutationFeature },
		{ "bindPermutationShaders",         _bindPermutationShaders },
		{ "clearUniform",                   _clearUniform },
		{ "declareUniform",                 _declareUniform },
		{ "declareUniformFloat",            _declareUniformFloat },
		{ "declareUniformInt",              _declareUniformInt },
		{ "declareUniformSampler",          _declareUniformSampler },
		{ "getUsageStats",                  _getUsageStats },
		{ "initPermutations",               _initPermutations },
		{ "load",                           _load },
		{ "resetPermutationState",          _resetPermutationState },
		{ "resetShader",                    _resetShader },
		{ "reserveUniforms",                _reserveUniforms },
		{ "setDebugName",                   _setDebugName },
		{ "setDeferredAssembly",            _setDeferredAssembly },
		{ "setPermutationFlag",             _setPermutationFlag },
		{ "setPermutationShaderSource",     _setPermutationShaderSource },
		{ "setPermutationState",            _setPermutationState },
		{ "setPermutationSwitch",           _setPermutationSwitch },
		{ "setRootFolder",                  _setRootFolder },
		{ "setUniformValue",                _setUniformValue },
		{ "setVertexAttribute",             _setVertexAttribute },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: shader:addPermutationFeature ({ name }) or ({ name, { option, ... }})
// A flag starts off, a switch on its first option.
int KGEShader::_addPermutationFeature ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "U" )

	int table = state.StackTop ();
	if ( !self->mPermutations ) return Refuse ( L, "KGEShader:addPermutationFeature: the shader has no permutations (initPermutations first)" );
	// The table is the value on top of the stack, so it has to be the last argument.
	if ( !state.IsOfType ( table, LUA_TTABLE ) || !state.IsFieldOfTypeAt ( table, 1, LUA_TSTRING )) {
		return Refuse ( L, "KGEShader:addPermutationFeature: a feature is { name } or { name, { option, ... }}" );
	}
	std::string name = state.FieldAtAsString ( table, 1, "" );
	// A missing second entry is what makes the feature a flag; an options entry of the wrong type
	// is an error and does not fall back to one.
	if ( !state.HasFieldAt ( table, 2 )) {
		self->AddPermutationFlag ( name.c_str (), false );
		return 0;
	}

	if ( !state.PushFieldOfTypeAt ( table, 2, LUA_TTABLE )) return Refuse ( L, "KGEShader:addPermutationFeature: the options of '%s' are not a table", name.c_str ());
	std::vector < std::string > options;
	int list = state.StackTop ();
	// Reads up to the first gap: { "a", "b", nil, "d" } gives the options a and b.
	for ( int i = 1; state.HasFieldAt ( list, i ); ++i ) {
		if ( !state.IsFieldOfTypeAt ( list, i, LUA_TSTRING )) return Refuse ( L, "KGEShader:addPermutationFeature: option %d of '%s' is not a string", i, name.c_str ());
		options.push_back ( state.FieldAtAsString ( list, i, "" ));
	}
	if ( options.empty ()) return Refuse ( L, "KGEShader:addPermutationFeature: the switch '%s' has no options", name.c_str ());
	self->AddPermutationSwitch ( name.c_str (), options, 0 );
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:bindPermutationShaders ({{{ vertex, fragment }, {{ state, ... }, ... }}, ... })
// Program i draws every permutation whose states a vector of its list gives
// (by feature position in name-hash order); stages count from 1.
int KGEShader::_bindPermutationShaders ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "U" )

	int table = state.StackTop ();
	if ( !self->mPermutations || !state.IsOfType ( table, LUA_TTABLE )) return Refuse ( L, "KGEShader:bindPermutationShaders: needs a program table after initPermutations" );

	// the states go back to their defaults however the table ends
	struct ResetOnExit {
		KGEShader& mShader;
		// Also runs on the early exits below, because Refuse logs and returns normally and does
		// not raise a Lua error.
		~ResetOnExit () { this->mShader.ResetPermutationState (); }
	} reset { *self };

	for ( int i = 1; state.HasFieldAt ( table, i ); ++i ) {
		// Drops what the previous round left on the stack. Without it, each program would add
		// several values, and a long table could run past the slots Lua guarantees.
		state.SetStackTop ( table );
		if ( !state.PushFieldOfTypeAt ( table, i, LUA_TTABLE ) || ( lua_objlen ( L, -1 ) != 2 )) return Refuse ( L, "KGEShader:bindPermutationShaders: program %d is not { stages, states }", i );
		int entry = state.StackTop ();
		if ( !state.PushFieldOfTypeAt ( entry, 1, LUA_TTABLE ) || ( lua_objlen ( L, -1 ) != 2 ) || !state.IsFieldOfTypeAt ( -1, 1, LUA_TNUMBER ) || !state.IsFieldOfTypeAt ( -1, 2, LUA_TNUMBER )) {
			return Refuse ( L, "KGEShader:bindPermutationShaders: the stages of program %d are not two numbers", i );
		}
		lua_rawgeti ( L, -1, 1 );
		// The first push moved the stage table from -1 to -2. After both, the vertex number is at
		// -2 and the fragment number at -1.
		lua_rawgeti ( L, -2, 2 );
		u32 vertex = state.ValueOr < u32 >( -2, 0 ) - 1;
		u32 fragment = state.ValueOr < u32 >( -1, 0 ) - 1;
		// A stage given as 0 has wrapped to 0xffffffff by now and fails the range check. Programs
		// taken before a refused one keep their stages and keys.
		if ( !self->SetPermutationProgram ( i - 1, vertex, fragment )) return Refuse ( L, "KGEShader:bindPermutationShaders: program %d or its stages are out of range", i );

		if ( !state.PushFieldOfTypeAt ( entry, 2, LUA_TTABLE )) return Refuse ( L, "KGEShader:bindPermutationShaders: the states of program %d are not a table", i );
		int vectors = state.StackTop ();
		for ( int v = 1; state.HasFieldAt ( vectors, v ); ++v ) {
			if ( !state.PushFieldOfTypeAt ( vectors, v, LUA_TTABLE )) return Refuse ( L, "KGEShader:bindPermutationShaders: state %d of program %d is not a table", v, i );
			// Each vector starts from the defaults, so a short one sets the first features and
			// leaves the rest alone. In {{ 1, 2 }, {{ 0, 1 }, { 1 }}} stages 0 and 1 serve two
			// states: features 0 and 1 at 0 and 1, then feature 0 at 1 with feature 1 at its
			// default.
			self->ResetPermutationState ();
			for ( int k = 1; state.HasFieldAt ( -1, k ); ++k ) {
				lua_rawgeti ( L, -1, k );
				// Set on the permutations directly, past the cached key. That is fine here, as
				// BindPermutationKey computes its own key and the reset on exit clears the cached
				// one.
				self->mPermutations->SetStateByOrdinal (( u32 )( k - 1 ), state.ValueOr < u32 >( -1, 0 ));
				state.PopValues ( 1 );
			}
			// Takes the state vector off before the next one is pushed, so the stack stays level
			// however many there are.
			state.PopValues ( 1 );
			if ( !self->BindPermutationKey (( u32 )( i - 1 ))) return Refuse ( L, "KGEShader:bindPermutationShaders: state %d of program %d gives a key already bound", v, i );
		}
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:clearUniform ([ index ])
int KGEShader::_clearUniform ( lua_State* L ) {
	// Scripts count uniforms from 1. An index of 0 wraps to 0xffffffff, which ClearUniform ignores
	// as out of range.
	KGE_LUA_SETUP ( KGEShader, "UN" )
	self->ClearUniform ( state.ValueOr < u32 >( 2, 1 ) - 1 );
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:declareUniform ([ index, name, type ])
int KGEShader::_declareUniform ( lua_State* L ) {
	// Without a type the uniform is UNIFORM_NONE, and Link does not look up a location for it.
	KGE_LUA_SETUP ( KGEShader, "UNS" )
	self->DeclareUniform ( state.ValueOr < u32 >( 2, 1 ) - 1, state.ValueOr < const char* >( 3, "" ), state.ValueOr < u32 >( 4, KGEShaderUniform::UNIFORM_NONE ));
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:declareUniformFloat ([ index, name, value ])
int KGEShader::_declareUniformFloat ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "UNSN" )
	self->DeclareUniformFloat ( state.ValueOr < u32 >( 2, 1 ) - 1, state.ValueOr < const char* >( 3, "" ), KGEShaderUniform::UNIFORM_FLOAT, state.ValueOr < float >( 4, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:declareUniformInt ([ index, name, value ])
int KGEShader::_declareUniformInt ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "UNSN" )
	self->DeclareUniformInt ( state.ValueOr < u32 >( 2, 1 ) - 1, state.ValueOr < const char* >( 3, "" ), KGEShaderUniform::UNIFORM_INT, state.ValueOr < s32 >( 4, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:declareUniformSampler ([ index, name, unit + 1 ])
// The unit is numbered again at every bind.
int KGEShader::_declareUniformSampler ( lua_State* L ) {
	// The value is the unit plus one, so the default of 1 means unit 0. It matters only until the
	// first bind, which numbers the samplers by declaration order.
	KGE_LUA_SETUP ( KGEShader, "UNSN" )
	self->DeclareUniformInt ( state.ValueOr < u32 >( 2, 1 ) - 1, state.ValueOr < const char* >( 3, "" ), KGEShaderUniform::UNIFORM_SAMPLER, state.ValueOr < s32 >( 4, 1 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: isPermutation, programs, linked = shader:getUsageStats ()
int KGEShader::_getUsageStats ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "U" )
	bool isPermutation = false;
	u32 programs = 0;
	u32 linked = 0;
	self->GetUsageStats ( isPermutation, programs, linked );
	state.PushBool ( isPermutation );
	state.PushU32 ( programs );
	state.PushU32 ( linked );
	return 3;
}

//----------------------------------------------------------------//
// lua: shader:initPermutations ( stages, programs )
int KGEShader::_initPermutations ( lua_State* L ) {
	// Missing numbers count as 0, and 0 stages are refused like other counts below two.
	KGE_LUA_SETUP ( KGEShader, "UNN" )
	if ( !self->InitPermutations ( state.ValueOr < u32 >( 2, 0 ), state.ValueOr < u32 >( 3, 0 ))) {
		return Refuse ( L, "KGEShader:initPermutations: needs 2 to 65534 stages and at most 65535 programs, on a shader not loaded with single sources" );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:load ( vertex, fragment [, fromFiles ])
int KGEShader::_load ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "USS" )

	if ( self->mPermutationType == PERMTYPE_MULTIPLE ) return Refuse ( L, "KGEShader:load: a permutation shader takes its sources through setPermutationShaderSource" );
	if ( state.ValueOr < bool >( 4, false )) {
		self->SetSourceFiles ( state.FileNameOr ( 2, nullptr ), state.FileNameOr ( 3, nullptr ));
	}
	else {
		self->SetSource ( state.ValueOr < const char* >( 2, nullptr ), state.ValueOr < const char* >( 3, nullptr ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:resetPermutationState ()
int KGEShader::_resetPermutationState ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "U" )
	self->ResetPermutationState ();
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:resetShader ()
int KGEShader::_resetShader ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "U" )
	self->Clear ();
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:reserveUniforms ([ count ])
int KGEShader::_reserveUniforms ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "U" )
	// a uniform's attribute id holds its index + 1 in 16 bits
	u32 count = 0;
	if ( !KGELogMessages::ReadCount ( state, 2, 0xfffe, count )) return 0;
	self->ReserveUniforms ( count );
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setDebugName ( name )
int KGEShader::_setDebugName ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "US" )
	self->SetDebugName ( state.ValueOr < const char* >( 2, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setDeferredAssembly ([ deferred ])
int KGEShader::_setDeferredAssembly ( lua_State* L ) {
	// Read when the shader is created, so it has to be set before that; programs already created
	// are not affected.
	KGE_LUA_SETUP ( KGEShader, "U" )
	self->mDeferredAssembly = state.ValueOr < bool >( 2, true );
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setPermutationFlag ( name [, on ])
int KGEShader::_setPermutationFlag ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "US" )
	if ( !self->mPermutations ) return Refuse ( L, "KGEShader:setPermutationFlag: the shader has no permutations" );
	self->SetPermutationFlag ( USHashedString ( state.ValueOr < const char* >( 2, "" )), state.ValueOr < bool >( 3, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setPermutationShaderSource ( stage, source [, fromFile ])
int KGEShader::_setPermutationShaderSource ( lua_State* L ) {
	// The stage keeps the script's numbering until the call, so the message below names the number
	// the script gave.
	KGE_LUA_SETUP ( KGEShader, "UNS" )
	u32 stage = state.ValueOr < u32 >( 2, 0 );
	const char* source = state.ValueOr < const char* >( 3, "" );
	bool taken = state.ValueOr < bool >( 4, false ) ? self->SetPermutationShaderFile ( stage - 1, source ) : self->SetPermutationShaderSource ( stage - 1, source );
	if ( !taken ) {
		return Refuse ( L, "KGEShader:setPermutationShaderSource: no stage %u to take a source", stage );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setPermutationState ([ position, state ])
// Positions count from 0, in name-hash order.
int KGEShader::_setPermutationState ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "UNN" )
	if ( !self->mPermutations ) return Refuse ( L, "KGEShader:setPermutationState: the shader has no permutations" );
	self->SetPermutationState ( state.ValueOr < u32 >( 2, 0 ), state.ValueOr < u32 >( 3, 0 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setPermutationSwitch ( name, option )
// A number (numeric strings too) is an option index from 0; a string an option name.
int KGEShader::_setPermutationSwitch ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "US" )
	if ( !self->mPermutations ) return Refuse ( L, "KGEShader:setPermutationSwitch: the shader has no permutations" );

	USHashedString name ( state.ValueOr < const char* >( 2, "" ));
	// lua_isnumber comes first because it accepts numeric strings too: "2" selects option index 2,
	// and an option whose name is a number cannot be chosen by that name. A value that is neither
	// number nor string changes nothing.
	if ( lua_isnumber ( L, 3 )) {
		self->SetPermutationSwitch ( name, ( u32 )lua_tonumber ( L, 3 ));
	}
	else if ( state.IsOfType ( 3, LUA_TSTRING )) {
		self->SetPermutationSwitchByOption ( name, USHashedString ( state.ValueOr < const char* >( 3, "" )));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setRootFolder ( folder )
// Put in front of stage file names as it is, without a separator.
int KGEShader::_setRootFolder ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "US" )
	self->SetRootFolder ( state.FileNameOr ( 2, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setUniformValue ( index, ... )
// Colours and vectors take their components, a matrix sixteen numbers row by row.
int KGEShader::_setUniformValue ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEShader, "UN" )

	u32 index = state.ValueOr < u32 >( 2, 1 ) - 1;
	// Catches an index past the reserved uniforms as well as 0, which has wrapped to 0xffffffff.
	if ( index >= self->mUniforms.size ()) return 0;
	KGEShaderUniform& uniform = self->mUniforms [ index ];

	float values [ 16 ];
	for ( int i = 0; i < 16; ++i ) {
		// All sixteen are read whatever the type, with 0 for those not given. A VEC4 set with two
		// numbers 5 and 6 becomes 5, 6, 0, 0 and does not keep its old last components.
		values [ i ] = state.ValueOr < float >( 3 + i, 0.0f );
	}
	// The declared type decides how many of the values count. A type without a case leaves the
	// uniform unchanged.
	switch ( uniform.GetType ()) {
		case KGEShaderUniform::UNIFORM_COLOR:
		case KGEShaderUniform::UNIFORM_VEC4:
			uniform.SetValueVec4 ({ values [ 0 ], values [ 1 ], values [ 2 ], values [ 3 ]});
			break;
		case KGEShaderUniform::UNIFORM_FLOAT:
			uniform.SetValueFloat ( values [ 0 ]);
			break;
		case KGEShaderUniform::UNIFORM_VEC2:
			uniform.SetValueVec2 ({ values [ 0 ], values [ 1 ]});
			break;
		case KGEShaderUniform::UNIFORM_VEC3:
			uniform.SetValueVec3 ({ values [ 0 ], values [ 1 ], values [ 2 ]});
			break;
		case KGEShaderUniform::UNIFORM_MATRIX: {
			USMatrix4x4 mtx;
			// Copies the sixteen floats in the order given, with no transposing on the way.
			memcpy ( mtx.m, values, sizeof ( values ));
			uniform.SetValueMatrix ( mtx );
			break;
		}
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: shader:setVertexAttribute ([ index, name ])
int KGEShader::_setVertexAttribute ( lua_State* L ) {
	// Attribute indices count from 1 in scripts too, so 1 names GL location 0.
	KGE_LUA_SETUP ( KGEShader, "UNS" )
	self->SetVertexAttribute ( state.ValueOr < u32 >( 2, 1 ) - 1, state.ValueOr < const char* >( 3, "" ));
	return 0;
}
