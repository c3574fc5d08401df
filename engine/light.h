#pragma once
// A scene light: the values lit shaders read of it. Weather and flashes drive a scene's main light
// by writing these from their own frame callbacks.
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

class Light : public Component {
public:
    LightType type = LightType::Directional;

    float intensity() const { return intensity_; }
    // Any value is kept as it is, even one that is not a finite number: whoever drives the light
    // checks what it wrote.
    void SetIntensity(float value) { intensity_ = value; }
    Color color() const { return color_; }
    void SetColor(Color value) { color_ = value; }

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    float intensity_ = 1.0f;
    Color color_{1, 1, 1, 1};
};

// "Light" in the component registry, with the fields "type", "intensity" and "color".
void RegisterLightComponents();

}  // namespace engine
