#pragma once
// The widget library's masks and its position-to-uv effect. UILib.Mask gives the UILib.Image of
// its object the default white sprite whenever it is enabled (before the engine's own enable
// step), whatever sprite the template gave it, so the mask covers its whole rectangle.
// UILib.RectMask2D sets its softness only when it changes, so the graphics below are not clipped
// again for nothing.
#include "engine/mask.h"
#include "engine/mesh_effects.h"

namespace UILib {

class Mask : public engine::Mask {
protected:
    void OnEnable() override;
};

class RectMask2D : public engine::RectMask2D {
public:
    // Integer pixels along x and y.
    void SetSoftness(int x, int y);
};

class PositionAsUV1 : public engine::PositionAsUV1 {};

}  // namespace UILib
