/*
 * Registers five effect components with Lua, giving each the enable switch and its own setters.
 * Only methods are bound, so scripts can change an effect but cannot read its fields back. The
 * setters reach the shared material, so one call from a script shows on every graphic using that
 * effect.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/post_ui_material.h"
#include "ui/ui_lua.h"

// The blur and luminance effects are left out: scripts do not reach them.
void BindPostUIMaterialLua(lua_State* L) {
    using engine::lua::ClassBuilder;
    using namespace UI;
    // SetMaterialEnable is wrapped in a lambda because it is inherited: its member pointer would
    // have BasePostUIMaterial as its class, not the class being bound. The same holds for the four
    // bindings below.
    ClassBuilder<PostUIDiscolorMaterial, engine::Component>(L, "UI.PostUIDiscolorMaterial")
        .Method("SetMaterialEnable", [](PostUIDiscolorMaterial& m, bool on) { m.SetMaterialEnable(on); })
        .Method("SetValue", &PostUIDiscolorMaterial::SetValue);
    ClassBuilder<PostUIFrostedGlassMaterial, engine::Component>(L, "UI.PostUIFrostedGlassMaterial")
        .Method("SetMaterialEnable", [](PostUIFrostedGlassMaterial& m, bool on) { m.SetMaterialEnable(on); })
        .Method("SetValue", &PostUIFrostedGlassMaterial::SetValue);
    ClassBuilder<PostUIGrayMaterial, engine::Component>(L, "UI.PostUIGrayMaterial")
        .Method("SetMaterialEnable", [](PostUIGrayMaterial& m, bool on) { m.SetMaterialEnable(on); })
        .Method("SetLuminance", &PostUIGrayMaterial::SetLuminance);
    ClassBuilder<PostUILinearDodgeMaterial, engine::Component>(L, "UI.PostUILinearDodgeMaterial")
        .Method("SetMaterialEnable", [](PostUILinearDodgeMaterial& m, bool on) { m.SetMaterialEnable(on); })
        .Method("SetColor", &PostUILinearDodgeMaterial::SetColor)
        .Method("SetWeight", &PostUILinearDodgeMaterial::SetWeight)
        .Method("Shine", &PostUILinearDodgeMaterial::Shine);
    // SetDissolveMap returns nothing to the script: the texture is set by a later answer, and a
    // failure shows only in the log.
    ClassBuilder<PostUIDissolveMaterial, engine::Component>(L, "UI.PostUIDissolveMaterial")
        .Method("SetMaterialEnable", [](PostUIDissolveMaterial& m, bool on) { m.SetMaterialEnable(on); })
        .Method("SetDissolveValue", &PostUIDissolveMaterial::SetDissolveValue)
        .Method("SetColorFactor", &PostUIDissolveMaterial::SetColorFactor)
        .Method("SetDissolveMap", &PostUIDissolveMaterial::SetDissolveMap);
}
