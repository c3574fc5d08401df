-- The demo's floating text: a mesh text written with the HUD atlas ("hit" and three digits), raised,
-- grown and faded by a HUD text over curves made here; its callback reports the end.
local hud = {}

function hud.Start()
    local layer = UI.UIManager.Instance:GetUILayerParentNode(0)
    -- The animation moves the text's parent: an empty mesh text of its own serves as that anchor.
    local anchor = UIMeshText.Create(layer)
    local text = UIMeshText.Create(anchor.sceneObject)
    text.AtlasName = "hud"
    text.TextLen = "3111"
    text.Text = "hit123"
    local rise = AnimationCurve.New({{0, 0, 120, 120}, {0.5, 60, 0, 0}})
    local grow = AnimationCurve.New({{0, 0.5, 9, 9}, {0.1, 1.2}, {0.5, 1}})
    local fade = AnimationCurve.New({{0, 1}, {0.35, 1}, {0.5, 0}})
    HUDText.begin(text.sceneObject, 0.5, nil, rise, grow, fade, {x = 1, y = 0}, function()
        print(string.format("demo: hud done, %s is %.0f x %.0f atlas pixels, raised to %.0f", text.Text,
            text:GetMeshOffetX(), text:GetMeshOffetY(), anchor.sceneObject.localPosition.y))
    end)
    print("demo: hud text " .. text.Text .. " started")
end

return hud
