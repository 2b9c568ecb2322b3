-- Game configuration, run before main.lua.
GAME_TITLE = "Kavo sample"
