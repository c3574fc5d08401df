-- The demo's web requests to the update server named by the environment: one GET through the
-- request object to the echo, and one picture fetched into a PNG file with the upload helper.
local web = {}

local base = os.getenv("XC_DEMO_WEB_URL")

function web.Start()
    if not base then
        print("demo: no web server given")
        return
    end
    local http = HttpManager.New()
    http:SetUrl(base .. "/echo")
    http:SetParams("hero", "demo")
    http:SetCallBackFunc(function(status, text, length, ok)
        print("demo: http " .. tostring(status) .. " " .. tostring(length))
    end)
    http:AsyncHttpRequest()

    web.helper = UploadFile.New()
    web.helper:StartDownLoadFile(base .. "/avatars/hero.png", function(ok, err)
        print("demo: png " .. tostring(ok) .. (err and (" " .. err) or ""))
    end, "demo/hero.png")
end

return web
