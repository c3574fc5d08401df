-- The demo view's rich text: an outlined line with an image of the demo atlas, a line break,
-- and an underlined bold link that answers taps.
local rich = {}

local white = {r = 1, g = 1, b = 1, a = 1}
local gold = {r = 1, g = 0.8, b = 0.2, a = 1}
local black = {r = 0, g = 0, b = 0, a = 1}
local none = {r = 0, g = 0, b = 0, a = 0}

function rich.Show(rt)
    rt.onRenderEnd = function()
        print(string.format("demo: rich %dx%d", rt.realRectWidth, rt.realRectHeight))
    end
    rt:InsertElementText(white, "Rich text ", 22, false, false, false, true, false, false, black, 1, none, 0, 0,
        none, none, nil, nil)
    rt:InsertElementImage("demo", {"white"}, nil, 20, 20)
    rt:InsertElementNewline()
    rt:InsertElementText(gold, "tap here", 22, true, false, true, false, false, false, none, 0, none, 0, 0,
        none, none, nil, function()
            print("demo: rich click")
        end)
    rt:RendererData()
end

return rich
