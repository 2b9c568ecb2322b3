#ifndef TESTS_GL_RECORDER_H
#define TESTS_GL_RECORDER_H

#include "kgecore/gfx/KGEGLFuncs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Puts a recording table in place of the engine's GL entry points (g_kgeGL)
// while it lives, and the previous table back afterwards.
//
//     GLRecorder gl;                          // no GL at all: calls are answered here
//     device.Flush ();
//     EXPECT_EQ ( gl.Count ( "DrawArrays" ), 1u );
//     EXPECT_EQ ( gl.Issued (), GLRecorder::Calls ({ "Enable(3042)", "DrawArrays(4,0,6)" }));
//
// Each call is noted as "Name(arg,arg...)" (the name without "gl"; a name
// array shows its first name); Issued leaves out the Get* queries. mDrawn
// holds the vertices of the last glDrawArrays from client memory. Without forwarding, the queries answer from
// the recorder's fields: a Mesa-like 4.5 compatibility context with 32
// texture units unless a test changes them. GLRecorder ( true ) also passes
// every call to the table it replaced, for tests with a real context
// (tests/support/GLFixture.h).
class GLRecorder {
public:

	typedef std::vector < std::string > Calls;

	std::string             mVersion = "4.5 (Compatibility Profile) Mesa 22.3.6";
	std::map < GLenum, std::string > mStrings = {
		{ GL_VENDOR, "Test vendor" },
		{ GL_RENDERER, "Test renderer" },
		{ GL_SHADING_LANGUAGE_VERSION, "4.50" },
		{ GL_EXTENSIONS, "GL_EXT_framebuffer_object" },
	};
	std::map < GLenum, GLint > mIntegers = {
		{ GL_MAX_TEXTURE_IMAGE_UNITS, 32 },
		{ GL_MAX_TEXTURE_SIZE, 16384 },
		{ GL_CONTEXT_PROFILE_MASK, GL_CONTEXT_COMPATIBILITY_PROFILE_BIT },
	};
	bool                    mHasFramebufferExtension = true;
	// The vertices of the last glDrawArrays from client memory, read through
	// attribute array 0 as a driver would read them.
	std::vector < unsigned char > mDrawn;
	std::vector < GLenum >  mErrors;            // answered by GetError, first first
	GLuint                  mNextName = 1;      // answered by GenBuffers, GenTextures, GenFramebuffers, GenVertexArrays, GenRenderbuffers, CreateShader and CreateProgram
	GLenum                  mFramebufferStatus = GL_FRAMEBUFFER_COMPLETE;
	GLint                   mCompileStatus = GL_TRUE;
	GLint                   mLinkStatus = GL_TRUE;
	std::string             mInfoLog;           // of every shader and program
	std::map < std::string, GLint > mLocations; // uniform locations, numbered as first asked
	// Timestamp queries: each glQueryCounter stamps its query with the clock,
	// which then advances by the step (nanoseconds); results are available at once.
	GLuint64                mTimestamp = 1000000;
	GLuint64                mTimestampStep = 1000;
	std::map < GLuint, GLuint64 > mTimestamps;
	std::set < GLuint >     mQueryNames;        // made by GenQueries
	bool                    mQueryResultsAvailable = true;  // false: as queries of a lost context

	//----------------------------------------------------------------//
	explicit GLRecorder ( bool forward = false ) :
		mForward ( forward ),
		mSaved ( g_kgeGL ),
		mPrevious ( Current ()) {

		Current () = this;
		#define KGE_GL_RECORD_ENTRY(result, name, params, args) g_kgeGL.name = Record##name;
		KGE_GL_ENTRY_POINTS ( KGE_GL_RECORD_ENTRY )
		KGE_GL_LOADER_POINTS ( KGE_GL_RECORD_ENTRY )
		#undef KGE_GL_RECORD_ENTRY
		this->KeepDrawnVertices ();
		if ( !forward ) {
			this->AnswerQueries ();
		}
	}

	~GLRecorder () {
		g_kgeGL = this->mSaved;
		Current () = this->mPrevious;
	}

	GLRecorder ( const GLRecorder& ) = delete;
	GLRecorder& operator = ( const GLRecorder& ) = delete;

	//----------------------------------------------------------------//
	const Calls& All () const { return this->mCalls; }
	void Clear () { this->mCalls.clear (); }

	// The calls, leaving out the queries (Get*) that only read state.
	Calls Issued () const {
		Calls issued;
		std::copy_if ( this->mCalls.begin (), this->mCalls.end (), std::back_inserter ( issued ), []( const std::string& call ) {
			return call.compare ( 0, 3, "Get" ) != 0;
		});
		return issued;
	}

