/*
 * Turns images, DDS data and TEX data into one GL 2-D texture and binds it with its sampling
 * parameters. Each creation path starts with BeginUpload; the DDS and TEX paths then check their
 * header, make a name in GenTexture, send levels through UploadLevels and close with FinishUpload,
 * while the image path does its own steps for a single level. Uploads and setters only raise
 * mParamsDirty, and ApplyTexParams sends the parameters at the next bind. The static LOD and debug
 * switches are shared by all textures: the LOD acts at upload, the switches at every bind.
 */
#include "kgecore/gfx/KGETextureBase.h"
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/image/KGEDdsHeader.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/image/KGETexHeader.h"
#include "uslscore/profile/USProfilerScope.h"

#include <vector>

namespace {

constexpr const char* S3TC_EXTENSION = "GL_EXT_texture_compression_s3tc";

// mGLFormat serves as both the internal format and the format of the pixels handed over in the
// image path.
struct ImageFormat {
	u32     mGLFormat;
	u32     mPixelType;
};

//----------------------------------------------------------------//
// The GL upload of a true-colour image's colour format.
bool GetImageFormat ( u32 colorFormat, ImageFormat& format ) {

	// A colour format without a case leaves the output untouched, so callers must test the result
	// before they read it.
	switch ( colorFormat ) {
		case USColor::A_8:          format = { GL_ALPHA, GL_UNSIGNED_BYTE }; return true;
		case USColor::RGB_888:      format = { GL_RGB, GL_UNSIGNED_BYTE }; return true;
		case USColor::RGB_565:      format = { GL_RGB, GL_UNSIGNED_SHORT_5_6_5 }; return true;
		// The reversed type reads red from the low five bits and alpha from the top bit, while the
		// 4444 type below reads red from the top four bits. The two are not interchangeable.
		case USColor::RGBA_5551:    format = { GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV }; return true;
		case USColor::RGBA_4444:    format = { GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 }; return true;
		case USColor::RGBA_8888:    format = { GL_RGBA, GL_UNSIGNED_BYTE }; return true;
	}
	return false;
}

//----------------------------------------------------------------//
// Indexed images upload as RGBA8888 through their palettes.
const KGEImage& TrueColorImage ( const KGEImage& image, KGEImage& expanded ) {

	// The result refers either to the source or to the caller's expanded image, so both must
	// outlive it.
	if ( image.GetPixelFormat () == USPixel::TRUECOLOR ) return image;
	// When Init fails the copy is skipped and the expanded image is returned all the same; the
	// caller finds out through IsOK.
	if ( expanded.Init ( image.GetWidth (), image.GetHeight (), USColor::RGBA_8888, USPixel::TRUECOLOR )) {
		for ( u32 y = 0; y < image.GetHeight (); ++y ) {
			for ( u32 x = 0; x < image.GetWidth (); ++x ) {
				expanded.SetColor ( x, y, image.GetColor ( x, y ));
			}
		}
	}
	return expanded;
}

//----------------------------------------------------------------//
bool IsPowerOfTwo ( u32 value ) {
	// Clearing the lowest set bit leaves nothing only for a power of two: 64 & 63 is 0, but 96 &
	// 95 is 64. The first operand rules out zero.
	return value && !( value & ( value - 1 ));
}

//----------------------------------------------------------------//
// A mipmap filter reduced to its plain form, for textures with one level.
u32 WithoutMipmaps ( u32 filter ) {

	// The filter within a level is kept and only the choice between levels is dropped, so
	// GL_LINEAR_MIPMAP_NEAREST becomes GL_LINEAR.
	switch ( filter ) {
		case GL_NEAREST_MIPMAP_NEAREST:
		case GL_NEAREST_MIPMAP_LINEAR:
			return GL_NEAREST;
		case GL_LINEAR_MIPMAP_NEAREST:
		case GL_LINEAR_MIPMAP_LINEAR:
			return GL_LINEAR;
	}
	return filter;
}

//----------------------------------------------------------------//
bool HasS3TC () {
	return g_kgeGL.IsExtensionSupported ( S3TC_EXTENSION );
}

} // namespace

