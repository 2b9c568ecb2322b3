/*
 * Loads a GL texture's pixels from a file, image, data buffer, stream or memory block and keeps
 * them on the CPU until they are uploaded. Each InitFrom method clears the texture, fills either
 * the decoded image or the GPU-ready bytes, and calls Load; LoadCPUData then works out the size
 * and CreateOnGPU uploads and drops the copy. A background load runs LoadAsync, a read task, an
 * inflate task for gzip and TEX, InitFromMemory, and a finish task. The async state ties these
 * steps together: it decides whether LoadCPUData may run, whether another load may start, and what
 * scripts are told.
 */
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGESimServices.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/data/KGEStream.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEMultiTexture.h"
#include "kgecore/image/KGETexHeader.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USFileStream.h"
#include "uslscore/system/USFileOps.h"

#include <algorithm>
#include <cctype>
#include <cstring>

//================================================================//
// KGETexture::AsyncFinishTask
//================================================================//
// An empty task whose publication, within the publishing thread's time
// budget, finishes a background load on the main thread.
class KGETexture::AsyncFinishTask :
	public USTask < AsyncFinishTask > {
public:
	KGEObjectHold   mHold;

	void    Execute     () override {}
	// The cause is dropped because OnAsyncFinish reads nothing from its task.
	void    Fail        ( const char* cause ) override {}
	explicit AsyncFinishTask ( KGETexture& texture ) : mHold ( &texture ) {}
};

namespace {

// These stand in as debug names when a script gives none, since such sources have no file path to
// show in log messages.
constexpr const char* IMAGE_NAME = "(texture from KGEImage)";
constexpr const char* BUFFER_NAME = "(texture from KGEDataBuffer)";
constexpr const char* STREAM_NAME = "(texture from KGEStream)";

//----------------------------------------------------------------//
// Reads the rest of an open file into the array; false when it is larger
// than any texture or ends early.
bool ReadWhole ( USStream& file, u32 length, USDataBuffer::Bytes& out ) {

	// The length is checked before the array is sized, so an oversized file costs no allocation.
	if ( length > KGETextureFormat::MAX_DATA_SIZE ) return false;
	USDataBuffer::Bytes bytes;
	bytes.Resize ( length );
	// An empty file skips the read and succeeds with an empty array.
	if ( length && ( file.ReadBytes ( bytes.Data (), length ) != length )) return false;
	// The caller's array changes only here, after a full read; on failure it keeps what it had.
	out.Swap ( bytes );
	return true;
}

} // namespace

//================================================================//
// KGETexture::AsyncLoadTask_LoadData
//================================================================//

//----------------------------------------------------------------//
void KGETexture::AsyncLoadTask_LoadData::Execute () {

	static const USHashedString sZone ( "KGETexture::AsyncLoadTask_LoadData::Execute" );
	USProfilerScope zone ( sZone );
	// Clearing the flag first lets each early return below count as a failure.
	this->mSuccess = false;

	USFileStream file;
	if ( !file.OpenRead ( this->mFilename.c_str ())) {
		this->mReason = "the file does not open";
		return;
	}
	u32 length = file.GetLength ();
	if ( this->mKind == KIND_TEX ) {
		this->mSuccess = this->ReadTex ( file, length );
		return;
	}
	this->mSuccess = ReadWhole ( file, length, this->mData );
	if ( !this->mSuccess ) {
		this->mReason = "the file is too large or ends early";
	}
}

