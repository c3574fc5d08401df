/*
 * Builds and runs a stage for showing models: a UI camera with a canvas for raw images, a model
 * camera, and a shadow camera that follows the model camera or, with a water model, renders into a
 * texture. Init creates these objects from Awake, and the other calls rely on them. The camera and
 * shadow setters store their values in fields, and AdjustCameras turns the fields into camera
 * settings, so a directly changed field takes effect at the next AdjustCameras. Models are held as
 * pointer plus id and used only while the id still matches. LateUpdate hands the shadow values to
 * the shaders.
 */
#include "model/model_preview.h"

#include <algorithm>
#include <cmath>

#include "core/common_const.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/input.h"
#include "engine/layer_mask.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"
#include "engine/rect_transform.h"
#include "engine/water_reflection.h"
#include "foundation/qlog.h"
#include "model/model_camera_bloom.h"
#include "model/model_object.h"
#include "model/reflect_op.h"
#include "resources/shader_manager.h"
#include "ui/ui_define.h"
#include "ui/ui_image.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_util.h"

using engine::Camera;
using engine::SceneObject;
using engine::Vector3;

namespace {

constexpr const char* kShadowShader = "Z9/ModelEffect/ScenePlaneShadow";

std::uint32_t ModelCameraMask() {
    return engine::LayerMask::GetMask({"Default", "TransparentFX", "Ignore_Raycast", "Water", "Terrain", "User",
                                       "Player", "Monster", "NPC", "ItemObject", "Avatar", "Effect", "AttachEffect",
                                       "SceneEffect", "SceneObjHuge", "UI_3D", "UI", "Tree", "FightingHideEffect"});
}

}  // namespace

// ---- ModelDragRotate / ModelRotateHelp ----

void ModelDragRotate::Awake() { engine::pointer_drag::Install(); }

// The turn is the axis value times the speed, with no frame time in it: a Mouse X of 0.5 at speed
// 10 passes 5 to Rotate. The vertical axis counts only with isRotateYAxis set.
void ModelDragRotate::OnPointerDrag() {
    SceneObject* o = sceneObject();
    o->Rotate(Vector3{0.0f, -1.0f, 0.0f}, engine::Input::GetAxis("Mouse X") * rotationSpeed);
    if (isRotateYAxis) o->Rotate(Vector3{1.0f, 0.0f, 0.0f}, engine::Input::GetAxis("Mouse Y") * rotationSpeed);
}

// mRotateSpeed is an amount per Update, not per second: 2 at 30 updates a second adds up to 60.
void ModelRotateHelp::Update() {
    if (mSwitch) sceneObject()->Rotate(Vector3{0.0f, 1.0f, 0.0f}, mRotateSpeed);
}

// ---- ModelPreview ----

void ModelPreview::Awake() { Init(); }

