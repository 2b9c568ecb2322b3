#include "support/FileSystemFixture.h"
#include "support/WithinASecond.h"
#include "uslscore/stream/USDataBuffer.h"
#include "uslscore/stream/USDataIOTask.h"
#include "uslscore/thread/USTaskThread.h"
#include "zlcore/zl_mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Contents ( USDataBuffer& buffer ) {
	void* bytes;
	u32 size;
	buffer.Lock ( &bytes, &size );
	std::string text ( static_cast < char* >( bytes ), size );
	buffer.Unlock ();
	return text;
}

void Set ( USDataBuffer& buffer, const std::string& text ) {
	buffer.SetBytes ( text.data (), ( u32 )text.size ());
}

std::string Sample () {
	std::string text;
	for ( int i = 0; i < 3000; ++i ) text += "line " + std::to_string ( i % 97 ) + "\n";
	return text;
}

//================================================================//
// codings
//================================================================//

TEST ( USDataBuffer, SaltChangesWholeWordsOnly ) {
	const std::string original ( "\x01\x02\x03\x04\x05\x06\x07", 7 );
	USDataBuffer buffer;
	Set ( buffer, original );
	buffer.Salt ( 0x11223344 );
	EXPECT_EQ ( Contents ( buffer ), std::string ( "\x45\x31\x21\x15\x05\x06\x07", 7 ));
	buffer.Salt ( 0x11223344 );
	EXPECT_EQ ( Contents ( buffer ), original );

	Set ( buffer, "abc" );
	buffer.Salt ();
	EXPECT_EQ ( Contents ( buffer ), "abc" );
}

TEST ( USDataBuffer, DefaultSaltKeyIsASetting ) {
	EXPECT_EQ ( USDataBuffer::GetDefaultSaltKey (), USDataBuffer::DEFAULT_SALT_KEY );
	USDataBuffer salted;
	USDataBuffer keyed;
	Set ( salted, "12345678" );
	Set ( keyed, "12345678" );
	USDataBuffer::SetDefaultSaltKey ( 7 );
	salted.Salt ();
	keyed.Salt ( 7 );
	USDataBuffer::SetDefaultSaltKey ( USDataBuffer::DEFAULT_SALT_KEY );
	EXPECT_EQ ( Contents ( salted ), Contents ( keyed ));
	EXPECT_NE ( Contents ( salted ), "12345678" );
}

TEST ( USDataBuffer, Base64RoundTrip ) {
	USDataBuffer buffer;
	Set ( buffer, "abc" );
	EXPECT_TRUE ( buffer.Base64Encode ());
	EXPECT_EQ ( Contents ( buffer ), "YWJj" );
	EXPECT_TRUE ( buffer.Base64Decode ());
	EXPECT_EQ ( Contents ( buffer ), "abc" );
}

TEST ( USDataBuffer, DeflateThenInflateRestoresTheBytes ) {
	const std::string text = Sample ();
	for ( int windowBits : { -15, 15, 31 }) {
		USDataBuffer buffer;
		Set ( buffer, text );
		EXPECT_TRUE ( buffer.Deflate ( 9, windowBits ));
		EXPECT_LT ( Contents ( buffer ).size (), text.size () / 4 );
		EXPECT_TRUE ( buffer.Inflate ( windowBits ));
		EXPECT_EQ ( Contents ( buffer ), text ) << windowBits;
	}
}

// A failed coding reports false and leaves the bytes as they were.
TEST ( USDataBuffer, FailedCodingsKeepTheBytes ) {
	USDataBuffer packed;
	Set ( packed, Sample ());
	ASSERT_TRUE ( packed.Deflate ( 9, -15 ));
	std::string deflated = Contents ( packed );

	struct Case { std::string mBytes; std::function < bool ( USDataBuffer& )> mCode; };
	const Case cases [] = {
		{ deflated.substr ( 0, deflated.size () / 2 ), []( USDataBuffer& b ) { return b.Inflate ( -15 ); }},
		{ "not deflate data at all", []( USDataBuffer& b ) { return b.Inflate ( -15 ); }},
		{ "", []( USDataBuffer& b ) { return b.Inflate ( -15 ); }},
		{ deflated, []( USDataBuffer& b ) { return b.Inflate ( 31 ); }},
		{ "YW*j", []( USDataBuffer& b ) { return b.Base64Decode (); }},
		{ "YWJj\nYWJj", []( USDataBuffer& b ) { return b.Base64Decode (); }},
		{ "abc", []( USDataBuffer& b ) { return b.Deflate ( 42, -15 ); }},
	};
	for ( const Case& c : cases ) {
		USDataBuffer buffer;
		Set ( buffer, c.mBytes );
		testing::internal::CaptureStdout ();
		testing::internal::CaptureStderr ();
		EXPECT_FALSE ( c.mCode ( buffer )) << c.mBytes.substr ( 0, 20 );
		testing::internal::GetCapturedStdout ();
		testing::internal::GetCapturedStderr ();
		EXPECT_EQ ( Contents ( buffer ), c.mBytes );
	}
}