//----------------------------------------------------------------//
// With the texture LOD set only the low mips are read, and the header copy
// says the high mip is absent, so the upload starts at level 1.
bool KGETexture::AsyncLoadTask_LoadData::ReadTex ( USStream& file, u32 length ) {

	KGETexHeader header;
	u8 bytes [ KGETexHeader::SIZE ];
	// The length test comes first and short-circuits, so a file shorter than a header is never
	// read, and the header is parsed only from a complete set of bytes.
	if (( length < KGETexHeader::SIZE ) || ( file.ReadBytes ( bytes, KGETexHeader::SIZE ) != KGETexHeader::SIZE ) || !KGETexHeader::Read ( bytes, sizeof ( bytes ), header )) {
		this->mReason = "no TEX header";
		return false;
	}
	// The sum is taken in 64 bits so that two large sizes cannot wrap round to a small payload and
	// pass the length check below.
	u64 payload = ( u64 )header.mLowMipsSize.mCompressedSize + header.mHighMipSize.mCompressedSize;
	// With low mips of 1000 bytes and a high mip of 3000, the payload falls from 4000 to 1000 when
	// the whole file is not wanted. A file without low mips is still read whole, as nothing would
	// be left otherwise. The short read needs no seek because it takes the bytes right after the
	// header.
	if ( !this->mWholeFile && header.mLowMipsSize.mCompressedSize ) {
		payload = header.mLowMipsSize.mCompressedSize;
		header.mHighMipSize = { 0, 0 };
	}
	if ( KGETexHeader::SIZE + payload > length ) {
		this->mReason = "the blocks run past the end of the file";
		return false;
	}
	// The cast loses nothing: the check above keeps the payload below the file length, which is
	// itself a u32.
	this->mData.Resize ( KGETexHeader::SIZE + ( u32 )payload );
	// The header is written back from the struct, not copied from the bytes read, so that a high
	// mip size set to zero above travels with the data.
	header.Write ( this->mData.Data ());
	if ( file.ReadBytes ( this->mData.Data () + KGETexHeader::SIZE, ( u32 )payload ) != payload ) {
		this->mReason = "the file ends early";
		return false;
	}
	return true;
}

//================================================================//
// KGETexture::AsyncLoadTask_DecompressData
//================================================================//

//----------------------------------------------------------------//
void KGETexture::AsyncLoadTask_DecompressData::Execute () {

	static const USHashedString sZone ( "KGETexture::AsyncLoadTask_DecompressData::Execute" );
	USProfilerScope zone ( sZone );
	USDataBuffer::Bytes inflated;
	// Only gzip and TEX files reach this task, because OnLoadDataDone hands plain files over
	// directly; the else branch is therefore TEX.
	if ( this->mKind == KIND_GZIP ) {
		this->mReason = KGETextureFormat::InflateGzip ( this->mData.Data (), this->mData.Size (), inflated );
	}
	else {
		this->mReason = KGETexHeader::Inflate ( this->mData.Data (), this->mData.Size (), inflated );
	}
	// Both inflate calls report success by returning a null reason.
	this->mSuccess = !this->mReason;
	// An empty result without a reason means there was nothing to swap in, and the data stays as
	// it was read.
	if ( inflated.Size ()) {
		this->mData.Swap ( inflated );
	}
}

//================================================================//
// KGETexture
//================================================================//

//----------------------------------------------------------------//
bool KGETexture::CanRebuild () {
	// One source is enough: a file to read again, a decoded image, or held texture bytes. A
	// texture made from an image or stream has no file name, so this turns false once CreateOnGPU
	// has dropped its copy.
	return !this->mFilename.empty () || this->mImage.IsOK () || this->HoldsData ();
}

//----------------------------------------------------------------//
void KGETexture::CreateOnGPU () {

	// The image is asked first; the compression type matters only when there is no decoded image.
	// Types other than TEX and DXT fall through to the log messages below.
	if ( this->mImage.IsOK ()) {
		this->CreateTextureFromImage ( this->mImage );
	}
	else if ( this->mCompressionType == KGETextureFormat::CTEX_TYPE_TEX ) {
		this->CreateTextureFromTEX ( this->mData.Data (), this->mData.Size ());
	}
	else if ( this->mCompressionType == KGETextureFormat::CTEX_TYPE_DXT ) {
		this->CreateTextureFromDDS ( this->mData.Data (), this->mData.Size ());
	}
	else if ( this->HoldsData ()) {
		KGELogMgr::Print ( "Texture %s holds PVR or KTX data, which this platform does not upload", this->mDebugName.c_str ());
	}
	else {
		KGELogMgr::Print ( "Texture %s has neither an image nor texture data to upload", this->mDebugName.c_str ());
	}
	// The CPU copy goes whether or not an upload took place. The fields are cleared directly, not
	// through ReleaseData, because that would also change the async state in the middle of a
	// hand-over.
	this->mImage.Clear ();
	this->mData.Clear ();
	this->mCompressionType = KGETextureFormat::CTEX_TYPE_NONE;
}

