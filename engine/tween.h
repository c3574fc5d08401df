#pragma once
// Path tweens: a scene object moved through points over a time, with an easing curve.
//
//   engine::Tween::DoPath(obj, {{0, 0, 5}, {5, 0, 5}}, 2.0f, engine::PathType::CatmullRom,
//                         engine::Ease::OutQuad, 10, [] { ... });
//
// The path starts at the object's world position when the tween starts. The object moves at an
// even speed along the path's length; the easing maps elapsed time to the share of that length.
// A tween is stepped in the frame step (scaled time) by a component it adds to the object, so it
// ends with the object.
#include <functional>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

// 0 straight segments; 1 a Catmull-Rom curve through the points; 2 cubic Bézier segments, each
// given as three points (first control, second control, end); points left over are joined by
// straight segments.
enum class PathType { Linear = 0, CatmullRom = 1, CubicBezier = 2 };

// 0 the default (OutQuad), 1 linear, then in/out/in-out triples of sine, quad, cubic, quart,
// quint, expo, circ, elastic, back and bounce (2..31), then the flash curves (32..35), which
// reach the end in four jumps shaped like the linear, in-, out- and in-out quadratic curves.
enum class Ease {
    Unset = 0, Linear = 1,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    Flash, InFlash, OutFlash, InOutFlash,
};

constexpr int kEaseCount = 36;

// The eased share for t in 0..1 (clamped); 0 at 0 and 1 at 1 for every curve.
float EaseValue(Ease ease, float t);

// The polyline a path runs along: start, then the points, with `resolution` pieces per curved
// segment (at least 1).
std::vector<Vector3> BuildPath(Vector3 start, const std::vector<Vector3>& points, PathType type, int resolution);
// The point at share s (0..1) of the polyline's length.
Vector3 PointAlong(const std::vector<Vector3>& polyline, float s);

class PathTween : public Component {
public:
    float duration = 0.0f;
    float elapsed = 0.0f;
    Ease ease = Ease::Unset;
    std::vector<Vector3> polyline;
    std::function<void()> onComplete;
    bool completed = false;

protected:
    void Update() override;
};

class Tween {
public:
    // Starts the tween now; null (nothing started) without an object or points. A duration of 0
    // or less completes at the next frame step. Another tween on the object keeps running.
    static PathTween* DoPath(SceneObject* target, std::vector<Vector3> points, float duration, PathType type,
                             Ease ease, int resolution, std::function<void()> onComplete);
    // Codes outside their range become Linear and Unset.
    static PathType PathTypeFromCode(int code);
    static Ease EaseFromCode(int code);
};

}  // namespace engine
