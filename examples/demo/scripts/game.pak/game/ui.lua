-- The demo's UI checks: the screen's scale figures against the design resolution, and each tap
-- with whether it landed on the UI.
local ui = {}

local lastScale
local touching = false
local effectsDone = false

function ui.Open()
    -- The scene catcher under the lowest UI layer: touches no view takes reach the scene.
    local input = InputEventManager.GetInstance()
    input.onClick = function(p)
        print(string.format("demo: ui scene click at %d,%d", p.x, p.y))
    end
    -- Every sprite and texture the views set from here on is recorded by bundle.
    UI.UIProfiler.EnableProfile()
    ui.Step()
    ui.Curve()
end

-- Once the probe is on screen: its grey image a little brighter, its dodge-lit image flashing,
-- and a snapshot of what the UI asset service holds.
function ui.Effects()
    if effectsDone then
        return
    end
    local dodge = SceneObject.Find("DodgeImage")
    local grey = SceneObject.Find("GreyImage")
    if dodge == nil or grey == nil then
        return
    end
    effectsDone = true
    grey:GetComponent("UI.PostUIGrayMaterial"):SetLuminance(1.5)
    dodge:GetComponent("UI.PostUILinearDodgeMaterial"):Shine(1, 0.8)
    UI.UIProfiler.Snap("ui", false, function(name, path)
        print("demo: ui snap " .. name .. " " .. path)
    end)
end

-- A keyframed curve made here: up with a steep start, then down to a half.
function ui.Curve()
    local curve = AnimationCurve.New({{0, 0, 0, 2}, {1, 1}})
    curve:AddKey(2, 0.5)
    for _, t in ipairs({0.25, 1, 1.5}) do
        print(string.format("demo: curve at %.2f is %.4f", t, curve:Evaluate(t)))
    end
end

function ui.Step()
    local scale = string.format("%.4f %.4f", UI.UIUtil.GetScreenUIHeightToDesignHeightScale(),
        UI.UIUtil.GetUIPixelScale())
    if scale ~= lastScale then
        print("demo: ui scale " .. scale)
        lastScale = scale
    end
    local last = UI.UIUtil.GetLastTouchIndex()
    if last >= 0 and not touching then
        local p = UI.UIUtil.GetTouchPosition(0)
        print(string.format("demo: ui tap at %d,%d over UI %s", p.x, p.y, tostring(UI.UIUtil.IsPointerInUI())))
    end
    touching = last >= 0
    ui.Effects()
end

return ui
