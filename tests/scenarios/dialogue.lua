-- A guard's dialogue in a text box: styled pages revealed a character at a
-- time, each kept until the player presses the space bar, then a question
-- the player answers with the Y key. The guard's name is yellow, the red
-- warning runs over the first page's end onto the second, and the answer is
-- green.
dofile ( "tests/scenarios/lib/game.lua" )

local SPACE, YES, NO = 32, string.byte ( "y" ), string.byte ( "n" )
local WHITE, YELLOW, RED, GREEN = { 255, 255, 255 }, { 255, 255, 0 }, { 255, 0, 0 }, { 0, 255, 0 }

local TALK = "<name>GUARD:</> HALT! THE ROAD AHEAD IS <warn>CLOSED BY ORDER OF THE KING UNTIL DAWN</> SO TURN BACK."
local QUESTION = "<name>GUARD:</> PAY THE TOLL? Y OR N"
local ANSWER = "<yes>THANK YOU. PASS.</>"

game.play ( "dialogue", function ()

	local layer = game.layer ()
	KGERenderMgr.setRenderTable ({ layer })
	local box = game.textBox ( -60, 30, 60, 60, game.textStyle ( 8, 1, 1, 1 ))
	box:setStyle ( "name", game.textStyle ( 8, 1, 1, 0 ))
	box:setStyle ( "warn", game.textStyle ( 8, 1, 0, 0 ))
	box:setStyle ( "yes", game.textStyle ( 8, 0, 1, 0 ))
	box:setSpeed ( 60 )
	layer:insertProp ( box )

	-- the keys the player pressed, as the game hears them
	local pressed = {}
	KGEInputMgr.device.keyboard:setCallback ( function ( key, down )
		if down then pressed [ #pressed + 1 ] = key end
	end )
	local function awaitKey ( key, what )
		local count = #pressed
		game.pressKey ( key )
		game.waitFor ( function () return #pressed > count end, 300, what )
		game.check ( pressed [ #pressed ] == key, "%s: key %d heard as %d", what, key, pressed [ #pressed ])
	end

	local function count ( frame, color )
		return game.countColor ( frame, -64, -8, 63, 63, color )
	end

	-- the first page, spooled: half-way fewer letters show than at its end
	box:setString ( TALK )
	local spool = box:spool ()
	game.frames ( 10 )
	local early = count ( game.grab (), WHITE )
	KGECoroutine.blockOnAction ( spool )
	local frame = game.grab ()
	game.check ( box:more (), "the talk has another page" )
	game.check ( count ( frame, YELLOW ) > 10, "the guard's name in yellow" )
	game.check ( count ( frame, RED ) > 10, "the warning starts in red" )
	local white = count ( frame, WHITE )
	game.check ( early < white / 2, "spooled: %d white pixels after ten frames, %d at the end", early, white )

	-- the page waits for the player
	game.frames ( 30 )
	game.check ( count ( game.grab (), WHITE ) == white, "the first page stays until a key" )
	awaitKey ( SPACE, "the space bar" )
	box:nextPage ( false )
	KGECoroutine.blockOnAction ( box:spool ())
	frame = game.grab ()
	game.check ( count ( frame, YELLOW ) == 0, "no name on the second page" )
	game.check ( count ( frame, RED ) > 10, "the second page goes on in red" )
	game.check ( game.countColor ( frame, -62, 52, -56, 62, RED ) > 4, "the second page's first letter in red" )

	-- the question, answered with Y
	awaitKey ( SPACE, "the space bar again" )
	game.check ( not box:more (), "the talk has no third page" )
	box:setString ( QUESTION )
	KGECoroutine.blockOnAction ( box:spool ())
	game.check ( count ( game.grab (), YELLOW ) > 10, "the question's speaker" )
	awaitKey ( YES, "the answer" )
	box:setString ( ANSWER )
	KGECoroutine.blockOnAction ( box:spool ())
	frame = game.grab ()
	game.check ( count ( frame, GREEN ) > 10, "the answer in green" )
	game.check ( count ( frame, YELLOW ) + count ( frame, WHITE ) == 0, "only the answer shows" )
end )
