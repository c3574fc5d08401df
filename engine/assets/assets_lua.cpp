// Assets as scripts see them: shared handles, so an asset a script holds stays valid for as long
// as the script keeps it; a destroyed one reads as destroyed, its content gone.
#include <memory>
#include <optional>
#include <stdexcept>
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
    // Works on the raw Lua stack: the template is argument 1, as a colon call passes it, and the
    // optional parent is argument 2.
    return engine::lua::detail::Protected(L, [L] {
        // The local shared pointer is an owner in its own right, so the template stays alive until
        // this call ends even if the script's handle is collected meanwhile.
        auto t = engine::lua::Stack<std::shared_ptr<engine::GameObjectTemplate>>::Check(L, 1);
        // A left-out parent and an explicit nil both become a null pointer. The test comes first,
        // so Check runs only when there is a value to read; a wrong type in that place is then not
        // taken for "no parent".
        engine::SceneObject* parent = lua_isnoneornil(L, 2) ? nullptr : engine::lua::Stack<engine::SceneObject*>::Check(L, 2);
        engine::lua::Push(L, engine::Instantiate(t, parent));
        // Lua needs the number of results left on the stack: here the one object just pushed.
        return 1;
    });
}

}  // namespace

// Registers the asset classes and their enums on one Lua state. Bases come before the classes that
// name them, so Asset precedes Texture and Texture precedes Texture2D; keep that order when adding
// a class. A property given one function has a getter only, and one given two can also be
// assigned. Arguments declared as std::optional may be absent, and their defaults are chosen in
// the lambdas here.
void BindAssetsLua(lua_State* L) {
    using namespace engine;
    // The name can be assigned from a script, while destroyed has no setter and can only be read.
    lua::ClassBuilder<Asset>(L, "Asset")
        .Property("name", [](Asset& a) { return a.name(); }, [](Asset& a, const std::string& n) { a.SetName(n); })
        .Property("destroyed", &Asset::destroyed);
    // Scripts see just the values listed here, so a format added to the C++ enum needs its own
    // line before a script can name it.
    lua::EnumBuilder<TextureFormat>(L, "TextureFormat")
        .Value("Alpha8", TextureFormat::Alpha8)
        .Value("RGB24", TextureFormat::RGB24)
        .Value("RGBA32", TextureFormat::RGBA32)
        .Value("ARGB32", TextureFormat::ARGB32)
        .Value("RGB565", TextureFormat::RGB565);
    // The wrapMode setter of Texture2D compares against these same two values; a new mode has to
    // be added in both places.
    lua::EnumBuilder<TextureWrapMode>(L, "TextureWrapMode")
        .Value("Repeat", TextureWrapMode::Repeat)
        .Value("Clamp", TextureWrapMode::Clamp);
    // The filterMode setter of Texture2D has an upper bound of 2, which must move along if a mode
    // is added here.
    lua::EnumBuilder<FilterMode>(L, "FilterMode")
        .Value("Point", FilterMode::Point)
        .Value("Bilinear", FilterMode::Bilinear)
        .Value("Trilinear", FilterMode::Trilinear);
    lua::EnumBuilder<SpriteMeshType>(L, "SpriteMeshType")
        .Value("FullRect", SpriteMeshType::FullRect)
        .Value("Tight", SpriteMeshType::Tight);
    // Both sizes are read-only. Texture2D binds the same two names again to its own accessors.
    lua::ClassBuilder<Texture, Asset>(L, "Texture")
        .Property("width", [](Texture& t) { return t.width(); })
        .Property("height", [](Texture& t) { return t.height(); });
    lua::ClassBuilder<Texture2D, Texture>(L, "Texture2D")
        // Texture2D.New(width, height [, format [, mipChain]]): RGBA32 with mip levels by default.
        .StaticFunction("New",
                        [](int width, int height, std::optional<TextureFormat> format, std::optional<bool> mipChain) {
                            // An absent format falls back on its own, apart from the mip flag:
                            // New(64, 32) gives RGBA32 with mip levels, and passing just a format
                            // still leaves the mip levels on.
                            const TextureFormat f = format.value_or(TextureFormat::RGBA32);
                            // A C++ enum can hold a number that none of its names has, so the
                            // value is checked before any texture is built from it.
                            if (!IsKnownTextureFormat(static_cast<std::uint8_t>(f)))
                                throw std::invalid_argument("Texture2D.New: unknown texture format " +
                                                            std::to_string(static_cast<int>(f)));
                            // The texture starts with an empty name, which a script can set
                            // through the name property of Asset. It is created under a shared
                            // pointer, the ownership form that Sprite.Create takes as well.
                            return std::make_shared<Texture2D>("", width, height, f, mipChain.value_or(true));
                        })
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .Property("format", &Texture2D::format)
        .Property("isReadable", &Texture2D::isReadable)
        .Property("wrapMode", &Texture2D::wrapMode,
                  [](Texture2D& t, TextureWrapMode m) {
                      // Anything but the two named modes is refused before SetWrapMode, so a
                      // failed assignment leaves the texture as it was.
                      if (m != TextureWrapMode::Repeat && m != TextureWrapMode::Clamp)
                          throw std::invalid_argument("Texture2D.wrapMode: unknown wrap mode");
                      t.SetWrapMode(m);
                  })
        .Property("filterMode", &Texture2D::filterMode,
                  [](Texture2D& t, FilterMode m) {
                      // Compares the number behind the enum: 2 passes and 3 is refused, with the
                      // old mode still in place.
                      if (static_cast<int>(m) > 2)
                          throw std::invalid_argument("Texture2D.filterMode: unknown filter mode");
                      t.SetFilterMode(m);
                  })
        .Method("GetPixel", &Texture2D::GetPixel)
        .Method("SetPixel", &Texture2D::SetPixel)
        .Method("SetPixels", [](Texture2D& t, const std::vector<Color>& colors) { return t.SetPixels(colors); })
        .Method("Apply", [](Texture2D& t, std::optional<bool> updateMipmaps, std::optional<bool> noLongerReadable) {
            // Apply() with no arguments means Apply(true, false): mip levels are rebuilt and the
            // texture is not asked to give up its readable pixels.
            t.Apply(updateMipmaps.value_or(true), noLongerReadable.value_or(false));
        })
        .StaticProperty("whiteTexture", [] { return Texture2D::whiteTexture(); })
        .StaticProperty("blackTexture", [] { return Texture2D::blackTexture(); });
    // A sprite has no setters here beyond those of Asset: its geometry and texture are fixed by
    // the arguments of Create.
    lua::ClassBuilder<Sprite, Asset>(L, "Sprite")
        // Sprite.Create(texture, rect, pivot [, pixelsPerUnit [, extrude [, meshType [, border]]]]).
        .StaticFunction("Create",
                        [](std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, std::optional<float> ppu,
                           std::optional<unsigned> extrude, std::optional<SpriteMeshType> meshType,
                           std::optional<Vector4> border) {
                            // Each trailing argument has its own default: 100 pixels per unit, no
                            // extrusion, a tight mesh and a default-constructed border.
                            return Sprite::Create(texture, rect, pivot, ppu.value_or(100.0f), extrude.value_or(0),
                                                  meshType.value_or(SpriteMeshType::Tight), border.value_or(Vector4{}));
                        })
        .Property("rect", [](Sprite& s) { return s.rect(); })
        .Property("pivot", [](Sprite& s) { return s.pivot(); })
        .Property("border", [](Sprite& s) { return s.border(); })
        .Property("texture", [](Sprite& s) { return s.texture(); })
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit);
    // Only maximumLOD can be assigned. Find is called on the class with a name, not on a shader
    // object.
    lua::ClassBuilder<Shader, Asset>(L, "Shader")
        .Property("isSupported", &Shader::isSupported)
        .Property("maximumLOD", &Shader::maximumLOD, &Shader::SetMaximumLOD)
        .StaticFunction("Find", [](const std::string& name) { return Shader::Find(name); });
    // Float values are reached by property name through methods, while the shader is a plain
    // property whose setter takes a shared pointer and moves it on to SetShader.
    lua::ClassBuilder<Material, Asset>(L, "Material")
        .Property("shader", [](Material& m) { return m.shader(); },
                  [](Material& m, std::shared_ptr<Shader> s) { m.SetShader(std::move(s)); })
        .Method("HasProperty", [](Material& m, const std::string& p) { return m.HasProperty(p); })
        .Method("GetFloat", [](Material& m, const std::string& p) { return m.GetFloat(p); })
        .Method("SetFloat", [](Material& m, const std::string& p, float v) { m.SetFloat(p, v); });
    // Adds no members of its own; it gives fonts a distinct script type below Asset.
    lua::ClassBuilder<Font, Asset>(L, "Font");
    lua::ClassBuilder<AnimationClip, Asset>(L, "AnimationClip")
        .Property("length", &AnimationClip::length)
        .Property("frameRate", &AnimationClip::frameRate);
    lua::ClassBuilder<AnimatorController, Asset>(L, "AnimatorController")
        .Property("animationClips", [](AnimatorController& c) { return c.animationClips(); });
    // Instantiate is bound to the raw stack function above instead of a typed lambda, so that
    // function does its own argument reading.
    lua::ClassBuilder<GameObjectTemplate, Asset>(L, "GameObjectTemplate")
        .Method("Instantiate", &InstantiateLua);
    // Has no base class here, so it binds its own name property, which is read-only unlike the one
    // of Asset.
    lua::ClassBuilder<AssetBundle>(L, "AssetBundle")
        .Property("name", [](AssetBundle& b) { return b.name(); })
        .Property("isUnloaded", &AssetBundle::isUnloaded)
        .Method("Contains", [](AssetBundle& b, const std::string& n) { return b.Contains(n); })
        .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .Method("LoadAsset", [](AssetBundle& b, const std::string& n) { return b.LoadAsset(n); })
        .Method("Unload", &AssetBundle::Unload);
    // Derives from Component, not Asset. The controller can be replaced from a script, and the
    // setter moves its shared pointer on to the animator.
    lua::ClassBuilder<Animator, Component>(L, "Animator")
        .Property("runtimeAnimatorController", [](Animator& a) { return a.runtimeAnimatorController(); },
                  [](Animator& a, std::shared_ptr<AnimatorController> c) { a.SetRuntimeAnimatorController(std::move(c)); });
}
