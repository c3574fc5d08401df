-- Platform settings of the demo build. Texts are Lua strings; switches are on only when 1.
PlatformTable = PlatformTable or {}
PlatformTable.common = {
    login_mode = 0,
    ditch_name = "demo",
    plat_name = "xc_demo",
    plat_url = "http://127.0.0.1:18080",
    config_url = "http://127.0.0.1:18080/config",
    config_url2 = "http://127.0.0.1:18081/config",
    sdk_version = "1.0.0",
    skip_update = 0,  -- the demo update server brings the newest version before the Lua start
    audit_day = 0,
    scene_res_download = 1,
    play_res_download = 0,
    plat_url_device_static = "http://127.0.0.1:18080/device",
    open_bugly = 0,
    open_vtcrash = 0,
    privacy_control = 0,
}

-- The client clears a configuration table through this before it reads the table again.
function DeleteTable(name)
    _G[name] = nil
end
