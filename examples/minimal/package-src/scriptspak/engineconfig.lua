-- The engine settings. Both switches keep the client's log file (DATA/client.log): without either
-- the client stops writing it right after reading this file.
ConfigTable = {
    log_by_agent_write = 1,
    PrintModule = { out_to_file = 1 },
    -- Lua's print writes to the log only with this.
    open_lua_print = 1,
}
