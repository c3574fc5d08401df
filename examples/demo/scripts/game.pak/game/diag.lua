-- The demo's error report: one script error, raised twice, that names an address with a token.
-- It waits once in the alert window list and goes to the error service once, without the token.
local diag = {}

function diag.Start()
    local text = "demo: diag lookup failed for https://127.0.0.1/api/role?token=demo-token-5150&uid=7"
    QLog.LuaLog(1, text)
    QLog.LuaLog(1, text)
end

return diag
