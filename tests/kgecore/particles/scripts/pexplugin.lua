-- The emitter-description plug-in: reading files made here, its register
-- numbering, its getters, its two modes, and descriptions that are broken.

-- A description under the root, of elements { name, value, value ... }
-- whose values stand in attributes named a, b, c and d.
local function description ( elements, root )
	root = root or 'particleEmitterConfig'
	local lines = { '<?xml version="1.0"?>', '<' .. root .. '>' }
	for _, e in ipairs ( elements ) do
		local attributes = {}
		for i = 2, #e do attributes [ i - 1 ] = string.format ( '%s="%s"', string.char ( 96 + i - 1 ), tostring ( e [ i ])) end
		lines [ #lines + 1 ] = string.format ( '<%s %s/>', e [ 1 ], table.concat ( attributes, ' ' ))
	end
	lines [ #lines + 1 ] = '</' .. root .. '>'
	return table.concat ( lines, '\n' )
end

local files = 0
local function loadText ( text )
	files = files + 1
	return KGEParticlePexPlugin.load ( writeFile ( 'description' .. files .. '.pex', text ))
end

local function load ( elements, root )
	return loadText ( description ( elements, root ))
end

-- A started system whose state of the term runs the plug-in, with one
-- particle pushed at (x, y) moving by (dx, dy).
local function run ( plugin, term, x, y, dx, dy )
	local state = makeState ( term )
	state:setPlugin ( plugin )
	local system = makeSystem ( 2, plugin:getSize (), 4, state )
	system:pushParticle ( x or 0, y or 0, dx or 0, dy or 0 )
	return system
end

-- The user registers of the system's first particle, from 0.
local function userRegisters ( system )
	local registers = particles ( system ) [ 1 ].registers
	local user = {}
	for i = 5, #registers do user [ i - 5 ] = registers [ i ] end
	return user
end

local function within ( value, low, high, what )
	assert ( value >= low and value <= high, string.format ( '%s: %g not in %g .. %g', what, value, low, high ))
end

-- the root named "patricleEmitterConfig" reads as nothing; any other is read
local content = {{ 'maxParticles', 10 }, { 'speedVariance', 2 }}
local plugin = load ( content, 'patricleEmitterConfig' )
assert ( plugin:getSize () == 0 and plugin:getMaxParticles () == 0 )
for _, root in ipairs { 'particleEmitterConfig', 'anything' } do
	plugin = load ( content, root )
	assert ( plugin:getSize () == 5 and plugin:getMaxParticles () == 10, root )
end

-- four registers without variances; the others numbered in file order
assert ( load ({{ 'speed', 3 }, { 'startColorVariance', 0, 0, 0, 0 }}):getSize () == 4 )
local speedFirst = {{ 'startColor', 0.5, 0.5, 0.5, 0.5 }, { 'speed', 10 }, { 'speedVariance', 5 }, { 'startColorVariance', 0.25, 0.25, 0.25, 0.25 }}
local colourFirst = {{ 'startColor', 0.5, 0.5, 0.5, 0.5 }, { 'speed', 10 }, { 'startColorVariance', 0.25, 0.25, 0.25, 0.25 }, { 'speedVariance', 5 }}
for _, case in ipairs {{ speedFirst, 0, 1 }, { colourFirst, 4, 0 }} do
	plugin = load ( case [ 1 ])
	assert ( plugin:getSize () == 9 )
	local r = userRegisters ( run ( plugin, 10, 0, 0, 1, 0 ))
	within ( r [ case [ 2 ]], 5, 15, 'speed' )
	for c = 0, 3 do within ( r [ case [ 3 ] + c ], 0.25, 0.75, 'colour' ) end
end

-- getters in the shapes the setters take
plugin = load {{ 'maxParticles', 64 }, { 'particleLifeSpan', 1 }, { 'sourcePositionVariance', 20, 5 },
	{ 'texture', 'spark.png' }, { 'blendFuncSource', 770 }, { 'blendFuncDestination', 1 }, { 'duration', -1 }}
assert ( plugin:getEmission () == 4 and plugin:getFrequency () == 0.0625 )
assert ( table.concat ({ plugin:getRect ()}, ' ' ) == '-20 -5 20 5' )
assert ( plugin:getTextureName () == 'spark.png' and plugin:getDuration () == -1 )
assert ( table.concat ({ plugin:getBlendMode ()}, ' ' ) == '770 1' )
plugin = load {{ 'maxParticles', 10 }, { 'particleLifeSpan', 2 }}
assert ( plugin:getEmission () == 1 ) expectNear ( plugin:getFrequency (), 0.2, 'interval' )
plugin = load {{ 'particleLifeSpan', 1 }, { 'particleLifespanVariance', 2 }}
assert ( table.concat ({ plugin:getLifespan ()}, ' ' ) == '0 3' )

-- attribute values are taken by position, whatever their names
plugin = loadText ( [[<particleEmitterConfig>
	<startColor alpha="0.25" red="1" green="0.5" blue="0.75"/>
	<finishColor alpha="0.25" red="1" green="0.5" blue="0.75"/>
</particleEmitterConfig>]] )
local system = run ( plugin, 10 )
step ( 0.1 )
local sprite = sprites ( system ) [ 1 ]
assert ( table.concat ({ sprite [ 6 ], sprite [ 7 ], sprite [ 8 ], sprite [ 9 ], sprite [ 10 ]}, ' ' ) == '0.25 1 0.5 0.75 1' )

-- gravity mode, speed 0 and gravity (0, -10): the sprite falls faster each
-- step, while the state moves the particle along its unit direction
system = run ( load {{ 'gravity', 0, -10 }, { 'speed', 0 }}, 10 )
for _, wanted in ipairs {{ 0.1, -0.1 }, { 0.2, -0.3 }, { 0.3, -0.6 }} do
	step ( 0.1 )
	sprite = sprites ( system ) [ 1 ]
	expectNear ( sprite [ 1 ], wanted [ 1 ], 'x' )
	expectNear ( sprite [ 2 ], wanted [ 2 ], 'y' )
end

-- radial mode at 90 degrees a second: a quarter turn round the start point
-- each second, on the radius
system = run ( load {{ 'emitterType', 1 }, { 'rotatePerSecond', 90 }, { 'maxRadius', 10 }, { 'minRadius', 10 }}, 10, 5, 5 )
local places = {}
for i = 1, 11 do
	step ( 0.1 )
	sprite = sprites ( system ) [ 1 ]
	places [ i ] = { sprite [ 1 ] - 5, sprite [ 2 ] - 5 }
	expectNear ( math.sqrt ( places [ i ][ 1 ] ^ 2 + places [ i ][ 2 ] ^ 2 ), 10, 'radius', 1e-3 )
end
local first, last = places [ 1 ], places [ 11 ]
expectNear ( first [ 1 ] * last [ 1 ] + first [ 2 ] * last [ 2 ], 0, 'a quarter turn', 0.05 )
assert ( first [ 1 ] * last [ 2 ] - first [ 2 ] * last [ 1 ] > 0, 'anticlockwise' )

-- a rotation end variance gives each particle its own end, apart from its start
plugin = load {{ 'rotationStart', 10 }, { 'rotationStartVariance', 5 }, { 'rotationEnd', 100 }, { 'rotationEndVariance', 50 }}
system = run ( plugin, 10 )
system:pushParticle ()
local spans = {}
for i, p in ipairs ( particles ( system )) do
	within ( p.registers [ 5 ], 5, 15, 'start' )
	within ( p.registers [ 6 ], 50, 150, 'end' )
	spans [ i ] = p.registers [ 6 ] - p.registers [ 5 ]
end
assert ( spans [ 1 ] ~= spans [ 2 ])

------------------------------------------------------------------------
-- bad input
------------------------------------------------------------------------

-- no particles or no lifespan: no emission
for _, elements in ipairs {
	{{ 'maxParticles', 0 }, { 'particleLifeSpan', 1 }},
	{{ 'maxParticles', 10 }, { 'particleLifeSpan', 0 }},
	{{ 'maxParticles', 10 }, { 'particleLifeSpan', -1 }},
} do
	plugin = load ( elements )
	assert ( plugin:getEmission () == 0 and plugin:getFrequency () == 0 )
end

-- missing elements take neutral values: 0, and white for colours
plugin = load {}
assert ( plugin:getSize () == 4 and plugin:getMaxParticles () == 0 and plugin:getTextureName () == '' )
assert ( table.concat ({ plugin:getLifespan ()}, ' ' ) == '0 0' and table.concat ({ plugin:getBlendMode ()}, ' ' ) == '0 0' )
system = run ( plugin, 10 )
step ( 0.1 )
assert ( table.concat ( sprites ( system ) [ 1 ], ' ' , 3 ) == '0 0 0 1 1 1 1 1', table.concat ( sprites ( system ) [ 1 ], ' ' ))

-- extra attributes are passed over; a repeated variance takes a second register
plugin = load {{ 'sourcePositionVariance', 20, 5, 7, 9 }, { 'maxParticles', 10, 99 }, { 'speedVariance', 1 }, { 'speedVariance', 2 }}
assert ( table.concat ({ plugin:getRect ()}, ' ' ) == '-20 -5 20 5' and plugin:getMaxParticles () == 10 )
assert ( plugin:getSize () == 6 )

-- numbers as the C library reads them in the "C" locale; the rest reads as 0
for _, case in ipairs {
	{ 'abc', 0 }, { '1.5e', 1.5 }, { ' +2', 2 }, { '0x10', 16 }, { '-0.5', -0.5 }, { '3,5', 3 },
	{ '--1', 0 }, { '+-1', 0 }, { 'nan', 0 }, { 'inf', 0 }, { '1e39', 0 }, { '', 0 },
} do
	local x = select ( 3, load ({{ 'sourcePositionVariance', case [ 1 ], 0 }}):getRect ())
	assert ( x == case [ 2 ], string.format ( '"%s" read as %g', case [ 1 ], x ))
end
for _, case in ipairs {
	{ 'lots', 0 }, { '12abc', 12 }, { '7.9', 7 }, { ' -3', 2 ^ 32 - 3 }, { '99999999999', 2 ^ 31 - 1 },
} do
	local count = load ({{ 'maxParticles', case [ 1 ]}}):getMaxParticles ()
	assert ( count == case [ 2 ], string.format ( '"%s" read as %g', case [ 1 ], count ))
end

-- elements without attributes are passed over; documents that do not
-- parse, or nest too deep to parse safely, read as nothing
assert ( loadText ( '<r><maxParticles>5</maxParticles></r>' ):getMaxParticles () == 0 )
assert ( loadText ( '<r><maxParticles a="5"/><b' ):getSize () == 0 )
expectLogged ( 'nested deeper', function ()
	assert ( loadText ( string.rep ( '<a>', 100000 )):getSize () == 0 )
end )

-- a name that is no string, and a missing file, give nothing
for _, name in ipairs {{ 5 }, {}} do
	expectLogged ( 'Param type mismatch: check function call', function ()
		assert ( count ( KGEParticlePexPlugin.load ( unpack ( name ))) == 0 )
	end )
end
expectLogged ( 'File not found', function ()
	assert ( count ( KGEParticlePexPlugin.load ( 'no such description.pex' )) == 0 )
end )

-- a plug-in that read nothing leaves its particles alone
system = run ( KGEParticlePexPlugin.new (), 10, 1, 2, 3, 4 )
step ( 0.5 )
assert ( table.concat ( particles ( system ) [ 1 ].registers, ' ' ) == '2.5 4 3 4' )
clearLog ()
