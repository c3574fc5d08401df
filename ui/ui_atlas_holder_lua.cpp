/*
 * Makes UIAtlasHolder usable from Lua as a class derived from the engine's Asset. Properties read
 * the atlas's state and the methods pass straight on to the holder, so index caching, logging and
 * the fallback sprite work for scripts as they do for C++ callers. The first read of effectiveRate
 * does the calculation.
 */
#include <optional>
#include <string>

#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_lua.h"

void BindUIAtlasHolderLua(lua_State* L) {
    using Name = std::optional<std::string>;
    // The lambdas return by value although the getters give references, which is what makes the
    // array properties copies. In the lookups, Name owns the text while the holder works on a view
    // of it.
    engine::lua::ClassBuilder<UIAtlasHolder, engine::Asset>(L, "UIAtlasHolder")
        .Property("uiAtlas", [](UIAtlasHolder& a) { return a.uiAtlas(); })
        // Copies, as arrays reach Lua elsewhere: a script's changes stay in its own table. An
        // empty sprite slot (built on demand) is a nil entry.
        .Property("spriteArray", [](UIAtlasHolder& a) { return a.spriteArray(); })
        .Property("nameArray", [](UIAtlasHolder& a) { return a.nameArray(); })
        .Property("rectArray", [](UIAtlasHolder& a) { return a.rectArray(); })
        .Property("pivotArray", [](UIAtlasHolder& a) { return a.pivotArray(); })
        .Property("borderArray", [](UIAtlasHolder& a) { return a.borderArray(); })
        .Property("isInitialized", &UIAtlasHolder::isInitialized)
        .Property("effectiveRate", &UIAtlasHolder::effectiveRate)
        .Method("Init", &UIAtlasHolder::Init)
        .Method("Dispose", &UIAtlasHolder::Dispose)
        .Method("GetSpriteIndex", [](UIAtlasHolder& a, const Name& n) { return a.GetSpriteIndex(n); })
        .Method("GetSprite", [](UIAtlasHolder& a, const Name& n) { return a.GetSprite(n); })
        .Method("GetUGUISprite", [](UIAtlasHolder& a, const Name& n) { return a.GetUGUISprite(n); })
        .Method("GetWebpSprite", [](UIAtlasHolder& a, const Name& n) { return a.GetWebpSprite(n); });
}
