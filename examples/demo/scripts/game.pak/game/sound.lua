-- The demo's sounds: a click and the loading music from their sound bundles, and a voice message
-- recorded from the microphone for two seconds and then played back, the music ducked meanwhile.
local sound = {}

local recordFor = 2.0
local recorded, recording, loudest = nil, false, 0

function sound.Start()
    local sounds = soundManager.GetInstance()
    sounds:PlayBGMusic("scene/loading_music", true)
    sounds:PlayUISound("ui/click", false, 0)
    print("demo: playing ui/click and scene/loading_music")
    recording = SoundRecorder.GetInstance():StartRecord(sound.OnRecorded, sound.OnLevel)
    print("demo: recording from the microphone: " .. tostring(recording))
end

function sound.OnLevel(level)
    if level > loudest then loudest = level end
end

function sound.OnRecorded(ok, name, size)
    if not ok then
        print("demo: recording failed: " .. tostring(name))
        return
    end
    print("demo: recorded " .. name .. " " .. size)
    print("demo: loudest voice level " .. loudest)
    SoundRecorder.GetInstance():PlayRecord("record/local/" .. name)
    print("demo: playing back " .. name)
end

function sound.Step(dt)
    if not recording then return end
    -- The first step's time began before the recording did.
    if recorded == nil then
        recorded = 0
        return
    end
    recorded = recorded + dt
    if recorded >= recordFor then
        recording = false
        SoundRecorder.GetInstance():StopRecord()
    end
end

return sound
