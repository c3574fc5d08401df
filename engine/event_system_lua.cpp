#include "engine/engine_lua.h"
#include "engine/event_system.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"

// Handlers in Lua get a copy of the record, which stays readable after the event.
void BindPointerEventDataLua(lua_State* L) {
    using engine::PointerEventData;
    engine::lua::ClassBuilder<PointerEventData>(L, "PointerEventData")
        .Property("pointerId", &PointerEventData::pointerId)
        .Property("position", &PointerEventData::position)
        .Property("delta", &PointerEventData::delta)
        .Property("pressPosition", &PointerEventData::pressPosition)
        .Property("dragging", &PointerEventData::dragging);
}
