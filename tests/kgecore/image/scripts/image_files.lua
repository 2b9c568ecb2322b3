-- Images from PNG and JPEG files made by the test: formats, transforms,
-- writing and reading back, and damaged files.

local function near ( a, b, tolerance ) return math.abs ( a - b ) <= ( tolerance or 1e-6 ) end
local OPAQUE = 4278190080

-- the test's pixel pattern and palette (support/ImageFixtures.h)
local function sample ( x, y, channel ) return ( x * 37 + y * 101 + channel * 53 ) % 256 end
local function rgb ( x, y ) return sample ( x, y, 0 ) + sample ( x, y, 1 ) * 256 + sample ( x, y, 2 ) * 65536 end
local function entry ( i, alphas )
	local alpha = i < alphas and i * 10 or 255
	return ( i * 16 + 1 ) + ( 255 - i * 5 ) * 256 + ( i * 3 ) * 65536 + alpha * 16777216
end

local function loaded ( name, transform )
	local image = KGEImage.new ()
	image:load ( name, transform or 0 )
	return image
end

-- every pixel against the expected colour
local function matches ( image, expected )
	local width, height = image:getSize ()
	for y = 0, height - 1 do
		for x = 0, width - 1 do
			if image:getColor32 ( x, y ) ~= expected ( x, y ) then return false end
		end
	end
	return width > 0
end

local Q, P2, TC, PM = KGEImage.QUANTIZE, KGEImage.POW_TWO, KGEImage.TRUECOLOR, KGEImage.PREMULTIPLY_ALPHA
local cases = {
	-- file, transform, width, height, colour format, expected colour
	{ 'grey.png', 0, 3, 2, 0, function ( x, y ) return sample ( x, y, 0 ) * 16777216 end },
	{ 'grey.png', Q, 3, 2, 0, function ( x, y ) return sample ( x, y, 0 ) * 16777216 end },
	{ 'grey2.png', 0, 3, 2, 0, function ( x, y ) return math.floor ( sample ( x, y, 0 ) / 64 ) * 16777216 end },
	{ 'rgb.png', 0, 3, 2, 1, function ( x, y ) return OPAQUE + rgb ( x, y ) end },
	{ 'rgb.png', Q, 3, 2, 2, nil },
	{ 'rgb.png', P2, 4, 2, 1, function ( x, y ) return OPAQUE + ( x < 3 and rgb ( x, y ) or 0 ) end },
	{ 'rgb16.png', 0, 3, 2, 1, function ( x, y ) return OPAQUE + rgb ( x, y ) end },
	{ 'rgba.png', 0, 3, 2, 5, function ( x, y ) return rgb ( x, y ) + sample ( x, y, 3 ) * 16777216 end },
	{ 'rgba.png', Q, 3, 2, 4, nil },
	{ 'pal4t.png', 0, 3, 2, 5, function ( x, y ) return entry (( x + 3 * y ) % 16, 5 ) end },
	{ 'pal4t.png', TC, 3, 2, 5, function ( x, y ) return entry (( x + 3 * y ) % 16, 5 ) end },
	{ 'pal8.png', 0, 5, 3, 1, function ( x, y ) return entry (( x + 3 * y ) % 40, 0 ) end },
	{ 'pal8.png', TC + P2, 8, 4, 1, function ( x, y ) return ( x < 5 and y < 3 ) and entry (( x + 3 * y ) % 40, 0 ) or OPAQUE end },
	{ 'interlaced.png', 0, 9, 9, 1, function ( x, y ) return OPAQUE + rgb ( x, y ) end },
	{ 'interlaced4.png', 0, 9, 9, 5, function ( x, y ) return entry (( x + 3 * y ) % 16, 16 ) end },
	{ 'interlaced4.png', TC, 9, 9, 5, function ( x, y ) return entry (( x + 3 * y ) % 16, 16 ) end },
	{ 'wide.png', P2 + Q, 128, 64, 2, nil },
	{ 'rgb.jpg', 0, 16, 16, 1, nil },
	{ 'rgb.jpg', Q, 16, 16, 2, nil },
	{ 'grey.jpg', 0, 16, 8, 0, nil },
	{ 'progressive.jpg', 0, 24, 16, 1, nil },
	{ 'pattern.jpg', P2, 128, 64, 1, nil },
}
for _, case in ipairs ( cases ) do
	local image = loaded ( case [ 1 ], case [ 2 ])
	local width, height = image:getSize ()
	local message = case [ 1 ] .. ' ' .. case [ 2 ]
	assert ( width == case [ 3 ] and height == case [ 4 ], message .. ': ' .. width .. ' x ' .. height )
	assert ( image:getFormat () == case [ 5 ], message .. ': format ' .. image:getFormat ())
	assert ( not case [ 6 ] or matches ( image, case [ 6 ]), message )
end

-- quantized pixels are the full-depth pixels converted
local function quantizes ( name, format )
	local full, quantized = loaded ( name ):convertColors ( format ), loaded ( name, Q )
	return matches ( quantized, function ( x, y ) return full:getColor32 ( x, y ) end )
end
assert ( quantizes ( 'rgb.png', KGEImage.COLOR_FMT_RGB_565 ) and quantizes ( 'rgba.png', KGEImage.COLOR_FMT_RGBA_4444 ))
assert ( quantizes ( 'interlaced.png', KGEImage.COLOR_FMT_RGB_565 ) and quantizes ( 'pattern.jpg', KGEImage.COLOR_FMT_RGB_565 ))

