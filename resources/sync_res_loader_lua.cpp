// The immediate loads in Lua. Image bytes arrive as a Lua string.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/animator.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "resources/resources_lua.h"
#include "resources/sync_res_loader.h"

void BindSyncResLoaderLua(lua_State* L) {
    using S = SyncResLoader;
    engine::lua::ClassBuilder<S>(L, "SyncResLoader")
        // The caller owns the bundle it gets (and must unload it), unless the bundle cache holds
        // it already.
        .StaticFunction("LoadBundle", [](const std::string& n) { return S::LoadBundle(n); })
        .StaticFunction("LoadSceneObjectFromBundle", [](const std::string& n) { return S::LoadSceneObjectFromBundle(n); })
        .StaticFunction("LoadTextureFromBundle", [](const std::string& n) { return S::LoadTextureFromBundle(n); })
        .StaticFunction("LoadTexture",
                        [](const std::string& n, bool alpha, const std::string& fallback) { return S::LoadTexture(n, alpha, fallback); })
        .StaticFunction("LoadTexture2D",
                        [](const std::string& n, std::optional<std::string> data, bool alpha) {
                            if (!data) return S::TexturePtr();
                            return S::LoadTexture2D(
                                n, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data->data()), data->size()),
                                alpha);
                        })
        .StaticFunction("LoadMaterialFromBundle", [](const std::string& f, bool copy) { return S::LoadMaterialFromBundle(f, copy); })
        .StaticFunction("LoadAnimationControllerFromBundle",
                        [](const std::string& n, const std::string& f, engine::Animator* animator) {
                            return S::LoadAnimationControllerFromBundle(n, f, animator);
                        })
        .StaticFunction("LoadAnimationClipFromBundle",
                        [](const std::string& n, const std::string& f) { return S::LoadAnimationClipFromBundle(n, f); });
}