//================================================================//
// KGETextureBase
//================================================================//

u32 KGETextureBase::sTextureLod = 0;
// These switches are read at each bind, so a change needs no dirty flag on the textures it
// affects.
bool KGETextureBase::sMipMappingEnabled = true;
bool KGETextureBase::sFilteringEnabled = true;
s32 KGETextureBase::sDebugBaseMipLevel = 0;

//----------------------------------------------------------------//
bool KGETextureBase::ApplyDebugOverrides () {

	// The result ends up in mParamsDirty through BindOnGPU. While an override is in force, the
	// next bind therefore sends the texture's own parameters first, which is how they come back
	// once a switch is reset.
	bool sent = false;
	if ( !sMipMappingEnabled && this->mMaxMipLevel ) {
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0 );
		sent = true;
	}
	if ( sMipMappingEnabled ) {
		// The base level is held to the levels the texture has: a debug level of 5 on a texture
		// whose highest level is 3 gives 3. A result of 0 is not sent, since that is the regular
		// base level.
		s32 base = sDebugBaseMipLevel < this->mMaxMipLevel ? sDebugBaseMipLevel : this->mMaxMipLevel;
		if ( base ) {
			g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, base );
			sent = true;
		}
	}

	u32 min = this->mMinFilter;
	u32 mag = this->mMagFilter;
	if (( min == GL_LINEAR ) && !sFilteringEnabled ) {
		min = GL_NEAREST;
	}
	bool mipmapFilter = ( min == GL_LINEAR_MIPMAP_NEAREST ) || ( min == GL_NEAREST_MIPMAP_LINEAR ) || ( min == GL_LINEAR_MIPMAP_LINEAR );
	// GL_NEAREST_MIPMAP_NEAREST still picks a level by size on screen but blends neither texels
	// nor levels.
	if ( mipmapFilter && sMipMappingEnabled && !sFilteringEnabled ) {
		min = GL_NEAREST_MIPMAP_NEAREST;
	}
	if (( mag == GL_LINEAR ) && !sFilteringEnabled ) {
		mag = GL_NEAREST;
	}
	// Only a filter that differs from the texture's own is sent, so with the switches at their
	// defaults this adds no GL calls.
	if ( min != this->mMinFilter ) {
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ( GLint )min );
		sent = true;
	}
	if ( mag != this->mMagFilter ) {
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ( GLint )mag );
		sent = true;
	}
	return sent;
}

//----------------------------------------------------------------//
// A texture that cannot bind hands its place to the device's error texture.
bool KGETextureBase::ApplyState () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return false;
	bool bound = device->SetTexture ( this, 0 );
	if ( !bound ) {
		KGEGfxState* error = device->GetErrorTexture ();
		// The comparison stops endless recursion when the error texture is itself the one that
		// cannot bind.
		if ( error && ( error != this )) {
			error->ApplyState ();
		}
	}
	// Still false when the error texture took over, so the caller can tell that this texture is
	// not the one in use.
	return bound;
}

//----------------------------------------------------------------//
bool KGETextureBase::ApplyTexParams ( u32 name ) {

	if ( !name ) return false;
	// Parameters belong to the texture object that is bound, so the bind has to come before every
	// TexParameteri below.
	KGERenderState::BindTexture ( GL_TEXTURE_2D, name );

	if ( this->mParamsDirty ) {
		// A single-level texture set to GL_LINEAR_MIPMAP_LINEAR is sampled with GL_LINEAR;
		// mMinFilter keeps the wish for a later upload that has mipmaps.
		this->mEffectiveMinFilter = this->mIsMipmapped ? this->mMinFilter : WithoutMipmaps ( this->mMinFilter );
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ( GLint )this->mWrap );
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ( GLint )this->mWrap );
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ( GLint )this->mEffectiveMinFilter );
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ( GLint )this->mMagFilter );
		// GL counts a mipmapped texture as complete only if all levels up to this one exist, so it
		// must match what was uploaded.
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, this->mMaxMipLevel );
		// Undoes a base level that ApplyDebugOverrides may have left on the texture at an earlier
		// bind.
		g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0 );
	}
	// Runs even when nothing was dirty, and after the regular parameters, because the overrides
	// must win over them.
	return this->ApplyDebugOverrides ();
}

