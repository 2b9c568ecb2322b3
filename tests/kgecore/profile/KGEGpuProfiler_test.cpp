/*
 * Drives the GPU profiler through whole frames over a recorded GL context and checks its counters,
 * its report and the capture files it writes. Frames live in a ring of three, so what a frame
 * recorded is read back only when the third frame after it begins; the tests therefore run empty
 * frames before they look at a report or a file. Most tests use the fixture's own profiler, while
 * those that go through the global hooks, the device or a uniform must use the process-wide one.
 * Captures land in the current directory, which the fixture moves to a temporary folder.
 */
#include "kgecore/profile/KGEGpuProfiler.h"
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/gfx/KGEShaderUniform.h"
#include "support/AssertCapture.h"
#include "support/GfxDeviceFixture.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "zlcore/zl_dir.h"

#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

typedef KGEGpuProfiler Profiler;

const USHashedString sTestZone ( "Test" );

//----------------------------------------------------------------//
std::string ReadFile ( const std::string& path ) {
	std::ifstream file ( path );
	std::stringstream text;
	text << file.rdbuf ();
	return text.str ();
}

//----------------------------------------------------------------//
std::vector < std::string > FilesIn ( const std::string& folder ) {
	std::vector < std::string > names;
	for ( const auto& entry : std::filesystem::directory_iterator ( folder )) {
		names.push_back ( entry.path ().filename ().string ());
	}
	// The order of a directory iteration is unspecified, and tests compare these lists and index
	// into them.
	std::sort ( names.begin (), names.end ());
	return names;
}

//----------------------------------------------------------------//
// The lines between <Events> and </Events>.
std::string EventsOf ( const std::string& capture ) {
	size_t begin = capture.find ( "\t<Events>\n" );
	size_t end = capture.find ( "\t</Events>\n" );
	// A capture lacking either tag reads as having no events, the same result as an empty section.
	if (( begin == std::string::npos ) || ( end == std::string::npos )) return "";
	begin += strlen ( "\t<Events>\n" );
	return capture.substr ( begin, end - begin );
}

//----------------------------------------------------------------//
// A profiler of its own (server on an ephemeral port) over the recorder's
// 4.5 context, whose timestamps advance 1 microsecond per query written.
class KGEGpuProfilerTest : public GfxDeviceFixture {
protected:

