-- The area of interest: the player's role watches one NPC 30 units away, which enters on the
-- first pass; once it has, the role walks to the other side and the NPC leaves on the next.
local aoi = {}

local interest = Aoi.GetInstance()
local entered, moved = false, false

local function onEnter(kind, id)
    print("demo: aoi enter " .. kind .. " " .. id)
    entered = true
end

local function onLeave(kind, id)
    print("demo: aoi leave " .. kind .. " " .. id)
end

interest:SetEnable(true)
interest:RegisterEnterCallBack(AoiType.NPC, onEnter)
interest:RegisterLeaveCallBack(AoiType.NPC, onLeave)
local role = interest:AddEntity(true, AoiType.MainRole, 1, 0, 0)
interest:AddEntity(false, AoiType.NPC, 7, 30, 0)

function aoi.Step()
    if entered and not moved then
        moved = true
        interest:EntityUpdate(role, -30, 0)
    end
end

return aoi
