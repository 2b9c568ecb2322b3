-- Shared by the particle scripts.

S = KGEParticleScript

function reg ( n ) return S.packReg ( n ) end
function const ( v ) return S.packConst ( v ) end

-- A deck of one quad from -1 to 1 on both axes.
function quadDeck ()
	local deck = KGEGfxQuad2D.new ()
	deck:setRect ( -1, -1, 1, 1 )
	return deck
end

-- A started system of the given particles, user registers and sprite
-- slots, drawing with quadDeck, its slot 1 holding the state (if any); its first
-- update (a new action's, of length 0) has run.
function makeSystem ( particles, registers, spriteSlots, state )
	local system = KGEParticleSystem.new ()
	system:reserveParticles ( particles, registers )
	system:reserveSprites ( spriteSlots )
	system:reserveStates ( 1 )
	if state then
		system:setState ( 1, state )
	end
	system:setDeck ( quadDeck ())
	system:start ()
	step ( 0 )
	return system
end

-- A state of a fixed term with the given scripts (either may be nil).
function makeState ( term, init, render )
	local state = KGEParticleState.new ()
	state:setTerm ( term )
	state:setInitScript ( init )
	state:setRenderScript ( render )
	return state
end

function expectNear ( value, wanted, what, tolerance )
	if ( value ~= wanted ) and not ( math.abs ( value - wanted ) <= ( tolerance or 1e-5 )) then
		error ( string.format ( '%s: %.9g, wanted %.9g', what, value, wanted ), 2 )
	end
end

function expectLogged ( text, f )
	clearLog ()
	f ()
	assert ( logged ( text ), 'not logged: ' .. text )
end

-- Calls f with type checks off, so missing arguments take their defaults.
function unchecked ( f )
	KGELogMgr.setTypeCheckLuaParams ( false )
	f ()
	KGELogMgr.setTypeCheckLuaParams ( true )
end

function count ( ... )
	return select ( '#', ... )
end
