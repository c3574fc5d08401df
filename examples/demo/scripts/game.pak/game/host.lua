-- The demo's platform side: log in through the phone's account service, then ask the device
-- facts a game reports with its account.
local host = {}

local function NetworkKind(device)
    if device:isWifiConnected() then return "wifi" end
    if device:is4GConnected() then return "mobile" end
    return "none"
end

function host.Device()
    local device = XDevice.GetInstance()
    local channel = PlatformSDK.CallPlatformFunc("getChannelId", "", "")
    print(string.format("demo: device %s, channel %s, network %s", device:getDeviceId(), channel, NetworkKind(device)))
end

-- The phone's own services go through the host activity's wrappers: a short buzz when the
-- game is ready.
function host.Vibrate()
    print("demo: pakx vibrate " .. tostring(pcall(PakxHelper.VibrateShort)))
end

function host.Open()
    -- The answer arrives a frame later; it may carry a session token, so only the account is shown.
    PlatformSDK.OpenLogin(function(result)
        print("demo: login " .. (string.match(result, '"uid":"([^"]*)"') or "without an account"))
        host.Device()
    end)
    host.Vibrate()
end

return host
