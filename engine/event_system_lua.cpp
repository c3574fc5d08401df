/*
 * Registers the UI event records, the event system and the graphic raycaster as Lua classes
 * through ClassBuilder. BindPointerEventDataLua covers the records a handler receives, and
 * BindEventSystemLua covers the components that a script looks up or configures. A member pointer
 * names the C++ field or method directly, while a lambda adapts the value or the argument list for
 * Lua.
 */
#include "engine/camera.h"
#include <memory>
#include <vector>

#include "engine/engine_lua.h"
#include "engine/event_system.h"
#include "engine/graphic_raycaster.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"

// Event records reach Lua as userdata: a handler in Lua gets a copy of the record, which stays
// readable after the event.
void BindPointerEventDataLua(lua_State* L) {
    using engine::BaseEventData;
    using engine::PointerEventData;
    using engine::RaycastResult;
    engine::lua::ClassBuilder<BaseEventData>(L, "BaseEventData")
        .Property("used", &BaseEventData::used)
        .Method("Use", &BaseEventData::Use)
        .Property("selectedObject", &BaseEventData::selectedObject);
    // gameObject goes through a getter lambda that returns the pointer itself by value; the
    // entries below it name their members directly.
    engine::lua::ClassBuilder<RaycastResult>(L, "RaycastResult")
        .Property("gameObject", [](RaycastResult& r) { return r.gameObject; })
        .Property("distance", &RaycastResult::distance)
        .Property("depth", &RaycastResult::depth)
        .Property("sortingOrder", &RaycastResult::sortingOrder)
        .Property("worldPosition", &RaycastResult::worldPosition)
        .Property("screenPosition", &RaycastResult::screenPosition)
        .Property("isValid", &RaycastResult::isValid);
    // Copies a raycast result into an object of its own with shared ownership. What Lua holds is
    // then separate from the event record: writing to its distance leaves the record's own raycast
    // unchanged.
    auto raycast = [](const RaycastResult& r) { return std::make_shared<RaycastResult>(r); };
    // BaseEventData is named as the base and is registered earlier in this function; used, Use and
    // selectedObject are declared there and not repeated here.
    engine::lua::ClassBuilder<PointerEventData, BaseEventData>(L, "PointerEventData")
        .Property("pointerId", &PointerEventData::pointerId)
        .Property("position", &PointerEventData::position)
        .Property("delta", &PointerEventData::delta)
        .Property("pressPosition", &PointerEventData::pressPosition)
        .Property("scrollDelta", &PointerEventData::scrollDelta)
        .Property("clickCount", &PointerEventData::clickCount)
        .Property("clickTime", &PointerEventData::clickTime)
        .Property("dragging", &PointerEventData::dragging)
        .Property("eligibleForClick", &PointerEventData::eligibleForClick)
        .Property("pointerEnter", [](PointerEventData& d) { return d.pointerEnter; })
        .Property("pointerDrag", [](PointerEventData& d) { return d.pointerDrag; })
        .Property("pointerPress", &PointerEventData::pointerPress)
        .Property("lastPress", &PointerEventData::lastPress)
        .Property("pressEventCamera", &PointerEventData::pressEventCamera)
        .Property("enterEventCamera", &PointerEventData::enterEventCamera)
        .Property("pointerCurrentRaycast", [raycast](PointerEventData& d) { return raycast(d.pointerCurrentRaycast); })
        .Property("pointerPressRaycast", [raycast](PointerEventData& d) { return raycast(d.pointerPressRaycast); });
}

void BindEventSystemLua(lua_State* L) {
    using engine::EventSystem;
    // The lambda for current asks EventSystem anew at each call, so no instance is fixed at
    // binding time. SetSelectedGameObject takes just the object from Lua and passes nullptr as its
    // second argument. IsPointerOverGameObject takes the pointer id from the script.
    engine::lua::ClassBuilder<EventSystem, engine::Component>(L, "EventSystem")
        .StaticProperty("current", [] { return EventSystem::current(); })
        .Property("sendNavigationEvents", &EventSystem::sendNavigationEvents)
        .Property("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Method("SetSelectedGameObject",
                [](EventSystem& es, engine::SceneObject* o) { es.SetSelectedGameObject(o, nullptr); })
        .Method("IsPointerOverGameObject", [](EventSystem& es, int id) { return es.IsPointerOverGameObject(id); });
    // Raycast also reads blockingObjects and blockingMask; those two are not bound here.
    engine::lua::ClassBuilder<engine::GraphicRaycaster, engine::Component>(L, "GraphicRaycaster")
        .Property("ignoreReversedGraphics", &engine::GraphicRaycaster::ignoreReversedGraphics);
}
