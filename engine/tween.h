#pragma once
// Tweens: a value of a scene object driven over a time by an easing curve, stepped in the frame
// step (scaled time) by a component added to the object, so a tween ends with its object.
//
//   engine::Tween::DoPath(obj, {{0, 0, 5}, {5, 0, 5}}, 2.0f, engine::PathType::CatmullRom,
//                         engine::Ease::OutQuad, 10, [] { ... });
//   engine::Tween::LocalMove(obj, {120, -40, 0}, 0.3f, true, [] { ... });
//   engine::Tween::To(obj, 0.0f, 1.0f, 0.5f, engine::Ease::OutExpo, [](float v) { ... }, {});
//
// The first step runs in the frame step of the frame the tween was made in. The last step lands
// on the end value exactly and runs the completion once; the component is then destroyed. Keep
// a Ref to a tween to complete or kill it early: the Ref reads null once it has ended.
//
// Path tweens start at the object's world position when the tween starts and move at an even
// speed along the path's length; the easing maps elapsed time to the share of that length.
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

// What every tween shares: the clock, the ease, the completion, and ending early.
class Tweener : public Component {
public:
    float duration = 0.0f;
    float elapsed = 0.0f;
    Ease ease = Ease::Unset;
    std::function<void()> onComplete;

    // Until it has completed or been killed.
    bool IsPlaying() const { return !finished_; }
    // Jumps to the end value, runs the completion and ends; nothing once ended.
    void Complete();
    // Ends where it stands, without the completion; nothing once ended.
    void Kill();

protected:
    void Update() override;
    void OnDestroy() override;
    // Puts the value at the eased share (0 at the start, 1 at the end; some eases overshoot).
    virtual void Apply(float eased) = 0;

private:
    void Finish(bool runCompletion);
    bool finished_ = false;
};

class PathTween : public Tweener {
public:
    std::vector<Vector3> polyline;

protected:
    void Apply(float eased) override;
};

// A local position from where the object stood when the tween was made; with yOnly the y alone
// moves (x and z stay wherever they are at each step). With snapping every step lands on whole
// units (halves to even).
class MoveTween : public Tweener {
public:
    Vector3 from;
    Vector3 to;
    bool snapping = false;
    bool yOnly = false;

protected:
    void Apply(float eased) override;
};

// A float from one value to another, handed to the setter at every step (the start value is
// fixed when the tween is made).
class FloatTween : public Tweener {
public:
    float from = 0.0f;
    float to = 0.0f;
    std::function<void(float)> setter;

protected:
    void Apply(float eased) override;
    void OnDestroy() override;
};

class Tween {
public:
    // Starts the tween now; null (nothing started) without an object or points. A duration of 0
    // or less completes at the next frame step. Another tween on the object keeps running.
    static PathTween* DoPath(SceneObject* target, std::vector<Vector3> points, float duration, PathType type,
                             Ease ease, int resolution, std::function<void()> onComplete);
    // The object's local position to `to` (its own ease defaults to OutQuad); null without an
    // object.
    static MoveTween* LocalMove(SceneObject* target, Vector3 to, float duration, bool snapping,
                                std::function<void()> onComplete = {});
    // The local y alone to `y`.
    static MoveTween* LocalMoveY(SceneObject* target, float y, float duration, bool snapping,
                                 std::function<void()> onComplete = {});
    // from -> to over the duration on `owner`'s frame steps, the setter called at every step; null
    // without an owner or a setter.
    static FloatTween* To(SceneObject* owner, float from, float to, float duration, Ease ease,
                          std::function<void(float)> setter, std::function<void()> onComplete = {});
    // Codes outside their range become Linear and Unset.
    static PathType PathTypeFromCode(int code);
    static Ease EaseFromCode(int code);
};

}  // namespace engine
