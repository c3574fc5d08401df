/*
 * Exposes HUDText to Lua. BeginLua chooses between the two C++ forms of begin, converts the stack
 * slots and pushes the resulting text; BindHUDTextLua registers it beside the shared pass and
 * flags and the members of a single text.
 */
#include <vector>

#include "engine/animation_curve.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/hud_text.h"
#include "ui/ui_lua.h"

namespace {

using engine::lua::Stack;
using Curve = HUDText::Curve;

Curve CurveAt(lua_State* L, int idx) { return Stack<Curve>::Check(L, idx); }

// HUDText.begin has two forms, told apart by the second argument: the short one's duration is a
// number, the long one's x offset is a curve (or nil).
int BeginLua(lua_State* L) {
    // All arguments are converted before HUDText::begin is called, so a rejected one leaves the
    // object and its running text untouched.
    return engine::lua::detail::Protected(L, [L] {
        engine::SceneObject* obj = Stack<engine::SceneObject*>::Check(L, 1);
        HUDText* text = nullptr;
        // lua_type reports the actual type without coercion, so a numeric string such as "2" takes
        // the long form and is checked as a curve.
        if (lua_type(L, 2) == LUA_TNUMBER) {
            const float duration = Stack<float>::Check(L, 2);
            Curve x = CurveAt(L, 3), y = CurveAt(L, 4), scale = CurveAt(L, 5), alpha = CurveAt(L, 6);
            const engine::Vector2 font = Stack<engine::Vector2>::Check(L, 7);
            engine::lua::LuaFunction cal = Stack<engine::lua::LuaFunction>::Check(L, 8);
            text = HUDText::begin(obj, duration, x, y, scale, alpha, font, cal);
        } else {
            // The slots follow the long C++ signature: scale (5) comes before the rotations (6 to
            // 8), and alpha (11) comes after the font offset (10).
            Curve x = CurveAt(L, 2), y = CurveAt(L, 3), z = CurveAt(L, 4), scale = CurveAt(L, 5);
            Curve rx = CurveAt(L, 6), ry = CurveAt(L, 7), rz = CurveAt(L, 8);
            const float duration = Stack<float>::Check(L, 9);
            const engine::Vector2 font = Stack<engine::Vector2>::Check(L, 10);
            Curve alpha = CurveAt(L, 11);
            engine::lua::LuaFunction cal = Stack<engine::lua::LuaFunction>::Check(L, 12);
            text = HUDText::begin(obj, x, y, z, scale, rx, ry, rz, duration, font, alpha, cal);
        }
        Stack<HUDText*>::Push(L, text);
        return 1;
    });
}

}  // namespace

void BindHUDTextLua(lua_State* L) {
    using T = HUDText;
    engine::lua::ClassBuilder<T, engine::Component>(L, "HUDText")
        .StaticFunction("begin", &BeginLua)
        .StaticFunction("UpdateHudText", &T::UpdateHudText)
        .StaticProperty("all_stop", &T::all_stop)
        .StaticProperty("hasRemoved", &T::hasRemoved)
        .StaticProperty("sHUDTextList",
                        [] {
                            // Lua gets a copy of the list, so a script that disables texts while
                            // walking the result does not shift the entries under itself.
                            std::vector<HUDText*> texts;
                            for (HUDText* t : HUDText::sHUDTextList) texts.push_back(t);
                            return texts;
                        })
        .Method("Restart", &T::Restart)
        .Method("stop", &T::stop)
        .Property("duration", &T::duration)
        .Property("stoped", [](const T& t) { return t.stoped; })
        .Property("animationName", &T::animationName)
        .Property("animationStartTime", &T::animationStartTime);
}
