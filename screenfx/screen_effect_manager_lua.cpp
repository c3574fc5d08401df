#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "screenfx/planar_reflection.h"
#include "screenfx/screen_effect_manager.h"
#include "screenfx/screenfx_lua.h"

void BindScreenFxLua(lua_State* L) {
    using M = ScreenEffectManager;
    engine::lua::ClassBuilder<M>(L, "ScreenEffectManager")
        .StaticFunction("ClearPostEffect", &M::ClearPostEffect)
        .StaticFunction("OpenBloom", &M::OpenBloom)
        .StaticFunction("TestBloom", &M::TestBloom)
        .StaticFunction("TestFog", &M::TestFog)
        .StaticFunction("OpenFog", &M::OpenFog)
        .StaticFunction("OpenFastScene", &M::OpenFastScene)
        .StaticFunction("CheckFastScene", &M::CheckFastScene)
        .StaticFunction("OpenChannelMixer", [](bool open, std::vector<float> mixerColor) { M::OpenChannelMixer(open, mixerColor); })
        .StaticFunction("OpenAntiAliasing", &M::OpenAntiAliasing);
    BindScriptEffectsLua(L);
    BindImageEffectManagerLua(L);
    BindPlanarReflectionLua(L);
}
