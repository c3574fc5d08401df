#pragma once
// Keeps an effect shown inside a scrolling or masked UI panel from drawing outside it: the
// materials of its particle systems and meshes are switched to their clipping shader variants
// (the shader's name followed by "Clip") and given the panel's rectangle in world units as
// "_Area". Objects whose names contain "no_cilp" are left alone.
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Material;
class RectTransform;
}  // namespace engine

class ParticleSystemClipper : public engine::Component {
public:
    engine::Ref<engine::RectTransform> m_rectTrans;
    // Every material driven so far, duplicates included; it only grows.
    std::vector<std::shared_ptr<engine::Material>> m_materialList;
    engine::Ref<engine::SceneObject> m_canvas;
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
    float m_canvasScale = 1.0f;

    // Clips to `panel`: with `share` the renderers' shared materials are switched, otherwise
    // their own copies.
    void Begin(engine::RectTransform* panel, bool share, float radiusFactor);
    // The panel's rectangle (left, bottom, right, top) in world units, from its local position.
    engine::Vector4 CalculateArea(engine::Vector3 local) const;
    // Lifts the clipping; the clipping shaders stay.
    void ResetCliperSize();

private:
    void Take(const std::shared_ptr<engine::Material>& material);
};