//----------------------------------------------------------------//
void KGETexture::DeleteOnGPU () {
	KGETextureBase::DeleteOnGPU ();
	// ReleaseData also moves a finished or failed load back to ASYNC_IDLE, which LoadCPUData needs
	// before it will read the file again.
	this->ReleaseData ();
}

//----------------------------------------------------------------//
// The texture keeps no name while it loads: the task names the file.
void KGETexture::FailAsync ( const std::string& filename, const char* reason ) {

	KGELogMgr::Print ( "KGETexture:loadAsync( %s ) failed: %s", filename.c_str (), reason ? reason : "" );
	// Only the state changes. LoadAsync does not clear the texture, so the image, data and file
	// name it had before the failed load remain.
	this->mAsyncState = ASYNC_FAILED;
}

//----------------------------------------------------------------//
void KGETexture::FreeCPUData () {
	KGETextureBase::FreeCPUData ();
	// Dropping the file name together with the image and data leaves CanRebuild nothing to work
	// from, so the texture stays empty until another source is given.
	this->mFilename.clear ();
	this->mDebugName.clear ();
	this->mImage.Clear ();
	this->ReleaseData ();
}

//----------------------------------------------------------------//
// The extension among the last four characters decides: ".gz" or ".tex".
u8 KGETexture::GetLoadKind ( const std::string& filename ) {

	// For a name shorter than four characters the start of the tail would wrap below zero. Names
	// of exactly four characters are plain as well.
	if ( filename.size () <= 4 ) return KIND_PLAIN;
	std::string tail = filename.substr ( filename.size () - 4 );
	// For "wall.GZ" the tail is "l.GZ", the dot is at 1 and the extension becomes ".gz". For
	// "wall.jpeg" the tail "jpeg" has no dot, so the file is plain.
	size_t dot = tail.find ( '.' );
	if ( dot == std::string::npos ) return KIND_PLAIN;
	std::string extension = tail.substr ( dot );
	// The parameter is an unsigned char because tolower is undefined for negative values, which a
	// plain char can hold for bytes above 127.
	std::transform ( extension.begin (), extension.end (), extension.begin (), []( unsigned char c ) { return ( char )tolower ( c ); });
	if ( extension == ".gz" ) return KIND_GZIP;
	if ( extension == ".tex" ) return KIND_TEX;
	return KIND_PLAIN;
}

//----------------------------------------------------------------//
void KGETexture::InitFromDataBuffer ( USDataBuffer& buffer, u32 transform, const char* debugName ) {

	void* bytes = nullptr;
	u32 size = 0;
	// The buffer stays locked until InitFromStream has returned, since the stream works on the
	// locked bytes.
	buffer.Lock ( &bytes, &size );
	USByteStream stream;
	stream.SetBuffer ( bytes, size, size );
	this->InitFromStream ( stream, transform, debugName );
	buffer.Unlock ();
}

//----------------------------------------------------------------//
bool KGETexture::InitFromFile ( const char* filename, u32 transform, const char* debugName ) {

	// Clearing comes before the file check, so a missing or refused file leaves the texture empty
	// rather than showing its old content.
	this->Clear ();
	USFileOps::FileCheck found = USFileOps::CheckFileToLoad ( filename, true );
	if ( found == USFileOps::FILE_MISSING ) {
		KGELogMgr::Print ( "Texture file %s was not found", USFileOps::GetAbsoluteFilePath ( filename, true ).c_str ());
	}
	if ( found != USFileOps::FILE_FOUND ) return false;

	// The absolute path is kept so that a later reload finds the same file even if the working
	// directory has changed.
	this->mFilename = USFileOps::GetAbsoluteFilePath ( filename, true );
	this->mDebugName = debugName ? debugName : this->mFilename;
	this->mTransform = transform;
	this->Load ();
	// True means the file was found and a load was asked for, not that its content could be
	// decoded; ReadFile logs such trouble.
	return true;
}

