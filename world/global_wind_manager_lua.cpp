// GlobalWindManager in Lua: creating, switching and tuning the scene's wind.
#include "engine/lua/lua.h"
#include "world/global_wind_manager.h"
#include "world/world_lua.h"

// Registers the wind component with the given Lua state: creation is exposed as a static function
// through a lambda, while switching and tuning bind member functions and so need an instance.
void BindGlobalWindManagerLua(lua_State* L) {
    using W = GlobalWindManager;
    engine::lua::ClassBuilder<W, engine::Component>(L, "GlobalWindManager")
        .StaticFunction("CreateGlobalWindManager", [] { return W::CreateGlobalWindManager(); })
        .Method("OpenGlobalWind", &W::OpenGlobalWind)
        .Method("SetArg", &W::SetArg)
        .Method("SetVectorColorWindArg", &W::SetVectorColorWindArg)
        .Method("SetShaderWindDirectly", &W::SetShaderWindDirectly);
}
