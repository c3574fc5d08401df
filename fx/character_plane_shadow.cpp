#include "fx/character_plane_shadow.h"

void CharacterPlaneShadow::HandlePlaneShadowCamForPostEffect(const std::shared_ptr<engine::RenderTexture>& texture) {
    engine::Camera* camera = PlaneShadowCam.Get();
    if (!OpenHandlePostEffect || camera == nullptr) return;
    // Drawn by the effect from now on, after the main camera; drawing by itself as well would
    // put the shadow on the screen a second time, outside the effect.
    camera->SetEnabled(false);
    camera->SetTargetTexture(texture);
    camera->Render();
    camera->SetTargetTexture(nullptr);
}