// Meant to run once, from Awake: another run would build a second tree and point the references at
// it. The shader is fetched first because AdjustCameras, called at the end, hands it to the shadow
// camera.
void ModelPreview::Init() {
    shadowShader_ = ShaderManager::Instance()->FindShader(kShadowShader, true);
    engine::DontDestroyOnLoad(sceneObject());

    SceneObject* uiRoot = SceneObject::Create("UIRoot", sceneObject());
    uiRoot->SetLocalPosition({0.0f, 20.0f, 0.0f});
    uiRoot_ = uiRoot;

    SceneObject* bg = SceneObject::Create("BackgroundCamera", uiRoot);
    Camera* uiCamera = bg->AddComponent<Camera>();
    // Clears depth but not colour, so what cameras of lower depth have drawn stays visible behind
    // the images.
    uiCamera->SetClearFlags(engine::CameraClearFlags::Depth);
    uiCamera->SetCullingMask(UI::UIDefine::UI3DLayerMask());
    uiCamera->SetOrthographic(true);
    uiCamera->SetOrthographicSize(UI::UIDefine::StandardOrthographicSize());
    uiCamera->SetNearClipPlane(0.01f);
    uiCamera->SetFarClipPlane(20.0f);
    uiCamera->useOcclusionCulling = false;
    uiCamera->allowHDR = false;
    uiCamera->allowMSAA = false;
    bg->AddComponent<engine::NoReflection>();
    backgroundCameraObject_ = bg;
    uiCamera_ = uiCamera;

    SceneObject* canvasObject = SceneObject::Create("UICanvas", uiRoot);
    canvasObject->AddComponent<engine::RectTransform>();
    // The UI camera's mask holds nothing but the UI 3D layer, so whatever is to show on this
    // canvas must be on it; MakeRawImage does the same for each image.
    UI::UIUtil::SetUILayer(canvasObject, UI::UIDefine::UI3DLayer());
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(uiCamera);
    canvas->SetPixelPerfect(false);
    // The canvas plane must lie between the UI camera's clip planes, 0.01 and 20, or the images
    // are cut away.
    canvas->SetPlaneDistance(10.0f);
    auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = UI::UIDefine::StandardResolution();
    scaler->referencePixelsPerUnit = 100.0f;
    scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
    uiCanvasObject_ = canvasObject;
    canvas_ = canvas;
    scaler_ = scaler;

    SceneObject* modelRoot = SceneObject::Create("ModelRoot", sceneObject());
    modelRoot_ = modelRoot;
    SceneObject* mc = SceneObject::Create("ModelCamera", modelRoot);
    Camera* modelCamera = mc->AddComponent<Camera>();
    modelCamera->SetClearFlags(engine::CameraClearFlags::Depth);
    modelCamera->SetCullingMask(ModelCameraMask());
    modelCamera->useOcclusionCulling = false;
    modelCamera->allowHDR = false;
    modelCamera->allowMSAA = false;
    mc->AddComponent<CameraFadeout>();
    modelCameraObject_ = mc;
    modelCamera_ = modelCamera;

    SceneObject* sc = SceneObject::Create("ModelShadowCamera", modelRoot);
    // Gets no view settings here: AdjustCameras copies them from the model camera as long as there
    // is no water model.
    shadowCamera_ = sc->AddComponent<Camera>();
    sc->AddComponent<engine::NoReflection>();
    sc->AddComponent<CameraFadeout>();

    // Both calls come last because they need the finished cameras: the first returns early if one
    // is missing, the second looks up the CameraFadeout components added above.
    AdjustCameras();
    SetCameraBorderFadeout(isModelCameraFadeoutEnabled, modelCameraFadeoutWidth);
}

engine::Canvas* ModelPreview::StageCanvas() const { return canvas_.Get(); }
ReflectOp* ModelPreview::Reflect() const { return reflectOp_.Get(); }
ModelCameraBloom* ModelPreview::Bloom() const { return modelCameraBloom_.Get(); }

// A model whose id has changed since AddModel is no longer the one that was added and is left out;
// its entry stays in the list. The id is read through the stored pointer, so a ModelObject must
// remain readable for as long as it is listed.
std::vector<ModelObject*> ModelPreview::Models() const {
    std::vector<ModelObject*> out;
    for (const Held& h : models_)
        if (h.model->GetId() == h.id) out.push_back(h.model);
    return out;
}

