/*
 * Switches the materials under an effect to clipping shaders and hands them a panel's rectangle.
 * Begin gathers them through Take into m_materialList, derives the half extents, then writes the
 * area from CalculateArea to the whole list. ResetCliperSize works on that same list, so it
 * affects just what an earlier Begin collected.
 */
#include "fx/particle_system_clipper.h"

#include <limits>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/particle_system.h"
#include "engine/rect_transform.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"

namespace {

bool Clipped(const engine::SceneObject& o) { return o.name().find("no_cilp") == std::string::npos; }

}  // namespace

void ParticleSystemClipper::Take(const std::shared_ptr<engine::Material>& material) {
    if (!material) return;
    // Listed before the shader is looked at, so a material already on a clipping shader, or one
    // without such a variant, still receives the area values.
    m_materialList.push_back(material);
    const std::shared_ptr<engine::Shader>& shader = material->shader();
    const std::string name = shader ? shader->name() : std::string();
    // A shared material met again stops here: "FxAdd" became "FxAddClip" the first time, and no
    // second suffix is added.
    if (name.find("Clip") != std::string::npos) return;
    std::shared_ptr<engine::Shader> clip = ShaderManager::Instance()->FindShader(name + "Clip", true);
    if (!clip) return;
    // Read before the switch and written back after it, so the material keeps its draw order
    // whatever queue the new shader brings.
    const int queue = material->renderQueue();
    material->SetShader(std::move(clip));
    material->SetRenderQueue(queue);
}

void ParticleSystemClipper::Begin(engine::RectTransform* panel, bool share, float radiusFactor) {
    m_rectTrans = panel;
    engine::SceneObject* canvas = engine::SceneObject::Find("UICanvasRoot");
    if (canvas == nullptr || panel == nullptr) {
        QLog::LogWarning("ParticleSystemClipper.Begin: {0}", canvas == nullptr ? "no UICanvasRoot" : "no panel");
        return;
    }
    m_canvas = canvas;
    engine::SceneObject* self = sceneObject();
    for (auto* ps : self->GetComponentsInChildren<engine::ParticleSystem>()) {
        engine::SceneObject* o = ps->sceneObject();
        if (!Clipped(*o)) continue;
        auto* r = o->GetComponent<engine::ParticleSystemRenderer>();
        if (r == nullptr) continue;
        const auto materials = share ? r->sharedMaterials() : r->materials();
        for (const auto& m : materials) Take(m);
    }
    for (auto* r : self->GetComponentsInChildren<engine::MeshRenderer>()) {
        if (!Clipped(*r->sceneObject())) continue;
        Take(share ? r->sharedMaterial() : r->material());
    }
    m_canvasScale = canvas->localScale().x;
    const engine::Rect rect = panel->rect();
    // Must be set before CalculateArea, which reads both half extents. A width of 400 at canvas
    // scale 0.5 gives 100.
    m_halfWidth = m_canvasScale * rect.width * 0.5f;
    m_halfHeight = m_canvasScale * rect.height * 0.5f;
    if (m_materialList.empty()) return;
    const engine::Vector4 area = CalculateArea(panel->sceneObject()->localPosition());
    for (const auto& m : m_materialList) {
        m->SetVector("_Area", area);
        m->SetFloat("_AreaRadiusFactor", radiusFactor);
    }
}

engine::Vector4 ParticleSystemClipper::CalculateArea(engine::Vector3 local) const {
    engine::Vector3 lo{local.x - m_halfWidth, local.y - m_halfHeight, local.z};
    engine::Vector3 hi{local.x + m_halfWidth, local.y + m_halfHeight, local.z};
    const engine::RectTransform* panel = m_rectTrans.Get();
    const engine::SceneObject* parent = panel != nullptr ? panel->sceneObject()->parent() : nullptr;
    // Without a parent the local corners already are world corners.
    if (parent != nullptr) {
        lo = parent->TransformPoint(lo);
        hi = parent->TransformPoint(hi);
    }
    return {lo.x, lo.y, hi.x, hi.y};
}

void ParticleSystemClipper::ResetCliperSize() {
    constexpr float kMax = std::numeric_limits<float>::max();
    // The widest range a float can hold keeps the clipping shader from cutting anything.
    for (const auto& m : m_materialList) m->SetVector("_Area", {-kMax, -kMax, kMax, kMax});
}
