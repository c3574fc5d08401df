/*
 * Registers the widget and layout classes for scripts under UILib names, each with its engine
 * class as the base, so that an object of the derived type is also known as one of the engine's.
 * Only members the library adds are listed; a builder with none still makes the type known by its
 * name.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/ui_layout.h"
#include "ui/ui_lua.h"
#include "ui/ui_widgets.h"

void BindUIWidgetsLua(lua_State* L) {
    using engine::lua::ClassBuilder;
    using engine::lua::LuaFunction;
    ClassBuilder<UILib::Selectable, engine::Selectable>(L, "UILib.Selectable");
    ClassBuilder<UILib::Button, engine::Button>(L, "UILib.Button");
    ClassBuilder<UILib::Scrollbar, engine::Scrollbar>(L, "UILib.Scrollbar");
    ClassBuilder<UILib::ToggleGroup, engine::ToggleGroup>(L, "UILib.ToggleGroup");
    ClassBuilder<UILib::Dropdown, engine::Dropdown>(L, "UILib.Dropdown");
    ClassBuilder<UILib::InputField, engine::InputField>(L, "UILib.InputField")
        .Property("isSelectHidePlaceHolder", &UILib::InputField::isSelectHidePlaceHolder);
    ClassBuilder<UILib::Slider, engine::Slider>(L, "UILib.Slider")
        .Property("OnValueChangeCallback", &UILib::Slider::OnValueChangeCallback);
    ClassBuilder<UILib::Toggle, engine::Toggle>(L, "UILib.Toggle")
        .Method("BindClickEvent",
                [](UILib::Toggle& t, LuaFunction call) {
                    // Refused at binding rather than at the first click. Without the check a dead
                    // function would still create the click event, and the toggle would stop
                    // flipping.
                    if (!call.IsAlive()) throw engine::lua::LuaException("BindClickEvent needs a function");
                    // The lambda owns a copy of the function, held by the toggle's event until
                    // ClearLuaClick or the end of the toggle.
                    t.BindClickEvent([call](bool on) { call(on); });
                })
        .Method("ClearLuaClick", &UILib::Toggle::ClearLuaClick);
    ClassBuilder<UILib::AspectRatioFitter, engine::AspectRatioFitter>(L, "UILib.AspectRatioFitter");
    ClassBuilder<UILib::ContentSizeFitter, engine::ContentSizeFitter>(L, "UILib.ContentSizeFitter");
    ClassBuilder<UILib::LayoutElement, engine::LayoutElement>(L, "UILib.LayoutElement");
    // The padding goes through as four whole numbers in the order given, here and in the two
    // groups below.
    ClassBuilder<UILib::GridLayoutGroup, engine::GridLayoutGroup>(L, "UILib.GridLayoutGroup")
        .Method("SetPadding", [](UILib::GridLayoutGroup& g, int l, int r, int t, int b) { g.SetPadding(l, r, t, b); });
    ClassBuilder<UILib::HorizontalLayoutGroup, engine::HorizontalLayoutGroup>(L, "UILib.HorizontalLayoutGroup")
        .Method("SetPadding", [](UILib::HorizontalLayoutGroup& g, int l, int r, int t, int b) { g.SetPadding(l, r, t, b); });
    ClassBuilder<UILib::VerticalLayoutGroup, engine::VerticalLayoutGroup>(L, "UILib.VerticalLayoutGroup")
        .Method("SetPadding", [](UILib::VerticalLayoutGroup& g, int l, int r, int t, int b) { g.SetPadding(l, r, t, b); });
}
