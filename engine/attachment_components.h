#pragma once
// Components that hang on a character: a projector that throws a material onto what lies in its
// box, a weapon trail stretched between two nodes, and an outline highlight, constant or
// flashing between two colours. Headless: each keeps what a renderer would draw from, and
// "Projector", "WeaponTrail" and "OutlineHighlight" are registered for templates.
#include <memory>
#include <utility>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Projector : public Component {
public:
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    float aspectRatio = 1.0f;
    std::shared_ptr<Material> material;
    // Layer mask of what the projection leaves out.
    int ignoreLayers = 0;

    // Whether the projection reaches an object of that layer.
    bool Reaches(int layer) const { return layer < 0 || layer > 31 || (ignoreLayers & (1 << layer)) == 0; }
};

class WeaponTrail : public Component {
public:
    void SetPoints(SceneObject* start, SceneObject* end) {
        startPoint = start;
        endPoint = end;
    }
    std::shared_ptr<Material> material;
    Ref<SceneObject> startPoint;
    Ref<SceneObject> endPoint;

    // Starts a fresh trail: the samples taken before are dropped.
    void Init();
    bool IsInited() const { return inited_; }
    // Active: a sample of the blade is taken every frame.
    void SetActive(bool active);
    bool IsActive() const { return active_; }
    // The blade's start and end positions of each frame since Init, at most kMaxSamples.
    const std::vector<std::pair<Vector3, Vector3>>& Samples() const { return samples_; }
    static constexpr std::size_t kMaxSamples = 32;

protected:
    void LateUpdate() override;

private:
    bool inited_ = false;
    bool active_ = false;
    std::vector<std::pair<Vector3, Vector3>> samples_;
};

class OutlineHighlight : public Component {
public:
    void ConstantOn(Color color);
    void ConstantOff();
    void FlashingOn(Color from, Color to, float frequency);
    void FlashingOff();
    bool IsConstantOn() const { return constant_; }
    bool IsFlashing() const { return flashing_; }
    // The colour an outline pass would draw now; clear while neither is on.
    Color CurrentColor() const;
    // Takes the component off its object at the end of the frame.
    void Die();

protected:
    void Update() override;

private:
    bool constant_ = false;
    bool flashing_ = false;
    Color constantColor_{};
    Color flashFrom_{};
    Color flashTo_{};
    float frequency_ = 0.0f;
    float phase_ = 0.0f;
};

void RegisterAttachmentComponents();

}  // namespace engine