	Profiler    mProfiler { 0 };
	TempDir     mTemp;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
		// Captures are created under a bare file name, so the working directory decides where they
		// go. Tests that change it again pick another place for their files.
		ASSERT_EQ ( zl_chdir ( mTemp.Path ().c_str ()), 0 );
	}

	// A draw writes one timestamp at its begin and one at its end, so with the recorder's step it
	// lasts 1 microsecond.
	void Draw ( u32 primType, u32 count ) {
		mProfiler.BeginEvent ( g_emptyHashedString, g_emptyHashedString, Profiler::EVENT_DRAW_ARRAYS, primType, count );
		mProfiler.EndEvent ();
	}

	// A capture is written when its frame comes round again in the
	// process-wide profiler's ring of three.
	static void WriteCapturedFrames () {
		// The third of these empty frames is the one that reuses the captured frame's place. With
		// two captured frames in a row, the same three are enough: the second and third write one
		// file each.
		for ( int i = 0; i < 3; ++i ) {
			Profiler::Get ().BeginFrame ();
			Profiler::Get ().EndFrame ();
		}
	}

	// The body runs between begin and end, the only time events may be recorded; without one the
	// frame is empty and merely moves the ring on.
	void Frame ( const std::function < void ()>& draw = []{}) {
		mProfiler.BeginFrame ();
		draw ();
		mProfiler.EndFrame ();
	}

	// Zone "outer" holding a draw, zone "inner" with a draw and a uniform
	// event; then a draw at the top.
	void NestedFrame () {
		this->Frame ([ this ]{
			mProfiler.BeginEvent ( sTestZone, USHashedString ( "outer" ), Profiler::EVENT_ZONE, 0, 0 );
			this->Draw ( GL_TRIANGLES, 6 );
			mProfiler.BeginEvent ( sTestZone, USHashedString ( "inner" ), Profiler::EVENT_ZONE, 0, 0 );
			this->Draw ( GL_LINES, 4 );
			mProfiler.EndEvent ();
			this->RecordEventf ( Profiler::EVENT_UNIFORM, "Address: %i", 3 );
			mProfiler.EndEvent ();
			this->Draw ( GL_POINTS, 3 );
		});
	}

	// The profiler's method takes a va_list, so this wrapper gathers the arguments and ends the
	// list once the call has returned.
	void RecordEventf ( u32 kind, const char* format, ... ) {
		va_list args;
		va_start ( args, format );
		mProfiler.RecordEventf ( g_emptyHashedString, kind, format, args );
		va_end ( args );
	}

	// The capture file written by the frames that follow a captured frame.
	std::string CaptureAfterThreeFrames () {
		// The file exists only after the third frame has begun. Anything but exactly one file in
		// the folder gives an empty text, which makes the caller's checks fail.
		for ( int i = 0; i < 3; ++i ) this->Frame ();
		std::vector < std::string > files = FilesIn ( mTemp.Path ());
		return files.size () == 1 ? ReadFile ( mTemp.Path ( files [ 0 ])) : "";
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, DrawCallsCountTheirPrimitivesByType ) {

	struct Case { GLenum mType; u32 mCount; u32 mPoints; u32 mLines; u32 mTriangles; };
	// The count is in vertices. Ten of them make 5 separate lines, 10 in a loop, which closes
	// itself, and 9 in a strip; a triangle strip or fan of 10 makes 8 triangles, its first two
	// vertices completing none.
	const Case cases [] = {
		{ GL_POINTS, 10, 10, 0, 0 },
		{ GL_LINES, 10, 0, 5, 0 },
		{ GL_LINE_LOOP, 10, 0, 10, 0 },
		{ GL_LINE_STRIP, 10, 0, 9, 0 },
		{ GL_TRIANGLES, 9, 0, 0, 3 },
		{ GL_TRIANGLE_STRIP, 10, 0, 0, 8 },
		{ GL_TRIANGLE_FAN, 10, 0, 0, 8 },
	};
	for ( const Case& c : cases ) {
		// Two draws show that primitives are counted per call and then added: two strips of 10
		// make 18 lines, not the 19 of one strip of 20. Each case is a new frame, so the counters
		// must start again from 0.
		this->Frame ([ & ]{ this->Draw ( c.mType, c.mCount ); this->Draw ( c.mType, c.mCount ); });
		SCOPED_TRACE ( c.mType );
		EXPECT_EQ ( mProfiler.GetDrawCallCount (), 2u );
		EXPECT_EQ ( mProfiler.GetPointCount (), 2 * c.mPoints );
		EXPECT_EQ ( mProfiler.GetLineCount (), 2 * c.mLines );
		EXPECT_EQ ( mProfiler.GetTriangleCount (), 2 * c.mTriangles );
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, AnUnknownPrimitiveTypeIsReportedAndCountsNoPrimitives ) {

	AssertCapture asserts;
	// The primitive types of the table above run from 0 to 6, so 7 is the first value outside
	// them. The call itself still counts as a draw.
	this->Frame ([ this ]{ this->Draw ( 7, 30 ); });
	EXPECT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( mProfiler.GetDrawCallCount (), 1u );
	EXPECT_EQ ( mProfiler.GetPointCount () + mProfiler.GetLineCount () + mProfiler.GetTriangleCount (), 0u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, WithoutProfilingOnlyTheCountersRun ) {

	this->NestedFrame ();
	this->NestedFrame ();
	// Without profiling or a capture no GL query is even created. The draw count is 3 after two
	// frames of 3 because it covers the latest frame only.
	EXPECT_EQ ( mGL->Count ( "QueryCounter" ) + mGL->Count ( "GenQueries" ), 0u );
	EXPECT_EQ ( mProfiler.GetDrawCallCount (), 3u );
	EXPECT_FALSE ( mProfiler.IsReportUpdated ());
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, ARecordedFrameIsReplayedIntoTheReportThreeFramesLater ) {

	mProfiler.EnableProfiling ( true );
	this->NestedFrame ();
	this->Frame ();
	this->Frame ();
	// The replay happens as this frame begins, so the report is checked before the frame ends.
	mProfiler.BeginFrame ();
	ASSERT_TRUE ( mProfiler.IsReportUpdated ());

	std::vector < std::string > seen;
	mProfiler.GetReport ().VisitEntries ([]( USProfileEntryBase& base, void* userData ) -> u32 {
		KGEGpuProfileEntry& entry = static_cast < KGEGpuProfileEntry& >( base );
		// Each entry is noted as depth, name and total microseconds.
		static_cast < std::vector < std::string >* >( userData )->push_back ( std::to_string ( entry.mDepth ) + ":" + entry.mName.GetText () + ":" + std::to_string ( entry.mTotal ));
		return USProfileReportBase::VISIT_CONTINUE;
	}, &seen );
	mProfiler.EndFrame ();

	// Siblings by smoothed average, largest first: inner (3 us) before the draw (1 us).
	EXPECT_EQ ( seen, std::vector < std::string >({ "1:outer:8", "2:inner:3", "3:Draw Call:1", "2:Draw Call:1", "1:Draw Call:1" }));
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, QueriesThatNeverAnswerReadAsZeroTimes ) {

	// The recorder now says of every query that its result is not ready. The frame must still be
	// replayed when its turn comes, with its times taken as 0.
	mGL->mQueryResultsAvailable = false;
	mProfiler.EnableProfiling ( true );
	this->NestedFrame ();
	this->Frame ();
	this->Frame ();
	mProfiler.BeginFrame ();
	ASSERT_TRUE ( mProfiler.IsReportUpdated ());
	EXPECT_EQ ( mProfiler.GetReport ().GetSum (), 0u );
	mProfiler.EndFrame ();
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, ACaptureIsWellFormedXmlWithZonesNestedByIndentation ) {

	// The argument asks for details, without which the uniform event would be missing from the
	// capture.
	mProfiler.RequestCapture ( true );
	this->NestedFrame ();
	std::string capture = this->CaptureAfterThreeFrames ();

	EXPECT_EQ ( capture.find ( "<GpuFrameCapture version=\"1\" type=\"Frame\">\n" ), 0u );
	EXPECT_NE ( capture.find ( "\" type=\"Linux\" />\n" ), std::string::npos );
	// The frame's duration is that of its outermost pair of timestamps, 0 to 12.
	EXPECT_NE ( capture.find ( "\t<TimingInfo method=\"GPU Query\" duration=\"12\" avgDuration=\"0\" minDuration=\"-1\" maxDuration=\"0\" />\n" ), std::string::npos );
	// The statistics count primitives: 4 line vertices give 2 lines and 6 triangle vertices give 2
	// triangles.
	EXPECT_NE ( capture.find (
		"\t<Stats>\n"
		"\t\t<Stat name=\"TextureMemoryUsage\" value=\"0\" />\n"
		"\t\t<Stat name=\"NumDrawCalls\" value=\"3\" />\n"
		"\t\t<Stat name=\"NumPoints\" value=\"3\" />\n"
		"\t\t<Stat name=\"NumLines\" value=\"2\" />\n"
		"\t\t<Stat name=\"NumTriangles\" value=\"2\" />\n"
		"\t</Stats>\n" ), std::string::npos );
	// Here primitiveCount repeats the count passed to the draw, so 6 stands beside the 2 triangles
	// of the statistics. An event that only marks a moment has a start time and no duration.
	EXPECT_EQ ( EventsOf ( capture ),
		"\t\t<Zone type=\"Test\" name=\"outer\" startTime=\"1\" duration=\"8\">\n"
		"\t\t\t<DrawCall type=\"glDrawArrays\" primitiveType=\"GL_TRIANGLES\" primitiveCount=\"6\" startTime=\"2\" duration=\"1\" />\n"
		"\t\t\t<Zone type=\"Test\" name=\"inner\" startTime=\"4\" duration=\"3\">\n"
		"\t\t\t\t<DrawCall type=\"glDrawArrays\" primitiveType=\"GL_LINES\" primitiveCount=\"4\" startTime=\"5\" duration=\"1\" />\n"
		"\t\t\t</Zone>\n"
		"\t\t\t<Event type=\"glUniform\" details=\"Address: 3\" startTime=\"8\" />\n"
		"\t\t</Zone>\n"
		"\t\t<DrawCall type=\"glDrawArrays\" primitiveType=\"GL_POINTS\" primitiveCount=\"3\" startTime=\"10\" duration=\"1\" />\n" );
	// The closing tag and its newline are 19 characters, so this also shows that nothing follows
	// them and that the end was not lost.
	EXPECT_EQ ( capture.substr ( capture.size () - 19 ), "</GpuFrameCapture>\n" );

	TiXmlDocument document;
	// A real parser checks the nesting and quoting that the text searches above cannot.
	document.Parse ( capture.c_str ());
	EXPECT_FALSE ( document.Error ()) << document.ErrorDesc ();
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, NamesAndDetailsAreEscapedInTheCapture ) {

	mProfiler.RequestCapture ( true );
	this->Frame ([ this ]{
		mProfiler.BeginEvent ( USHashedString ( "<T&>" ), USHashedString ( "a\"b'c" ), Profiler::EVENT_ZONE, 0, 0 );
		this->RecordEventf ( Profiler::EVENT_BIND_TEXTURE, "Name: <%s>", "x&y" );
		mProfiler.EndEvent ();
	});
	std::string capture = this->CaptureAfterThreeFrames ();

	TiXmlDocument document;
	document.Parse ( capture.c_str ());
	// The walk below needs a parsed tree, so a parse error must stop the test here.
	ASSERT_FALSE ( document.Error ()) << document.ErrorDesc ();
	TiXmlElement* zone = document.RootElement ()->FirstChildElement ( "Events" )->FirstChildElement ( "Zone" );
	ASSERT_NE ( zone, nullptr );
	// TinyXML undoes the escaping when it reads an attribute, so each value must come back exactly
	// as it was recorded.
	EXPECT_STREQ ( zone->Attribute ( "type" ), "<T&>" );
	EXPECT_STREQ ( zone->Attribute ( "name" ), "a\"b'c" );
	EXPECT_STREQ ( zone->FirstChildElement ( "Event" )->Attribute ( "details" ), "Name: <x&y>" );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, CapturesInTheSameSecondGetNumberedNames ) {

	tm time = {};
	// A tm counts years from 1900 and months from 0, so month 0 must be printed as 01; each field
	// is padded to a fixed width.
	time.tm_year = 2024 - 1900;
	time.tm_mon = 0;
	time.tm_mday = 5;
	time.tm_hour = 9;
	time.tm_min = 7;
	time.tm_sec = 3;
	EXPECT_EQ ( Profiler::FormatCaptureName ( time ), "GpuCapture_2024_01_05__09_07_03.pig" );

	// The names of this second and the next are taken, so two captures get
	// numbered names wherever the second turns.
	std::vector < std::string > taken;
	time_t now = ::time ( nullptr );
	for ( time_t second = now; second <= now + 1; ++second ) {
		tm local = {};
		localtime_r ( &second, &local );
		taken.push_back ( Profiler::FormatCaptureName ( local ));
		// The content marks these files as the old ones, so the end of the test can tell whether a
		// capture wrote over them.
		ASSERT_TRUE ( mTemp.Write ( taken.back (), "older" ));
	}
	for ( int i = 0; i < 2; ++i ) {
		// A request covers a single frame, so it is made again for the second capture.
		mProfiler.RequestCapture ( false );
		this->Frame ();
	}
	for ( int i = 0; i < 3; ++i ) this->Frame ();

	std::vector < std::string > files = FilesIn ( mTemp.Path ());
	// Two files that were there before and two captures.
	ASSERT_EQ ( files.size (), 4u );
	for ( const std::string& name : files ) {
		bool older = std::find ( taken.begin (), taken.end (), name ) != taken.end ();
		std::string text = ReadFile ( mTemp.Path ( name ));
		if ( older ) {
			EXPECT_EQ ( text, "older" );
		}
		else {
			// Within one second the captures end in _1 and _2; if the second turns between them,
			// both end in _1, each after its own taken name.
			EXPECT_TRUE ( name.find ( "_1.pig" ) != std::string::npos || name.find ( "_2.pig" ) != std::string::npos ) << name;
			EXPECT_EQ ( text.compare ( 0, 16, "<GpuFrameCapture" ), 0 ) << name;
		}
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, ACaptureFileThatCannotBeCreatedIsLoggedAndSkipped ) {

	std::string gone = mTemp.Path ( "gone" );
	std::filesystem::create_directory ( gone );
	// Linux lets a process stay in a directory that has been removed, but no file can be created
	// there, so opening the capture fails even for root.
	ASSERT_EQ ( zl_chdir ( gone.c_str ()), 0 );
	std::filesystem::remove ( gone );

	mProfiler.RequestCapture ( true );
	this->NestedFrame ();
	// The output is caught only around the frames that try to write the file, since the message
	// appears there and not while the capture is recorded.
	testing::internal::CaptureStdout ();
	for ( int i = 0; i < 3; ++i ) this->Frame ();
	std::string output = testing::internal::GetCapturedStdout ();
	EXPECT_NE ( output.find ( "KGEGpuProfiler: cannot create the capture file 'GpuCapture_" ), std::string::npos ) << output;

	// Profiling goes on.
	this->NestedFrame ();
	EXPECT_EQ ( mProfiler.GetDrawCallCount (), 3u );
}

//----------------------------------------------------------------//
// On a full or a read-only disk a capture leaves no file, cut or empty, and
// says why: the full disk when the capture is written, the read-only one when
// its name cannot be taken.
TEST_F ( KGEGpuProfilerTest, ACaptureOnAFullOrReadOnlyDiskLeavesNoFileAndSaysWhy ) {

	SmallDisk full ( mTemp.Path ( "full" ));
	SmallDisk readOnly ( mTemp.Path ( "ro" ));
	if ( !full.IsMounted () || !readOnly.IsMounted ()) GTEST_SKIP () << "no tmpfs can be mounted here (it takes root)";
	// Filling the disk leaves the file "filler" on it, which is why the first case expects that
	// name to remain.
	full.Fill ();
	ASSERT_TRUE ( readOnly.MakeReadOnly ());

	const struct {
		const char*     mFolder;
		const char*     mLineStart;
		const char*     mLineEnd;
		std::vector < std::string > mLeft;
	} cases [] = {
		{ "full", "ZLFile: cannot write 'GpuCapture_", ".pig': No space left on device\n", { "filler" }},
		{ "ro", "KGEGpuProfiler: cannot create the capture file 'GpuCapture_", ".pig': Read-only file system\n", {}},
	};
	for ( const auto& c : cases ) {
		ASSERT_EQ ( zl_chdir ( mTemp.Path ( c.mFolder ).c_str ()), 0 );
		// The same profiler serves both cases, so the second also shows that a failed write does
		// not keep later captures from being tried.
		mProfiler.RequestCapture ( true );
		this->NestedFrame ();
		testing::internal::CaptureStdout ();
		for ( int i = 0; i < 3; ++i ) this->Frame ();
		std::string output = testing::internal::GetCapturedStdout ();
		// A reverse search from position 0 can match only there, so the output must begin with
		// this text.
		EXPECT_EQ ( output.rfind ( c.mLineStart, 0 ), 0u ) << output;
		// The first match of the ending must also be the end of the output, so nothing may be
		// logged after this message.
		EXPECT_EQ ( output.find ( c.mLineEnd ), output.size () - strlen ( c.mLineEnd )) << output;
		// On the full disk the file could be created but not filled, so it must have been removed
		// again.
		EXPECT_EQ ( FilesIn ( mTemp.Path ( c.mFolder )), c.mLeft ) << c.mFolder;
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, AnOverLongDetailTextIsCutAndReported ) {

	AssertCapture asserts;
	// The text is 100 characters longer than the whole buffer, so it cannot fit whatever the
	// terminator takes.
	std::string longText ( Profiler::kTmpBufSize + 100, 'x' );
	mProfiler.RequestCapture ( true );
	this->Frame ([ & ]{ this->RecordEventf ( Profiler::EVENT_UNIFORM, "%s", longText.c_str ()); });
	std::string capture = this->CaptureAfterThreeFrames ();

	ASSERT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( asserts.Expressions ()[ 0 ], "numBytesWritten < kTmpBufSize" );
	// The last byte of the buffer holds the terminator, so kTmpBufSize - 1 characters survive.
	EXPECT_NE ( capture.find ( "details=\"" + std::string ( Profiler::kTmpBufSize - 1, 'x' ) + "\"" ), std::string::npos );
}

//----------------------------------------------------------------//
void WriteDeferredDetails ( Profiler::Event* event, void* userData ) {
	// Reads the handle when the callback runs, not when the event is recorded, so what userData
	// points to must live until then.
	zl_gpu_printf ( event, "Handle: %i", *( int* )userData );
}

// Covers the two ways to give details: a callback that the profiler runs at the end of the frame,
// and a format written out at once.
TEST_F ( KGEGpuProfilerTest, DeferredDetailsAreWrittenAtTheFrameEndByTheirCallback ) {

	// The hooks reach the process's profiler.
	Profiler& profiler = Profiler::Get ();
	int handle = 42;
	profiler.RequestCapture ( true );
	profiler.BeginFrame ();
	// The request takes effect when the next frame begins, so the hooks see a capture from here
	// on.
	EXPECT_TRUE ( zl_gpu_is_capturing ());
	{
		// The block closes the zone before the frame ends; a zone still open at that point is
		// reported as an error.
		KGEGpuZoneScope scope ( sTestZone, "zone" );
		zl_gpu_begin_draw_call ( Profiler::EVENT_DRAW_ELEMENTS, GL_TRIANGLES, 3 );
		zl_gpu_end_draw_call ();
		zl_gpu_record_event ( Profiler::EVENT_BIND_TEXTURE, WriteDeferredDetails, &handle );
		zl_gpu_record_eventf ( Profiler::EVENT_USE_PROGRAM, "Handle: %i", 7 );
	}
	profiler.EndFrame ();
	// Cleared after the frame's end but before the file is written: the capture must still say 42,
	// which shows that the text was made in EndFrame.
	handle = 0;
	WriteCapturedFrames ();

	std::vector < std::string > files = FilesIn ( mTemp.Path ());
	ASSERT_EQ ( files.size (), 1u );
	std::string events = EventsOf ( ReadFile ( mTemp.Path ( files [ 0 ])));
	EXPECT_NE ( events.find ( "<DrawCall type=\"glDrawElements\" primitiveType=\"GL_TRIANGLES\" primitiveCount=\"3\"" ), std::string::npos ) << events;
	EXPECT_NE ( events.find ( "<Event type=\"glBindTexture\" details=\"Handle: 42\"" ), std::string::npos ) << events;
	EXPECT_NE ( events.find ( "<Event type=\"glUseProgram\" details=\"Handle: 7\"" ), std::string::npos ) << events;
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, UniformUploadsAreRecordedOnlyWhileACaptureWantsDetails ) {

	Profiler& profiler = Profiler::Get ();
	KGEShaderUniform uniform;
	uniform.Init ( KGEShaderUniform::UNIFORM_FLOAT );
	uniform.mName = "u_<alpha>";

	// The first frame is captured without details and the second with them, both doing the same
	// upload.
	for ( bool details : { false, true }) {
		profiler.RequestCapture ( details );
		profiler.BeginFrame ();
		uniform.SetValueFloat ( details ? 0.5f : 0.25f );
		// The 3 is the uniform's address and comes back in the details as "Address: 3".
		uniform.Apply ( 3, false );
		profiler.EndFrame ();
	}
	WriteCapturedFrames ();

	std::vector < std::string > files = FilesIn ( mTemp.Path ());
	ASSERT_EQ ( files.size (), 2u );
	std::string first = EventsOf ( ReadFile ( mTemp.Path ( files [ 0 ])));
	std::string second = EventsOf ( ReadFile ( mTemp.Path ( files [ 1 ])));
	// The second file has the numbered name, or a later second's.
	std::string withDetails = first.empty () ? second : first;
	// Exactly one of the two captures may hold events, and the uniform upload is the only thing
	// recorded in either.
	EXPECT_TRUE ( first.empty () != second.empty ()) << first << second;
	// The parts of the details are joined by "||", and the angle brackets of the uniform's name
	// are escaped as they are in any attribute.
	EXPECT_NE ( withDetails.find ( "<Event type=\"glUniform\" details=\"Address: 3||Name: u_&lt;alpha&gt;||Type: UNIFORM_FLOAT\"" ), std::string::npos ) << withDetails;
}

//----------------------------------------------------------------//
// Each context numbers its objects from 1, so a query name kept from the old
// context would be another record's (or no query at all) in the new one.
TEST_F ( KGEGpuProfilerTest, ANewContextMakesItsOwnQueriesForTheRecordsOfTheOldOne ) {

	Profiler& profiler = Profiler::Get ();
	// One captured frame and the three that bring its place round again, so each call leaves one
	// file and moves the ring on by four.
	auto captureNestedZones = [ &profiler ]() {
		profiler.RequestCapture ( false );
		profiler.BeginFrame ();
		profiler.BeginEvent ( sTestZone, USHashedString ( "outer" ), Profiler::EVENT_ZONE, 0, 0 );
		profiler.BeginEvent ( sTestZone, USHashedString ( "inner" ), Profiler::EVENT_ZONE, 0, 0 );
		profiler.EndEvent ();
		profiler.EndEvent ();
		profiler.EndFrame ();
		WriteCapturedFrames ();
	};
	// A capture takes four frames: three of them fill the whole ring with records.
	for ( int i = 0; i < 3; ++i ) captureNestedZones ();
	// Removes the captures made under the old context, so that the one file found later is the new
	// context's.
	for ( const std::string& file : FilesIn ( mTemp.Path ())) std::filesystem::remove ( mTemp.Path ( file ));

	GLRecorder next;
	// GL timestamps are in nanoseconds, so this step is 1000 microseconds a query, which sets the
	// new context's times apart from the old one's.
	next.mTimestampStep = 1000000;
	// The device has to read the new context's abilities before the next frame records into it.
	mDevice->ReadContextCaps ();
	captureNestedZones ();

	// Without this the loop below would pass with nothing to check.
	ASSERT_FALSE ( next.mTimestamps.empty ());
	for ( const auto& stamp : next.mTimestamps ) {
		// Each query that was given a timestamp must be one that this context generated itself.
		EXPECT_EQ ( next.mQueryNames.count ( stamp.first ), 1u ) << "query " << stamp.first;
	}
	std::vector < std::string > files = FilesIn ( mTemp.Path ());
	ASSERT_EQ ( files.size (), 1u );
	std::string events = EventsOf ( ReadFile ( mTemp.Path ( files [ 0 ])));
	// The frame begins at 0, outer at 1000 and inner at 2000; inner ends at 3000 and outer at
	// 4000.
	EXPECT_NE ( events.find ( "name=\"outer\" startTime=\"1000\" duration=\"3000\"" ), std::string::npos ) << events;
	EXPECT_NE ( events.find ( "name=\"inner\" startTime=\"2000\" duration=\"1000\"" ), std::string::npos ) << events;
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, EveryFlushOfTheBatchIsADrawCall ) {

	Profiler& profiler = Profiler::Get ();
	profiler.BeginFrame ();
	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	// Two triangles are gathered before each flush, so the two flushes give 2 draw calls but 4
	// triangles: primitives that share a flush share its draw call.
	for ( int flush = 0; flush < 2; ++flush ) {
		for ( int triangle = 0; triangle < 2; ++triangle ) {
			mDevice->BeginPrim ( GL_TRIANGLES );
			for ( int corner = 0; corner < 3; ++corner ) {
				mDevice->WriteVertex (( float )corner, 0.0f, 0.0f );
				mDevice->WriteFinalColor4b ();
			}
			mDevice->EndPrim ();
		}
		mDevice->Flush ();
	}
	profiler.EndFrame ();
	EXPECT_EQ ( profiler.GetDrawCallCount (), 2u );
	EXPECT_EQ ( profiler.GetTriangleCount (), 4u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, MisusedEventsAreReportedAndIgnored ) {

	AssertCapture asserts;
	mProfiler.EnableProfiling ( true );
	int handle = 1;
	this->Frame ([ & ]{
		mProfiler.EndEvent ();                                              // nothing open
		va_list none {};
		mProfiler.PrintEventDetails ( nullptr, "x", none );                  // no deferred event runs
		mProfiler.BeginEvent ( sTestZone, USHashedString ( "open" ), Profiler::EVENT_ZONE, 0, 0 );   // left open
		// The event is recorded in the fixture's profiler, but the callback prints through the
		// hook, which asks the process-wide one. That profiler is running no deferred event, so
		// the call is reported there.
		mProfiler.RecordEvent ( g_emptyHashedString, Profiler::EVENT_BIND_TEXTURE, WriteDeferredDetails, &handle );
	});
	// The order follows the frame: the first two are reported at the calls themselves, then the
	// zone left open at the frame's end, and last the deferred callback, which runs after that
	// check.
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string >({
		"event != &frame.mRootEvent",
		"event && ( event == this->mCurDeferredEvent )",
		"mCurrentEvent == &mRootEvent",
		"event && ( event == this->mCurDeferredEvent )",
	}));
	// The next frames record as usual.
	this->NestedFrame ();
	// The zone left open does not carry over into the next frame.
	EXPECT_EQ ( mProfiler.GetDrawCallCount (), 3u );
}

//----------------------------------------------------------------//
TEST_F ( KGEGpuProfilerTest, CommandsFromTheClientAreParsedExactly ) {

	struct Case { const char* mText; u32 mType; u32 mKey; };
	// The capture command must match to the last character, so a trailing newline spoils it. A key
	// is either one character, giving its code, or F with a number, giving 258 plus that number:
	// F5 is 263 and F12 is 270. A lone F is the letter, 70, and "Fx" has no number and reads as
	// F0.
	const Case cases [] = {
		{ "capturefullgpuframe", Profiler::Command::CAPTURE, 0 },
		{ "capturefullgpuframe\n", Profiler::Command::NONE, 0 },
		{ "keypress:a", Profiler::Command::KEY_PRESS, 97 },
		{ "keypress:F5", Profiler::Command::KEY_PRESS, 263 },
		{ "keypress:F", Profiler::Command::KEY_PRESS, 70 },
		{ "keypress:F0", Profiler::Command::KEY_PRESS, 258 },
		{ "keypress:F12", Profiler::Command::KEY_PRESS, 270 },
		{ "keypress:\xe9", Profiler::Command::KEY_PRESS, 65513 },
		{ "keypress:Fx", Profiler::Command::KEY_PRESS, 258 },
		{ "keypress:G12", Profiler::Command::NONE, 0 },
		{ "keypress:F12345678", Profiler::Command::NONE, 0 },
		{ "keypress:F-258", Profiler::Command::NONE, 0 },
		{ "keypress:", Profiler::Command::NONE, 0 },
		{ "keypress", Profiler::Command::NONE, 0 },
		{ "", Profiler::Command::NONE, 0 },
		{ "hello", Profiler::Command::NONE, 0 },
	};
	for ( const Case& c : cases ) {
		Profiler::Command command = Profiler::ParseCommand ( c.mText );
		EXPECT_EQ ( command.mType, c.mType ) << c.mText;
		// A command that is not understood carries the key code 0.
		EXPECT_EQ ( command.mKeyCode, c.mKey ) << c.mText;
	}
}

} // namespace
