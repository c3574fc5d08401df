/*
 * Registers the canvas UI classes and their enums with a Lua state, pairing Lua names with C++
 * accessors. BindCanvasLua covers the canvas, its scaler and the Graphic base; BindImageLua covers
 * the two image classes, which name Graphic as their base and so repeat none of its members. Where
 * a setter is paired with a getter, a script's write takes the same path as a change made in C++.
 * No state is kept here between calls.
 */
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/canvas_renderer.h"
#include "engine/engine_lua.h"
#include "engine/image.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/rect_transform.h"

void BindCanvasLua(lua_State* L) {
    using engine::Canvas;
    using engine::CanvasScaler;
    using engine::Graphic;
    // Scripts get names only for the enumerators listed here, so one added to RenderMode in C++
    // needs its own line too.
    engine::lua::EnumBuilder<engine::RenderMode>(L, "RenderMode")
        .Value("ScreenSpaceOverlay", engine::RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", engine::RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", engine::RenderMode::WorldSpace);
    engine::lua::ClassBuilder<Canvas, engine::Component>(L, "Canvas")
        .StaticFunction("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases)
        .Property("renderMode", &Canvas::renderMode, &Canvas::SetRenderMode)
        .Property("worldCamera", &Canvas::worldCamera, [](Canvas& c, engine::Camera* cam) { c.SetWorldCamera(cam); })
        .Property("planeDistance", &Canvas::planeDistance, &Canvas::SetPlaneDistance)
        .Property("overrideSorting", &Canvas::overrideSorting, &Canvas::SetOverrideSorting)
        .Property("sortingOrder", &Canvas::sortingOrder, &Canvas::SetSortingOrder)
        .Property("sortingLayerName", &Canvas::sortingLayerName,
                  [](Canvas& c, const std::string& n) { c.SetSortingLayerName(n); })
        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
        .Property("isRootCanvas", &Canvas::isRootCanvas);
    // scaleFactor reads through ComputeScaleFactor, so a script gets a factor worked out on
    // reading, with no setter paired to it. The settable factor is the Canvas property of the same
    // name.
    engine::lua::ClassBuilder<CanvasScaler, engine::Component>(L, "CanvasScaler")
        .Property("referenceResolution", &CanvasScaler::referenceResolution)
        .Property("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit)
        .Property("scaleFactor", &CanvasScaler::ComputeScaleFactor);
    // The material setter takes its shared_ptr by value and moves it on, passing along the
    // reference it holds. defaultGraphicMaterial is given as a function, so this statement does
    // not itself fetch the material while binding.
    engine::lua::ClassBuilder<Graphic, engine::Component>(L, "Graphic")
        .Property("color", &Graphic::color, [](Graphic& g, engine::Color c) { g.SetColor(c); })
        .Property("raycastTarget", &Graphic::raycastTarget)
        .Property("rectTransform", &Graphic::rectTransform)
        .Property("canvas", &Graphic::canvas)
        .Property("canvasRenderer", &Graphic::canvasRenderer)
        .Property("depth", &Graphic::depth)
        .Property("mainTexture", &Graphic::mainTexture)
        .Property("material", &Graphic::material,
                  [](Graphic& g, std::shared_ptr<engine::Material> m) { g.SetMaterial(std::move(m)); })
        .StaticProperty("defaultGraphicMaterial", [] { return Graphic::defaultGraphicMaterial(); })
        .Method("SetNativeSize", &Graphic::SetNativeSize)
        .Method("SetVerticesDirty", [](Graphic& g) { g.SetVerticesDirty(); })
        .Method("SetMaterialDirty", [](Graphic& g) { g.SetMaterialDirty(); })
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("GetPixelAdjustedRect", &Graphic::GetPixelAdjustedRect);
}

// Both classes here build on Graphic, which BindCanvasLua registers, so a state needs both calls
// for inherited members such as color.
void BindImageLua(lua_State* L) {
    using engine::Image;
    using engine::RawImage;
    // The sprite getter is a lambda whose deduced return type is a value, so the binding receives
    // its own copy, not a reference into the image.
    engine::lua::ClassBuilder<Image, engine::Graphic>(L, "Image")
        .Property("sprite", [](Image& i) { return i.sprite(); },
                  [](Image& i, std::shared_ptr<engine::Sprite> s) { i.SetSprite(std::move(s)); })
        .Property("type", &Image::type, &Image::SetType)
        .Property("fillCenter", &Image::fillCenter, &Image::SetFillCenter)
        .Property("fillMethod", &Image::fillMethod, &Image::SetFillMethod)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Property("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise)
        .Property("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin)
        .Property("hasBorder", &Image::hasBorder)
        .Property("pixelsPerUnit", &Image::pixelsPerUnit);
    engine::lua::EnumBuilder<Image::Type>(L, "Image.Type")
        .Value("Simple", Image::Type::Simple)
        .Value("Sliced", Image::Type::Sliced)
        .Value("Tiled", Image::Type::Tiled)
        .Value("Filled", Image::Type::Filled);
    // These are the values for fillMethod; fillOrigin has no enum registered alongside them.
    engine::lua::EnumBuilder<Image::FillMethod>(L, "Image.FillMethod")
        .Value("Horizontal", Image::FillMethod::Horizontal)
        .Value("Vertical", Image::FillMethod::Vertical)
        .Value("Radial90", Image::FillMethod::Radial90)
        .Value("Radial180", Image::FillMethod::Radial180)
        .Value("Radial360", Image::FillMethod::Radial360);
    // uvRect is also read as a copy. Changing a field of the Rect a script has read leaves the
    // image as it was; assigning a whole Rect to uvRect is what reaches SetUVRect.
    engine::lua::ClassBuilder<RawImage, engine::Graphic>(L, "RawImage")
        .Property("texture", [](RawImage& r) { return r.texture(); },
                  [](RawImage& r, std::shared_ptr<engine::Texture> t) { r.SetTexture(std::move(t)); })
        .Property("uvRect", [](RawImage& r) { return r.uvRect(); }, [](RawImage& r, engine::Rect v) { r.SetUVRect(v); });
}