-- premultiplied: each colour channel times alpha, alpha kept
local straight, premultiplied = loaded ( 'rgba.png' ), loaded ( 'rgba.png', PM )
for y = 0, 1 do
	for x = 0, 2 do
		local r0, g0, b0, a0 = straight:getRGBA ( x, y )
		local r1, g1, b1, a1 = premultiplied:getRGBA ( x, y )
		assert ( a1 == a0 and near ( r1, r0 * a0, 2 / 255 ) and near ( g1, g0 * a0, 2 / 255 ) and near ( b1, b0 * a0, 2 / 255 ), x .. ', ' .. y )
	end
end
local indexedPM = loaded ( 'pal8.png', PM )
assert ( matches ( indexedPM, function ( x, y )
	local i = ( x + 3 * y ) % 40
	local function scaled ( value ) return math.floor ( 255 * value / 256 ) end
	return OPAQUE + scaled ( i * 16 + 1 ) + scaled ( 255 - i * 5 ) * 256 + scaled ( i * 3 ) * 65536
end ))
local palettePM = loaded ( 'pal4t.png', PM )
assert ( palettePM:getColor32 ( 1, 0 ) == math.floor ( 17 * 10 / 256 ) + math.floor ( 250 * 10 / 256 ) * 256 + math.floor ( 3 * 10 / 256 ) * 65536 + 10 * 16777216 )

-- JPEG colours come back within the codec's error; past the picture a padded
-- image holds zero pixels (opaque black in RGB)
local function close ( image, x, y, r, g, b )
	local pr, pg, pb, pa = image:getRGBA ( x, y )
	return near ( pr * 255, r, 4 ) and near ( pg * 255, g, 4 ) and near ( pb * 255, b, 4 ) and pa == 1
end
assert ( close ( loaded ( 'rgb.jpg' ), 5, 5, 200, 100, 50 ) and close ( loaded ( 'progressive.jpg' ), 23, 15, 30, 60, 90 ))
local _, _, _, greyAlpha = loaded ( 'grey.jpg' ):getRGBA ( 3, 3 )
assert ( near ( greyAlpha * 255, 77, 2 ))
local padded = loaded ( 'pattern.jpg', P2 )
assert ( padded:getColor32 ( 100, 0 ) == OPAQUE and padded:getColor32 ( 0, 60 ) == OPAQUE and padded:getColor32 ( 99, 59 ) > OPAQUE )

-- written PNGs read back identical; indexed and RGBA4444 images go out as 8-bit RGBA
for _, case in ipairs ({{ 'grey.png', 0, 0 }, { 'rgb.png', 0, 1 }, { 'rgba.png', 0, 5 }, { 'pal8.png', 0, 5 }, { 'rgba.png', Q, 5 }, { 'interlaced4.png', 0, 5 }}) do
	local image = loaded ( case [ 1 ], case [ 2 ])
	assert ( image:writePNG ( 'out/' .. case [ 1 ]), case [ 1 ])
	local back = loaded ( 'out/' .. case [ 1 ])
	assert ( back:getFormat () == case [ 3 ] and matches ( back, function ( x, y ) return image:getColor32 ( x, y ) end ), case [ 1 ])
end

-- loading from a data buffer
local buffer = KGEDataBuffer.new ()
buffer:load ( 'rgb.png' )
local fromBuffer = KGEImage.new ()
fromBuffer:loadFromBuffer ( buffer, Q )
assert ( fromBuffer:getFormat () == KGEImage.COLOR_FMT_RGB_565 and fromBuffer:compare ( loaded ( 'rgb.png' )))

-- damaged and hostile files leave an empty image and a logged error
local bad = {
	{ 'truncated.png', 'the data ends early' },
	{ 'badcrc.png', 'CRC' },
	{ 'huge.png', 'exceeds user limit' },
	{ 'overflow.png', 'refused' },
	{ 'palette257.png', 'PLTE' },
	{ 'greyalpha.png', 'colour type 4 is not read' },
	{ 'cmyk.jpg', 'colour space' },
	{ 'garbage.jpg', 'JPEG' },
	{ 'notimage.png', 'no PNG or JPEG' },
	{ 'missing.png', "cannot open 'missing.png'" },
}
for _, case in ipairs ( bad ) do
	clearLog ()
	local image = loaded ( 'rgb.png' )
	image:load ( case [ 1 ])
	assert ( image:getSize () == 0 and image:getFormat () == 6 and image:getColor32 ( 0, 0 ) == 0, case [ 1 ])
	assert ( logged ( case [ 2 ]), case [ 1 ])
end

-- a truncated JPEG decodes what is there
clearLog ()
local cut = loaded ( 'truncated.jpg' )
assert ( cut:getSize () == 100 and logged ( 'Premature end' ))

-- a file that cannot be opened for writing answers false, the file layer's
-- line saying why; an image with no PNG form is logged and writes nothing
assert ( loaded ( 'rgb.png' ):writePNG ( 'rgb.png/inside.png' ) == false )
clearLog ()
local wide = KGEImage.new ()
wide:init ( 2, 2, KGEImage.COLOR_FMT_RGB_565 )
assert ( wide:writePNG ( 'out/wide.png' ) == false )
assert ( logged ( 'has no PNG form' ) and not io.open ( 'out/wide.png' ))