	// Calls of that name, whatever their arguments.
	size_t Count ( const std::string& name ) const {
		return std::count_if ( this->mCalls.begin (), this->mCalls.end (), [ &name ]( const std::string& call ) {
			return call.compare ( 0, name.size () + 1, name + "(" ) == 0;
		});
	}

private:

	struct AttribArray {
		const void*     mPointer = nullptr;
		GLsizei         mStride = 0;
	};

	bool                    mForward;
	AttribArray             mArray0;
	GLuint                  mArrayBuffer = 0;
	KGEGLFuncs              mSaved;
	GLRecorder*             mPrevious;
	Calls                   mCalls;

	static GLRecorder*& Current () { static GLRecorder* current = nullptr; return current; }

	//----------------------------------------------------------------//
	static void Put ( std::ostream& out, unsigned char value ) { out << ( int )value; }
	static void Put ( std::ostream& out, const GLuint* names ) { if ( names ) out << "[" << *names << "]"; }
	static void Put ( std::ostream& out, const char* text ) { out << ( text ? text : "" ); }
	template < typename TYPE >
	static void Put ( std::ostream& out, const TYPE& value ) { out << value; }

	// Noter ( "Name" )( args... ) notes one call.
	struct Noter {
		const char* mName;
		template < typename... ARGS >
		void operator () ( ARGS... args ) const {
			std::ostringstream text;
			text << this->mName << "(";
			[[ maybe_unused ]] const char* separator = "";
			(( text << separator, Put ( text, args ), separator = "," ), ...);
			text << ")";
			Current ()->mCalls.push_back ( text.str ());
		}
	};

	template < typename TYPE > static TYPE Nothing () { return TYPE (); }

	static void CopyLog ( GLsizei size, GLsizei* length, GLchar* log ) {
		std::string text = Current ()->mInfoLog.substr ( 0, size > 0 ? size - 1 : 0 );
		if ( size > 0 ) memcpy ( log, text.c_str (), text.size () + 1 );
		if ( length ) *length = ( GLsizei )text.size ();
	}

	//----------------------------------------------------------------//
	// Every entry point notes its call, then forwards or answers nothing.
	#define KGE_GL_RECORD_FUNC(result, name, params, args) \
		static result Record##name params { \
			Noter { #name } args; \
			return Current ()->mForward ? Current ()->mSaved.name args : Nothing < result >(); \
		}
	KGE_GL_ENTRY_POINTS ( KGE_GL_RECORD_FUNC )
	KGE_GL_LOADER_POINTS ( KGE_GL_RECORD_FUNC )
	#undef KGE_GL_RECORD_FUNC

	//----------------------------------------------------------------//
	void KeepDrawnVertices () {
		g_kgeGL.BindBuffer = []( GLenum target, GLuint name ) {
			RecordBindBuffer ( target, name );
			if ( target == GL_ARRAY_BUFFER ) Current ()->mArrayBuffer = name;
		};
		g_kgeGL.VertexAttribPointer = []( GLuint index, GLint count, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer ) {
			RecordVertexAttribPointer ( index, count, type, normalized, stride, pointer );
			if ( index == 0 ) Current ()->mArray0 = { pointer, stride };
		};
		g_kgeGL.DrawArrays = []( GLenum mode, GLint first, GLsizei count ) {
			RecordDrawArrays ( mode, first, count );
			GLRecorder* self = Current ();
			if ( self->mArrayBuffer || !self->mArray0.mPointer ) return;
			const unsigned char* bytes = static_cast < const unsigned char* >( self->mArray0.mPointer ) + first * self->mArray0.mStride;
			self->mDrawn.assign ( bytes, bytes + count * self->mArray0.mStride );
		};
	}

