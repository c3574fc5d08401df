#pragma once
// The projector shadow of one chosen character: a light camera renders the character's
// silhouette into a small shadow map, and a projector throws that map onto the ground below.
// While it is off, or in circle mode, the character keeps its blob shadow. Lives on
// "ProjectShadowObj", made on first use and kept across scene changes.
#include <memory>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Camera;
class Material;
class Projector;
class RenderTexture;
class Texture2D;
}  // namespace engine
class ModelObject;

class CharacterShadow : public engine::Component {
public:
    static inline engine::Ref<engine::SceneObject> ProjectorShadowObject;

    // The component on "ProjectShadowObj", made with its object on first use.
    static CharacterShadow* CreateProjectShadow();

    float m_orthoSize = 2.0f;
    float m_farClipPlane = 10.0f;
    float m_aspect = 1.0f;
    ModelObject* m_target = nullptr;
    float m_targetForward = 0.0f;
    engine::Color m_shadowColor{0.5f, 0.5f, 0.5f, 1.0f};
    engine::Quaternion m_lightRotation{0, 0, 0, 0};
    int m_textureSize = 512;
    std::shared_ptr<engine::Texture2D> m_fadeoutTexture;
    int m_cameraCullingLayer = 0;
    int m_projectIgnoreLayers = 0;
    engine::Ref<engine::SceneObject> m_targetTransform;
    engine::Ref<engine::SceneObject> m_childTransform;
    std::shared_ptr<engine::RenderTexture> m_shadowmap;
    int m_savedPixelLightCount = 0;
    std::shared_ptr<engine::Material> m_ProjectorMaterial;
    engine::Ref<engine::Projector> m_projectCom;
    engine::Vector2 m_UVOffset{-0.01f, 0.005f};
    engine::Ref<engine::Camera> shadowCamera;
    engine::Vector3 m_lightOffset;
    bool m_isCircleShadow = false;

    void OpenShadow(ModelObject* target, float farClipPlane, int texSize, float offsetX, float offsetY, float orthoSize);
    void SetLightInfo(engine::Vector3 lightOffset, engine::Color shadowColor);
    void OpenCircleShadow(ModelObject* target);
    void CloseShadow();

    // The light camera's culling mask; -1 before the light exists.
    int ShadowCullingMask() const;
    void SetShadowCullingMask(int mask);
    // Set with the layers that receive the shadow; reads the projector's ignore mask (their
    // complement), -1 before the projector exists.
    int ProjectIgnoreLayer() const;
    void SetProjectIgnoreLayer(int receivers);

    static void SetLayerRecursive(engine::SceneObject* root, int layer, int whereLayer);

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Place();
    void Aim();
    void Size();
    float TargetHalfHeight() const;
};
