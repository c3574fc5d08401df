-- The demo game's entry script: run once after the start-up update, before "start".
local settings = require("config.settings")
local world = require("game.world")
local net = require("game.net")
local cookies = require("game.cookies")

local elapsed, frames, nextReport = 0, 0, 0

function start()
    print("demo: start, " .. settings.title .. ", debug module " .. tostring(OPEN_DEBUG_MODULE))
    world.Init(settings.heroes)
    net.Open()
    cookies.RoundTrip()
end

function update(dt)
    frames = frames + 1
    elapsed = elapsed + dt
    world.Step(dt)
    net.Step()
    if elapsed >= nextReport then
        print(string.format("demo: update frame %d, %.2f s, %s", frames, elapsed, world.Describe()))
        nextReport = nextReport + settings.reportEvery
    end
end

function OnLateUpdate(dt)
end

function OnNetRecv(msgType, netId)
    net.Received(msgType, netId)
end

function Pause()
    print("demo: pause")
end

function Stop()
    print(string.format("demo: stop after %d frames", frames))
end
