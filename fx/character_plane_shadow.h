#pragma once
// The plane shadow of the chosen character: a second camera that follows the main camera and
// draws the shadow-casting layers flattened onto the ground (through the stencil buffer) with a
// replacement shader. Screen effects that make the main camera draw into a texture of their own
// have that camera draw into the same texture, so the shadow still shows under the effect.
// Lives on "planeShadowCamera", made on first use and kept across scene changes.
#include <memory>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render_texture.h"

class ModelObject;

class CharacterPlaneShadow : public engine::Component {
public:
    static inline engine::Ref<engine::SceneObject> planeShadowObject;
    static inline int World2ReceiverId = -1;
    // The plane-shadow camera, while it exists.
    static inline engine::Ref<engine::Camera> PlaneShadowCam;
    // Whether the shadow camera is handed to the screen effects (on from the start).
    static inline bool OpenHandlePostEffect = true;
    // The plane shadow is on: targets it draws into need a stencil buffer (24-bit depth).
    static inline bool EnabledShadow = false;

    ModelObject* mTargetModeldata = nullptr;
    engine::Vector4 mLightDir;
    engine::Color mShadowColor;
    bool OpenDebug = false;

    // The component on "planeShadowCamera", made with its object on first use.
    static CharacterPlaneShadow* CreatePlaneShadow();
    // The camera while its object is active and it is enabled; else null.
    static engine::Camera* GetPlaneShadowCamera();
    static bool GetOpenPlaneShadow() { return EnabledShadow; }

    // False, changing nothing, on a device without a stencil buffer.
    bool OpenPlaneShadow(bool enable, engine::Color shadowColor, engine::Vector4 lightDir, int layer, ModelObject* model);
    void ResetLightColor(bool enable);

    // When handing is on and the camera exists: the camera stops drawing by itself and draws
    // once into `texture`, then back to its own target.
    static void HandlePlaneShadowCamForPostEffect(const std::shared_ptr<engine::RenderTexture>& texture);

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void WriteLight();
};