//----------------------------------------------------------------//
void KGETexture::InitFromImage ( const KGEImage& image, const char* debugName ) {

	this->Clear ();
	if ( !image.IsOK ()) return;
	// The texture keeps its own copy, so the caller may change or free the image afterwards.
	this->mImage.Copy ( image );
	this->mDebugName = debugName ? debugName : "";
	this->Load ();
}

//----------------------------------------------------------------//
void KGETexture::InitFromImageRect ( const KGEImage& image, int x, int y, int width, int height, const char* debugName ) {

	this->Clear ();
	// The size is tested while still signed; a negative width cast to u32 below would ask for an
	// enormous image.
	if ( !image.IsOK () || ( width <= 0 ) || ( height <= 0 )) return;
	// The new image takes the source's formats, and the rectangle then lands at its origin: x 8, y
	// 4, 16 by 16 becomes a 16 by 16 image.
	if ( !this->mImage.Init (( u32 )width, ( u32 )height, image.GetColorFormat (), image.GetPixelFormat ())) return;
	this->mImage.CopyBits ( image, x, y, 0, 0, width, height );
	this->mDebugName = debugName ? debugName : "";
	this->Load ();
}

//----------------------------------------------------------------//
bool KGETexture::InitFromLuaArgs ( KGELuaState& state, int index ) {

	// The optional arguments follow the source: with the source at index 2, the transform is at 3
	// and the debug name at 4.
	u32 transform = state.ValueOr < u32 >( index + 1, KGEImage::TRUECOLOR );
	const char* debugName = state.ValueOr < const char* >( index + 2, nullptr );

	if ( state.IsOfType ( index, LUA_TSTRING )) {
		// The debug name argument is not passed on, so a file texture is named by its path. The
		// result is true even if the file fails to load, because the return value only tells
		// whether the argument was a usable kind of source.
		this->InitFromFile ( state.FileNameOr ( index, "" ), transform, nullptr );
		return true;
	}
	if ( !state.IsTableOrUserdata ( index )) return false;

	if ( KGEImage* image = state.GetObjectArg < KGEImage >( index, false )) {
		this->InitFromImage ( *image, debugName ? debugName : IMAGE_NAME );
		return true;
	}
	if ( KGEDataBuffer* buffer = state.GetObjectArg < KGEDataBuffer >( index, false )) {
		this->InitFromDataBuffer ( *buffer, transform, debugName ? debugName : BUFFER_NAME );
		return true;
	}
	KGEStream* stream = state.GetObjectArg < KGEStream >( index, false );
	// A stream object without an underlying stream is treated like an unsupported source.
	if ( stream && stream->GetUSStream ()) {
		this->InitFromStream ( *stream->GetUSStream (), transform, debugName ? debugName : STREAM_NAME );
		return true;
	}
	return false;
}

//----------------------------------------------------------------//
// Memory blocks are recognised with DDS before PVR.
void KGETexture::InitFromMemory ( USDataBuffer::Bytes& block, const char* name ) {

	this->Clear ();
	// The name is stored after Clear and makes the texture rebuildable: once its GL texture is
	// dropped, LoadCPUData reads this file again.
	this->mFilename = name ? name : "";
	this->mDebugName = this->mFilename;

	u32 type = KGETextureFormat::Recognize ( block.Data (), block.Size (), true );
	if ( type != KGETextureFormat::CTEX_TYPE_NONE ) {
		this->KeepData ( block, type );
	}
	else {
		USByteStream stream;
		stream.SetBuffer ( block.Data (), block.Size (), block.Size ());
		this->mImage.Load ( stream, this->mTransform, this->mFilename.c_str ());
		// The block is emptied here to match the other branch, where KeepData takes the bytes; the
		// caller gets back an empty block either way.
		block.Clear ();
	}
	// the image reader has named the file and the cause otherwise
	if ( this->mImage.IsOK () || this->HoldsData ()) {
		this->Load ();
	}
}

