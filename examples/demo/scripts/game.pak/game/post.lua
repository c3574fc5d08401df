-- The main camera's post-processing, opened through the switchboard: bloom and height fog, a
-- colour look-up strip and a rapid blur, a fade out and a motion blur that end by themselves, and the hero's real-time shadow map once the hero stands.
local post = {}

local shadowFrame

function post.Open()
    ScreenEffectManager.OpenBloom(true, 1.2, 1, 0.5, 0, 5, {r = 0, g = 0, b = 0, a = 0}, false)
    ScreenEffectManager.OpenFog(true, 8, 220, 12, 40, 1.2, {r = 0.8, g = 0.85, b = 0.9, a = 1}, false, false)
    print("demo: post bloom and fog open")
    ScreenEffectManager.OpenLut(true, "demo", "lut", 1)
    ScreenEffectManager.OpenRapidBlurEffect(true, 1, 1, 2)
    ScreenEffectManager.OpenFadeOutEffect(true, 0.5, 2, function() print("demo: post fade done") end)
    local blur = ScreenEffectManager.OpenMotionBlurEffect(true, 4, 0.26, 2.94, 0.2, 0, function()
        print("demo: post motion blur done")
    end)
    blur:SetArg(0.26, 2.5)
end

-- The shadow camera is made before the next render: its far plane is read a frame later.
function post.Shadow(model)
    ScreenEffectManager.OpenShadow(model, {x = 3, y = 4, z = 0}, {r = 0.6, g = 0.6, b = 0.6, a = 1}, 512, 4)
    shadowFrame = 0
end

function post.Step()
    if not shadowFrame then return end
    shadowFrame = shadowFrame + 1
    if shadowFrame == 1 then
        local o = SceneObject.Find("ShadowCamera")
        print("demo: shadow camera far " .. tostring(o and o:GetComponent("Camera").farClipPlane))
    end
end

return post