// Rewrites the cameras from the stored fields, so settings made directly on a camera are lost at
// the next call. Does nothing while either camera is missing.
void ModelPreview::AdjustCameras() {
    Camera* model = modelCamera_.Get();
    Camera* shadow = shadowCamera_.Get();
    if (model == nullptr || shadow == nullptr) return;
    model->SetOrthographic(modelCameraIsOrthographic);
    model->SetNearClipPlane(modelCameraNearClipPlane);
    model->SetFarClipPlane(modelCameraFarClipPlane);
    model->SetDepth(modelCameraDepth);
    model->sceneObject()->SetLocalPosition(modelCameraPosition);
    model->sceneObject()->SetLocalEulerAngles(modelCameraRotation);
    if (modelCameraIsOrthographic)
        model->SetOrthographicSize(modelCameraOrthographicSize);
    else
        model->SetFieldOfView(modelCameraFieldOfView);

    const float a = UI::UIUtil::GetScreenUIHeightToDesignHeightScale();
    // At least 1, so that a screen reporting zero size does not cause a division by zero.
    const float W = static_cast<float>(std::max(1, engine::Screen::width()));
    const float H = static_cast<float>(std::max(1, engine::Screen::height()));
    const engine::Vector2 design = UI::UIDefine::StandardResolution();
    // The viewport is a fraction of the screen, worked out from a size and an offset in design
    // units; offset 0 centres it. With a = 1, a 1920x1080 screen, a 1280x720 design, size 640x360
    // and offset (128, 72): sizeX = 640/1920 * 1.5 = 0.5, sizeY = 360/1080 * 1.5 = 0.5, k = 1.5, x
    // = 0.25 + 192/1920 = 0.35 and y = 0.25 + 108/1080 = 0.35.
    const float sizeX = (a * modelCameraUISize.x / W) * (H / design.y);
    const float sizeY = (a * modelCameraUISize.y / H) * (H / design.y);
    // One factor serves both axes, so an offset keeps its direction: the height ratio when a is at
    // least 1, else the width ratio.
    const float k = a >= 1.0f ? H / design.y : W / design.x;
    const float x = 0.5f - sizeX / 2.0f + k * modelCameraUIPosition.x / W;
    const float y = 0.5f - sizeY / 2.0f + k * modelCameraUIPosition.y / H;
    model->SetRect({x, y, sizeX, sizeY});

    // With a water model the shadow camera draws the reflection into its own texture, so it keeps
    // its settings instead of taking over the model camera's.
    if (isWaterModel_) {
        if (!shadow->targetTexture()) shadow->SetTargetTexture(CreateTextureFor(*shadow));
        shadow->SetCullingMask(engine::LayerMask::GetMask({"User", "Player", "Monster"}));
    } else {
        // Must come before the lines below: the copy replaces the mask, rect and depth, which are
        // then set for the shadow camera itself.
        shadow->CopyFrom(*model);
    }
    shadow->SetEnabled(model->enabled() && isShadowEnabled);
    if (isShadowEnabled) {
        shadow->SetRect({x - 0.000001f, y, sizeX, sizeY});
        // Replaces the mask from either branch above, so with shadows on this camera leaves out
        // the Monster layer too.
        shadow->SetCullingMask(engine::LayerMask::GetMask({"User", "Player"}));
        shadow->SetReplacementShader(shadowShader_, "");
    } else {
        // The replacement shader from an earlier call with shadows on would otherwise stay on the
        // camera.
        shadow->ResetReplacementShader();
    }
    // Lower depth draws first, so the order is images, shadow, model: a model depth of 5 gives
    // 4.998, 4.999 and 5. The depth has to stay small for this: near 100000 neighbouring floats
    // are about 0.008 apart and both offsets vanish.
    shadow->SetDepth(model->depth() - 0.001f);
    if (Camera* bg = uiCamera_.Get()) bg->SetDepth(modelCameraDepth - 0.002f);
}

// Half the camera's pixel size, rounded down and at least 1x1: 801x450 gives 400x225. The size is
// fixed at creation; a later change of the viewport does not resize the texture.
std::shared_ptr<engine::RenderTexture> ModelPreview::CreateTextureFor(const Camera& camera) {
    const int w = static_cast<int>(std::floor(static_cast<float>(camera.pixelWidth()) * 0.5f));
    const int h = static_cast<int>(std::floor(static_cast<float>(camera.pixelHeight()) * 0.5f));
    auto texture = std::make_shared<engine::RenderTexture>(std::max(1, w), std::max(1, h), 24);
    texture->SetName("ModelPreviewReflection");
    return texture;
}

// Returns null without a canvas, so callers have to check. The z of size is ignored. The list
// keeps a reference that reads null once the image is destroyed elsewhere, which the removal code
// below relies on.
UILib::RawImage* ModelPreview::MakeRawImage(std::shared_ptr<engine::Texture2D> texture, Vector3 size, Vector3 position) {
    SceneObject* parent = uiCanvasObject_.Get();
    if (parent == nullptr) return nullptr;
    SceneObject* o = SceneObject::Create("RawImage", parent);
    engine::RectTransform* rt = o->AddComponent<engine::RectTransform>();
    o->SetLocalPosition(position);
    o->SetLocalScale(Vector3::one());
    UI::UIUtil::SetUILayer(o, UI::UIDefine::UI3DLayer());
    auto* image = o->AddComponent<UILib::RawImage>();
    image->SetTexture(std::move(texture));
    rt->SetSizeDelta({size.x, size.y});
    rawImages.emplace_back(image);
    return image;
}

UILib::RawImage* ModelPreview::AddRawImage(std::shared_ptr<engine::Texture2D> texture, Vector3 size, Vector3 position) {
    return MakeRawImage(std::move(texture), size, position);
}

