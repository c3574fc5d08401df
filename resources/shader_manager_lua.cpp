/*
 * Exposes ShaderManager to Lua under that name: scripts fetch the instance through GetInstance and
 * call the remaining entries on it. Member pointers are bound where the signature already fits,
 * and lambdas adapt the arguments for the others.
 */
#include <optional>
#include <string>
#include <vector>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "resources/resources_lua.h"
#include "resources/shader_manager.h"

// Has to stand before the builder below is used, because a specialization must be declared before
// anything instantiates the template for this type.
template <>
struct LuaSingletonHandle<ShaderManager> : std::true_type {};

void BindShaderManagerLua(lua_State* L) {
    using Opt = std::optional<std::vector<std::string>>;
    engine::lua::ClassBuilder<ShaderManager>(L, "ShaderManager")
        .StaticFunction("GetInstance", [] { return ShaderManager::GetInstance(); })
        .Method("EnsureAllShaderLoaded", &ShaderManager::EnsureAllShaderLoaded)
        .Method("RegisterAllShadersLoadedCallback",
                [](ShaderManager& m, engine::lua::LuaFunction f) { m.RegisterAllShadersLoadedCallback(std::move(f)); })
        .Method("WarmupShader",
                [](ShaderManager& m, const std::string& name, int passType, const Opt& keywords) {
                    // A missing keyword list becomes an empty one, so WarmupShader gets a vector
                    // either way.
                    return m.WarmupShader(name, passType, keywords.value_or(std::vector<std::string>{}));
                })
        .Method("FindShader",
                [](ShaderManager& m, const std::string& name, bool useDefault) {
                    return m.FindShader(name, useDefault);
                })
        .Method("SetGlobalShaderLOD", &ShaderManager::SetGlobalShaderLOD)
        .Method("SetSingleShaderLOD", &ShaderManager::SetSingleShaderLOD)
        .Method("SetGlobalModelMipmapBias", &ShaderManager::SetGlobalModelMipmapBias)
        .Method("SetGlobalNormalMipmapBias", &ShaderManager::SetGlobalNormalMipmapBias);
}
