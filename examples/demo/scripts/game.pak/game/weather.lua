-- The demo scene's weather: the "weather" template carries the main light, the lighting globals
-- and the wet-weather component; rain is asked for and the light read back a second later.
-- Once the demo scene is in, the rain opens, is looked for a second later and closed, and its
-- camera is looked for two seconds after that; the global wind sways the scene throughout.
local weather = {}

local light, before, waited
local rainAt

local function stepRain(dt)
    if rainAt == nil then
        if not require("game.scene").loaded then return end
        rainAt = 0
        RainManager.GetInstance():OpenRain()
        return
    end
    local was = rainAt
    rainAt = rainAt + dt
    if was < 1 and rainAt >= 1 then
        print("demo: rain falling " .. tostring(SceneObject.Find("RainGroup") ~= nil))
        RainManager.GetInstance():CloseRain()
    elseif was < 3 and rainAt >= 3 then
        print("demo: rain closed " .. tostring(SceneObject.Find("RainCamera") == nil))
    end
end

function weather.Start()
    local original = SyncResLoader.LoadSceneObjectFromBundle("weather")
    if original == nil then
        print("demo: wet weather template missing")
        return
    end
    light = original:Instantiate():GetComponent("Light")
    before = light.intensity
    Util.SetWetSetting(true)
    waited = 0
    GlobalWindManager.CreateGlobalWindManager():OpenGlobalWind(true)
end

function weather.Step(dt)
    stepRain(dt)
    if waited == nil then return end
    waited = waited + dt
    if waited >= 1 then
        print(string.format("demo: wet weather light %.2f -> %.2f", before, light.intensity))
        waited = nil
    end
end

return weather
