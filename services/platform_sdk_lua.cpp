// The platform bridge in Lua: calls into the host activity by name.
#include <string>
#include <string_view>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "services/platform_sdk.h"
#include "services/services_lua.h"

template <>
struct LuaSingletonHandle<PlatformSDK> : std::true_type {};

void BindPlatformSDKLua(lua_State* L) {
    engine::lua::ClassBuilder<PlatformSDK>(L, "PlatformSDK")
        .StaticFunction("GetInstance", [] { return PlatformSDK::GetInstance(); })
        .Method("CallPlatformFunc",
                [](PlatformSDK& p, std::string_view func, std::string_view data, std::string_view callBack) {
                    return p.CallPlatformFunc(func, data, callBack);
                })
        .Method("RebootApplication", &PlatformSDK::RebootApplication);
}