//================================================================//
// the lock
//================================================================//

TEST ( USDataBuffer, DetachAfterLockHandsTheBytesOver ) {
	USDataBuffer buffer;
	Set ( buffer, "bytes" );
	void* bytes = nullptr;
	u32 size = 0;
	buffer.Lock ( &bytes, &size );
	buffer.Detach ();
	buffer.Unlock ();
	EXPECT_EQ ( std::string ( static_cast < char* >( bytes ), size ), "bytes" );
	EXPECT_EQ ( Contents ( buffer ), "" );
	delete [] static_cast < u8* >( bytes );
}

TEST ( USDataBuffer, OperationsWaitForTheLock ) {
	USDataBuffer buffer;
	Set ( buffer, "before" );
	std::atomic < bool > done { false };
	void* bytes;
	u32 size;
	buffer.Lock ( &bytes, &size );
	std::thread writer ([ & ]() { Set ( buffer, "after" ); done = true; });
	std::this_thread::sleep_for ( std::chrono::milliseconds ( 50 ));
	EXPECT_FALSE ( done );
	EXPECT_EQ ( std::string ( static_cast < char* >( bytes ), size ), "before" );
	buffer.Unlock ();
	writer.join ();
	EXPECT_EQ ( Contents ( buffer ), "after" );
}

//================================================================//
// files
//================================================================//

class USDataBufferFiles : public FileSystemFixture {};

TEST_F ( USDataBufferFiles, SaveAndLoadRoundTrip ) {
	USDataBuffer buffer;
	Set ( buffer, Sample ());
	ASSERT_TRUE ( buffer.Save ( "deep/er/data.bin" ));
	EXPECT_EQ ( mTemp.Read ( "deep/er/data.bin" ), Sample ());
	EXPECT_FALSE ( mTemp.Exists ( "deep/er/data.bin.saving" ));

	USDataBuffer loaded;
	EXPECT_TRUE ( loaded.Load ( "deep/er/data.bin" ));
	EXPECT_EQ ( Contents ( loaded ), Sample ());
}

TEST_F ( USDataBufferFiles, LoadOfAMissingFileKeepsTheBytes ) {
	USDataBuffer buffer;
	Set ( buffer, "kept" );
	EXPECT_FALSE ( buffer.Load ( "missing.bin" ));
	EXPECT_EQ ( Contents ( buffer ), "kept" );
}

// A file of more than 4 GiB is refused, never read as its size modulo 2^32.
TEST_F ( USDataBufferFiles, AFileOverFourGigabytesIsRefused ) {
	ASSERT_TRUE ( this->MakeSparse ( "huge.bin", 0x100000064u ));
	USDataBuffer buffer;
	Set ( buffer, "kept" );
	::testing::internal::CaptureStdout ();
	EXPECT_FALSE ( buffer.Load ( "huge.bin" ));
	std::string report = ::testing::internal::GetCapturedStdout ();
	EXPECT_NE ( report.find ( "'huge.bin': its 4294967396 bytes" ), std::string::npos ) << report;
	EXPECT_EQ ( Contents ( buffer ), "kept" );
}

// Loads whose file the memory cannot take: the engine's allocations come from
// a pool too small for the file while the load runs, on this thread or on a
// task thread, where an escaping exception would end the program.
class USDataBufferTooLarge : public USDataBufferFiles {
public:

	static constexpr u32 POOL_SIZE = 1 << 20;

	USTaskThread        mThread { USHashedString ( "IO Thread" ), false };
	USSemaphore         mDone;

	void OnDone ( USDataIOTask* ) { this->mDone.Signal ( 1 ); }