//----------------------------------------------------------------//
// GPU-ready files are recognised before the image decoders are asked, so a
// TEX or DDS stream is not also reported as a failed image.
void KGETexture::InitFromStream ( USStream& stream, u32 transform, const char* debugName ) {

	this->Clear ();
	USDataBuffer::Bytes block;
	const char* reason = nullptr;
	u32 type = KGETextureFormat::ReadFromStream ( stream, block, reason );
	// The reason is tested before the type, so data with an error is reported once and never
	// offered to the image decoders.
	if ( reason ) {
		KGELogMgr::Print ( "ERROR loading compressed texture! %s", reason );
		return;
	}
	if ( type != KGETextureFormat::CTEX_TYPE_NONE ) {
		this->KeepData ( block, type );
	}
	else {
		// The decoder reads from the same stream, so this depends on ReadFromStream leaving
		// unrecognised data still readable.
		this->mImage.Load ( stream, transform );
	}
	if ( this->mImage.IsOK () || this->HoldsData ()) {
		this->mDebugName = debugName ? debugName : "";
		this->Load ();
	}
}

//----------------------------------------------------------------//
bool KGETexture::IsLoaded () const {
	// Loaded here means that no background load is under way, so a failed load counts too.
	// LoadSucceeded tells the two apart.
	return ( this->mAsyncState == ASYNC_IDLE ) || ( this->mAsyncState == ASYNC_FINISHED ) || ( this->mAsyncState == ASYNC_FAILED );
}

//----------------------------------------------------------------//
void KGETexture::KeepData ( USDataBuffer::Bytes& data, u32 type ) {
	// The swap avoids copying the bytes, and the clear then frees whatever the texture held
	// before. The type must change with the data, since CreateOnGPU and GetDimensions choose how
	// to read the bytes by it.
	this->mData.Swap ( data );
	data.Clear ();
	this->mCompressionType = type;
}

//----------------------------------------------------------------//
bool KGETexture::LoadCPUData () {

	// While a background load is starting, reading or inflating there is nothing to take in yet. A
	// finished one is turned away too, until ReleaseData sets it back to ASYNC_IDLE.
	if (( this->mAsyncState != ASYNC_IDLE ) && ( this->mAsyncState != ASYNC_HANDED_OVER ) && ( this->mAsyncState != ASYNC_FAILED )) return false;

	// The file is read only when no CPU copy is held. This keeps a block passed to InitFromMemory
	// from being read from disk a second time, although it carries a file name.
	if ( !this->mFilename.empty () && !this->mImage.IsOK () && !this->HoldsData ()) {
		this->ReadFile ();
	}
	if ( this->mImage.IsOK ()) {
		this->mWidth = this->mImage.GetWidth ();
		this->mHeight = this->mImage.GetHeight ();
	}
	else if ( this->HoldsData ()) {
		KGETextureFormat::GetDimensions ( this->mCompressionType, this->mData.Data (), this->mData.Size (), this->mWidth, this->mHeight );
	}
	// During a hand-over the size is already set but the answer is still false; OnAsyncFinish
	// completes the load later.
	return this->mAsyncState != ASYNC_HANDED_OVER;
}

