/*
 * Exposes the mesh text to Lua scripts as the component class "UIMeshText", passing every call
 * straight to the C++ object.
 */
#include <string>
#include <string_view>

#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/ui_lua.h"
#include "ui/ui_mesh_text.h"

void BindUIMeshTextLua(lua_State* L) {
    using T = UIMeshText;
    // Text, TextLen and AtlasName go through lambdas, so an assignment from a script runs the C++
    // setter. ExtraOffset is bound as a bare field: writing it rebuilds nothing by itself.
    // ResourceUserIdentifier has a getter only.
    engine::lua::ClassBuilder<T, engine::Component>(L, "UIMeshText")
        .StaticFunction("Create", [](engine::SceneObject* parent) { return T::Create(parent); })
        .Property("Text", [](const T& t) { return t.Text(); }, [](T& t, std::string_view v) { t.SetText(v); })
        .Property("TextLen", [](const T& t) { return t.TextLen(); }, [](T& t, std::string_view v) { t.SetTextLen(v); })
        .Property("AtlasName", [](const T& t) { return t.AtlasName(); }, [](T& t, std::string_view v) { t.SetAtlasName(v); })
        .Property("ExtraOffset", &T::ExtraOffset)
        .Property("ResourceUserIdentifier", [](const T& t) { return t.ResourceUserIdentifier(); })
        .Method("ChangeSorting", [](T& t, std::string_view layer, int order) { t.ChangeSorting(layer, order); })
        .Method("GetMeshOffetX", &T::GetMeshOffetX)
        .Method("GetMeshOffetY", &T::GetMeshOffetY)
        .Method("ChangeAlpha", &T::ChangeAlpha);
}
