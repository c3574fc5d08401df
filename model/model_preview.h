#pragma once
// A small stage that shows game models inside the user interface: a background canvas for
// pictures drawn by its own camera, a model camera that draws the previewed models into a
// rectangle of the screen placed in design-resolution units, and a second camera that draws a
// flat shadow of them (or, for a model standing on water, renders its reflection into a target
// the water material samples). Built when the component is created, dismantled by Destroy.
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/object.h"
#include "engine/pointer_drag.h"
#include "resources/ui_resource_user.h"

namespace engine {
class Canvas;
class CanvasScaler;
class RenderTexture;
class Shader;
class Texture2D;
}  // namespace engine
namespace UILib {
class RawImage;
}
class ModelObject;
class ModelCameraBloom;
class ReflectOp;

// Turns a model while the pointer drags on it: about its own downward axis by "Mouse X" and,
// with isRotateYAxis, about its own right axis by "Mouse Y", rotationSpeed degrees a unit.
class ModelDragRotate : public engine::Component, public engine::PointerDragHandler {
public:
    float rotationSpeed = 3.0f;
    bool isRotateYAxis = false;

    void OnPointerDrag() override;

protected:
    void Awake() override;
};

// Turns its object about its own up axis by mRotateSpeed degrees every frame while mSwitch is on.
class ModelRotateHelp : public engine::Component {
public:
    float mRotateSpeed = 2.0f;
    bool mSwitch = true;

    void SetRotateSpeed(float speed) { mRotateSpeed = speed; }
    void EnableRotate(bool flag) { mSwitch = flag; }

protected:
    void Update() override;
};

class ModelPreview : public engine::Component, public UI::IUIResourceUser {
public:
    bool modelCameraIsOrthographic = false;
    float modelCameraNearClipPlane = 0.01f;
    float modelCameraFarClipPlane = 110.0f;
    float modelCameraDepth = 90.0f;
    engine::Vector3 modelCameraPosition{};
    engine::Vector3 modelCameraRotation{};
    float modelCameraFieldOfView = 60.0f;
    float modelCameraOrthographicSize = 2.0f;
    engine::Vector3 modelCameraUIPosition{};
    engine::Vector3 modelCameraUISize{};
    bool isShadowEnabled = true;
    engine::Color shadowColor{0.0f, 0.0f, 0.0f, 0.3f};
    engine::Matrix4x4 shadowMatrix = engine::Matrix4x4::zero();
    engine::Vector4 shadowLightDirection{0.57735026f, 0.57735026f, 0.57735026f, 0.0f};
    bool isModelCameraFadeoutEnabled = true;
    float modelCameraFadeoutWidth = 100.0f;
    bool isModelCameraBloomEnabled = false;
    bool autoAdjustAtEditor = true;
    std::vector<engine::Ref<UILib::RawImage>> rawImages;

    bool isModelRotateEnable = true;
    float modelRotateSpeed = 2.0f;
    bool isModelRotateYAxis = false;

    std::string ResourceUserIdentifier() const override { return "ModelPreview"; }

    engine::SceneObject* GetUIRoot() const { return uiRoot_.Get(); }
    engine::SceneObject* GetModelRoot() const { return modelRoot_.Get(); }
    engine::Camera* ModelCamera() const { return modelCamera_.Get(); }
    engine::Camera* ShadowCamera() const { return shadowCamera_.Get(); }
    engine::Camera* BackgroundCamera() const { return uiCamera_.Get(); }
    engine::Canvas* StageCanvas() const;
    ReflectOp* Reflect() const;
    ModelCameraBloom* Bloom() const;
    // The live models, in the order they were added.
    std::vector<ModelObject*> Models() const;
    bool IsWaterModel() const { return isWaterModel_; }

    UILib::RawImage* AddRawImage(std::shared_ptr<engine::Texture2D> texture, engine::Vector3 size, engine::Vector3 position);
    UILib::RawImage* AddRawImageAsync(const std::string& directoryName, const std::string& textureName,
                                      engine::Vector3 size, engine::Vector3 position,
                                      engine::lua::LuaFunction onLoadedCallback);
    void RemoveRawImage(UILib::RawImage* image);
    ModelObject* AddModel(ModelObject* model, bool isWaterModel, float clipPlaneOffset);
    void RemoveModel(ModelObject* model);
    void SetModelRotate(bool isEnabled, float rotateSpeed, bool isRotateYAxis);
    void SetModelShadow(bool isEnabled, engine::Color color, engine::Vector4 lightDirection);
    void SetCameraArguments(bool isOrthographic, float nearClipPlane, float farClipPlane, float depth,
                            engine::Vector3 position, engine::Vector3 rotation, float fieldOfView,
                            float orthographicSize, engine::Vector3 uiPosition, engine::Vector3 uiSize);
    void SetCameraBorderFadeout(bool isEnabled, float width);
    void SetCameraBloomEnabled(bool isEnabled, engine::SceneObject* obj);
    void SetCameraBloomInfo(float intensity, float threshold, float softThreshold, float anamorphicRatio,
                            float diffusion, engine::Color bloomAddColor, bool isFastMode, int textureWidth,
                            int textureHeight);
    void SetCameraEnabled(bool isModelCameraEnabled, bool isUICameraEnabled);
    void ClearModel();
    void ClearRawImage();
    void Destroy();

    void AdjustCameras();
    static std::shared_ptr<engine::RenderTexture> CreateTextureFor(const engine::Camera& camera);

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Held {
        ModelObject* model;
        int id;
    };

    void Init();
    void ReleaseShadowTarget();
    UILib::RawImage* MakeRawImage(std::shared_ptr<engine::Texture2D> texture, engine::Vector3 size,
                                  engine::Vector3 position);

    std::vector<Held> models_;
    engine::Ref<engine::SceneObject> uiRoot_, modelRoot_, backgroundCameraObject_, uiCanvasObject_, modelCameraObject_;
    engine::Ref<engine::Camera> uiCamera_, modelCamera_, shadowCamera_;
    engine::Ref<engine::Canvas> canvas_;
    engine::Ref<engine::CanvasScaler> scaler_;
    std::shared_ptr<engine::Shader> shadowShader_;
    engine::Ref<engine::SceneObject> reflectObj_;
    engine::Ref<ReflectOp> reflectOp_;
    bool isWaterModel_ = false;
    engine::Ref<ModelCameraBloom> modelCameraBloom_;
};

// "ModelPreview", "ModelRotateHelp", "ModelDragRotate", "ModelCameraBloom" and "CameraFadeout".
void RegisterModelPreviewComponents();