//----------------------------------------------------------------//
void KGETexture::LoadAsync ( const char* filename ) {

	// One load at a time: the callbacks write the state without checking which load they belong
	// to, so two overlapping loads would confuse each other.
	if ( !this->IsLoaded ()) {
		KGELogMgr::Print ( "KGETexture:loadAsync( %s ) failed because it's still waiting for a previous load!", filename );
		return;
	}
	KGESimServices* sim = KGESimServices::Current ();
	USFileOps::FileCheck found = USFileOps::CheckFileToLoad ( filename, true );
	if (( found != USFileOps::FILE_FOUND ) || !sim ) {
		// A refused file gets no message here, but the state still becomes ASYNC_FAILED so that
		// scripts can see it.
		if ( found != USFileOps::FILE_REFUSED ) {
			KGELogMgr::Print ( "KGETexture:loadAsync( %s ) failed: %s", filename, found == USFileOps::FILE_FOUND ? "no simulation runs background loads" : "the file was not found" );
		}
		this->mAsyncState = ASYNC_FAILED;
		return;
	}

	this->mAsyncState = ASYNC_STARTING;
	// InitFromMemory takes no transform argument and uses this field when it decodes the image.
	this->mTransform = KGEImage::TRUECOLOR;

	AsyncLoadTask_LoadData* task = new AsyncLoadTask_LoadData ( *this );
	task->mThread = &sim->GetDataIOThread ();
	task->SetCallback ( this, &KGETexture::OnLoadDataDone );
	task->mFilename = USFileOps::GetAbsoluteFilePath ( filename, true );
	// LOD 0 asks for full detail; with any other value ReadTex may leave out the high mip.
	task->mWholeFile = GetTextureLod () == 0;
	task->mKind = GetLoadKind ( filename );
	// The state is set before Start, so the callback is the later writer whenever it runs.
	this->mAsyncState = ASYNC_READING;
	task->Start ();
}

//----------------------------------------------------------------//
bool KGETexture::LoadSucceeded () const {
	// ASYNC_IDLE counts as success, so a texture that never loaded in the background also answers
	// true.
	return ( this->mAsyncState == ASYNC_IDLE ) || ( this->mAsyncState == ASYNC_FINISHED );
}

//----------------------------------------------------------------//
// The hand-over cleared the texture, so a resource that is not pending now
// was cleared again meanwhile and is left as it is.
void KGETexture::OnAsyncFinish ( AsyncFinishTask* task ) {

	// Texture bytes are uploaded here, unless a GL texture already exists. HoldsData is false for
	// a decoded image, so an image is left for a later bind.
	if (( this->mAsyncState != ASYNC_FAILED ) && !this->mGLTexID && this->HoldsData () && ( this->GetState () == STATE_PRECREATE )) {
		this->AffirmGPU ();
	}
	this->mAsyncState = ASYNC_FINISHED;
}

//----------------------------------------------------------------//
void KGETexture::OnDecompressDone ( AsyncLoadTask_DecompressData* task ) {

	if ( !task->mSuccess ) {
		this->FailAsync ( task->mFilename, task->mReason );
		return;
	}
	// This must come before InitFromMemory: its Load leads to LoadCPUData, which turns away a
	// texture still marked as inflating.
	this->mAsyncState = ASYNC_HANDED_OVER;
	this->InitFromMemory ( task->mData, task->mFilename.c_str ());
	this->QueueAsyncFinish ();
}

//----------------------------------------------------------------//
void KGETexture::OnLoadDataDone ( AsyncLoadTask_LoadData* task ) {

	KGESimServices* sim = KGESimServices::Current ();
	// If only the simulation is gone, the task has no reason to give, and FailAsync prints an
	// empty one.
	if ( !task->mSuccess || !sim ) {
		this->FailAsync ( task->mFilename, task->mReason );
		return;
	}
	// Plain files need no second task and go straight to the hand-over, in the same order of steps
	// as OnDecompressDone.
	if ( task->mKind == KIND_PLAIN ) {
		this->mAsyncState = ASYNC_HANDED_OVER;
		this->InitFromMemory ( task->mData, task->mFilename.c_str ());
		this->QueueAsyncFinish ();
		return;
	}
	this->mAsyncState = ASYNC_INFLATING;
	AsyncLoadTask_DecompressData* inflate = new AsyncLoadTask_DecompressData ( *this );
	inflate->mThread = &sim->GetTaskThread ();
	inflate->SetCallback ( this, &KGETexture::OnDecompressDone );
	inflate->mFilename = task->mFilename;
	inflate->mKind = task->mKind;
	// The bytes move to the new task without a copy; the finished read task is left with an empty
	// array.
	inflate->mData.Swap ( task->mData );
	inflate->Start ();
}