//----------------------------------------------------------------//
// The steps every upload starts with; false without a context.
bool KGETextureBase::BeginUpload () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !( device && device->GetCaps ().HasContext ())) return false;
	// GL keeps errors until they are read. Dropping old ones here lets the checks during the
	// upload blame only the upload itself.
	device->DiscardGLErrors ();
	return true;
}

//----------------------------------------------------------------//
void KGETextureBase::BindOnGPU () {

	if ( this->mGLTexID ) {
		// The event text is formatted only while a capture runs, which keeps ordinary binds free
		// of string work.
		if ( zl_gpu_is_capturing ()) {
			// written at once rather than with the capture: the texture may be gone by then
			zl_gpu_record_eventf ( KGEGpuEventSink::EVENT_BIND_TEXTURE, "%s", this->FormatProfilerEvent ().c_str ());
		}
		// The flag is replaced, not just cleared: it stays true as long as a debug override was
		// sent.
		this->mParamsDirty = this->ApplyTexParams ( this->mGLTexID );
	}
}

//----------------------------------------------------------------//
const char* KGETextureBase::GetFormatLabel ( u32 glFormat ) {

	// Labels serve the profiler event only; a format not listed here still works and merely shows
	// as unknown.
	switch ( glFormat ) {
		case GL_ALPHA:                          return "GL_ALPHA";
		case GL_RGB:                            return "GL_RGB";
		case GL_RGBA:                           return "GL_RGBA";
		case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:  return "GL_COMPRESSED_RGBA_S3TC_DXT1_EXT";
		case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:  return "GL_COMPRESSED_RGBA_S3TC_DXT3_EXT";
		case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:  return "GL_COMPRESSED_RGBA_S3TC_DXT5_EXT";
	}
	return "unknown";
}

//----------------------------------------------------------------//
// The profiler name is interned from the debug name the first time.
USStringEx KGETextureBase::FormatProfilerEvent () {

	// Once interned, the name is kept, so a debug name set afterwards does not show up in later
	// events.
	if ( this->mProfilerName == g_emptyHashedString ) {
		this->mProfilerName = USHashedString ( this->mDebugName.c_str ());
	}
	USStringEx details;
	// The last number is the index of the highest level, not a count: a texture with four levels
	// prints 3.
	details.AppendFormat ( "Handle: %i||Name: %s||Type: %s||Width: %i||Height: %i||Num Mips: %i",
		( int )this->mGLTexID, this->mProfilerName.GetText (), GetFormatLabel ( this->mGLFormat ), ( int )this->mWidth, ( int )this->mHeight, ( int )this->mMaxMipLevel );
	return details;
}

