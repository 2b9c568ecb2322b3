-- Images: pixels, rectangles, scaled copies, canvases, conversions and
-- comparisons.

local function count ( ... ) return select ( '#', ... ) end
local function near ( a, b, tolerance ) return math.abs ( a - b ) <= ( tolerance or 1e-6 ) end
local OPAQUE = 4278190080

-- an opaque colour per pixel of a truecolor RGBA image
local function paint ( image )
	local width, height = image:getSize ()
	for y = 0, height - 1 do
		for x = 0, width - 1 do
			image:setColor32 ( x, y, OPAQUE + x * 16 + y * 4096 + 1 )
		end
	end
	return image
end

local function sized ( width, height, format )
	local image = KGEImage.new ()
	image:init ( width, height, format )
	return image
end

assert ( KGEImage.COLOR_FMT_RGBA_8888 == 5 and KGEImage.COLOR_FMT_A_8 == 0 and KGEImage.PIXEL_FMT_INDEX_8 == 2 )
assert ( KGEImage.POW_TWO == 1 and KGEImage.PREMULTIPLY_ALPHA == 8 and KGEImage.FILTER_NEAREST == 1 )

-- a new image is empty; init makes a zeroed truecolor image
local image = KGEImage.new ()
assert ( image:getClassName () == 'KGEImage' and image:getFormat () == 6 and image:getColor32 ( 0, 0 ) == 0 )
image:init ( 4, 3 )
local width, height = image:getSize ()
assert ( width == 4 and height == 3 and image:getFormat () == KGEImage.COLOR_FMT_RGBA_8888 and image:getColor32 ( 3, 2 ) == 0 )

-- colours: packed red low, each channel x 255 truncated; nothing outside
image:setRGBA ( 1, 2, 1, 0.5, 0.25 )
assert ( image:getColor32 ( 1, 2 ) == 0xff3f7fff )
local r, g, b, a = image:getRGBA ( 1, 2 )
assert ( r == 1 and near ( g, 127 / 255 ) and near ( b, 63 / 255 ) and a == 1 )
image:setColor32 ( 0, 0, 0x11223344 )
assert ( image:getColor32 ( 0, 0 ) == 0x11223344 )
for _, cell in ipairs ({{ 4, 0 }, { 0, 3 }, { -1, 0 }, { 2 ^ 32 - 1, 1 }}) do
	image:setColor32 ( cell [ 1 ], cell [ 2 ], 0xffffffff )
	assert ( image:getColor32 ( cell [ 1 ], cell [ 2 ]) == 0 and count ( image:getRGBA ( cell [ 1 ], cell [ 2 ])) == 4 )
end
local alpha = sized ( 2, 2, KGEImage.COLOR_FMT_A_8 )
alpha:setColor32 ( 0, 0, 0x80ffffff )
assert ( alpha:getColor32 ( 0, 0 ) == 0x80000000 and alpha:getFormat () == 0 )

-- rectangles are ordered and clipped; colour 0 clears
image = sized ( 4, 4 )
image:fillRect ( 3, 3, 1, 1, 1, 0, 0, 1 )
assert ( image:getColor32 ( 1, 1 ) == 0xff0000ff and image:getColor32 ( 2, 2 ) == 0xff0000ff )
assert ( image:getColor32 ( 3, 3 ) == 0 and image:getColor32 ( 0, 0 ) == 0 )
image:fillRect ( -5, -5, 2, 2 )
assert ( image:getColor32 ( 1, 1 ) == 0 and image:getColor32 ( 2, 2 ) == 0xff0000ff )
image:fillRect ( 0, 0, 2 ^ 40, 2 ^ 40, 0, 1, 0, 1 )
assert ( image:getColor32 ( 3, 3 ) == 0xff00ff00 )