//----------------------------------------------------------------//
// Finished within the time budget of the simulation's task thread's next
// publication.
void KGETexture::QueueAsyncFinish () {

	KGESimServices* sim = KGESimServices::Current ();
	if ( !sim ) {
		// Without a simulation there is no thread to publish the task, so the finish runs at once.
		// The null is harmless because OnAsyncFinish does not use its argument.
		this->OnAsyncFinish ( nullptr );
		return;
	}
	AsyncFinishTask* task = new AsyncFinishTask ( *this );
	task->mThread = &sim->GetTaskThread ();
	task->mPriority = USTaskBase::PRIORITY_BUDGETED;
	task->SetCallback ( this, &KGETexture::OnAsyncFinish );
	task->Start ();
}

//----------------------------------------------------------------//
// The file as a GPU-ready texture file (TEX blocks inflated), else as an image.
void KGETexture::ReadFile () {

	USDataBuffer::Bytes block;
	USFileStream file;
	// The short circuit keeps ReadWhole from touching a file that did not open. On failure neither
	// image nor data is set, and LoadCPUData leaves the size alone.
	bool read = file.OpenRead ( this->mFilename.c_str ()) && ReadWhole ( file, file.GetLength (), block );
	if ( !read ) {
		KGELogMgr::Print ( "Texture file %s could not be read whole", this->mFilename.c_str ());
		return;
	}

	u32 type = KGETextureFormat::Recognize ( block.Data (), block.Size ());
	if ( type == KGETextureFormat::CTEX_TYPE_NONE ) {
		// The image loader opens the file again by name; the block read above is simply dropped.
		this->mImage.Load ( this->mFilename.c_str (), this->mTransform );
		return;
	}
	if ( type == KGETextureFormat::CTEX_TYPE_TEX ) {
		USDataBuffer::Bytes inflated;
		const char* reason = KGETexHeader::Inflate ( block.Data (), block.Size (), inflated );
		if ( reason ) {
			KGELogMgr::Print ( "Texture file %s: %s", this->mFilename.c_str (), reason );
			return;
		}
		// An empty result means the blocks needed no replacing, so the bytes read from the file
		// are kept.
		if ( inflated.Size ()) {
			block.Swap ( inflated );
		}
	}
	this->KeepData ( block, type );
}

//----------------------------------------------------------------//
void KGETexture::ReleaseData () {

	this->mData.Clear ();
	this->mCompressionType = KGETextureFormat::CTEX_TYPE_NONE;
	// Losing the data between hand-over and finish makes the load a failure, while a completed one
	// returns to ASYNC_IDLE so the texture can load afresh. Starting, reading and inflating are
	// left alone: releasing the texture does not cancel the running task, whose callback still
	// arrives.
	if ( this->mAsyncState == ASYNC_HANDED_OVER ) {
		this->mAsyncState = ASYNC_FAILED;
	}
	else if (( this->mAsyncState == ASYNC_FINISHED ) || ( this->mAsyncState == ASYNC_FAILED )) {
		this->mAsyncState = ASYNC_IDLE;
	}
}

//----------------------------------------------------------------//
KGEGfxState* KGETexture::TextureFromLuaArg ( KGELuaState& state, int index ) {

	// Existing objects are returned as they are, before a new texture is created, so a texture
	// passed by a script is shared and not loaded again.
	if ( KGETextureBase* texture = state.GetObjectArg < KGETextureBase >( index, false )) return texture;
	if ( KGEMultiTexture* multi = state.GetObjectArg < KGEMultiTexture >( index, false )) return multi;

	KGETexture* texture = new KGETexture ();
	// A new texture is returned even when its file could not be loaded, since InitFromLuaArgs is
	// true for any string. It is deleted only when the argument is no usable source.
	if ( texture->InitFromLuaArgs ( state, index )) return texture;
	delete texture;
	return nullptr;
}

//----------------------------------------------------------------//
KGETexture::KGETexture () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGETextureBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGETexture::~KGETexture () {
	// Clearing has to happen here: after this destructor ends, virtual calls no longer reach this
	// class's overrides, which release the image and data.
	this->Clear ();
}

//================================================================//
// KGETexture: Lua
//================================================================//

