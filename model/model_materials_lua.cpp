// ModelObject's materials and material effects in Lua: the scheme's restore, the edits by
// property name, and the effect switches. Called by BindModelObjectLua on the same class.
#include <memory>
#include <optional>
#include <string>

#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "model/model_lua.h"
#include "model/model_object.h"

void BindModelMaterialsLua(lua_State* L) {
    using engine::Color;
    using engine::Vector2;
    using engine::Vector4;
    using engine::lua::LuaFunction;
    using M = ModelObject;
    // Members with a single plain signature are bound directly. The property edits go through
    // lambdas that take the name as a string, because a method such as ChangeMaterialFloat also
    // accepts a property id and the wrapper settles which form scripts reach.
    engine::lua::ClassBuilder<M>(L, "ModelObject")
        .Method("SetNormalEffect", &M::SetNormalEffect)
        .Method("MaterialHasProperty", [](M& m, const std::string& name) { return m.MaterialHasProperty(name); })
        .Method("ChangeMaterialShader", &M::ChangeMaterialShader)
        .Method("ChangeMaterialTexture", [](M& m, const std::string& name, std::shared_ptr<engine::Texture> t) {
            m.ChangeMaterialTexture(name, t);
        })
        .Method("ChangeMaterialColor", [](M& m, const std::string& name, Color c) { m.ChangeMaterialColor(name, c); })
        .Method("ChangeMaterialAlpha", &M::ChangeMaterialAlpha)
        .Method("ChangeMaterialAlpha2", &M::ChangeMaterialAlpha2)
        .Method("ChangeMaterialFloat", [](M& m, const std::string& name, float v) { m.ChangeMaterialFloat(name, v); })
        .Method("ChangeMaterialVector",
                [](M& m, const std::string& name, float x, float y, float z, float w) {
                    // Scripts pass four loose numbers, which are packed in the order x, y, z, w.
                    m.ChangeMaterialVector(name, Vector4{x, y, z, w});
                })
        .Method("ChangeMaterialTextureArg",
                [](M& m, const std::string& name, float sx, float sy, float ox, float oy) {
                    // The first two numbers form one vector and the last two the other: (2, 2,
                    // 0.5, 0) passes {2, 2} and then {0.5, 0}.
                    m.ChangeMaterialTextureArg(name, Vector2{sx, sy}, Vector2{ox, oy});
                })
        .Method("GetPartElementMat", &M::GetPartElementMat)
        .Method("GetAllElementMat", &M::GetAllElementMat)
        .Method("SetMaterialRenderQueue", &M::SetMaterialRenderQueue)
        .Method("SetMaterialRenderQueueOffset", &M::SetMaterialRenderQueueOffset)
        .Method("OpenFlashEffect", &M::OpenFlashEffect)
        .Method("CloseFlashEffect", &M::CloseFlashEffect)
        .Method("SetBlinkEffect", &M::SetBlinkEffect)
        .Method("StopBlinkEffect", &M::StopBlinkEffect)
        .Method("SetBlinkEffectUseCustomFrame", &M::SetBlinkEffectUseCustomFrame)
        .Method("SetBlinkEffectRimLight", &M::SetBlinkEffectRimLight)
        .Method("StopBlinkEffectRimLight", &M::StopBlinkEffectRimLight)
        .Method("SetFadeOutEffect",
                [](M& m, float from, float to, float duration, std::optional<LuaFunction> cb) {
                    // The callback may be left out. An empty function then takes its place, and
                    // CallEndCallBack returns early for a function that is not alive.
                    m.SetFadeOutEffect(from, to, duration, cb.value_or(LuaFunction{}));
                })
        .Method("SetWaveFadeEffect",
                [](M& m, float power, float freq, float duration, std::optional<LuaFunction> cb) {
                    // On a model without a valid skin renderer the method only logs a warning, so
                    // the script gets neither an error nor a result.
                    m.SetWaveFadeEffect(power, freq, duration, cb.value_or(LuaFunction{}));
                })
        .Method("SetDynamicDissloveEffect",
                [](M& m, float speed, float start, float end, float zx, float zy, float zz, float zw,
                   const std::string& path, std::optional<LuaFunction> cb) {
                    // The speed is added once per frame and its sign must match the direction.
                    // Going from 1 to 0 needs a negative speed: with 0.25 the first update reaches
                    // 1.25, already above the end value 0, and the dissolve ends at once.
                    m.SetDynamicDissloveEffect(speed, start, end, Vector4{zx, zy, zz, zw}, path,
                                               cb.value_or(LuaFunction{}));
                })
        .Method("ShowModelBurn", &M::ShowModelBurn);
}
