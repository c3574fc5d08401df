// Assets as scripts see them: shared handles, so an asset a script holds stays valid for as long
// as the script keeps it; a destroyed one reads as destroyed, its content gone.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/game_object_template.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"

namespace {

// template:Instantiate([parent]): the template is read as the shared handle Instantiate takes.
int InstantiateLua(lua_State* L) {
    return engine::lua::detail::Protected(L, [L] {
        auto t = engine::lua::Stack<std::shared_ptr<engine::GameObjectTemplate>>::Check(L, 1);
        engine::SceneObject* parent = lua_isnoneornil(L, 2) ? nullptr : engine::lua::Stack<engine::SceneObject*>::Check(L, 2);
        engine::lua::Push(L, engine::Instantiate(t, parent));
        return 1;
    });
}

}  // namespace

void BindAssetsLua(lua_State* L) {
    using namespace engine;
    lua::ClassBuilder<Asset>(L, "Asset")
        .Property("name", [](Asset& a) { return a.name(); }, [](Asset& a, const std::string& n) { a.SetName(n); })
        .Property("destroyed", &Asset::destroyed);
    lua::ClassBuilder<Texture2D, Asset>(L, "Texture2D")
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .StaticProperty("whiteTexture", [] { return Texture2D::whiteTexture(); })
        .StaticProperty("blackTexture", [] { return Texture2D::blackTexture(); });
    lua::ClassBuilder<Sprite, Asset>(L, "Sprite")
        .Property("rect", [](Sprite& s) { return s.rect(); })
        .Property("pivot", [](Sprite& s) { return s.pivot(); })
        .Property("texture", [](Sprite& s) { return s.texture(); })
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit);
    lua::ClassBuilder<Shader, Asset>(L, "Shader")
        .Property("isSupported", &Shader::isSupported)
        .Property("maximumLOD", &Shader::maximumLOD, &Shader::SetMaximumLOD)
        .StaticFunction("Find", [](const std::string& name) { return Shader::Find(name); });
    lua::ClassBuilder<Material, Asset>(L, "Material")
        .Property("shader", [](Material& m) { return m.shader(); },
                  [](Material& m, std::shared_ptr<Shader> s) { m.SetShader(std::move(s)); })
        .Method("HasProperty", [](Material& m, const std::string& p) { return m.HasProperty(p); })
        .Method("GetFloat", [](Material& m, const std::string& p) { return m.GetFloat(p); })
        .Method("SetFloat", [](Material& m, const std::string& p, float v) { m.SetFloat(p, v); });
    lua::ClassBuilder<AnimationClip, Asset>(L, "AnimationClip")
        .Property("length", &AnimationClip::length)
        .Property("frameRate", &AnimationClip::frameRate);
    lua::ClassBuilder<AnimatorController, Asset>(L, "AnimatorController")
        .Property("animationClips", [](AnimatorController& c) { return c.animationClips(); });
    lua::ClassBuilder<GameObjectTemplate, Asset>(L, "GameObjectTemplate")
        .Method("Instantiate", &InstantiateLua);
    lua::ClassBuilder<AssetBundle>(L, "AssetBundle")
        .Property("name", [](AssetBundle& b) { return b.name(); })
        .Property("isUnloaded", &AssetBundle::isUnloaded)
        .Method("Contains", [](AssetBundle& b, const std::string& n) { return b.Contains(n); })
        .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .Method("LoadAsset", [](AssetBundle& b, const std::string& n) { return b.LoadAsset(n); })
        .Method("Unload", &AssetBundle::Unload);
    lua::ClassBuilder<Animator, Component>(L, "Animator")
        .Property("runtimeAnimatorController", [](Animator& a) { return a.runtimeAnimatorController(); },
                  [](Animator& a, std::shared_ptr<AnimatorController> c) { a.SetRuntimeAnimatorController(std::move(c)); });
}
