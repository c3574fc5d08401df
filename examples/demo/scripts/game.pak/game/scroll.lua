-- The demo's nested scroll views: the UI probe's pager and the list on its second page report
-- where they come to rest after each gesture.
local scroll = {}

local views
local kQuietFrames = 30

local function Watch(name)
    local object = SceneObject.Find(name)
    local view = object and object:GetComponent("UILib.ScrollRect")
    if view == nil then
        return nil
    end
    local w = {name = name, quiet = 0}
    view.onMoveCallback = function(x, y)
        w.x, w.y, w.quiet = x, y, 0
    end
    return w
end

function scroll.Step()
    if views == nil then
        local pager, list = Watch("Pager"), Watch("Page2")
        if pager == nil or list == nil then
            return
        end
        views = {pager, list}
    end
    for _, w in ipairs(views) do
        if w.x ~= nil then
            w.quiet = w.quiet + 1
            if w.quiet == kQuietFrames then
                print(string.format("demo: ui scroll %s rests at %.2f,%.2f", w.name, w.x, w.y))
            end
        end
    end
end

return scroll