//----------------------------------------------------------------//
void KGETexture::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {

	if ( !state.IsTableOrUserdata ( -1 )) return;
	std::string path = state.FieldAsString ( -1, "mPath", "" );
	if ( !path.empty ()) {
		// Only the path is stored by WriteSerialized, so the transform and debug name fall back to
		// their defaults.
		this->InitFromFile ( path.c_str (), KGEImage::TRUECOLOR, nullptr );
	}
}

//----------------------------------------------------------------//
void KGETexture::RegisterClassTable ( KGELuaState& state ) {

	KGETextureBase::RegisterClassTable ( state );

	KGE_LUA_SCOPED_CONSTANT ( state, KGETextureFormat, CTEX_TYPE_NONE );
	KGE_LUA_SCOPED_CONSTANT ( state, KGETextureFormat, CTEX_TYPE_TEX );
	KGE_LUA_SCOPED_CONSTANT ( state, KGETextureFormat, CTEX_TYPE_PVR );
	KGE_LUA_SCOPED_CONSTANT ( state, KGETextureFormat, CTEX_TYPE_DXT );
	KGE_LUA_SCOPED_CONSTANT ( state, KGETextureFormat, CTEX_TYPE_ETC1 );
}

//----------------------------------------------------------------//
void KGETexture::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETextureBase::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "affirm",             _affirm },
		{ "getCompression",     _getCompression },
		{ "isLoaded",           _isLoaded },
		{ "load",               _load },
		{ "loadAsync",          _loadAsync },
		{ "loadSucceeded",      _loadSucceeded },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGETexture::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {

	if ( !state.IsTableOrUserdata ( -1 )) return;
	// The path is written relative, so that saved data can be read back from another directory;
	// InitFromFile makes it absolute again.
	std::string path = USFileOps::GetRelativePath ( this->mFilename.c_str ());
	state.PushString ( path.c_str ());
	// The pushed string is now on top, which puts the table at -2; lua_setfield pops the string
	// and leaves the stack as it was.
	lua_setfield ( state, -2, "mPath" );
}

//----------------------------------------------------------------//
// lua: texture:affirm ()
int KGETexture::_affirm ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETexture, "U" )
	self->AffirmGPU ();
	return 0;
}

//----------------------------------------------------------------//
// lua: type = texture:getCompression ()
int KGETexture::_getCompression ( lua_State* L ) {
	// The type describes the bytes held at the moment, so it is CTEX_TYPE_NONE again once
	// CreateOnGPU has dropped them.
	KGE_LUA_SETUP ( KGETexture, "U" )
	state.PushU32 ( self->mCompressionType );
	return 1;
}

//----------------------------------------------------------------//
// lua: loaded = texture:isLoaded ()
int KGETexture::_isLoaded ( lua_State* L ) {
	// Scripts can poll this to learn when a background load has ended, then call loadSucceeded for
	// the outcome.
	KGE_LUA_SETUP ( KGETexture, "U" )
	state.PushBool ( self->IsLoaded ());
	return 1;
}

//----------------------------------------------------------------//
// lua: texture:load ( source [, transform [, debugName ]])
int KGETexture::_load ( lua_State* L ) {
	// The texture itself is argument 1, so the source starts at 2. An unsupported source returns
	// before anything is cleared and leaves the texture unchanged.
	KGE_LUA_SETUP ( KGETexture, "U" )
	self->InitFromLuaArgs ( state, 2 );
	return 0;
}

//----------------------------------------------------------------//
// lua: texture:loadAsync ( filename )
int KGETexture::_loadAsync ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETexture, "U" )
	self->LoadAsync ( state.FileNameOr ( 2, "" ));
	return 0;
}

//----------------------------------------------------------------//
// lua: succeeded = texture:loadSucceeded ()
int KGETexture::_loadSucceeded ( lua_State* L ) {
	// This is also false while a load is still running, so false means failure only once isLoaded
	// is true.
	KGE_LUA_SETUP ( KGETexture, "U" )
	state.PushBool ( self->LoadSucceeded ());
	return 1;
}
