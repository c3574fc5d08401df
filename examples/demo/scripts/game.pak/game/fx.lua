-- An effect from its bundle: the hit effect's burst plays as the copy shows; a frame later the
-- game reads its particles, then clears them.
local fx = {}

local hit, burst, frames

function fx.Start()
    local template = SyncResLoader.LoadSceneObjectFromBundle("model_and_effect/effect/fx_demo_hit")
    if template == nil then
        print("demo: fx hit effect missing")
        return
    end
    hit = template:Instantiate()
    burst = hit:GetChild(0):GetComponent("ParticleSystem")
    frames = 0
end

function fx.Step()
    if burst == nil then return end
    frames = frames + 1
    if frames ~= 1 then return end
    print("demo: fx burst " .. burst.particleCount .. " playing " .. tostring(burst.isPlaying))
    burst:Clear()
    print("demo: fx burst cleared " .. burst.particleCount)
end

return fx
