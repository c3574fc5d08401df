// RainManager and SnowManager in Lua: opening, tuning and closing the weather.
#include "engine/lua/lua.h"
#include "world/rain_manager.h"
#include "world/snow_manager.h"
#include "world/world_lua.h"

// The strings are the names scripts call, so changing one breaks the scripts that use it, whatever
// the C++ member is called.
void BindWeatherLua(lua_State* L) {
    using R = RainManager;
    // GetInstance and ForceCloseRain are static and need no object in hand; the other entries are
    // called on the instance. The lambda around GetInstance gives Lua a call that takes no
    // arguments.
    engine::lua::ClassBuilder<R, engine::Component>(L, "RainManager")
        .StaticFunction("GetInstance", [] { return R::GetInstance(); })
        .Method("OpenRain", &R::OpenRain)
        .Method("CloseRain", &R::CloseRain)
        .StaticFunction("ForceCloseRain", &R::ForceCloseRain)
        .Method("SetRainArg", &R::SetRainArg)
        .Method("SetLightScreenArg", &R::SetLightScreenArg)
        .Method("SetSplashArg", &R::SetSplashArg)
        .Method("SetWindArg", &R::SetWindArg)
        .Method("SetFloorWaterStrengthArg", &R::SetFloorWaterStrengthArg)
        .Method("RegisterLightSoundFunc", &R::RegisterLightSoundFunc)
        .Method("RegisterWindSoundFunc", &R::RegisterWindSoundFunc)
        .Method("CreateRainCamera", &R::CreateRainCamera);
    using S = SnowManager;
    // Laid out like the RainManager binding, with three Set functions against its five; here too
    // the force-close works without an instance in hand.
    engine::lua::ClassBuilder<S, engine::Component>(L, "SnowManager")
        .StaticFunction("GetInstance", [] { return S::GetInstance(); })
        .Method("OpenSnow", &S::OpenSnow)
        .Method("CloseSnow", &S::CloseSnow)
        .StaticFunction("ForceCloseSnow", &S::ForceCloseSnow)
        .Method("SetSnowArg", &S::SetSnowArg)
        .Method("SetGroundSnowArg", &S::SetGroundSnowArg)
        .Method("SetWindArg", &S::SetWindArg)
        .Method("RegisterWindSoundFunc", &S::RegisterWindSoundFunc)
        .Method("CreateSnowCamera", &S::CreateSnowCamera);
}
