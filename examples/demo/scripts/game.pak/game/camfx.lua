-- Camera image effects on the main camera: a grey fade and the red flash, cleared 3 s later.
local camfx = {}

local clearIn

function camfx.Start()
    ImageEffectManager.FadeInGrayScreenEffect(2, 1)
    ImageEffectManager.RedScreenEffect(true)
    local camera = ImageEffectManager.GetMainCameraObject()
    print("demo: camera effects on " .. (camera and camera.name or "no camera"))
    clearIn = 3
end

function camfx.Step(dt)
    if not clearIn then return end
    clearIn = clearIn - dt
    if clearIn <= 0 then
        clearIn = nil
        ImageEffectManager.clearEffect()
        print("demo: camera effects cleared")
    end
end

return camfx
