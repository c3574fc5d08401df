-- Game settings of the demo.
return {
    title = "xc demo",
    heroes = { "Ada", "Brin", "Cole" },
    reportEvery = 0.5, -- seconds between two "update" lines
}
