-- The demo scene's weather: the "weather" template carries the main light, the lighting globals
-- and the wet-weather component; rain is asked for and the light read back a second later.
local weather = {}

local light, before, waited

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
end

function weather.Step(dt)
    if waited == nil then return end
    waited = waited + dt
    if waited >= 1 then
        print(string.format("demo: wet weather light %.2f -> %.2f", before, light.intensity))
        waited = nil
    end
end

return weather
