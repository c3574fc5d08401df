#pragma once
// The plane shadow of the chosen character: a second camera that follows the main camera and
// draws the shadow-casting layers flattened onto the ground. Screen effects that make the main
// camera draw into a texture of their own have that camera draw into the same texture, so the
// shadow still shows under the effect.
//
// Until the shadow itself is opened nothing here is set: no camera, shadow off, and the hand-off
// does nothing.
#include <memory>

#include "engine/camera.h"
#include "engine/object.h"
#include "engine/render_texture.h"

class CharacterPlaneShadow : public engine::Component {
public:
    // The plane-shadow camera, while it exists.
    static inline engine::Ref<engine::Camera> PlaneShadowCam;
    // Whether the shadow camera is handed to the screen effects (on from the start).
    static inline bool OpenHandlePostEffect = true;
    // The plane shadow is on: targets it draws into need a stencil buffer (24-bit depth).
    static inline bool EnabledShadow = false;

    // When handing is on and the camera exists: the camera stops drawing by itself and draws
    // once into `texture`, then back to its own target.
    static void HandlePlaneShadowCamForPostEffect(const std::shared_ptr<engine::RenderTexture>& texture);
};
