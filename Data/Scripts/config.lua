-- Game configuration, run before main.lua.
GAME_TITLE = "Kavo sample"
WINDOW_WIDTH = 640
WINDOW_HEIGHT = 480

-- Seconds the sample runs before it quits by itself (nil: until the window
-- closes or Escape is pressed). A virtual display has nobody to press Escape.
EXIT_AFTER_SECONDS = os.getenv ( "KAVO_EXIT_AFTER" ) and tonumber ( os.getenv ( "KAVO_EXIT_AFTER" ))
