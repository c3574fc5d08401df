-- The dynamic fonts the client preloads before "start", asked for by name once a frame until all
-- three have answered.
local fonts = {}

local names = {"mainfont", "simhei", "simkai"}
local reported = false

function fonts.Step()
    if reported then return end
    local service = UI.UIResManager.Instance
    if not service then return end
    local found = {}
    for _, name in ipairs(names) do
        local font = service:GetDynamicsFont(name)
        if not font then return end
        found[#found + 1] = font.name
    end
    reported = true
    print("demo: fonts " .. table.concat(found, ", "))
end

return fonts
