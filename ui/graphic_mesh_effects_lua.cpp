/*
 * Registers the four mesh effects and their enumerations for Lua scripts. Plain settings are bound
 * straight to their fields, while enumeration settings go through a checking setter, so a number
 * outside the enumeration never reaches the mesh code by that route. Setting a property only
 * stores the value; it does not request a rebuild.
 */
#include <stdexcept>
#include <string>

#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/rect_transform.h"
#include "ui/graphic_mesh_effects.h"
#include "ui/ui_lua.h"

namespace {

// A setter of an enumeration field that refuses values outside 0..count-1 (a Lua error).
template <class T, class E>
auto EnumField(E T::*member, int count, const char* what) {
    // The lambda outlives this call, so it captures by value. `what` is captured as a pointer and
    // read only on refusal, so it must stay valid as long as the binding; string literals do.
    return [member, count, what](T& t, E v) {
        const int code = static_cast<int>(v);
        // The count works as a limit only because the values run from 0 without gaps. For the flip
        // type, with a count of 4, 3 is stored and 4 throws, leaving the field as it was. A value
        // added to an enumeration needs its count raised below.
        if (code < 0 || code >= count) throw std::invalid_argument(std::string(what) + ": unknown value " + std::to_string(code));
        t.*member = v;
    };
}

}  // namespace

void BindGraphicMeshEffectsLua(lua_State* L) {
    using engine::lua::ClassBuilder;
    using engine::lua::EnumBuilder;
    using Gradient = GraphicColorGradientEffect;
    using Flip = GraphicFlipEffect;
    using Mirror = GraphicMirrorEffect;

    ClassBuilder<Gradient, engine::BaseMeshEffect>(L, "GraphicColorGradientEffect")
        .Property("type", [](const Gradient& e) { return e.type; }, EnumField(&Gradient::type, 2, "GraphicColorGradientEffect.type"))
        .Property("gradientAdjust", &Gradient::gradientAdjust)
        .Property("startColor", &Gradient::startColor)
        .Property("endColor", &Gradient::endColor);
    EnumBuilder<Gradient::DirectionType>(L, "GraphicColorGradientEffect.DirectionType")
        .Value("Horizontal", Gradient::DirectionType::Horizontal)
        .Value("Vertical", Gradient::DirectionType::Vertical);

    ClassBuilder<Flip, engine::BaseMeshEffect>(L, "GraphicFlipEffect")
        .Property("type", [](const Flip& e) { return e.type; }, EnumField(&Flip::type, 4, "GraphicFlipEffect.type"));
    EnumBuilder<Flip::FlipType>(L, "GraphicFlipEffect.FlipType")
        .Value("None", Flip::FlipType::None)
        .Value("Horizontal", Flip::FlipType::Horizontal)
        .Value("Vertical", Flip::FlipType::Vertical)
        .Value("HorizontalAndVertical", Flip::FlipType::HorizontalAndVertical);

    // A rectangle assigned by a script changes which widget SetNativeSize resizes; the mirroring
    // itself uses the graphic's own rectangle.
    ClassBuilder<Mirror, engine::BaseMeshEffect>(L, "GraphicMirrorEffect")
        .Property("mirrorType", [](const Mirror& e) { return e.mirrorType; },
                  EnumField(&Mirror::mirrorType, 3, "GraphicMirrorEffect.mirrorType"))
        .Property("rectTransform", [](const Mirror& e) { return e.rectTransform.Get(); },
                  [](Mirror& e, engine::RectTransform* rt) { e.rectTransform = rt; })
        .Method("SetNativeSize", &Mirror::SetNativeSize);
    EnumBuilder<Mirror::MirrorType>(L, "GraphicMirrorEffect.MirrorType")
        .Value("Horizontal", Mirror::MirrorType::Horizontal)
        .Value("Vertical", Mirror::MirrorType::Vertical)
        .Value("Quarter", Mirror::MirrorType::Quarter);

    ClassBuilder<ImageMirror, engine::BaseMeshEffect>(L, "ImageMirror")
        .Property("RectTrans", [](ImageMirror& e) { return e.RectTrans(); })
        .Method("SetNativeSize", &ImageMirror::SetNativeSize)
        .StaticProperty("AxisX", [] { return ImageMirror::AxisX; })
        .StaticProperty("AxisY", [] { return ImageMirror::AxisY; });
    // Scripts see the name as Quater here but as Quarter in GraphicMirrorEffect.MirrorType, so the
    // two are not interchangeable.
    EnumBuilder<ImageMirror::MirrorDir>(L, "ImageMirror.MirrorDir")
        .Value("Horizontal", ImageMirror::MirrorDir::Horizontal)
        .Value("Vertical", ImageMirror::MirrorDir::Vertical)
        .Value("Quater", ImageMirror::MirrorDir::Quater);
}
