-- The platform settings: who the build is and where its update server is. Switches are on only
-- when 1. With skip_update = 1 the client starts the packaged version without asking a server.
PlatformTable = PlatformTable or {}
PlatformTable.common = {
    plat_name = "minimal",
    skip_update = 1,
}

-- The client clears a configuration table through this before it reads the table again.
function DeleteTable(name)
    _G[name] = nil
end