// The image is returned at once with a transparent texture and gets its real one when the load is
// done. The request is made in this preview's name, which is how OnDestroy can give the assets
// back. Without an image or an asset service nothing is requested and the callback is not passed
// on.
UILib::RawImage* ModelPreview::AddRawImageAsync(const std::string& directoryName, const std::string& textureName,
                                                Vector3 size, Vector3 position,
                                                engine::lua::LuaFunction onLoadedCallback) {
    QLog::Log("key-path>>>>>>>> AddRawImageAsync directory name: {0} texture name: {1}", directoryName, textureName);
    UILib::RawImage* image = MakeRawImage(UILib::RawImage::DefaultTransparentTexture(), size, position);
    // The names come from scripts: the asset service checks them as bundle paths.
    UI::UIResManager* res = UI::UIResManager::Instance();
    if (image != nullptr && res != nullptr)
        res->SetTexture(this, image, directoryName, textureName, std::move(onLoadedCallback));
    return image;
}

void ModelPreview::RemoveRawImage(UILib::RawImage* image) {
    if (image == nullptr) return;
    // Also sweeps out entries whose image is already gone. The image is destroyed below even if it
    // was not in the list, so the caller must pass a live one and drop its pointer afterwards.
    std::erase_if(rawImages, [&](const engine::Ref<UILib::RawImage>& r) { return r.Get() == image || !r.Get(); });
    engine::DestroyImmediate(image->sceneObject());
}

// On failure it logs, returns null and holds nothing. On success the model belongs to the stage:
// RemoveModel and ClearModel destroy it.
ModelObject* ModelPreview::AddModel(ModelObject* model, bool isWaterModel, float clipPlaneOffset) {
    SceneObject* root = model != nullptr ? model->GetRootObj() : nullptr;
    SceneObject* modelRoot = modelRoot_.Get();
    if (root == nullptr || modelRoot == nullptr) {
        engine::Debug::LogError("UI3dSubCamera AddModel model is null or model root object is null.");
        return nullptr;
    }
    // False keeps the local position, rotation and scale, so the model is placed relative to the
    // stage and not to where it stood before.
    root->SetParent(modelRoot, false);
    // A root that already has the component keeps its own settings.
    if (root->GetComponent<ModelDragRotate>() == nullptr) root->AddComponent<ModelDragRotate>()->rotationSpeed = modelRotateSpeed;
    // The id is taken now so that a later reuse of the same ModelObject can be told apart from
    // this model.
    models_.push_back({model, model->GetId()});
    if (!isWaterModel) return model;

    isWaterModel_ = true;
    // One ReflectOp serves the stage: a further water model takes it over with its own material
    // and clip offset. ClearModel merely disables it, hence the SetEnabled(true) below.
    if (!reflectOp_.Get()) {
        SceneObject* r = SceneObject::Create("ReflectGameObject", modelRoot);
        ReflectOp* op = r->AddComponent<ReflectOp>();
        op->targetCamera = shadowCamera_;
        op->modelCamera = modelCamera_;
        reflectObj_ = r;
        reflectOp_ = op;
    }
    ReflectOp* op = reflectOp_.Get();
    engine::Renderer* surface = model->GetSingleRender();
    op->sharedMaterial = surface != nullptr ? surface->sharedMaterial() : nullptr;
    op->clipPlaneOffset = clipPlaneOffset;
    op->SetEnabled(true);
    // Created here as well as in AdjustCameras, so the reflection has a target without waiting for
    // the next adjustment.
    if (Camera* shadow = shadowCamera_.Get(); shadow != nullptr && !shadow->targetTexture())
        shadow->SetTargetTexture(CreateTextureFor(*shadow));
    model->SetLayer(CommonConst::UI3DLayer);
    return model;
}

void ModelPreview::RemoveModel(ModelObject* model) {
    if (model == nullptr) return;
    // The id is compared too, so a ModelObject since reused for something else is not destroyed by
    // a stale call. A model that is not held here is left alone.
    auto it = std::find_if(models_.begin(), models_.end(), [&](const Held& h) { return h.model == model && h.model->GetId() == h.id; });
    if (it == models_.end()) return;
    models_.erase(it);
    model->Destroy(false);
}

// Applies to the models now held. The speed is also stored for models that AddModel takes in
// later.
void ModelPreview::SetModelRotate(bool isEnabled, float rotateSpeed, bool isRotateYAxis) {
    isModelRotateEnable = isEnabled;
    modelRotateSpeed = rotateSpeed;
    isModelRotateYAxis = isRotateYAxis;
    for (ModelObject* m : Models()) {
        SceneObject* root = m->GetRootObj();
        if (root == nullptr) continue;
        ModelDragRotate* drag = root->GetComponent<ModelDragRotate>();
        if (!isEnabled) {
            if (drag != nullptr) engine::DestroyImmediate(drag);
            continue;
        }
        if (drag == nullptr) drag = root->AddComponent<ModelDragRotate>();
        drag->rotationSpeed = rotateSpeed;
        drag->isRotateYAxis = isRotateYAxis;
    }
}

