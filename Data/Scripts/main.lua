-- The sample game: grows with the engine.
print ( GAME_TITLE .. ": engine started" )
