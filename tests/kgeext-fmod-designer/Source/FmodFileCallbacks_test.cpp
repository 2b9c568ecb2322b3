/*
 * Checks the file callbacks that let the kit read through the engine's virtual file system. The
 * first test calls them directly and pins their results for short reads, folders and null handles.
 * The second installs them in the kit and loads projects and a sample from a mounted archive,
 * where plain file access would find nothing.
 */
#include "kgeext-fmod-designer/Source/FmodFileCallbacks.h"
#include "kgeext-fmod-designer/kit/AudioKitEventSystem.h"
#include "support/AudioKitTestSupport.h"
#include "support/FileSystemFixture.h"
#include "support/SampleFileWriter.h"

using namespace audiokit;

namespace {

// Packs two projects and a FLAC sample into an archive and mounts it as "packed", so paths below
// that name exist only inside the archive.
class FmodFileCallbacksTest : public FileSystemFixture {
protected:

	void SetUp () override {
		FileSystemFixture::SetUp ();
		TestArchiveWriter writer;
		writer.AddFile ( "audio/kgetest.json", FixtureProjectJson ());
		// The sample's path is given relative to the project file, so it must be looked up under
		// audio/ and not at the archive's root.
		writer.AddFile ( "audio/sampled.json", R"({ "name": "sampled", "groups": [ { "name": "g", "events": [
			{ "name": "tone", "sounds": [ { "file": "sounds/tone.flac" } ] } ] } ] })" );
		writer.AddFile ( "audio/sounds/tone.flac", samplefile::ToneFile ( SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 440.0, 0.5, 8000, 0.25 ));
		ASSERT_TRUE ( ZLFileSystem::Get ().MountVirtualDirectory ( "packed", WriteArchive ( "audio.zip", writer ).c_str (), false ) == 0 );
	}
};

} // namespace

//----------------------------------------------------------------//
TEST_F ( FmodFileCallbacksTest, ReadsEndWithTheBytesThereWereAndADamagedResult ) {
	ASSERT_TRUE ( mTemp.Write ( "ten.bin", "0123456789" ));
	unsigned int size = 0;
	void* handle = nullptr;
	// Set to something other than null, so that the check below proves that opening clears it.
	void* userData = this;
	ASSERT_EQ ( FmodFileOpen ( "ten.bin", 0, &size, &handle, &userData ), RESULT_OK );
	EXPECT_EQ ( size, 10u );
	EXPECT_EQ ( userData, nullptr );

	char buffer [ 16 ] = {};
	unsigned int got = 0;
	// From offset 4 the first read takes "4567" and leaves 2 bytes. Asking for 8 then gives "89"
	// with a count of 2: a short read delivers what there was along with the error, so the count
	// must be used even then.
	EXPECT_EQ ( FmodFileSeek ( handle, 4, nullptr ), RESULT_OK );
	EXPECT_EQ ( FmodFileRead ( handle, buffer, 4, &got, nullptr ), RESULT_OK );
	EXPECT_EQ ( std::string ( buffer, got ), "4567" );
	EXPECT_EQ ( FmodFileRead ( handle, buffer, 8, &got, nullptr ), RESULT_FILE_DAMAGED );
	EXPECT_EQ ( std::string ( buffer, got ), "89" );
	EXPECT_EQ ( FmodFileClose ( handle, nullptr ), RESULT_OK );

	EXPECT_EQ ( FmodFileOpen ( "none.bin", 0, &size, &handle, &userData ), RESULT_FILE_NOT_FOUND );
	// A folder is no file (on Linux it opens, as if endless).
	ASSERT_TRUE ( mTemp.Write ( "folder/inside.bin", "x" ));
	EXPECT_EQ ( FmodFileOpen ( "folder", 0, &size, &handle, &userData ), RESULT_FILE_NOT_FOUND );
	// Seeded with 7 to show that a refused read still resets the count, so a caller can't take an
	// old one for bytes read.
	got = 7;
	EXPECT_EQ ( FmodFileRead ( nullptr, buffer, 4, &got, nullptr ), RESULT_BAD_HANDLE );
	EXPECT_EQ ( got, 0u );
	EXPECT_EQ ( FmodFileSeek ( nullptr, 0, nullptr ), RESULT_BAD_HANDLE );
}

//----------------------------------------------------------------//
TEST_F ( FmodFileCallbacksTest, TheKitLoadsProjectsFromMountedArchives ) {
	EventSystem* system = nullptr;
	System* lowLevel = nullptr;
	ASSERT_EQ ( EventSystem::create ( &system ), RESULT_OK );
	system->getSystemObject ( &lowLevel );
	// Installed before init and before any load, so the kit's file access goes through the
	// callbacks from the start.
	lowLevel->setFileSystem ( FmodFileOpen, FmodFileClose, FmodFileRead, FmodFileSeek, 2048 );
	ASSERT_EQ ( system->init ( 8, 0, nullptr, 0 ), RESULT_OK );
	EXPECT_EQ ( system->load ( "packed/audio/kgetest.json", nullptr, nullptr ), RESULT_OK );
	// The callback's own result reaches the caller of load unchanged.
	EXPECT_EQ ( system->load ( "packed/audio/none.json", nullptr, nullptr ), RESULT_FILE_NOT_FOUND );
	SoundEvent* event = nullptr;
	EXPECT_EQ ( system->getEvent ( "kgetest/main/tone", EVENT_INFOONLY, &event ), RESULT_OK );

	// A project's sample files are found beside it, in the archive too.
	EventInfo info;
	ASSERT_EQ ( system->load ( "packed/audio/sampled.json", nullptr, nullptr ), RESULT_OK );
	ASSERT_EQ ( system->getEvent ( "sampled/g/tone", EVENT_NONBLOCKING, &event ), RESULT_OK );
	event->getInfo ( nullptr, nullptr, &info );
	// The tone was written 0.25 s long, so 250 ms shows that the sample was really opened and
	// decoded from the archive.
	EXPECT_EQ ( info.mLengthMs, 250 );
	EXPECT_EQ ( event->start (), RESULT_OK );
	system->release ();
}
