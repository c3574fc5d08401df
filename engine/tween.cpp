/*
 * Runs values along easing curves as components on scene objects. The Tween functions add a
 * component and fill in its fields; from then on Tweener::Update adds up scaled time, turns it
 * into a share of the duration, bends that share with EaseValue and hands it to the subclass's
 * Apply. Paths are flattened to a polyline once, at the start, and PointAlong then finds a
 * position by length. Every ending the tween makes itself goes through Finish, and the finished_
 * flag keeps it from ending twice.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Sets how far the back curves overshoot. InBack at t = 0.5 gives 0.25 * (2.70158 * 0.5 -
// 1.70158), about -0.088, so the value first moves away from its target.
constexpr float kBack = 1.70158f;

// Four parabolas that meet at height 1, each shallower than the one before. At the first border, t
// = 1 / 2.75, the first piece gives 7.5625 / 7.5625 = 1 and the second gives 0.25 + 0.75 = 1. The
// added constants are the low points of the later bounces, so changing one alone makes the curve
// jump.
float BounceOut(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Rounds down to a quarter: 0.6 becomes floor(2.4) / 4 = 0.5. Inputs below 1 reach 0.75 at most,
// so the fourth jump comes from EaseValue returning 1 at the end.
float Steps(float v) {
    constexpr float kJumps = 4.0f;
    return std::floor(v * kJumps) / kJumps;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The ends are returned exactly because several formulas miss them: InExpo at 0 would give
    // 2^-10, about 0.001, and OutExpo at 1 would give about 0.999.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Unset:
        case Ease::OutQuad: return t * (2.0f - t);
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine: return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InQuad: return t * t;
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: { float u = t - 1.0f; return u * u * u + 1.0f; }
        // The base t - 1 is negative here. pow accepts that only because the exponent is a whole
        // number; a fractional one would give NaN.
        case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f + 4.0f * std::pow(t - 1.0f, 3.0f);
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1.0f - std::pow(t - 1.0f, 4.0f);
        case Ease::InOutQuart: return t < 0.5f ? 8.0f * std::pow(t, 4.0f) : 1.0f - 8.0f * std::pow(t - 1.0f, 4.0f);
        case Ease::InQuint: return std::pow(t, 5.0f);
        case Ease::OutQuint: return 1.0f + std::pow(t - 1.0f, 5.0f);
        case Ease::InOutQuint: return t < 0.5f ? 16.0f * std::pow(t, 5.0f) : 1.0f + 16.0f * std::pow(t - 1.0f, 5.0f);
        case Ease::InExpo: return std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f) : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t))
                            : 0.5f * (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f);
        case Ease::InElastic:
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * (2.0f * kPi / 3.0f));
        case Ease::OutElastic:
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
        case Ease::InOutElastic: {
            const float c = 2.0f * kPi / 4.5f;
            return t < 0.5f ? -0.5f * std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c)
                            : 0.5f * std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c) + 1.0f;
        }
        case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
        case Ease::OutBack: { float u = t - 1.0f; return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f; }
        case Ease::InOutBack: {
            const float c = kBack * 1.525f;
            return t < 0.5f ? 0.5f * (std::pow(2.0f * t, 2.0f) * ((c + 1.0f) * 2.0f * t - c))
                            : 0.5f * (std::pow(2.0f * t - 2.0f, 2.0f) * ((c + 1.0f) * (2.0f * t - 2.0f) + c) + 2.0f);
        }
        // The in-bounce is the out-bounce turned around in both time and value. InOutBounce
        // squeezes one of each into half the time and half the height, meeting at 0.5.
        case Ease::InBounce: return 1.0f - BounceOut(1.0f - t);
        case Ease::OutBounce: return BounceOut(t);
        case Ease::InOutBounce: return t < 0.5f ? 0.5f * (1.0f - BounceOut(1.0f - 2.0f * t)) : 0.5f * (1.0f + BounceOut(2.0f * t - 1.0f));
        case Ease::Flash: return Steps(t);
        // The curve is applied before the rounding, so it moves the moments of the jumps and not
        // their heights. InFlash first leaves 0 at t = 0.5, where t * t reaches 0.25, while Flash
        // does so at t = 0.25.
        case Ease::InFlash: return Steps(t * t);
        case Ease::OutFlash: return Steps(t * (2.0f - t));
        case Ease::InOutFlash: return Steps(t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t);
    }
    // Reached only by a value that is not one of the enumerators, which then behaves as linear.
    return t;
}

// The result begins with the start point. With two points and a resolution of 10, a Catmull-Rom
// path has two segments and 1 + 2 * 10 = 21 points.
std::vector<Vector3> BuildPath(Vector3 start, const std::vector<Vector3>& points, PathType type, int resolution) {
    resolution = std::max(resolution, 1);
    std::vector<Vector3> all;
    all.reserve(points.size() + 1);
    all.push_back(start);
    all.insert(all.end(), points.begin(), points.end());
    if (type == PathType::Linear || all.size() < 2) return all;

    std::vector<Vector3> out{all.front()};
    if (type == PathType::CatmullRom) {
        // The ends are mirrored so the curve passes through the first and last points.
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
            const Vector3 p1 = all[i], p2 = all[i + 1];
            const Vector3 p0 = i > 0 ? all[i - 1] : p1 - (p2 - p1);
            const Vector3 p3 = i + 2 < all.size() ? all[i + 2] : p2 + (p2 - p1);
            // Counting starts at 1 because the segment's first point is already in the output. At
            // k = resolution, t is 1 and the formula reduces to p2, so neighbouring segments join.
            for (int k = 1; k <= resolution; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(resolution);
                const float t2 = t * t, t3 = t2 * t;
                out.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                               (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                              0.5f);
            }
        }
        return out;
    }
    // Index 0 is the start point, so control points begin at 1. Seven points make eight entries:
    // segments are taken at i = 1 and i = 4, and entry 7 is left for the straight-line loop. With
    // fewer than three points no curve is built at all.
    std::size_t i = 1;
    for (; i + 2 < all.size(); i += 3) {
        const Vector3 p0 = out.back(), c1 = all[i], c2 = all[i + 1], p3 = all[i + 2];
        for (int k = 1; k <= resolution; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(resolution);
            const float u = 1.0f - t;
            out.push_back(p0 * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + p3 * (t * t * t));
        }
    }
    for (; i < all.size(); ++i) out.push_back(all[i]);
    return out;
}

// Walks the segments, using up the wanted length. For segments of length 3 and 1, s = 0.9 wants
// 3.6; the first takes 3, leaving a point 0.6 of the way along the second. As s is clamped, an
// overshooting ease rests at the path's end instead of passing it.
Vector3 PointAlong(const std::vector<Vector3>& polyline, float s) {
    if (polyline.empty()) return {};
    if (polyline.size() == 1) return polyline.front();
    float total = 0.0f;
    for (std::size_t i = 1; i < polyline.size(); ++i) total += Vector3::Distance(polyline[i - 1], polyline[i]);
    if (total <= 0.0f) return polyline.back();
    float want = std::clamp(s, 0.0f, 1.0f) * total;
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        const float len = Vector3::Distance(polyline[i - 1], polyline[i]);
        // The length test skips repeated points, which would otherwise divide zero by zero when s
        // is 0.
        if (want <= len && len > 0.0f) return polyline[i - 1] + (polyline[i] - polyline[i - 1]) * (want / len);
        want -= len;
    }
    // Reached when rounding leaves a tiny remainder after the last segment.
    return polyline.back();
}

void Tweener::Update() {
    if (finished_) return;
    elapsed += static_cast<float>(Time::deltaTime());
    // A duration of zero or less counts as complete at once, which also avoids the division.
    // Otherwise 0.25 s of 0.5 s is a share of 0.5, which OutQuad turns into 0.75.
    const float share = duration > 0.0f ? std::min(elapsed / duration, 1.0f) : 1.0f;
    Apply(EaseValue(ease, share));
    // The setter may have ended the tween itself.
    if (share >= 1.0f && !finished_) Finish(true);
}

void Tweener::Complete() {
    if (finished_) return;
    Apply(1.0f);
    if (!finished_) Finish(true);
}

void Tweener::Kill() {
    if (!finished_) Finish(false);
}

// The order matters. The flag goes up first, so a Complete or Kill called from the completion does
// nothing. The callback is moved into a local because OnDestroy clears the member. It runs last,
// and no member is touched after it.
void Tweener::Finish(bool runCompletion) {
    finished_ = true;
    std::function<void()> done = std::move(onComplete);
    onComplete = nullptr;
    Destroy(this);
    if (runCompletion && done) done();
}

void Tweener::OnDestroy() {
    // An object destroyed under a running tween ends it without its completion.
    finished_ = true;
    onComplete = nullptr;
}

void PathTween::Apply(float eased) { sceneObject()->SetPosition(PointAlong(polyline, eased)); }

namespace {

// nearbyint follows the current rounding mode; in the default one 2.5 becomes 2 and 3.5 becomes 4.
float Snap(float v) { return std::nearbyint(v); }

}  // namespace

void MoveTween::Apply(float eased) {
    SceneObject* o = sceneObject();
    Vector3 p = from + (to - from) * eased;
    if (snapping) p = {Snap(p.x), Snap(p.y), Snap(p.z)};
    // x and z are read back from the object at each step, so other code can move them while this
    // tween runs.
    if (yOnly) {
        Vector3 now = o->localPosition();
        now.y = p.y;
        p = now;
    }
    o->SetLocalPosition(p);
}

// The share is not clamped: going from 0 to 10, an eased share of 1.09 hands the setter 10.9.
void FloatTween::Apply(float eased) {
    if (setter) setter(from + (to - from) * eased);
}

void FloatTween::OnDestroy() {
    Tweener::OnDestroy();
    setter = nullptr;
}

PathTween* Tween::DoPath(SceneObject* target, std::vector<Vector3> points, float duration, PathType type, Ease ease,
                         int resolution, std::function<void()> onComplete) {
    if (target == nullptr || points.empty()) return nullptr;
    PathTween* tween = target->AddComponent<PathTween>();
    if (tween == nullptr) return nullptr;
    tween->duration = duration;
    tween->ease = ease;
    // The path is fixed here from the object's present world position; moving the object later
    // does not shift it.
    tween->polyline = BuildPath(target->position(), points, type, resolution);
    tween->onComplete = std::move(onComplete);
    return tween;
}

MoveTween* Tween::LocalMove(SceneObject* target, Vector3 to, float duration, bool snapping,
                            std::function<void()> onComplete) {
    if (target == nullptr) return nullptr;
    MoveTween* tween = target->AddComponent<MoveTween>();
    if (tween == nullptr) return nullptr;
    tween->duration = duration;
    // The ease is left Unset, which EaseValue treats as OutQuad; a caller can set another on the
    // returned tween.
    tween->from = target->localPosition();
    tween->to = to;
    tween->snapping = snapping;
    tween->onComplete = std::move(onComplete);
    return tween;
}

MoveTween* Tween::LocalMoveY(SceneObject* target, float y, float duration, bool snapping,
                             std::function<void()> onComplete) {
    if (target == nullptr) return nullptr;
    Vector3 to = target->localPosition();
    to.y = y;
    MoveTween* tween = LocalMove(target, to, duration, snapping, std::move(onComplete));
    if (tween != nullptr) tween->yOnly = true;
    return tween;
}

FloatTween* Tween::To(SceneObject* owner, float from, float to, float duration, Ease ease,
                      std::function<void(float)> setter, std::function<void()> onComplete) {
    if (owner == nullptr || !setter) return nullptr;
    FloatTween* tween = owner->AddComponent<FloatTween>();
    if (tween == nullptr) return nullptr;
    tween->duration = duration;
    tween->ease = ease;
    tween->from = from;
    tween->to = to;
    tween->setter = std::move(setter);
    tween->onComplete = std::move(onComplete);
    return tween;
}

// The cast relies on the enumerators being numbered 0 to 2 without gaps; 3 or -1 gives Linear.
// EaseFromCode relies likewise on kEaseCount, so a new ease must raise that count.
PathType Tween::PathTypeFromCode(int code) {
    return code >= 0 && code <= 2 ? static_cast<PathType>(code) : PathType::Linear;
}

Ease Tween::EaseFromCode(int code) { return code >= 0 && code < kEaseCount ? static_cast<Ease>(code) : Ease::Unset; }

}  // namespace engine
