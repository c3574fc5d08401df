-- A photo of the view, taken once the main camera's chain has drawn a frame to keep, and a
-- screen effect of the script's own over the UI.
local photo = {}

local picture, taken
local frames = 0

function photo.Start()
    ScreenEffectBase.Create({name = "demo"}, nil, function(t)
        print("demo: screen effect enabled")
    end)
    Util.BeforePhotography()
    picture = SceneObject.Create("PhotoPreview"):AddComponent("UILib.RawImage")
end

function photo.Step()
    if taken or picture == nil then return end
    frames = frames + 1
    if frames < 3 then return end
    taken = true
    Util.DoPhotography(picture)
    local name = Util.SavePhotography()
    Util.AfterPhotography()
    print("demo: photo " .. name)
end

return photo
