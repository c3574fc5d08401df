/*
 * Opens the text mesh effects and the widget library's outline to Lua. The properties are bound
 * straight to the fields and nothing here asks for a rebuild, so a script's change shows when the
 * text's mesh is next made.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/ui_lua.h"
#include "ui/text_mesh_effects.h"
#include "ui/ui_outline.h"

void BindTextMeshEffectsLua(lua_State* L) {
    using engine::lua::ClassBuilder;
    // Adds no members of its own; scripts get those of its base.
    ClassBuilder<UILib::Outline, engine::Outline>(L, "UILib.Outline");
    ClassBuilder<TextBoldEffect, engine::BaseMeshEffect>(L, "TextBoldEffect")
        .Property("Alpha", &TextBoldEffect::Alpha)
        .Property("Strength", &TextBoldEffect::Strength);
    ClassBuilder<TextColorGradientEffect, engine::BaseMeshEffect>(L, "TextColorGradientEffect")
        .Property("topColor", &TextColorGradientEffect::topColor)
        .Property("bottomColor", &TextColorGradientEffect::bottomColor);
    // The two spacing effects and the gradient name BaseMeshEffect as their base here, not the
    // pooled class between, so scripts do not meet that class. BuildLines stays on the C++ side.
    ClassBuilder<TextSpaceEffect, engine::BaseMeshEffect>(L, "TextSpaceEffect").Property("textSpace", &TextSpaceEffect::textSpace);
    ClassBuilder<TextSpaceColorGradientEffect, engine::BaseMeshEffect>(L, "TextSpaceColorGradientEffect")
        .Property("textSpace", &TextSpaceColorGradientEffect::textSpace)
        .Property("topColor", &TextSpaceColorGradientEffect::topColor)
        .Property("bottomColor", &TextSpaceColorGradientEffect::bottomColor);
}
