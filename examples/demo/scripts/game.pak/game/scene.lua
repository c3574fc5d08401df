-- The demo's scene change: the empty scene "Loading" first, then "demo_field" with every stage
-- and tip printed, late in the run (after the frames the main-loop benchmark measures). Once the
-- scene is in, its walk map and its navigation mesh answer the path round the wall, its terrain
-- the ground height, the performance log gets a full print, and the change is ended.
local M = {}

local kStartFrame = 560
local frames = 0

local function describe(name, value)
    if value == nil then return name end
    return name .. " " .. tostring(value)
end

local function onStage(name, value)
    print("demo: scene stage " .. describe(name, value))
    if name ~= "TerrainLoadSuccess" then return end
    M.loaded = true
    local map = MapInstance.Instance
    if map:FindWay(2, 2, 17, 2, 0, false) then
        local points = {}
        for _, p in ipairs(map:getPath()) do
            points[#points + 1] = "(" .. p.x .. "," .. p.y .. ")"
        end
        print("demo: scene path " .. table.concat(points, " "))
    else
        print("demo: scene found no path from (2,2) to (17,2)")
    end
    -- The baked navigation mesh walks round the same wall; a link then steps over it.
    local nav = NavMeshInstance.Instance
    nav:FindPathList({x = 1, y = 2, z = 1}, {x = 1, y = 2, z = 8.5}, function(result, status, corners, count)
        print(string.format("demo: navmesh path status %d corners %d %s", status, count, tostring(result)))
    end)
    print("demo: navmesh link " .. nav:CreateNavMeshLink({x = 1, y = 2, z = 4}, {x = 1, y = 2, z = 6.5}, true, 1, -1))
    local terrain = TerrainHelper.Instance
    print(string.format("demo: scene height %.2f at (3,5), %.2f past the terrain", terrain:GetNowPosHeight(3, 5),
        terrain:GetNowPosHeight(30, 5)))
    PerformanceModule.Instance:PrintLog(true)
    print("demo: scene performance print, " .. PerformanceModule.Instance:StatSceneNodes() .. " scene objects")
    terrain:loadingEnd()
end

local function onTips(name)
    print("demo: scene tip " .. name)
end

local function onConfig()
    -- The hero walks the field: its bundle is checked (and fetched when outdated) before the scene loads.
    TerrainHelper.Instance:AddSceneResInfo("model_and_effect/model/characters/hero")
    TerrainHelper.Instance:DownloadSceneRes(function(ok)
        print("demo: scene loading ended " .. tostring(ok))
    end, function(ok)
        print("demo: scene resources ready " .. tostring(ok))
    end)
end

function M.Step()
    frames = frames + 1
    if frames ~= kStartFrame then return end
    local terrain = TerrainHelper.Instance
    terrain:LoadLoadingScene()
    print("demo: scene components " .. table.concat(terrain:GetSceneModelAssetList("demo_field"), " "))
    terrain:ChangeScene("demo_field", "demo_field", {x = 3, y = 2, z = 5}, nil, onConfig, onStage, onTips)
end

return M
