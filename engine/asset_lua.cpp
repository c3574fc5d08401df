/*
 * Binds the asset classes to a Lua state, giving each instance property a getter and no setter.
 */
#include "engine/assets/asset_types.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"

// Assets reach scripts through shared handles: a script keeps the asset alive while it holds it.
void BindAssetLua(lua_State* L) {
    using engine::Asset;
    using engine::Sprite;
    using engine::Texture2D;
    // Asset is bound before the two classes that name it as their base. The name lambda returns
    // the string by value, not a reference into the asset.
    engine::lua::ClassBuilder<Asset>(L, "Asset")
        .Property("name", [](Asset& a) { return a.name(); })
        .Property("destroyed", &Asset::destroyed);
    // The two built-in textures are static properties, so their getters take no instance.
    engine::lua::ClassBuilder<Texture2D, Asset>(L, "Texture2D")
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .StaticProperty("whiteTexture", [] { return Texture2D::whiteTexture(); })
        .StaticProperty("blackTexture", [] { return Texture2D::blackTexture(); });
    engine::lua::ClassBuilder<Sprite, Asset>(L, "Sprite")
        .Property("rect", [](Sprite& s) { return s.rect(); })
        .Property("pivot", [](Sprite& s) { return s.pivot(); })
        .Property("texture", [](Sprite& s) { return s.texture(); })
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit);
}
