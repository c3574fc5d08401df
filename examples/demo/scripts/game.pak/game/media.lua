-- The demo's photo and video: the photo library gives the picture the package ships, and a test
-- video plays into the UI probe's raw image once the probe is on screen.
local media = {}

local probe
local shown = false
local kVideo = "test:480x270?frames=600&fps=30&prepare=0.2"

function media.Start()
    local picker = ImagePicker.GetInstance()
    picker:OpenPhotoLibrary(function(ok, name)
        if not ok then
            print("demo: picked nothing")
            return
        end
        local texture = picker:ReadFileByPath(picker:getTempPath() .. "/" .. name)
        print(string.format("demo: picked %s, %s", name,
            texture and (texture.width .. "x" .. texture.height) or "no picture"))
    end)
end

function media.Step()
    if probe == nil then
        probe = SceneObject.Find("UIProbe") or SceneObject.Find("UIProbe(Clone)")
        if probe ~= nil then
            print("demo: video " .. kVideo .. " started " .. tostring(Util.PlayVideo(probe, kVideo, false, true)))
        end
    elseif not shown then
        local raw = probe:GetComponent("UILib.RawImage")
        local texture = raw and raw.texture
        if texture ~= nil and string.find(texture.name, "VideoRT", 1, true) then
            shown = true
            print(string.format("demo: video prepared, showing %s (%dx%d)", texture.name, texture.width, texture.height))
        end
    end
end

return media
