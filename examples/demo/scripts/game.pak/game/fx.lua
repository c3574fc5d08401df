-- Effects through the effect manager: the hit effect's template preloaded (a second preload while
-- the first is pending is refused) and the ring reserved for the main role. Once the hit effect's
-- bundle is in, a copy read from it shows its burst; a frame later the game reads its particles,
-- then clears them. The effect test run times copies of the listed effects and reports them.
local fx = {}

local hit, burst, frames

local function ShowHit()
    local template = SyncResLoader.LoadSceneObjectFromBundle("model_and_effect/effect/fx_demo_hit")
    if template == nil then
        print("demo: fx hit effect missing")
        return
    end
    hit = template:Instantiate()
    burst = hit:GetChild(0):GetComponent("ParticleSystem")
    frames = 0
end

function fx.Start()
    local manager = FxManager.GetInstance()
    manager:PreLoadFxTemplate("fx_demo_hit", function()
        print("demo: fx template fx_demo_hit ready")
        ShowHit()
    end, 1, false, 5)
    print("demo: fx preload again " .. tostring(manager:PreLoadFxTemplate("fx_demo_hit", function()
        print("demo: fx preload again called back")
    end, 1, false, 5)))
    manager:PreInstanceMainRoleFx("fx_demo_ring", function()
        print("demo: fx main role fx_demo_ring reserved")
    end, 0, 0, 5)
    -- The creation times of every listed effect, reported to the demo's update server.
    local base = os.getenv("XC_DEMO_WEB_URL")
    if base then manager:SendEffectInitMessage(base .. "/api/effect_report.php", "") end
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