-- bleeding copies the rectangle's outer pixels one pixel outward
image = sized ( 4, 4 )
image:setColor32 ( 1, 1, 0xff000001 )
image:setColor32 ( 2, 1, 0xff000002 )
image:setColor32 ( 1, 2, 0xff000003 )
image:setColor32 ( 2, 2, 0xff000004 )
image:bleedRect ( 1, 1, 3, 3 )
local bled = {
	{ 0, 1, 0xff000001 }, { 3, 1, 0xff000002 }, { 0, 2, 0xff000003 }, { 3, 2, 0xff000004 },
	{ 0, 0, 0xff000001 }, { 3, 0, 0xff000002 }, { 0, 3, 0xff000003 }, { 3, 3, 0xff000004 },
}
for _, case in ipairs ( bled ) do
	assert ( image:getColor32 ( case [ 1 ], case [ 2 ]) == case [ 3 ], case [ 1 ] .. ', ' .. case [ 2 ])
end
image = sized ( 4, 4 )
image:setColor32 ( 0, 0, 0xff000001 )
image:setColor32 ( 1, 0, 0xff000002 )
image:bleedRect ( 0, 0, 2, 1 )             -- touches the left and top edges
local row = {}
for x = 0, 3 do row [ #row + 1 ] = image:getColor32 ( x, 0 ) % 16 .. image:getColor32 ( x, 1 ) % 16 end
assert ( table.concat ( row, ' ' ) == '11 22 22 00', table.concat ( row, ' ' ))
image:bleedRect ( 5, 5, 9, 9 )
image:bleedRect ( 2, 2, 2, 3 )

-- scaled copies: nearest doubles each pixel, linear blends, a mirrored copy
-- samples from the far edge
local source = paint ( sized ( 4, 4 ))
local doubled = sized ( 8, 8 )
doubled:copyRect ( source, 0, 0, 4, 4, 0, 0, 8, 8, KGEImage.FILTER_NEAREST )
for y = 0, 7 do
	for x = 0, 7 do
		assert ( doubled:getColor32 ( x, y ) == source:getColor32 ( math.floor ( x / 2 ), math.floor ( y / 2 )), x .. ', ' .. y )
	end
end
local blended = sized ( 8, 8 )
blended:copyRect ( source, 0, 0, 4, 4, 0, 0, 8, 8 )
assert ( blended:getColor32 ( 0, 0 ) == source:getColor32 ( 0, 0 ))
local between = blended:getColor32 ( 1, 0 ) % 256
assert ( between > source:getColor32 ( 0, 0 ) % 256 and between < source:getColor32 ( 1, 0 ) % 256 )
local mirrored = sized ( 4, 4 )
mirrored:copyRect ( source, 4, 0, 0, 4, 0, 0, 4, 4, KGEImage.FILTER_NEAREST )
assert ( mirrored:getColor32 ( 0, 1 ) == 0 and mirrored:getColor32 ( 1, 1 ) == source:getColor32 ( 3, 1 ))
assert ( mirrored:getColor32 ( 3, 2 ) == source:getColor32 ( 1, 2 ))
local placed = sized ( 4, 4 )
placed:copyRect ( source, 0, 0, 2, 2, 1, 1 )
assert ( placed:getColor32 ( 1, 1 ) == source:getColor32 ( 0, 0 ) and placed:getColor32 ( 2, 2 ) == source:getColor32 ( 1, 1 ))
assert ( placed:getColor32 ( 3, 3 ) == 0 )
placed:copyRect ( source, 10, 10, 20, 20, 0, 0, 4, 4 )
placed:copyRect ( source, 0, 0, 4, 4, -2 ^ 31, -2 ^ 31, 2 ^ 31, 2 ^ 31, KGEImage.FILTER_NEAREST )
assert ( placed:getColor32 ( 0, 0 ) == source:getColor32 ( 2, 2 ))     -- coordinates are held to 2^29
placed:copyBits ( source, 2, 2, 0, 0, 2, 1 )
assert ( placed:getColor32 ( 0, 0 ) == source:getColor32 ( 2, 2 ) and placed:getColor32 ( 1, 0 ) == source:getColor32 ( 3, 2 ))

-- new images: resized, re-canvassed, padded, converted and copied
local big = source:resize ( 8, 8, KGEImage.FILTER_NEAREST )
assert ( big:compare ( doubled ) and big:getColor32 ( 7, 7 ) == doubled:getColor32 ( 7, 7 ))
local refused = source:resize ( -1, 2 )
assert ( refused:getSize () == 0 )
local canvas = source:resizeCanvas ( -2, -2, 6, 6 )
width, height = canvas:getSize ()
assert ( width == 8 and height == 8 and canvas:getColor32 ( 2, 2 ) == source:getColor32 ( 0, 0 ))
assert ( canvas:getColor32 ( 0, 0 ) == 0 and canvas:getColor32 ( 7, 7 ) == 0 and canvas:getColor32 ( 5, 5 ) == source:getColor32 ( 3, 3 ))
local cropped = source:resizeCanvas ( 2, 1 )
width, height = cropped:getSize ()
assert ( width == 2 and height == 1 and cropped:getColor32 ( 1, 0 ) == source:getColor32 ( 1, 0 ))
local padded = paint ( sized ( 100, 60 )):padToPow2 ()
width, height = padded:getSize ()
assert ( width == 128 and height == 64 and padded:getColor32 ( 99, 59 ) ~= 0 and padded:getColor32 ( 100, 0 ) == 0 and padded:getColor32 ( 0, 60 ) == 0 )
local rgb = source:convertColors ( KGEImage.COLOR_FMT_RGB_888 )
assert ( rgb:getFormat () == KGEImage.COLOR_FMT_RGB_888 and rgb:getColor32 ( 3, 3 ) == source:getColor32 ( 3, 3 ))
local copy = source:copy ()
copy:setColor32 ( 0, 0, 0 )
assert ( source:getColor32 ( 0, 0 ) ~= 0 )

-- indexed images: colour 0 clears them, other fills leave them, and a
-- conversion keeps the indices and converts the palette
local palette = KGEImage.new ()
palette:load ( 'pal8.png' )
local first = palette:getColor32 ( 0, 0 )
assert ( first ~= 0 and palette:getColor32 ( 1, 0 ) ~= first )
palette:fillRect ( 0, 0, 5, 1, 1, 1, 1, 1 )
assert ( palette:getColor32 ( 1, 0 ) ~= first )
local converted = palette:convertColors ( KGEImage.COLOR_FMT_RGB_565 )
local probe = sized ( 1, 1, KGEImage.COLOR_FMT_RGB_565 )
probe:setColor32 ( 0, 0, palette:getColor32 ( 1, 0 ))
assert ( converted:getFormat () == KGEImage.COLOR_FMT_RGB_565 and converted:getColor32 ( 1, 0 ) == probe:getColor32 ( 0, 0 ))
palette:fillRect ( 0, 0, 5, 1 )
assert ( palette:getColor32 ( 1, 0 ) == first and palette:getColor32 ( 1, 1 ) ~= first )

-- comparing: the same picture is similar, another size or picture is not
assert ( source:compare ( source ) and source:compare ( source:copy ()))
assert ( not source:compare ( doubled ) and not source:compare ( sized ( 4, 4 )))

-- sizes that are negative or beyond the limits change nothing
clearLog ()
image = sized ( 2, 2 )
image:init ( -1, 5 )
assert ( logged ( 'negative' ) and image:getSize () == 2 )
image:init ( 20000, 1 )
assert ( logged ( 'refused' ) and image:getSize () == 2 )
image:init ( 16384, 16384 )
assert ( image:getSize () == 2 )
assert ( source:resizeCanvas ( 0, 0, 2 ^ 40, 2 ^ 40 ):getSize () == 0 )
