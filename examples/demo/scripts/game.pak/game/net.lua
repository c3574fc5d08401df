-- The demo's game-server conversation: connect to the server named by the environment, send one
-- message and print the fields of the answer.
local net = {}

local port = tonumber(os.getenv("XC_DEMO_GAME_SERVER_PORT") or "")
local opened = false

function net.Open()
    if not port then
        print("demo: no game server given, playing offline")
        return
    end
    local manager = NetManager.GetInstance()
    manager:OnInit()
    manager:Start()
    opened = true
    local id = manager:ConnectAsyn("localhost", port, 5000)
    print("demo: connecting to localhost:" .. port .. " as " .. tostring(id))
end

function net.Step()
    if opened then NetManager.GetInstance():Update() end
end

function OnNetAsyncConnected(ok, handle, id)
    print("demo: connected " .. tostring(ok) .. " id " .. tostring(id))
    if not ok then return end
    Protocal.WriteBegin(1001)
    Protocal.WriteFMT("IHs8", 7, 2, "ab")
    Protocal.Send(id)
end

function OnNetDisconnect(id)
    print("demo: disconnected " .. tostring(id))
end

function net.Received(msgType, netId)
    local a, b, c = Protocal.ReadFMT("IHs8")
    print(string.format("demo: message %d from %d: %s %s %s", msgType, netId, tostring(a), tostring(b), tostring(c)))
end

return net
