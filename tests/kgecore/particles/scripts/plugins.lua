-- Plug-ins: the host's test preset, plug-ins replaced under live
-- particles, and plug-ins needing more registers than particles have.

local preset = ParticlePresets.test
assert ( preset:getSize () == 6 )
assert ( KGEParticleCallbackPlugin.new ():getSize () == 0 )

-- registers r0 .. r5: x and y speed, start and end rotation, start and end scale
local init = S.new ()
local values = { 2, 4, 0, 90, 1, 3 }
for i, v in ipairs ( values ) do init:set ( reg ( i ), const ( v )) end
local state = makeState ( 2, init )
state:setPlugin ( preset )
local system = makeSystem ( 1, 6, 4, state )
system:pushParticle ()
step ( 1 )
local drawn = sprites ( system )
assert ( #drawn == 1 )
assert ( table.concat ( drawn [ 1 ], ' ' ) == '1 2 45 2 2 0.5 0.5 0.5 0.5 1', table.concat ( drawn [ 1 ], ' ' ))

-- replaced: only the new plug-in runs, for particles already alive too; a
-- plug-in without functions pushes the sprite as a script's sprite starts
state:setPlugin ( KGEParticleCallbackPlugin.new ())
step ( 0.5 )
drawn = sprites ( system )
assert ( #drawn == 1 and table.concat ( drawn [ 1 ], ' ' ) == '0 0 0 1 1 1 1 1 1 1', table.concat ( drawn [ 1 ], ' ' ))
state:setPlugin ( nil )
step ( 0.1 )
assert ( #sprites ( system ) == 0 )

-- particles with fewer user registers than the plug-in uses: refused and
-- reported once, the particles live on without it
state:setPlugin ( preset )
system = makeSystem ( 2, 5, 4, state )
expectLogged ( 'a plug-in of 6 registers refused', function ()
	system:surge ( 2 )
	step ( 0.5 )
end )
assert ( #sprites ( system ) == 0 and #particles ( system ) == 2 )
clearLog ()
step ( 0.5 )
assert ( not logged ( 'refused' ))
clearLog ()
