-- Scene objects from the game's side: one is made and turned a quarter about its up axis, so its
-- forward axis points along world x.
local transform = {}

function transform.Show()
    local o = SceneObject.Create("demo transform")
    o:Rotate(0, 90, 0)
    local f = o.forward
    -- Whole hundredths, so a rounding error of the turn never prints as "-0.00".
    local function h(v) return math.floor(v * 100 + 0.5) / 100 end
    print(string.format("demo: transform forward %.2f %.2f %.2f", h(f.x), h(f.y), h(f.z)))
end

return transform
