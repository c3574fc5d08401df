-- The demo's walk grid: 20 x 12 cells with a wall at x 10 from y 0 to 8, handed to the client
-- column by column as a walk-map file holds it, and the path round the foot of the wall.
local kWidth, kHeight = 20, 12

local cells = {}
for x = 0, kWidth - 1 do
    for y = 0, kHeight - 1 do
        cells[#cells + 1] = string.char((x == 10 and y <= 8) and 1 or 0)
    end
end

local map = MapInstance.Instance
map:CreateZoneInfo(table.concat(cells), kWidth, kHeight)
if map:FindWay(2, 2, 17, 2, 0, false) then
    local points = {}
    for _, p in ipairs(map:getPath()) do
        points[#points + 1] = "(" .. p.x .. "," .. p.y .. ")"
    end
    print("demo: walk path " .. table.concat(points, " "))
else
    print("demo: walk found no path from (2,2) to (17,2)")
end