//----------------------------------------------------------------//
void KGETextureBase::CreateTextureFromDDS ( const void* data, u32 size ) {

	static const USHashedString sZone ( "KGETextureBase::CreateTextureFromDDS" );
	USProfilerScope zone ( sZone );
	if ( !this->BeginUpload ()) return;

	KGEDdsHeader header;
	if ( !KGEDdsHeader::Read ( data, size, header )) {
		this->FailUpload ( "Invalid DDS header for texture %s: %s\n", "no DDS magic, or DDSD_CAPS or DDSD_PIXELFORMAT missing" );
		return;
	}
	const KGEDdsHeader::Format* format = header.GetFormat ();
	// A null reason means no objection so far, and the first objection found is the one logged. A
	// null format always yields a reason, which is what makes the format dereferences further down
	// valid.
	const char* reason = format ? header.CheckLevels ( size ) : "unsupported pixel format";
	if ( !reason && format->IsCompressed () && !HasS3TC ()) {
		reason = "S3TC compression is unsupported on this device";
	}
	if ( reason ) {
		this->FailUpload ( "Unsupported DDS data in texture %s: %s\n", reason );
		return;
	}
	// GenTexture has already logged and cleared on failure, so nothing is left to do here.
	if ( !this->GenTexture ()) return;

	// The null label makes UploadLevels stop at the first GL error and return -1, which the test
	// below relies on.
	LevelUpload upload = { format->mGLFormat, format->mUploadFormat, format->mPixelType, format->IsCompressed (), nullptr };
	KGETextureLevels levels = header.GetLevels ();
	s32 uploaded = this->UploadLevels (( const u8* )data, levels, GetSkippedLevels (( u32 )levels.size ()), upload );
	if ( uploaded < 0 ) {
		this->FailUpload ( "GL error while uploading DDS texture %s%s\n", "" );
		return;
	}
	// Replaces the size UploadLevels stored, which is that of the largest level sent. With a 1024
	// wide header and one level skipped, GL holds 512 texels across but mWidth reads 1024. The TEX
	// path keeps the uploaded size instead.
	this->mWidth = header.mWidth;
	this->mHeight = header.mHeight;
	this->FinishUpload (( u32 )uploaded );
}

//----------------------------------------------------------------//
void KGETextureBase::CreateTextureFromImage ( const KGEImage& source ) {

	static const USHashedString sZone ( "KGETextureBase::CreateTextureFromImage" );
	USProfilerScope zone ( sZone );
	if ( !source.IsOK ()) {
		KGELogMgr::Print ( "[ERROR] CreateTextureFromImage - Invalid image\n" );
		return;
	}
	if ( !this->BeginUpload ()) return;

	KGEImage expanded;
	// The expanded image is declared outside the call because its pixels are read as late as the
	// TexImage2D below.
	const KGEImage& image = TrueColorImage ( source, expanded );
	ImageFormat format;
	// The IsOK test catches a palette expansion that could not be set up; the source itself was
	// checked above.
	if ( !image.IsOK () || !GetImageFormat ( image.GetColorFormat (), format )) {
		KGELogMgr::Print ( "[ERROR] CreateTextureFromImage - Invalid pixel format\n" );
		return;
	}

	this->mWidth = image.GetWidth ();
	this->mHeight = image.GetHeight ();
	// This path uploads level 0 alone, so any mipmap state from an earlier upload has to go.
	this->mIsMipmapped = false;
	this->mMaxMipLevel = 0;
	if ( !( IsPowerOfTwo ( this->mWidth ) && IsPowerOfTwo ( this->mHeight ))) {
		// Only a notice: the upload goes on with the size as it is.
		KGELogMgr::LogMessage ( nullptr, KGETexture_NonPowerOfTwo_SDD, this->mDebugName.c_str (), ( s32 )this->mWidth, ( s32 )this->mHeight );
	}

	g_kgeGL.GenTextures ( 1, &this->mGLTexID );
	if ( !this->mGLTexID ) {
		KGELogMgr::Print ( "[ERROR] CreateTextureFromImage - Invalid texture handle\n" );
		return;
	}
	KGERenderState::BindTexture ( GL_TEXTURE_2D, this->mGLTexID );

	this->mTextureSize = 0;
	// Checks the steps up to the bind, before any pixels are sent or memory is counted.
	if ( KGEGfxDevice::Get ()->ReportGLErrors ()) {
		KGELogMgr::Print ( "[ERROR] CreateTextureFromImage - Unknown error\n" );
		// The name is deleted at once and zeroed before Clear, so that DeleteOnGPU finds no handle
		// to queue or to subtract memory for.
		KGERenderState::DeleteTextures ( 1, &this->mGLTexID );
		this->mGLTexID = 0;
		this->Clear ();
		return;
	}

	this->mGLFormat = format.mGLFormat;
	this->mGLPixelType = format.mPixelType;
	g_kgeGL.TexImage2D ( GL_TEXTURE_2D, 0, ( GLint )format.mGLFormat, ( GLsizei )this->mWidth, ( GLsizei )this->mHeight, 0, format.mGLFormat, format.mPixelType, image.GetBitmap ());
	this->mTextureSize = image.GetBitmapSize ();
	KGEGfxDevice::Get ()->AddTextureMemory ( this->mDebugName.c_str (), this->mTextureSize );
	// A new texture object starts with GL's default parameters, so the full set must go out at the
	// next bind.
	this->mParamsDirty = true;
}

