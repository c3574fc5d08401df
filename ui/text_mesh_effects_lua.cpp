#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/ui_lua.h"
#include "ui/ui_outline.h"

void BindTextMeshEffectsLua(lua_State* L) {
    engine::lua::ClassBuilder<UILib::Outline, engine::Outline>(L, "UILib.Outline");
}
