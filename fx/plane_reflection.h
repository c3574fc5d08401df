#pragma once
// A shiny floor under the player's character. It sits on the scene's ground mesh (the object
// tagged "zudang01"): while enabled with floor materials registered, a mirror camera draws the
// layer "User" reflected about the horizontal plane at the main role's height into a square
// texture, which every registered material receives as "_ReflectionTexture". Scripts switch it
// through Util.OpenPlaneReflection; the main role's model keeps its position up to date.
#include <map>
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/object.h"

namespace engine {
class Material;
class RenderTexture;
}  // namespace engine

class PlaneReflection : public engine::Component {
public:
    // The main role's position, the reflection's centre (written by the main role's SetPosition).
    static engine::Vector3& m_TransformPosition();
    static void SetTransformPosition(engine::Vector3 position) { m_TransformPosition() = position; }
    static inline engine::Matrix4x4 reflectionMat = engine::Matrix4x4::zero();

    // The component on the "zudang01" object, added when missing; null without that object.
    static PlaneReflection* GetPlaneReflection();

    void ChangeState(bool on) { SetEnabled(on); }
    // Sizes at or below 0 are ignored; larger ones are clamped to the device's largest texture.
    // The texture is made again at the next render.
    void ChangeTextureSize(int size);
    // The first shared material of the named object's renderer, under its own name (once).
    void AddMaterial(const std::string& objectName);

    int m_TextureSize = 512;
    int m_OldReflectionTextureSize = 0;

    engine::SceneObject* reflectionCamera() const { return m_ReflectionCamera.Get(); }
    const std::shared_ptr<engine::RenderTexture>& reflectionTexture() const { return m_ReflectionTexture; }
    const std::map<std::string, std::shared_ptr<engine::Material>>& materials() const { return m_sMat; }

protected:
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ReleaseAll();

    engine::Ref<engine::SceneObject> m_ReflectionCamera;
    std::shared_ptr<engine::RenderTexture> m_ReflectionTexture;
    std::map<std::string, std::shared_ptr<engine::Material>> m_sMat;
    bool m_InsideRendering = false;
};

void RegisterPlaneReflectionComponents();