//----------------------------------------------------------------//
void KGETextureBase::CreateTextureFromTEX ( const void* data, u32 size ) {

	static const USHashedString sZone ( "KGETextureBase::CreateTextureFromTEX" );
	USProfilerScope zone ( sZone );
	if ( !this->BeginUpload ()) return;

	KGETexHeader header;
	if ( !KGETexHeader::Read ( data, size, header )) {
		KGELogMgr::Print ( "Invalid header for texture: %s\n", this->mDebugName.c_str ());
		return;
	}
	const KGETexHeader::Format* format = header.GetFormat ();
	// The format is settled first because the compression test below reads it.
	if ( !format ) {
		this->FailUpload ( "Unsupported pixel format: %s\n", "" );
		return;
	}
	const char* reason = header.CheckLevels ( size );
	if ( !reason && format->IsCompressed () && !HasS3TC ()) {
		reason = "S3TC compression is unsupported on this device";
	}
	if ( reason ) {
		this->FailUpload ( "Invalid TEX data in texture %s: %s\n", reason );
		return;
	}
	if ( !this->GenTexture ()) return;

	KGETextureLevels levels = header.GetLevels ();
	u32 skip = GetSkippedLevels ( header.mNumMipMaps );
	// With no bytes recorded for the largest level, at least that level is left out even at LOD 0,
	// so level 1 becomes GL level 0.
	if ( !header.mHighMipSize.mUncompressedSize && ( skip < 1 )) {
		skip = 1;
	}
	// With a label given, UploadLevels logs GL errors and carries on instead of returning -1, so
	// its result can be cast to unsigned.
	LevelUpload upload = { format->mGLFormat, format->mGLFormat, format->mPixelType, format->IsCompressed (), format->mLabel };
	u32 uploaded = ( u32 )this->UploadLevels (( const u8* )data, levels, skip, upload );
	// The header may announce more levels than the list holds; this is logged, and the levels that
	// were sent are kept.
	if ( header.mNumMipMaps > levels.size ()) {
		KGELogMgr::Print ( "Texture has too many mip levels: %s\n", this->mDebugName.c_str ());
	}
	// Reached, for example, when the header has one level and no bytes for it: skip is raised to
	// 1, and the only level, numbered 0, is passed over.
	if ( !uploaded ) {
		this->FailUpload ( "No level of texture %s lies in its data%s\n", "" );
		return;
	}
	this->FinishUpload ( uploaded );
}

//----------------------------------------------------------------//
void KGETextureBase::DeleteOnGPU () {

	if ( this->mGLTexID ) {
		KGEGfxDevice& device = *KGEGfxDevice::Get ();
		// The amount is read from mTextureSize, so changing that field between upload and deletion
		// would upset the device's count.
		device.SubtractTextureMemory ( this->mDebugName.c_str (), this->mTextureSize );
		// The deletion is left to the device's queue; zeroing the handle afterwards makes a second
		// call do nothing.
		device.QueueGLDelete ( KGEGfxDevice::DELETE_TEXTURE, this->mGLTexID );
		this->mGLTexID = 0;
	}
}

