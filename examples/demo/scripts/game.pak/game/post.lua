-- The main camera's post-processing: bloom and height fog, opened through the switchboard.
local post = {}

function post.Open()
    ScreenEffectManager.OpenBloom(true, 1.2, 1, 0.5, 0, 5, {r = 0, g = 0, b = 0, a = 0}, false)
    ScreenEffectManager.OpenFog(true, 8, 220, 12, 40, 1.2, {r = 0.8, g = 0.85, b = 0.9, a = 1}, false, false)
    print("demo: post bloom and fog open")
end

return post
