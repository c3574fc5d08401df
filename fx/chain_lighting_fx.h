#pragma once
// A jagged lightning bolt from its object to a target, drawn into a line renderer of the object
// (or of an object under it) and redrawn every frame with fresh jitter from the engine's random
// stream. The number of points follows the distance (segmentFactor points per unit, at least 2,
// at most maxLength); the inner points lie on the straight line, each axis moved by up to noise.
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class LineRenderer;
}

class ChainLightingFx : public engine::Component {
public:
    static constexpr int maxLength = 15;

    engine::Vector3 targetPos;
    // When set, the end point follows it (plus offsetPos).
    engine::Ref<engine::SceneObject> targetTrans;
    engine::Vector3 offsetPos;
    float startBoltWidth = 0.15f;
    float endBoltWidth = 0.15f;
    float noise = 0.1f;
    int segmentFactor = 5;
    engine::Color color{0, 0, 1, 1};
    engine::Ref<engine::LineRenderer> lineRenderer;
    int length = 0;
    float sectionLen = 0.0f;
    engine::Vector3 dir;
    engine::Ref<engine::SceneObject> cachedTransform;

    void SetChainArg(engine::Color c, float startWidth, float endWidth, int factor, float noiseAmount);
    void SetChainTarget(engine::Vector3 position, engine::SceneObject* target, engine::Vector3 offset);
    void RenderLightning();
    void UpdateLength();

protected:
    void Start() override;
    void Update() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    // The first update always stores its point count, so a bolt whose target starts on its own
    // object still gets its two points.
    bool lengthSet_ = false;
};