//----------------------------------------------------------------//
// The texture is deleted (queued) with the rest of the resource, so the
// creation ends without a texture and the resource reads as failed.
void KGETextureBase::FailUpload ( const char* format, const char* reason ) {

	// Copied first so that the last message does not depend on what Clear leaves in mDebugName.
	std::string name = this->mDebugName;
	// The format receives the name first and the reason second. Callers without a reason pass an
	// empty string, so a trailing %s prints nothing.
	KGELogMgr::Print ( format, name.c_str (), reason );
	this->Clear ();
	KGELogMgr::Print ( "Error uploading texture: %s\n", name.c_str ());
}

//----------------------------------------------------------------//
void KGETextureBase::FinishUpload ( u32 uploaded ) {

	// Five uploaded levels give a highest level of 4; one or none gives 0 and counts as not
	// mipmapped.
	this->mIsMipmapped = uploaded > 1;
	this->mMaxMipLevel = ( s32 )( uploaded > 1 ? uploaded : 1 ) - 1;
	// Sent right away to the texture GenTexture left bound. GL's default limit is far higher than
	// a shortened chain reaches, which would leave the texture incomplete.
	g_kgeGL.TexParameteri ( GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, this->mMaxMipLevel );
	KGEGfxDevice::Get ()->AddTextureMemory ( this->mDebugName.c_str (), this->mTextureSize );
	this->mParamsDirty = true;
}

//----------------------------------------------------------------//
void KGETextureBase::ForgetGPUHandle () {
	// Unlike DeleteOnGPU, this makes no GL call, queues nothing and leaves the device's memory
	// count alone.
	this->mGLTexID = 0;
}

//----------------------------------------------------------------//
void KGETextureBase::FreeCPUData () {
	// With the size at zero, UpdateTextureFromImage sees a mismatch with any non-empty image and
	// creates the texture anew.
	this->mWidth = 0;
	this->mHeight = 0;
	this->mIsMipmapped = false;
}

//----------------------------------------------------------------//
bool KGETextureBase::GenTexture () {

	g_kgeGL.GenTextures ( 1, &this->mGLTexID );
	if ( !this->mGLTexID ) {
		this->FailUpload ( "No GL texture name for texture %s%s\n", "" );
		return false;
	}
	// Stays bound on return: UploadLevels and FinishUpload act on the bound texture and do not
	// bind it themselves.
	KGERenderState::BindTexture ( GL_TEXTURE_2D, this->mGLTexID );
	// UploadLevels adds each level's bytes to this, so it has to start from zero.
	this->mTextureSize = 0;
	return true;
}

//----------------------------------------------------------------//
// The largest levels the texture LOD leaves out; the smallest level stays.
u32 KGETextureBase::GetSkippedLevels ( u32 levelCount ) {

	// LOD 2 with five levels skips two. LOD 4 with three levels falls through and skips two,
	// leaving the smallest.
	if ( levelCount > sTextureLod ) return sTextureLod;
	// The zero case is split off because subtracting from an unsigned 0 would wrap around.
	return levelCount ? levelCount - 1 : 0;
}

//----------------------------------------------------------------//
void KGETextureBase::SetMinMagFilter ( u32 min, u32 mag ) {
	this->mMinFilter = min;
	this->mMagFilter = mag;
	// Provisional: ApplyTexParams works it out again at the next bind, when it knows whether there
	// are mipmaps.
	this->mEffectiveMinFilter = min;
	this->mParamsDirty = true;
}

//----------------------------------------------------------------//
void KGETextureBase::SetWrap ( u32 wrap ) {
	this->mWrap = wrap;
	this->mParamsDirty = true;
}