void ModelPreview::SetModelShadow(bool isEnabled, engine::Color color, engine::Vector4 lightDirection) {
    isShadowEnabled = isEnabled;
    shadowColor = color;
    const float len = std::sqrt(lightDirection.x * lightDirection.x + lightDirection.y * lightDirection.y +
                                lightDirection.z * lightDirection.z + lightDirection.w * lightDirection.w);
    // All four components count towards the length: (0, 3, 4, 0) has length 5 and becomes (0, 0.6,
    // 0.8, 0). A vector of almost no length becomes zero instead of being divided by it.
    // LateUpdate passes colour and direction on; the adjustment below is for the on/off switch.
    shadowLightDirection = len > 0.00001f ? engine::Vector4{lightDirection.x / len, lightDirection.y / len,
                                                            lightDirection.z / len, lightDirection.w / len}
                                          : engine::Vector4{0, 0, 0, 0};
    AdjustCameras();
}

// Everything is stored before the single adjustment, so the cameras never get a mix of old and new
// values. The field of view matters only in perspective mode and the orthographic size only in
// orthographic mode; the z of uiPosition and uiSize is unused.
void ModelPreview::SetCameraArguments(bool isOrthographic, float nearClipPlane, float farClipPlane, float depth,
                                      Vector3 position, Vector3 rotation, float fieldOfView, float orthographicSize,
                                      Vector3 uiPosition, Vector3 uiSize) {
    modelCameraIsOrthographic = isOrthographic;
    modelCameraNearClipPlane = nearClipPlane;
    modelCameraFarClipPlane = farClipPlane;
    modelCameraDepth = depth;
    modelCameraPosition = position;
    modelCameraRotation = rotation;
    modelCameraFieldOfView = fieldOfView;
    modelCameraOrthographicSize = orthographicSize;
    modelCameraUIPosition = uiPosition;
    modelCameraUISize = uiSize;
    AdjustCameras();
}

void ModelPreview::SetCameraBorderFadeout(bool isEnabled, float width) {
    isModelCameraFadeoutEnabled = isEnabled;
    modelCameraFadeoutWidth = width;
    // The field keeps the design width and only the components get the scaled one, so passing the
    // field in again does not scale twice. A width of 10 at scale 1.2 gives 12. The scale is read
    // now; after a change of screen size this has to be called again.
    const float scaled = width * UI::UIUtil::GetScreenUIHeightToDesignHeightScale();
    for (Camera* c : {modelCamera_.Get(), shadowCamera_.Get()}) {
        if (c == nullptr) continue;
        if (auto* fade = c->sceneObject()->GetComponent<CameraFadeout>()) {
            fade->SetEnabled(isEnabled);
            fade->fadeoutWidth = scaled;
        }
    }
}

void ModelPreview::SetCameraBloomEnabled(bool isEnabled, SceneObject* obj) {
    if (isEnabled == isModelCameraBloomEnabled) return;
    // The component is created on first need, and obj chooses its host only then; while the
    // component lives, a later obj is ignored. The flag is set after the host check, so a call
    // that found no host can simply be repeated.
    if (!modelCameraBloom_.Get()) {
        SceneObject* host = obj != nullptr ? obj : modelCameraObject_.Get();
        if (host == nullptr) return;
        modelCameraBloom_ = host->AddComponent<ModelCameraBloom>();
    }
    isModelCameraBloomEnabled = isEnabled;
    ModelCameraBloom* bloom = modelCameraBloom_.Get();
    bloom->mBloomIsOpen = isEnabled;
    bloom->SetEnabled(isEnabled);
}

// The values go straight to the bloom component and are not stored: before SetCameraBloomEnabled
// has created it, they are lost.
void ModelPreview::SetCameraBloomInfo(float intensity, float threshold, float softThreshold, float anamorphicRatio,
                                      float diffusion, engine::Color bloomAddColor, bool isFastMode, int textureWidth,
                                      int textureHeight) {
    if (ModelCameraBloom* bloom = modelCameraBloom_.Get())
        bloom->ChangeBloomInfo(intensity, threshold, softThreshold, anamorphicRatio, diffusion, bloomAddColor,
                               isFastMode, textureWidth, textureHeight);
}

