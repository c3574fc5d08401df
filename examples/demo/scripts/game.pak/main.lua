-- The demo game's entry script: run once after the start-up update, before "start".
local settings = require("config.settings")
local world = require("game.world")
local net = require("game.net")
local host = require("game.host")
local web = require("game.web")
local ui = require("game.ui")
local sound = require("game.sound")
local cookies = require("game.cookies")
local fonts = require("game.fonts")
local media = require("game.media")
local scroll = require("game.scroll")
local loading = require("game.loading")
local views = require("game.views")
local hud = require("game.hud")
local list = require("game.list")
local post = require("game.post")
local photo = require("game.photo")
local fx = require("game.fx")
local camfx = require("game.camfx")
local distort = require("game.distort")
local weather = require("game.weather")
require("game.walk")
local aoi = require("game.aoi")
local models = require("game.models")
local scene = require("game.scene")
local diag = require("game.diag")

local elapsed, frames, nextReport = 0, 0, 0

function start()
    print("demo: start, " .. settings.title .. ", debug module " .. tostring(OPEN_DEBUG_MODULE))
    print("demo: game version " .. settings.gameVersion .. " started")
    -- What the client offers scripts: paths, device facts, quality levels, feature tests.
    HardWareQuality.mMediumQuality.mCameraClipFar = 150
    HardWareQuality.SetPlayerQualityLevel(HardWareQuality.QualityLevelType.Medium)
    print("demo: writable path " .. Util.GetWritablePath("") .. ", " .. HardWareQuality.cpuCores .. " cores, quality level "
        .. HardWareQuality.GetPlayerQualityLevel() .. ", far clip " .. HardWareQuality.GetQualityInfo().mCameraClipFar)
    print("demo: features TweenDoPath " .. tostring(Util.IsFunExist("TweenDoPath")) .. ", PlayVideo "
        .. tostring(Util.IsFunExist("PlayVideo")) .. ", engine version " .. Util.GetEngineVersion())
    world.Init(settings.heroes)
    net.Open()
    host.Open()
    web.Start()
    ui.Open()
    sound.Start()
    cookies.RoundTrip()
    media.Start()
    loading.Start()
    views.Open()
    hud.Start()
    list.Open()
    post.Open()
    photo.Start()
    camfx.Start()
    distort.Start()
    weather.Start()
    require("game.transform").Show()
    fx.Start()
    models.Start()
    diag.Start()
end

function update(dt)
    frames = frames + 1
    elapsed = elapsed + dt
    world.Step(dt)
    aoi.Step()
    net.Step()
    ui.Step()
    sound.Step(dt)
    fonts.Step()
    media.Step()
    scroll.Step()
    loading.Step()
    fx.Step()
    models.Step(dt)
    post.Step()
    photo.Step()
    camfx.Step(dt)
    weather.Step(dt)
    scene.Step()
    if elapsed >= nextReport then
        print(string.format("demo: update frame %d, %.2f s, %s", frames, elapsed, world.Describe()))
        nextReport = nextReport + settings.reportEvery
    end
    if frames == settings.quitAfterFrames then
        print("demo: quit after " .. frames .. " frames")
        PlatformSDK.CallPlatformFunc("exit_game", "", "")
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

-- The Windows build's platform shell reports the game window here once the game has started.
local function onOff(v) return v and "True" or "False" end

function OnGameWindowVisibleChange(visible)
    print("demo: window visible " .. onOff(visible))
end

function OnGameWindowIconicChange(iconic)
    print("demo: window minimised " .. onOff(iconic))
end

function OnGameWindowFocusChange(focus)
    print("demo: window focus " .. onOff(focus))
end