//----------------------------------------------------------------//
void KGETextureBase::UpdateTextureFromImage ( const KGEImage& image, KGEIntRect rect ) {

	if (( this->mWidth != image.GetWidth ()) || ( this->mHeight != image.GetHeight ())) {
		// TexSubImage2D cannot resize a texture, so one of another size is dropped first. The
		// qualified call runs this class's version even if a subclass overrides it.
		KGETextureBase::DeleteOnGPU ();
	}
	if ( !this->mGLTexID ) {
		// The rectangle plays no part here: a new texture takes the whole image.
		this->CreateTextureFromImage ( image );
		return;
	}
	ImageFormat format;
	// Indexed images are expanded only on creation; a partial update takes true-colour pixels
	// alone.
	if ( !( image.IsOK () && ( image.GetPixelFormat () == USPixel::TRUECOLOR ) && GetImageFormat ( image.GetColorFormat (), format ))) {
		KGELogMgr::Print ( "[ERROR] UpdateTextureFromImage - Invalid image\n" );
		return;
	}

	KGERenderState::BindTexture ( GL_TEXTURE_2D, this->mGLTexID );
	rect.Order ();
	KGEIntRect whole = image.GetRect ();
	// Clamping to a 64 wide image turns -8..100 into 0..64, and 70..90 into the empty 64..64,
	// which the test below drops.
	rect.mXMin = std::min ( std::max ( rect.mXMin, 0 ), whole.mXMax );
	rect.mXMax = std::min ( std::max ( rect.mXMax, 0 ), whole.mXMax );
	rect.mYMin = std::min ( std::max ( rect.mYMin, 0 ), whole.mYMax );
	rect.mYMax = std::min ( std::max ( rect.mYMax, 0 ), whole.mYMax );
	if ( !( rect.Width () && rect.Height ())) return;

	const void* pixels = image.GetBitmap ();
	std::vector < u8 > buffer;
	// GL expects the rows of the rectangle one after another, while in the bitmap they lie a full
	// image row apart, so a part is first copied out. The buffer must live until the upload call
	// returns.
	if (( rect.Width () != whole.Width ()) || ( rect.Height () != whole.Height ())) {
		buffer.resize ( image.GetSubImageSize ( rect ));
		image.GetSubImage ( rect, buffer.data ());
		pixels = buffer.data ();
	}
	g_kgeGL.TexSubImage2D ( GL_TEXTURE_2D, 0, rect.mXMin, rect.mYMin, rect.Width (), rect.Height (), format.mGLFormat, format.mPixelType, pixels );
	KGEGfxDevice::Get ()->ReportGLErrors ();
}

//----------------------------------------------------------------//
// The levels from skip on, at GL levels from 0; the count uploaded, or -1
// when a GL error ended an upload that stops on errors.
s32 KGETextureBase::UploadLevels ( const u8* data, const KGETextureLevels& levels, u32 skip, const LevelUpload& upload ) {

	this->mGLFormat = upload.mGLFormat;
	this->mGLPixelType = upload.mPixelType;
	u32 width = 0;
	u32 height = 0;
	u32 uploaded = 0;
	for ( const KGETextureLevel& level : levels ) {
		// Skipping goes by the level's own number, while the GL level is the count sent so far:
		// with skip 2, level 2 lands at GL level 0 and level 3 at GL level 1.
		if ( level.mLevel < skip ) continue;

		const u8* bytes = data + level.mOffset;
		GLsizei w = ( GLsizei )level.mWidth;
		GLsizei h = ( GLsizei )level.mHeight;
		if ( upload.mCompressed ) {
			// Compressed data carries its layout in the internal format, so the upload format and
			// pixel type are not used here.
			g_kgeGL.CompressedTexImage2D ( GL_TEXTURE_2D, ( GLint )uploaded, upload.mGLFormat, w, h, 0, ( GLsizei )level.mSize, bytes );
		}
		else {
			g_kgeGL.TexImage2D ( GL_TEXTURE_2D, ( GLint )uploaded, ( GLint )upload.mGLFormat, w, h, 0, upload.mUploadFormat, upload.mPixelType, bytes );
		}
		GLenum error = g_kgeGL.GetError ();
		// Leaves before mWidth and mHeight are stored; the caller is expected to clear the
		// texture.
		if ( error && !upload.mLabel ) return -1;
		if ( error ) {
			KGELogMgr::Print ( "GL error %i (%s) while uploading texture: %s\n", ( int )error, KGEGfxDevice::GetGLErrorName ( error ), this->mDebugName.c_str ());
			KGELogMgr::Print ( "  |_ w:%i h:%i mips:%i/%i size:%i format:%s splitAlpha:%s\n", w, h, ( int )level.mLevel + 1, ( int )levels.size (), ( int )level.mSize, upload.mLabel, "no" );
		}
		// Keeps the size of the largest level sent, whatever order the list is in.
		width = std::max ( width, level.mWidth );
		height = std::max ( height, level.mHeight );
		this->mTextureSize += ( u32 )level.mSize;
		++uploaded;
	}
	this->mWidth = width;
	this->mHeight = height;
	return ( s32 )uploaded;
}

