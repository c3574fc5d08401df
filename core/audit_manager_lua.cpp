// The store-review state in Lua. The one object lives for the whole process.
#include <string>

#include "core/core_lua.h"
#include "core/lua_static_ref.h"
#include "engine/lua/lua.h"
#include "foundation/audit_manager.h"

// Marks AuditManager as a type whose Lua handle needs no lifetime tracking. The specialisation has
// to stand before ClassBuilder<AuditManager> is used below, or the primary template could be
// instantiated first.
template <>
struct LuaStaticHandle<AuditManager> : std::true_type {};

void BindAuditManagerLua(lua_State* L) {
    // Registered before the class, whose AuditState property and SetAuditState method pass this
    // enum.
    engine::lua::EnumBuilder<AuditState>(L, "AuditState")
        .Value("NotSure", AuditState::NotSure)
        .Value("NoAudit", AuditState::NoAudit)
        .Value("AuditMethod1", AuditState::AuditMethod1)
        .Value("AuditMethod2", AuditState::AuditMethod2)
        .Value("AuditMethod3", AuditState::AuditMethod3)
        .Value("AuditMethod4", AuditState::AuditMethod4)
        .Value("AuditMethod5", AuditState::AuditMethod5);
    // AuditState has a getter only, so scripts change it through SetAuditState. extAuditDay is the
    // same member that ClientInfo::ReadPlatformConfig fills from audit_day.
    engine::lua::ClassBuilder<AuditManager>(L, "AuditManager")
        .StaticProperty("Instance", [] { return AuditManager::Instance(); })
        .Property("AuditState", &AuditManager::GetAuditState)
        .Property("extAuditDay", &AuditManager::extAuditDay)
        .Method("SetAuditState", [](AuditManager& m, AuditState s) { m.SetAuditState(s); })
        .Method("SetPackTime", &AuditManager::SetPackTime)
        .Method("PreCheckAppleAuduit", &AuditManager::PreCheckAppleAuduit)
        .Method("PrintClintIp", &AuditManager::PrintClintIp);
}
