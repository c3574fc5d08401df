-- A tiny world: heroes walking to and fro along a line.
local world = { heroes = {} }

function world.Init(names)
    for i, name in ipairs(names) do
        world.heroes[i] = { name = name, x = i, speed = i * 0.5 }
    end
end

function world.Step(dt)
    for _, h in ipairs(world.heroes) do
        h.x = h.x + h.speed * dt
        if h.x > 10 or h.x < 0 then h.speed = -h.speed end
    end
end

function world.Describe()
    local parts = {}
    for _, h in ipairs(world.heroes) do
        parts[#parts + 1] = string.format("%s at %.1f", h.name, h.x)
    end
    return table.concat(parts, ", ")
end

return world