void ModelPreview::ReleaseShadowTarget() {
    Camera* shadow = shadowCamera_.Get();
    if (shadow == nullptr || !shadow->targetTexture()) return;
    // This copy keeps the texture alive after the camera lets go of it, for the comparison with
    // the material's texture below.
    const std::shared_ptr<engine::RenderTexture> old = shadow->targetTexture();
    old->Release();
    shadow->SetTargetTexture(nullptr);
    // The water material would otherwise go on sampling the released texture.
    if (ReflectOp* op = reflectOp_.Get(); op != nullptr && op->sharedMaterial) {
        const int sampler = engine::Shader::PropertyToID(op->reflectionSampler);
        // Cleared only if the material still holds this very texture; one set by someone else
        // stays.
        if (op->sharedMaterial->GetAnyTexture(sampler) == old) op->sharedMaterial->SetTexture(sampler, nullptr);
    }
}

void ModelPreview::SetCameraEnabled(bool isModelCameraEnabled, bool isUICameraEnabled) {
    if (Camera* model = modelCamera_.Get()) model->SetEnabled(isModelCameraEnabled);
    if (Camera* bg = uiCamera_.Get()) bg->SetEnabled(isUICameraEnabled);
    // The texture goes on enabling as well as on disabling. With a water model the next
    // AdjustCameras creates a new one at the camera's current pixel size.
    ReleaseShadowTarget();
    // Same rule as in AdjustCameras: the shadow camera runs only when the model camera and shadows
    // are both on.
    if (Camera* shadow = shadowCamera_.Get()) shadow->SetEnabled(isModelCameraEnabled && isShadowEnabled);
    if (ModelCameraBloom* bloom = modelCameraBloom_.Get()) {
        bloom->SetEnable(isModelCameraBloomEnabled);
        bloom->SetEnabled(isModelCameraBloomEnabled);
    }
}

void ModelPreview::ClearModel() {
    std::vector<ModelObject*> live = Models();
    // The list is emptied before the models are destroyed, so a call back into the preview during
    // Destroy finds no half-destroyed models.
    models_.clear();
    for (ModelObject* m : live) m->Destroy(true);
    isWaterModel_ = false;
    if (ReflectOp* op = reflectOp_.Get()) op->SetEnabled(false);
}

void ModelPreview::ClearRawImage() {
    std::vector<engine::Ref<UILib::RawImage>> images = std::move(rawImages);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly.
    rawImages.clear();
    for (const engine::Ref<UILib::RawImage>& r : images)
        if (UILib::RawImage* image = r.Get()) engine::DestroyImmediate(image->sceneObject());
}

// Models and images go first, through their own cleanup, because their objects are children of the
// roots destroyed after them. The preview's own object stays.
void ModelPreview::Destroy() {
    ClearModel();
    ClearRawImage();
    if (SceneObject* r = uiRoot_.Get()) engine::DestroyImmediate(r);
    models_.clear();
    if (SceneObject* r = modelRoot_.Get()) engine::DestroyImmediate(r);
    rawImages.clear();
}

// Runs after the frame's Update calls, so a turn made by ModelRotateHelp is already in the matrix.
// The first live model supplies it; without one the last matrix is kept. The shader values are
// global, so with several previews the last to run wins.
void ModelPreview::LateUpdate() {
    std::vector<ModelObject*> live = Models();
    if (!live.empty())
        if (SceneObject* root = live.front()->GetRootObj()) shadowMatrix = root->worldToLocalMatrix();
    engine::Shader::SetGlobalMatrix("_World2Receiver", shadowMatrix);
    engine::Shader::SetGlobalColor("_ShadowColor", shadowColor);
    engine::Shader::SetGlobalVector("_LightDirection", shadowLightDirection);
}

// Gives back what AddRawImageAsync requested under this owner; the service may already be gone at
// shutdown, hence the check.
void ModelPreview::OnDestroy() {
    if (UI::UIResManager* res = UI::UIResManager::Instance()) res->ReturnAllRequestedAssets(this);
}

void RegisterModelPreviewComponents() {
    engine::ComponentRegistry::Register<ModelPreview>("ModelPreview");
    engine::ComponentRegistry::Register<ModelRotateHelp>("ModelRotateHelp");
    engine::ComponentRegistry::Register<ModelDragRotate>("ModelDragRotate");
    engine::ComponentRegistry::Register<ModelCameraBloom>("ModelCameraBloom");
    engine::ComponentRegistry::Register<CameraFadeout>("CameraFadeout");
}
