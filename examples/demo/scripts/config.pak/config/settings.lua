-- Game settings of the demo.
return {
    title = "xc demo",
    heroes = { "Ada", "Brin", "Cole" },
    reportEvery = 0.5, -- seconds between two "update" lines
    -- The game's version: the package ships 1, the update server's newest version brings 2.
    gameVersion = 1,
    -- Frames after "start" before the game asks the phone to close it.
    quitAfterFrames = 1000,
}
