/*
 * Offers the UI helper calls to Lua as static functions of UI.UIUtil, plus a function that returns
 * the calling script's stack as text. Some entries bind the helper directly, others go through a
 * lambda that adapts argument or result types. Null handling stays in the helpers for the entries
 * that take pointers, so their logging and neutral results hold for scripts too.
 */
#include "engine/camera.h"
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/layout.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/rect_transform.h"
#include "ui/ui_lua.h"
#include "ui/ui_text.h"
#include "ui/ui_util.h"

namespace {

// The calling script's stack, innermost call first, as "source:line: in function name" lines.
int GetStackTrace(lua_State* L) {
    std::string out = "stack traceback:";
    lua_Debug ar;
    // Level 0 is this function itself, so the walk starts with its caller at 1. It ends when
    // lua_getstack returns 0, past the outermost call.
    for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level) {
        // The letters select what is filled in: S the source, kind and defining line, n the name,
        // l the current line. Dropping one would leave fields read below unset.
        if (lua_getinfo(L, "Snl", &ar) == 0) break;
        out += "\n\t";
        out += ar.short_src;
        // Lua reports -1 where no current line is known, as for C functions; such an entry shows
        // the source alone.
        if (ar.currentline > 0) out += ":" + std::to_string(ar.currentline);
        out += ": in ";
        // The name is null when Lua finds none for the call. A main chunk is then recognised by
        // the first letter of "main", as the other kinds are "Lua" and "C"; the rest are named by
        // where they were defined, such as function <panel.lua:42>.
        if (ar.name != nullptr)
            out += std::string("function '") + ar.name + "'";
        else if (*ar.what == 'm')
            out += "main chunk";
        else
            out += "function <" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ">";
    }
    // Lua copies the bytes, so the local string may go on return. The 1 returned next tells Lua
    // that the top stack value is the result.
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

}  // namespace

void BindUIUtilLua(lua_State* L) {
    using UI::UIUtil;
    using engine::Camera;
    using engine::RectTransform;
    using engine::Vector3;
    // GetStackTrace is registered as a plain lua_CFunction because it needs the lua_State to walk
    // the stack and pushes its result itself; the other functions work on typed arguments.
    engine::lua::ClassBuilder<UIUtil>(L, "UI.UIUtil")
        .StaticProperty("HalfV2", [] { return UIUtil::HalfV2; })
        .StaticFunction("SetUILayer", &UIUtil::SetUILayer)
        .StaticFunction("WorldPosToUIWorldPos", [](Camera* c, RectTransform* r, Vector3 p) {
            // Neither pointer is checked here: the helper logs a null camera or rectangle and
            // returns zero.
            return UIUtil::WorldPosToUIWorldPos(c, r, p);
        })
        .StaticFunction("WorldPosToUILocalPos", [](Camera* c, RectTransform* r, Vector3 p) {
            return UIUtil::WorldPosToUILocalPos(c, r, p);
        })
        .StaticFunction("ScreenPosToUIWorldPos", [](Camera* c, RectTransform* r, Vector3 p) {
            // A null camera must get through unchanged here, as it means an overlay to the helper;
            // the same goes for ScreenPosToUILocalPos and RectangleContainsScreenPoint.
            return UIUtil::ScreenPosToUIWorldPos(c, r, p);
        })
        .StaticFunction("ScreenPosToUILocalPos", [](Camera* c, RectTransform* r, Vector3 p) {
            return UIUtil::ScreenPosToUILocalPos(c, r, p);
        })
        .StaticFunction("ScreenPosToWorldPos", [](Camera* c, Vector3 p) { return UIUtil::ScreenPosToWorldPos(c, p); })
        .StaticFunction("RectangleContainsScreenPoint", [](Camera* c, RectTransform* r, Vector3 p) {
            return UIUtil::RectangleContainsScreenPoint(c, r, p);
        })
        .StaticFunction("SetRaycastTarget", &UIUtil::SetRaycastTarget)
        .StaticFunction("GetTextWidth", [](UILib::Text* t) { return UIUtil::GetTextWidth(t); })
        .StaticFunction("GetTextHeight", [](UILib::Text* t) { return UIUtil::GetTextHeight(t); })
        .StaticFunction("ExecuteClickEvent", &UIUtil::ExecuteClickEvent)
        .StaticFunction("ExecuteButtonClickEvent", &UIUtil::ExecuteButtonClickEvent)
        .StaticFunction("GetPointerRaycastUI",
                        [](engine::Vector2 at) {
                            // Each hit is copied into a shared record of its own, so a script can
                            // keep one after the native list is gone. The front-most-first order
                            // is kept, and no hits give an empty list.
                            std::vector<std::shared_ptr<engine::RaycastResult>> out;
                            for (const auto& r : UIUtil::GetPointerRaycastUI(at))
                                out.push_back(std::make_shared<engine::RaycastResult>(r));
                            return out;
                        })
        .StaticFunction("GetTopMostUIObj", &UIUtil::GetTopMostUIObj)
        .StaticFunction("IsPointerInUI", &UIUtil::IsPointerInUI)
        .StaticFunction("IsPointerRaycastNoUI", &UIUtil::IsPointerRaycastNoUI)
        .StaticFunction("SetUIFullScreen", &UIUtil::SetUIFullScreen)
        .StaticFunction("SetUIStandardScreen", &UIUtil::SetUIStandardScreen)
        .StaticFunction("GetUISafeAreaAnchors", &UIUtil::GetUISafeAreaAnchors)
        .StaticFunction("GetStackTrace", static_cast<lua_CFunction>(&GetStackTrace))
        .StaticFunction("GetLastTouchIndex", &UIUtil::GetLastTouchIndex)
        .StaticFunction("GetTouchPosition", &UIUtil::GetTouchPosition)
        .StaticFunction("GetScreenUIHeightToDesignHeightScale", &UIUtil::GetScreenUIHeightToDesignHeightScale)
        .StaticFunction("GetUIPixelScale", &UIUtil::GetUIPixelScale)
        .StaticFunction("CompareColors", &UIUtil::CompareColors)
        .StaticFunction("GetLayoutPreferredSize",
                        [](RectTransform& r, engine::ContentSizeFitter& f) { return UIUtil::GetLayoutPreferredSize(&r, &f); })
        .StaticFunction("ForceRebuildLayoutImmediate", [](RectTransform& r) { UIUtil::ForceRebuildLayoutImmediate(&r); })
        .StaticFunction("ForceUpdateCanvases", &UIUtil::ForceUpdateCanvases);
}