	// Made before the pool is installed: the task thread deletes it after it
	// has said it is done, maybe once the pool is gone.
	USDataIOTask* NewTask () {
		USDataIOTask* task = new USDataIOTask ();
		task->mThread = &this->mThread;
		task->mPriority = USTaskBase::PRIORITY_ON_TASK_THREAD;
		task->SetCallback ( this, &USDataBufferTooLarge::OnDone );
		return task;
	}

	void LoadOnTaskThread ( USDataIOTask* task, const char* filename, USDataBuffer& buffer ) {
		task->LoadData ( filename, buffer );
		this->mDone.Wait ( USSemaphore::INFINITE_WAIT );
	}

	template < typename LOAD >
	std::string WithSmallPool ( LOAD load ) {
		ZLTlsfPool* pool = zl_tlsf_create_pool ( POOL_SIZE );
		EXPECT_NE ( pool, nullptr );
		::testing::internal::CaptureStdout ();
		zl_tlsf_set_pool ( pool );
		load ();
		zl_tlsf_set_pool ( nullptr );
		std::string report = ::testing::internal::GetCapturedStdout ();
		zl_tlsf_destroy_pool ( pool );
		return report;
	}
};

TEST_F ( USDataBufferTooLarge, IsRefusedOnAnyThread ) {
	ASSERT_TRUE ( mTemp.Write ( "small.bin", "small" ));
	ASSERT_TRUE ( this->MakeSparse ( "big.bin", 2 * POOL_SIZE ));
	// The task thread and the statics a load touches are made before any
	// pool is installed, so nothing made from the pool outlives it.
	USDataBuffer buffer;
	this->LoadOnTaskThread ( this->NewTask (), "small.bin", buffer );
	ASSERT_EQ ( Contents ( buffer ), "small" );

	const std::string refusal = "USDataBuffer: cannot hold 'big.bin': its 2097152 bytes do not fit in memory\n";
	bool loaded = true;
	EXPECT_EQ ( this->WithSmallPool ([ & ]() { loaded = buffer.Load ( "big.bin" ); }), refusal );
	EXPECT_FALSE ( loaded );
	USDataIOTask* task = this->NewTask ();
	EXPECT_EQ ( this->WithSmallPool ([ & ]() { this->LoadOnTaskThread ( task, "big.bin", buffer ); }), refusal );
	EXPECT_EQ ( Contents ( buffer ), "small" );
}

TEST_F ( USDataBufferFiles, FailedSaveLeavesTheTargetAlone ) {
	ASSERT_TRUE ( mTemp.Write ( "target/inner.txt", "old" ));
	ASSERT_TRUE ( mTemp.Write ( "blocker", "a file, not a folder" ));
	USDataBuffer buffer;
	Set ( buffer, "new" );
	// A folder cannot be replaced by a file, nor a file made under a file.
	EXPECT_FALSE ( buffer.Save ( "target" ));
	EXPECT_FALSE ( buffer.Save ( "blocker/inside.bin" ));
	EXPECT_EQ ( mTemp.Read ( "target/inner.txt" ), "old" );
	EXPECT_EQ ( mTemp.Read ( "blocker" ), "a file, not a folder" );
	EXPECT_FALSE ( mTemp.Exists ( "target.saving" ));
	EXPECT_FALSE ( buffer.Save ( "" ));
}

// A save through a link replaces the file the link names, written beside
// that file: here on another file system when there is one, where nothing
// renamed from the link's folder would reach. The link stays a link; a
// dangling one gets its file, unless the file's folder is missing.
TEST_F ( USDataBufferFiles, SaveThroughALinkReplacesTheFileItNames ) {
	TempDir shared ( "/dev/shm" );
	TempDir local;
	const TempDir& other = shared.Path ().empty () ? local : shared;
	ASSERT_TRUE ( other.Write ( "slot.bin", "old" ));
	ASSERT_TRUE ( this->MakeLink ( "slot", other.Path ( "slot.bin" )));
	ASSERT_TRUE ( this->MakeLink ( "fresh", other.Path ( "fresh.bin" )));
	ASSERT_TRUE ( this->MakeLink ( "lost", other.Path ( "gone/lost.bin" )));
	USDataBuffer buffer;
	Set ( buffer, "new" );

	EXPECT_TRUE ( buffer.Save ( "slot" ));
	EXPECT_TRUE ( buffer.Save ( "fresh" ));
	::testing::internal::CaptureStdout ();
	EXPECT_FALSE ( buffer.Save ( "lost" ));
	EXPECT_EQ ( ::testing::internal::GetCapturedStdout (),
		"ZLFile: cannot write 'lost': a link to '" + other.Path ( "gone/lost.bin" ) + "', whose folder does not exist\n" );

	EXPECT_EQ ( other.Read ( "slot.bin" ), "new" );
	EXPECT_EQ ( other.Read ( "fresh.bin" ), "new" );
	EXPECT_FALSE ( other.Exists ( "gone" ));
	for ( const char* link : { "slot", "fresh", "lost" }) {
		EXPECT_TRUE ( std::filesystem::is_symlink ( mTemp.Path ( link ))) << link;
	}
	std::vector < std::string > left;
	for ( const auto& entry : std::filesystem::directory_iterator ( other.Path ())) left.push_back ( entry.path ().filename ());
	std::sort ( left.begin (), left.end ());
	EXPECT_EQ ( left, ( std::vector < std::string > { "fresh.bin", "slot.bin" }));
}