//----------------------------------------------------------------//
KGETextureBase::KGETextureBase () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGfxResource )
	RTTI_END
}

//----------------------------------------------------------------//
KGETextureBase::~KGETextureBase () {
	// Must happen here and not only in the base destructor: by then the overrides of this class,
	// DeleteOnGPU among them, can no longer be reached.
	this->Clear ();
}

//================================================================//
// KGETextureBase: Lua
//================================================================//

//----------------------------------------------------------------//
void KGETextureBase::RegisterClassTable ( KGELuaState& state ) {

	KGEGfxResource::RegisterClassTable ( state );

	// The filter names are the values setFilter takes; setWrap takes a boolean and needs none.
	KGE_LUA_CONSTANT ( state, GL_LINEAR );
	KGE_LUA_CONSTANT ( state, GL_LINEAR_MIPMAP_LINEAR );
	KGE_LUA_CONSTANT ( state, GL_LINEAR_MIPMAP_NEAREST );
	KGE_LUA_CONSTANT ( state, GL_NEAREST );
	KGE_LUA_CONSTANT ( state, GL_NEAREST_MIPMAP_LINEAR );
	KGE_LUA_CONSTANT ( state, GL_NEAREST_MIPMAP_NEAREST );
	KGE_LUA_CONSTANT ( state, GL_RGBA4 );
	KGE_LUA_CONSTANT ( state, GL_RGB5_A1 );
	KGE_LUA_CONSTANT ( state, GL_DEPTH_COMPONENT16 );
	KGE_LUA_CONSTANT ( state, GL_STENCIL_INDEX8 );
	KGE_LUA_CONSTANT ( state, GL_RGBA8 );
}

//----------------------------------------------------------------//
void KGETextureBase::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEGfxResource::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getSize",        _getSize },
		{ "release",        _release },
		{ "setFilter",      _setFilter },
		{ "setWrap",        _setWrap },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: width, height = texture:getSize ()
int KGETextureBase::_getSize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextureBase, "U" )
	state.PushU32 ( self->mWidth );
	// Lua returns values in the order they were pushed, so width has to go first; the 2 below is
	// their count.
	state.PushU32 ( self->mHeight );
	return 2;
}

//----------------------------------------------------------------//
// lua: texture:release ()
int KGETextureBase::_release ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextureBase, "U" )
	self->Clear ();
	return 0;
}

//----------------------------------------------------------------//
// lua: texture:setFilter ( min [, mag ])
int KGETextureBase::_setFilter ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextureBase, "UN" )
	u32 min = state.ValueOr < u32 >( 2, GL_LINEAR );
	// A magnification filter left out follows the first argument, so setFilter ( GL_NEAREST )
	// turns smoothing off both ways.
	self->SetMinMagFilter ( min, state.ValueOr < u32 >( 3, min ));
	return 0;
}

//----------------------------------------------------------------//
// lua: texture:setWrap ( wrap )
int KGETextureBase::_setWrap ( lua_State* L ) {
	KGE_LUA_SETUP ( KGETextureBase, "UB" )
	self->SetWrap ( state.ValueOr < bool >( 2, false ) ? GL_REPEAT : GL_CLAMP_TO_EDGE );
	// The new mode applies to both axes and reaches GL at the next bind; no value is returned to
	// Lua.
	return 0;
}
