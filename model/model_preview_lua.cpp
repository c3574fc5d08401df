/*
 * Exposes the preview stage and its helper components to Lua. One function registers five classes
 * on a Lua state, each through a ClassBuilder that names engine::Component as its base. Plain
 * fields are bound by member pointer, while getters and calls that hand over a texture or callback
 * go through small lambdas. Nothing is kept here between calls; the objects scripts work on are
 * the components themselves. The strings are the names scripts use, so renaming one breaks the
 * scripts that call it.
 */
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "model/model_camera_bloom.h"
#include "model/model_lua.h"
#include "model/model_object.h"
#include "model/model_preview.h"
#include "ui/ui_image.h"

// Both short aliases are local to this function; they only keep the member pointers below
// readable.
void BindModelPreviewLua(lua_State* L) {
    using P = ModelPreview;
    using engine::Vector3;
    // Script reaches only what is listed. Of the header's public fields, shadowMatrix, rawImages
    // and the three model rotation fields are left out, so rotation is set through SetModelRotate.
    // The three cameras are given as getters without a setter, and uiCamera is the name script
    // sees for BackgroundCamera.
    engine::lua::ClassBuilder<P, engine::Component>(L, "ModelPreview")
        .Property("modelCameraIsOrthographic", &P::modelCameraIsOrthographic)
        .Property("modelCameraNearClipPlane", &P::modelCameraNearClipPlane)
        .Property("modelCameraFarClipPlane", &P::modelCameraFarClipPlane)
        .Property("modelCameraDepth", &P::modelCameraDepth)
        .Property("modelCameraPosition", &P::modelCameraPosition)
        .Property("modelCameraRotation", &P::modelCameraRotation)
        .Property("modelCameraFieldOfView", &P::modelCameraFieldOfView)
        .Property("modelCameraOrthographicSize", &P::modelCameraOrthographicSize)
        .Property("modelCameraUIPosition", &P::modelCameraUIPosition)
        .Property("modelCameraUISize", &P::modelCameraUISize)
        .Property("isShadowEnabled", &P::isShadowEnabled)
        .Property("shadowColor", &P::shadowColor)
        .Property("shadowLightDirection", &P::shadowLightDirection)
        .Property("isModelCameraFadeoutEnabled", &P::isModelCameraFadeoutEnabled)
        .Property("modelCameraFadeoutWidth", &P::modelCameraFadeoutWidth)
        .Property("isModelCameraBloomEnabled", &P::isModelCameraBloomEnabled)
        .Property("autoAdjustAtEditor", &P::autoAdjustAtEditor)
        .Property("modelCamera", [](P& p) { return p.ModelCamera(); })
        .Property("shadowCamera", [](P& p) { return p.ShadowCamera(); })
        .Property("uiCamera", [](P& p) { return p.BackgroundCamera(); })
        .Method("GetUIRoot", [](P& p) { return p.GetUIRoot(); })
        .Method("GetModelRoot", [](P& p) { return p.GetModelRoot(); })
        .Method("AddRawImage",
                [](P& p, std::shared_ptr<engine::Texture2D> texture, Vector3 size, Vector3 position) {
                    // The lambda owns its own shared pointer, so moving it passes that share on
                    // without another reference count change.
                    return p.AddRawImage(std::move(texture), size, position);
                })
        .Method("AddRawImageAsync",
                [](P& p, const std::string& directoryName, const std::string& textureName, Vector3 size,
                   Vector3 position, engine::lua::LuaFunction onLoaded) {
                    // The callback is taken by value and moved on, so the preview receives the
                    // function handle itself and this lambda keeps no copy.
                    return p.AddRawImageAsync(directoryName, textureName, size, position, std::move(onLoaded));
                })
        .Method("RemoveRawImage", [](P& p, UILib::RawImage* image) { p.RemoveRawImage(image); })
        .Method("AddModel", [](P& p, ModelObject* model, bool isWater, float clipPlaneOffset) {
            // Hands back the pointer AddModel returns, so script should go on with that result
            // instead of assuming it equals the model it passed in.
            return p.AddModel(model, isWater, clipPlaneOffset);
        })
        .Method("RemoveModel", [](P& p, ModelObject* model) { p.RemoveModel(model); })
        .Method("SetModelRotate", &P::SetModelRotate)
        .Method("SetModelShadow", &P::SetModelShadow)
        .Method("SetCameraArguments", &P::SetCameraArguments)
        .Method("SetCameraBorderFadeout", &P::SetCameraBorderFadeout)
        .Method("SetCameraBloomEnabled",
                [](P& p, bool isEnabled, engine::SceneObject* obj) { p.SetCameraBloomEnabled(isEnabled, obj); })
        .Method("SetCameraBloomInfo", &P::SetCameraBloomInfo)
        .Method("SetCameraEnabled", &P::SetCameraEnabled)
        .Method("ClearModel", &P::ClearModel)
        .Method("ClearRawImage", &P::ClearRawImage)
        .Method("Destroy", [](P& p) { p.Destroy(); });

    // Only the two tuning fields are bound; the drag handler OnPointerDrag stays out of script's
    // reach.
    engine::lua::ClassBuilder<ModelDragRotate, engine::Component>(L, "ModelDragRotate")
        .Property("rotationSpeed", &ModelDragRotate::rotationSpeed)
        .Property("isRotateYAxis", &ModelDragRotate::isRotateYAxis);

    // Speed and switch can each be set in two ways with the same effect, since SetRotateSpeed and
    // EnableRotate only assign these two fields.
    engine::lua::ClassBuilder<ModelRotateHelp, engine::Component>(L, "ModelRotateHelp")
        .Property("mRotateSpeed", &ModelRotateHelp::mRotateSpeed)
        .Property("mSwitch", &ModelRotateHelp::mSwitch)
        .Method("SetRotateSpeed", &ModelRotateHelp::SetRotateSpeed)
        .Method("EnableRotate", &ModelRotateHelp::EnableRotate);

    using B = ModelCameraBloom;
    // These members belong to the bloom component itself. ModelPreview has its own bloom calls,
    // SetCameraBloomEnabled and SetCameraBloomInfo, bound above.
    engine::lua::ClassBuilder<B, engine::Component>(L, "ModelCameraBloom")
        .Property("mBloomIsOpen", &B::mBloomIsOpen)
        .Property("mBloomDebug", &B::mBloomDebug)
        .Property("mBloomIntensity", &B::mBloomIntensity)
        .Property("mBloomThreshold", &B::mBloomThreshold)
        .Property("mBloomDiffusion", &B::mBloomDiffusion)
        .Method("ChangeBloomInfo", &B::ChangeBloomInfo)
        .Method("SetEnable", &B::SetEnable)
        .Method("OpenBloom", &B::OpenBloom);

    // Only the width is exposed here; ModelPreview's SetCameraBorderFadeout takes an on/off flag
    // along with a width.
    engine::lua::ClassBuilder<CameraFadeout, engine::Component>(L, "CameraFadeout")
        .Property("fadeoutWidth", &CameraFadeout::fadeoutWidth);
}