	//----------------------------------------------------------------//
	// Without a real context the queries answer from the fields.
	void AnswerQueries () {
		g_kgeGL.GenTextures = []( GLsizei count, GLuint* names ) {
			Noter { "GenTextures" }( count, names );
			for ( GLsizei i = 0; i < count; ++i ) names [ i ] = Current ()->mNextName++;
		};
		g_kgeGL.GenBuffers = []( GLsizei count, GLuint* names ) {
			Noter { "GenBuffers" }( count, names );
			for ( GLsizei i = 0; i < count; ++i ) names [ i ] = Current ()->mNextName++;
		};
		g_kgeGL.GenVertexArrays = []( GLsizei count, GLuint* names ) {
			Noter { "GenVertexArrays" }( count, names );
			for ( GLsizei i = 0; i < count; ++i ) names [ i ] = Current ()->mNextName++;
		};
		g_kgeGL.GenFramebuffers = []( GLsizei count, GLuint* names ) {
			Noter { "GenFramebuffers" }( count, names );
			for ( GLsizei i = 0; i < count; ++i ) names [ i ] = Current ()->mNextName++;
		};
		g_kgeGL.GenQueries = []( GLsizei count, GLuint* names ) {
			Noter { "GenQueries" }( count, names );
			for ( GLsizei i = 0; i < count; ++i ) {
				names [ i ] = Current ()->mNextName++;
				Current ()->mQueryNames.insert ( names [ i ]);
			}
		};
		g_kgeGL.QueryCounter = []( GLuint query, GLenum target ) {
			Noter { "QueryCounter" }( query, target );
			GLRecorder* self = Current ();
			self->mTimestamps [ query ] = self->mTimestamp;
			self->mTimestamp += self->mTimestampStep;
		};
		g_kgeGL.GetQueryObjectiv = []( GLuint query, GLenum name, GLint* value ) {
			Noter { "GetQueryObjectiv" }( query, name );
			*value = Current ()->mQueryResultsAvailable ? 1 : 0;
		};
		g_kgeGL.GetQueryObjectui64v = []( GLuint query, GLenum name, GLuint64* value ) {
			Noter { "GetQueryObjectui64v" }( query, name );
			*value = Current ()->mTimestamps [ query ];
		};
		g_kgeGL.GenRenderbuffers = []( GLsizei count, GLuint* names ) {
			Noter { "GenRenderbuffers" }( count, names );
			for ( GLsizei i = 0; i < count; ++i ) names [ i ] = Current ()->mNextName++;
		};
		g_kgeGL.CheckFramebufferStatus = []( GLenum target ) -> GLenum {
			Noter { "CheckFramebufferStatus" }( target );
			return Current ()->mFramebufferStatus;
		};
		g_kgeGL.GetError = []() -> GLenum {
			Noter { "GetError" }();
			std::vector < GLenum >& errors = Current ()->mErrors;
			if ( errors.empty ()) return GL_NO_ERROR;
			GLenum error = errors.front ();
			errors.erase ( errors.begin ());
			return error;
		};
		g_kgeGL.GetIntegerv = []( GLenum name, GLint* value ) {
			Noter { "GetIntegerv" }( name, value );
			*value = Current ()->mIntegers [ name ];
		};
		g_kgeGL.GetString = []( GLenum name ) -> const GLubyte* {
			Noter { "GetString" }( name );
			GLRecorder* self = Current ();
			const std::string& text = name == GL_VERSION ? self->mVersion : self->mStrings [ name ];
			return reinterpret_cast < const GLubyte* >( text.c_str ());
		};
		g_kgeGL.CreateShader = []( GLenum type ) -> GLuint {
			Noter { "CreateShader" }( type );
			return Current ()->mNextName++;
		};
		g_kgeGL.CreateProgram = []() -> GLuint {
			Noter { "CreateProgram" }();
			return Current ()->mNextName++;
		};
		g_kgeGL.GetShaderiv = []( GLuint shader, GLenum name, GLint* value ) {
			Noter { "GetShaderiv" }( shader, name );
			*value = name == GL_COMPILE_STATUS ? Current ()->mCompileStatus : ( GLint )Current ()->mInfoLog.size () + 1;
		};
		g_kgeGL.GetProgramiv = []( GLuint program, GLenum name, GLint* value ) {
			Noter { "GetProgramiv" }( program, name );
			*value = name == GL_INFO_LOG_LENGTH ? ( GLint )Current ()->mInfoLog.size () + 1 : Current ()->mLinkStatus;
		};
		g_kgeGL.GetShaderInfoLog = []( GLuint shader, GLsizei size, GLsizei* length, GLchar* log ) {
			Noter { "GetShaderInfoLog" }( shader );
			CopyLog ( size, length, log );
		};
		g_kgeGL.GetProgramInfoLog = []( GLuint program, GLsizei size, GLsizei* length, GLchar* log ) {
			Noter { "GetProgramInfoLog" }( program );
			CopyLog ( size, length, log );
		};
		g_kgeGL.GetUniformLocation = []( GLuint program, const GLchar* name ) -> GLint {
			Noter { "GetUniformLocation" }( program, name );
			std::map < std::string, GLint >& locations = Current ()->mLocations;
			return locations.emplace ( name, ( GLint )locations.size ()).first->second;
		};
		g_kgeGL.InitExtensions = []() {
			Noter { "InitExtensions" }();
			return true;
		};
		g_kgeGL.IsExtensionSupported = []( const char* name ) {
			Noter { "IsExtensionSupported" }( name );
			return Current ()->mHasFramebufferExtension;
		};
	}
};

#endif
