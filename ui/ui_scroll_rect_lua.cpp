/*
 * Makes the scroll rectangle and its drag-state record usable from Lua, the widget on top of the
 * engine's own scroll rectangle and the record as a class of its own. The record travels by value
 * in both directions: reading StateData hands out a separate copy, and changes to that copy reach
 * the widget only when it is assigned back. Drag calls take the event record by reference and pass
 * that same record on to the widget.
 */
#include <memory>
#include <optional>

#include "engine/event_system.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/ui_lua.h"
#include "ui/ui_scroll_rect.h"

void BindUIScrollRectLua(lua_State* L) {
    using engine::lua::ClassBuilder;
    using UILib::ScrollRect;
    using StateData = ScrollRect::ScrollRectStateData;
    ClassBuilder<ScrollRect, engine::ScrollRect>(L, "UILib.ScrollRect")
        // A copy, as the record is a value: scripts write it back whole.
        .Property(
            "StateData", [](ScrollRect& s) { return std::make_shared<StateData>(s.StateData); },
            [](ScrollRect& s, std::shared_ptr<StateData> d) {
                // An empty pointer is refused before the dereference below, so the widget keeps
                // the state it had.
                if (!d) throw engine::lua::LuaException("StateData needs a ScrollRectStateData");
                // Overwrites the whole record, fields the script left alone included. These carry
                // the values from the moment of the copy, so a copy held across a drag puts the
                // older position and velocity back.
                s.StateData = *d;
            })
        .Property("onMoveCallback", &ScrollRect::onMoveCallback)
        .Property("isDraging", &ScrollRect::isDraging)
        .Method("IsDraging", &ScrollRect::IsDraging)
        .Method("HasExtension", &ScrollRect::HasExtension)
        .Method("IsFilterSRectMove", &ScrollRect::IsFilterSRectMove)
        .Method("SetNeedExtension", &ScrollRect::SetNeedExtension)
        .Method("SetNeedFilterMove", &ScrollRect::SetNeedFilterMove)
        .Method("StopMovement", [](ScrollRect& s) { s.StopMovement(); })
        // Scripts hand on drags they caught elsewhere, with the event records their listeners got.
        .Method("OnBeginDrag", [](ScrollRect& s, engine::PointerEventData& e) { s.OnBeginDrag(e); })
        .Method("OnDrag", [](ScrollRect& s, engine::PointerEventData& e) { s.OnDrag(e); })
        .Method("OnEndDrag", [](ScrollRect& s, engine::PointerEventData& e) { s.OnEndDrag(e); });
    // New() and New(true) build the same record, as a left-out argument counts as true; only an
    // explicit false differs. The result has the type the StateData setter takes.
    ClassBuilder<StateData>(L, "UILib.ScrollRect.ScrollRectStateData")
        .StaticFunction("New", [](std::optional<bool> useDefaultValue) { return std::make_shared<StateData>(useDefaultValue.value_or(true)); })
        .Property("Dragging", &StateData::Dragging)
        .Property("PrevPosition", &StateData::PrevPosition)
        .Property("ContentStartPosition", &StateData::ContentStartPosition)
        .Property("PointerStartLocalCursor", &StateData::PointerStartLocalCursor)
        .Property("Velocity", &StateData::Velocity)
        .Property("Axis", &StateData::Axis)
        .Method("ResetData", &StateData::ResetData);
}
