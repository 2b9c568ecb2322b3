-- Game configuration, run before main.lua.
GAME_TITLE = "My first game"
WINDOW_WIDTH = 320
WINDOW_HEIGHT = 240