// Whatever a save finds where an earlier one wrote its file ("name.saving")
// is no part of this save: a link does not take its bytes, a named pipe or
// a folder does not block it, and each is left as it was.
TEST_F ( USDataBufferFiles, AStaleTemporaryNeitherTakesTheBytesNorBlocks ) {
	ASSERT_TRUE ( mTemp.Write ( "other.txt", "other" ));
	ASSERT_TRUE ( this->MakeLink ( "link.bin.saving", "other.txt" ));
	ASSERT_TRUE ( this->MakeFifo ( "fifo.bin.saving" ));
	ASSERT_TRUE ( mTemp.Write ( "folder.bin.saving/inside.txt", "inside" ));
	USDataBuffer buffer;
	Set ( buffer, "new" );
	for ( const char* name : { "link.bin", "fifo.bin", "folder.bin" }) {
		ASSERT_TRUE ( mTemp.Write ( name, "old" ));
		bool saved = false;
		EXPECT_EQ ( PrintedWithinASecond ([ & ]() { saved = buffer.Save ( name ); }), "" ) << name;
		EXPECT_TRUE ( saved ) << name;
		EXPECT_EQ ( mTemp.Read ( name ), "new" ) << name;
		EXPECT_FALSE ( std::filesystem::is_symlink ( mTemp.Path ( name ))) << name;
	}
	EXPECT_EQ ( mTemp.Read ( "other.txt" ), "other" );
	EXPECT_TRUE ( std::filesystem::is_symlink ( mTemp.Path ( "link.bin.saving" )));
	EXPECT_TRUE ( std::filesystem::is_fifo ( mTemp.Path ( "fifo.bin.saving" )));
	EXPECT_EQ ( mTemp.Read ( "folder.bin.saving/inside.txt" ), "inside" );
}

// Two saves of one file at once, as a saveAsync on the file thread and a
// save on the main thread: each answers true, the file holds one of them
// whole, and nothing is left beside it. Large buffers make the two overlap.
TEST_F ( USDataBufferFiles, TwoSavesOfOneFileAtOnceEachLandWhole ) {
	const std::string first ( 1 << 21, 'a' );
	const std::string second ( 1 << 21, 'b' );
	USDataBuffer buffers [ 2 ];
	Set ( buffers [ 0 ], first );
	Set ( buffers [ 1 ], second );
	for ( int round = 0; round < 20; ++round ) {
		std::atomic < int > ready { 0 };
		bool saved [ 2 ] = { false, false };
		auto save = [ & ]( int which ) {
			ready.fetch_add ( 1 );
			while ( ready.load () < 2 ) {}
			saved [ which ] = buffers [ which ].Save ( "save.bin" );
		};
		::testing::internal::CaptureStdout ();
		std::thread other ( save, 1 );
		save ( 0 );
		other.join ();
		EXPECT_EQ ( ::testing::internal::GetCapturedStdout (), "" ) << "round " << round;
		EXPECT_TRUE ( saved [ 0 ] && saved [ 1 ]) << "round " << round;
		std::string held = mTemp.Read ( "save.bin" );
		EXPECT_TRUE ( held == first || held == second ) << "round " << round << ": " << held.size () << " bytes";
	}
	std::vector < std::string > left;
	for ( const auto& entry : std::filesystem::directory_iterator ( mTemp.Path ())) left.push_back ( entry.path ().filename ());
	EXPECT_EQ ( left, std::vector < std::string > { "save.bin" });
}

} // namespace
