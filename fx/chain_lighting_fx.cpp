/*
 * Rebuilds the bolt's points each frame once a line renderer is known. Start finds and prepares
 * the renderer, while the setters store their inputs and may run before or after it. Update calls
 * RenderLightning, which lets UpdateLength refresh end point, direction, point count and spacing
 * before it writes the points from those fields.
 */
#include "fx/chain_lighting_fx.h"

#include <algorithm>
#include <cmath>

#include "engine/clone.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "engine/debug.h"

void ChainLightingFx::Start() {
    engine::SceneObject* o = sceneObject();
    auto lines = engine::ComponentsInHierarchy<engine::LineRenderer>(*o, true);
    if (lines.empty()) {
        engine::Debug::LogWarning("ChainLightingFx need a lineRender on gameObject, no lineRender found!!");
        return;
    }
    engine::LineRenderer* line = lines.front();
    lineRenderer = line;
    line->SetWidth(startBoltWidth, endBoltWidth);
    line->SetColors(color, color);
    line->SetPositionCount(length);
    line->receiveShadows = false;
    // RenderLightning passes world positions, so the object's own transform, which LookAt keeps
    // turning, must not be applied to them.
    line->useWorldSpace = true;
    cachedTransform = o;
}

void ChainLightingFx::Update() {
    if (lineRenderer) RenderLightning();
}

void ChainLightingFx::SetChainArg(engine::Color c, float startWidth, float endWidth, int factor, float noiseAmount) {
    color = c;
    startBoltWidth = startWidth;
    endBoltWidth = endWidth;
    segmentFactor = factor;
    noise = noiseAmount;
    // Before Start there may be no renderer; Start then applies the stored width and colour.
    // Factor and noise are read by the next frame anyway.
    if (engine::LineRenderer* line = lineRenderer.Get()) {
        line->SetColors(color, color);
        line->SetWidth(startBoltWidth, endBoltWidth);
    }
}

void ChainLightingFx::SetChainTarget(engine::Vector3 position, engine::SceneObject* target, engine::Vector3 offset) {
    targetPos = position;
    targetTrans = target;
    offsetPos = offset;
}

void ChainLightingFx::UpdateLength() {
    engine::SceneObject* self = sceneObject();
    // A live target overwrites the stored point each frame; once the reference yields null, the
    // last point stays as the end.
    if (engine::SceneObject* t = targetTrans.Get()) targetPos = t->position() + offsetPos;
    const engine::Vector3 from = self->position();
    const engine::Vector3 d = targetPos - from;
    const double distance = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                                      static_cast<double>(d.z) * d.z);
    dir = distance < 0.00001 ? engine::Vector3{} : d * static_cast<float>(1.0 / distance);
    // Halves go to the even neighbour (the default rounding mode).
    const double points = std::nearbyint(distance * segmentFactor);
    // Clamping as a double keeps the cast within int range. With factor 5, a distance of 2 gives
    // 10 points spaced 2/9 apart, and a distance of 10 gives 50, cut to 15 below.
    const int n = std::isfinite(points) ? static_cast<int>(std::clamp(points, -1e9, 1e9)) : maxLength;
    if (lengthSet_ && n == length) return;
    lengthSet_ = true;
    // The lower bound of two also keeps the divisor length - 1 above zero.
    length = std::clamp(n, 2, maxLength);
    if (engine::LineRenderer* line = lineRenderer.Get()) line->SetPositionCount(length);
    sectionLen = static_cast<float>(distance / (length - 1));
}

void ChainLightingFx::RenderLightning() {
    UpdateLength();
    engine::SceneObject* self = sceneObject();
    self->LookAt(targetPos);
    engine::LineRenderer* line = lineRenderer.Get();
    if (line == nullptr) return;
    const engine::Vector3 from = self->position();
    for (int i = 0; i < length; ++i) {
        engine::Vector3 p;
        // Both ends stay free of jitter, so the bolt meets its object and its target exactly.
        if (i == 0) {
            p = from;
        } else if (i == length - 1) {
            p = targetPos;
        } else {
            p = from + dir * (static_cast<float>(i) * sectionLen);
            p.x += engine::Random::Range(-noise, noise);
            p.y += engine::Random::Range(-noise, noise);
            p.z += engine::Random::Range(-noise, noise);
        }
        line->SetPosition(i, p);
    }
}

void ChainLightingFx::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const ChainLightingFx&>(original);
    targetPos = o.targetPos;
    // References go through the map instead of being copied directly. Length and spacing are left
    // out: lengthSet_ is not copied either, so the first UpdateLength of a new copy computes them.
    targetTrans = map.Map(o.targetTrans.Get());
    offsetPos = o.offsetPos;
    startBoltWidth = o.startBoltWidth;
    endBoltWidth = o.endBoltWidth;
    noise = o.noise;
    segmentFactor = o.segmentFactor;
    color = o.color;
    lineRenderer = map.Map(o.lineRenderer.Get());
}
