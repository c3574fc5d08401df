-- The memory policy as a game meets it: at a low-memory moment the client drops idle model
-- templates and cached model assets at once, and the first time it also halves how long idle
-- ones are kept from then on.
local caches = {}

function caches.ClearOnce()
    local before = CommonConst.TemplateFactoryCacheTime
    PoolManager.instance:ClearAllCache(false)
    xClientProxy.ImmediateClearCache()
    print("demo: template cache halved " .. before .. " -> " .. CommonConst.TemplateFactoryCacheTime)
end

return caches
