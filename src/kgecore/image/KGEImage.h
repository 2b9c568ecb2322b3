#ifndef KGE_IMAGE_H
#define KGE_IMAGE_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USColor.h"
#include "uslscore/math/USPixel.h"

class USDataBuffer;
class USStream;
struct KGEJpgLoad;
struct KGEPngLoad;
struct KGEPngSave;

//================================================================//
// KGEIntRect
//================================================================//
// An integer rectangle, half-open: x from mXMin up to mXMax, y likewise.
struct KGEIntRect {
	int     mXMin;
	int     mXMax;
	int     mYMin;
	int     mYMax;

	int     Width       () const { return this->mXMax - this->mXMin; }
	int     Height      () const { return this->mYMax - this->mYMin; }
	// Swaps each pair whose maximum is below its minimum.
	void    Order       ();
};

//================================================================//
// KGEImage
//================================================================//
// A CPU bitmap: rows of pixels from row 0 (the first row of a file), either
// true colour in one of the USColor formats or indices into a palette of 16
// or 256 entries of such a format. INDEX_4 keeps even x in the low
// half-byte. Loads PNG and JPEG from engine streams and writes PNG.
class KGEImage :
	public virtual KGELuaObject {
public:

	enum {
		FILTER_LINEAR,
		FILTER_NEAREST,
	};

	// load transforms
	static constexpr u32 POW_TWO            = 0x01;
	static constexpr u32 QUANTIZE           = 0x02;
	static constexpr u32 TRUECOLOR          = 0x04;
	static constexpr u32 PREMULTIPLY_ALPHA  = 0x08;

	static constexpr u32 PIXEL_FMT_NONE     = 3;
	static constexpr u32 COLOR_FMT_NONE     = 6;

	// Images from files and scripts are held to these, checked before any
	// memory is taken: a side of at most 16384 pixels and 2^26 pixels in all.
	static constexpr u32 MAX_SIDE           = 16384;
	static constexpr u64 MAX_PIXELS         = u64 ( 1 ) << 26;

private:

	u32         mPixelFormat = PIXEL_FMT_NONE;
	u32         mColorFormat = COLOR_FMT_NONE;
	u32         mWidth = 0;
	u32         mHeight = 0;
	void*       mBitmapBlock = nullptr;
	void*       mPalette = nullptr;
	void*       mBitmap = nullptr;

	//----------------------------------------------------------------//
	void            ClearHalfBytes          ( int x, int yMin, int yMax );
	void            Decode                  ( USStream& stream, u32 transform );
	u32             GetPixelBytes           () const;
	bool            IsTrueColor             () const { return this->mPixelFormat == USPixel::TRUECOLOR; }
	// The decoders' and the encoder's library calls; a library error
	// jumps back out of them, so they hold nothing that needs destroying.
	bool            DecodeJpg               ( KGEJpgLoad& load, u32 transform );
	bool            DecodePng               ( KGEPngLoad& load, u32 transform );
	bool            EncodePng               ( KGEPngSave& save );
	void            ReadPngRows             ( KGEPngLoad& load, bool direct );
	void            StorePngRow             ( KGEPngLoad& load, const u8* row, u32 y );
	bool            LoadJpgChecked          ( USStream& stream, u32 transform );
	bool            LoadPngChecked          ( USStream& stream, u32 transform );
	static int      PushNewImage            ( KGELuaState& state, KGEImage* image );
	void            SetFormats              ( u32 width, u32 height, u32 colorFormat, u32 pixelFormat );

	//----------------------------------------------------------------//
	static int      _bleedRect              ( lua_State* L );
	static int      _compare                ( lua_State* L );
	static int      _convertColors          ( lua_State* L );
	static int      _copy                   ( lua_State* L );
	static int      _copyBits               ( lua_State* L );
	static int      _copyRect               ( lua_State* L );
	static int      _fillRect               ( lua_State* L );
	static int      _getColor32             ( lua_State* L );
	static int      _getFormat              ( lua_State* L );
	static int      _getRGBA                ( lua_State* L );
	static int      _getSize                ( lua_State* L );
	static int      _init                   ( lua_State* L );
	static int      _load                   ( lua_State* L );
	static int      _loadFromBuffer         ( lua_State* L );
	static int      _padToPow2              ( lua_State* L );
	static int      _resize                 ( lua_State* L );
	static int      _resizeCanvas           ( lua_State* L );
	static int      _setColor32             ( lua_State* L );
	static int      _setRGBA                ( lua_State* L );
	static int      _writePNG               ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEImage )

	//----------------------------------------------------------------//
	// Whether an image of the size and formats stays within the limits; a
	// refusal is logged, naming the caller.
	static bool     CheckSize               ( u64 width, u64 height, u32 colorFormat, u32 pixelFormat, const char* caller );
	static u32      GetMinPowerOfTwo        ( u32 size );

	bool            Alloc                   ();
	void            BleedRect               ( int xMin, int yMin, int xMax, int yMax );
	void            Clear                   ();
	void            ClearBitmap             ();
	void            ClearRect               ( KGEIntRect rect );
	bool            Compare                 ( const KGEImage& image ) const;
	void            ConvertColors           ( const KGEImage& image, u32 colorFormat );
	void            Copy                    ( const KGEImage& image );
	void            CopyBits                ( const KGEImage& image, int srcX, int srcY, int destX, int destY, int width, int height );
	void            CopyRect                ( const KGEImage& image, KGEIntRect srcRect, KGEIntRect destRect, u32 filter );
	void            FillRect                ( KGEIntRect rect, u32 color );
	u32             GetBitmapSize           () const { return this->GetRowSize () * this->mHeight; }
	const void*     GetBitmap               () const { return this->mBitmap; }
	u32             GetColor                ( u32 x, u32 y ) const;
	u32             GetColorFormat          () const { return this->mColorFormat; }
	u32             GetHeight               () const { return this->mHeight; }
	u32             GetPaletteColor         ( u32 index ) const;
	u32             GetPixel                ( u32 x, u32 y ) const;
	u32             GetPixelFormat          () const { return this->mPixelFormat; }
	KGEIntRect      GetRect                 () const { return { 0, ( int )this->mWidth, 0, ( int )this->mHeight }; }
	void*           GetRowAddr              ( u32 y );
	const void*     GetRowAddr              ( u32 y ) const;
	u32             GetRowSize              () const;
	void            GetSubImage             ( KGEIntRect rect, void* buffer ) const;
	u32             GetSubImageSize         ( KGEIntRect rect ) const;
	u32             GetWidth                () const { return this->mWidth; }
	bool            Init                    ( u32 width, u32 height, u32 colorFormat, u32 pixelFormat );
	// Why a load failed, in one line that names the file being read, if any.
	static void     LogLoadFailure          ( const char* format, ... ) __attribute__ (( format ( printf, 1, 2 )));
	bool            InitFromBitmap          ( const void* bitmap, u32 width, u32 height, u32 colorFormat );
	bool            IsOK                    () const { return this->mBitmap != nullptr; }
	bool            IsPow2                  () const;
	void            Load                    ( const char* filename, u32 transform );
	void            Load                    ( USStream& stream, u32 transform, const char* source = nullptr );
	void            LoadJpg                 ( USStream& stream, u32 transform );
	void            LoadFromBuffer          ( USDataBuffer& buffer, u32 transform );
	void            LoadPng                 ( USStream& stream, u32 transform );
	void            PadToPow2               ( const KGEImage& image );
	void            ResizeCanvas            ( const KGEImage& image, KGEIntRect rect );
	void            SetColor                ( u32 x, u32 y, u32 color );
	void            SetPaletteColor         ( u32 index, u32 color );
	void            SetPixel                ( u32 x, u32 y, u32 value );
	void            Take                    ( KGEImage& image );
	bool            WritePNG                ( USStream& stream );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEImage                ();
	                ~KGEImage               () override;
};

#endif
