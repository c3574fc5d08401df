#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/player.h"

namespace engine {

namespace {

constexpr float kEpsilon = 1e-6f;

struct Contact {
    Ref<Collider> a;
    Ref<Collider> b;
    bool seen = false;
};

struct World {
    std::vector<Collider*> colliders;  // every live collider, in creation order
    std::vector<Collider*> active;     // scratch of one step
    std::vector<Contact> contacts;
    int triggers = 0;                  // colliders that are triggers, enabled or not
};

void Step();
void Reset();

World& TheWorld() {
    static World w = [] {
        World init;
        // Registered with the world itself: the first collider or cast brings physics into the frame.
        detail::RegisterSystemStep(FramePhase::AfterFixedStep, system_order::kPhysics, &Step);
        detail::RegisterSystemReset(&Reset);
        return init;
    }();
    return w;
}

bool Usable(const Collider* c) { return c != nullptr && c->isActiveAndEnabled(); }

// Slab test of a ray against a box; entry distance in tNear and the entry axis (0..2, sign in
// axisSign). False when the ray misses or starts inside.
bool RayBox(Vector3 o, Vector3 d, Vector3 lo, Vector3 hi, float& tNear, int& axis, float& axisSign) {
    float t0 = -Physics::kInfinity, t1 = Physics::kInfinity;
    const float os[3] = {o.x, o.y, o.z};
    const float ds[3] = {d.x, d.y, d.z};
    const float los[3] = {lo.x, lo.y, lo.z};
    const float his[3] = {hi.x, hi.y, hi.z};
    axis = -1;
    axisSign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ds[i]) < kEpsilon) {
            if (os[i] < los[i] || os[i] > his[i]) return false;
            continue;
        }
        float a = (los[i] - os[i]) / ds[i];
        float b = (his[i] - os[i]) / ds[i];
        float sign = -1.0f;  // entering through the low face
        if (a > b) {
            std::swap(a, b);
            sign = 1.0f;
        }
        if (a > t0) {
            t0 = a;
            axis = i;
            axisSign = sign;
        }
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    if (t0 < 0.0f || axis < 0) return false;  // starts inside (or on) the box
    tNear = t0;
    return true;
}

// Two-sided ray-triangle test; distance along the ray in t.
bool RayTriangle(Vector3 o, Vector3 d, Vector3 v0, Vector3 v1, Vector3 v2, float& t) {
    Vector3 e1 = v1 - v0, e2 = v2 - v0;
    Vector3 p = Vector3::Cross(d, e2);
    float det = Vector3::Dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    Vector3 s = o - v0;
    float u = Vector3::Dot(s, p) * inv;
    if (u < -kEpsilon || u > 1.0f + kEpsilon) return false;
    Vector3 q = Vector3::Cross(s, e1);
    float v = Vector3::Dot(d, q) * inv;
    if (v < -kEpsilon || u + v > 1.0f + kEpsilon) return false;
    t = Vector3::Dot(e2, q) * inv;
    return t >= 0.0f;
}

// World bounds of a box given in an object's space.
Bounds OrientedBounds(const SceneObject& o, Vector3 lo, Vector3 hi) {
    Bounds b{{Physics::kInfinity, Physics::kInfinity, Physics::kInfinity},
             {-Physics::kInfinity, -Physics::kInfinity, -Physics::kInfinity}};
    for (int i = 0; i < 8; ++i) {
        Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        Vector3 w = o.TransformPoint(corner);
        b.min = {std::min(b.min.x, w.x), std::min(b.min.y, w.y), std::min(b.min.z, w.z)};
        b.max = {std::max(b.max.x, w.x), std::max(b.max.y, w.y), std::max(b.max.z, w.z)};
    }
    return b;
}

void FillHit(const SceneObject& o, const Ray& worldRay, float t, Vector3 localNormal, RaycastHit& hit) {
    hit.distance = t;
    hit.point = worldRay.GetPoint(t);
    hit.normal = (o.rotation() * localNormal).normalized();
}

}  // namespace

// ---- Collider ----

Collider::Collider() { TheWorld().colliders.push_back(this); }

Collider::~Collider() {
    World& w = TheWorld();
    std::erase(w.colliders, this);
    if (trigger_) --w.triggers;
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == trigger_) return;
    trigger_ = trigger;
    TheWorld().triggers += trigger ? 1 : -1;
}

// ---- BoxCollider ----

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const SceneObject* o = sceneObject();
    if (!o) return false;
    Quaternion inv = o->rotation().Inverse();
    Vector3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    Vector3 lo2{std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::min(lo.z, hi.z)};
    Vector3 hi2{std::max(lo.x, hi.x), std::max(lo.y, hi.y), std::max(lo.z, hi.z)};
    Vector3 lOrigin = inv * (ray.origin - o->position());
    Vector3 lDir = inv * ray.direction;
    float t = 0;
    int axis = 0;
    float sign = 0;
    if (!RayBox(lOrigin, lDir, lo2, hi2, t, axis, sign) || t > maxDistance) return false;
    Vector3 n{axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
    FillHit(*o, ray, t, n, hit);
    return true;
}

Bounds BoxCollider::bounds() const {
    Vector3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    return OrientedBounds(*sceneObject(), lo, hi);
}

// ---- PlaneCollider ----

bool PlaneCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const SceneObject* o = sceneObject();
    if (!o) return false;
    Quaternion inv = o->rotation().Inverse();
    Vector3 lOrigin = inv * (ray.origin - o->position());
    Vector3 lDir = inv * ray.direction;
    if (lDir.y > -kEpsilon || lOrigin.y < 0.0f) return false;  // parallel, or from below
    float t = -lOrigin.y / lDir.y;
    if (t > maxDistance) return false;
    Vector3 p = lOrigin + lDir * t;
    if (std::fabs(p.x) > size.x * 0.5f || std::fabs(p.z) > size.y * 0.5f) return false;
    FillHit(*o, ray, t, Vector3::up(), hit);
    return true;
}

Bounds PlaneCollider::bounds() const {
    Vector3 half{size.x * 0.5f, 0.0f, size.y * 0.5f};
    return OrientedBounds(*sceneObject(), -half, half);
}

// ---- TerrainCollider ----

bool TerrainCollider::SetHeights(int resolutionX, int resolutionZ, float cellSize, std::vector<float> heights) {
    auto refuse = [this](const std::string& why) {
        Debug::LogError("TerrainCollider: " + why + "; the collider is left empty");
        resX_ = resZ_ = 0;
        heights_.clear();
        return false;
    };
    if (resolutionX < 2 || resolutionZ < 2) return refuse("a height field needs at least 2 x 2 samples");
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize)) return refuse("the cell size must be positive");
    if (heights.size() != static_cast<std::size_t>(resolutionX) * static_cast<std::size_t>(resolutionZ))
        return refuse("expected " + std::to_string(resolutionX) + " x " + std::to_string(resolutionZ) +
                      " heights, got " + std::to_string(heights.size()));
    for (float h : heights)
        if (!std::isfinite(h)) return refuse("a height is not a finite number");
    resX_ = resolutionX;
    resZ_ = resolutionZ;
    cell_ = cellSize;
    heights_ = std::move(heights);
    auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
    minH_ = *lo;
    maxH_ = *hi;
    return true;
}

float TerrainCollider::SampleHeight(int x, int z) const {
    if (x < 0 || z < 0 || x >= resX_ || z >= resZ_) return 0.0f;
    return heights_[static_cast<std::size_t>(z) * static_cast<std::size_t>(resX_) + static_cast<std::size_t>(x)];
}

bool TerrainCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const SceneObject* o = sceneObject();
    if (!o || heights_.empty()) return false;
    Quaternion inv = o->rotation().Inverse();
    Vector3 lo{0.0f, minH_ - kEpsilon, 0.0f};
    Vector3 hi{static_cast<float>(resX_ - 1) * cell_, maxH_ + kEpsilon, static_cast<float>(resZ_ - 1) * cell_};
    Vector3 org = inv * (ray.origin - o->position());
    Vector3 dir = inv * ray.direction;

    // The part of the ray inside the field's box (a start inside counts from 0).
    float t0 = 0.0f, t1 = maxDistance;
    const float os[3] = {org.x, org.y, org.z}, ds[3] = {dir.x, dir.y, dir.z};
    const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ds[i]) < kEpsilon) {
            if (os[i] < los[i] || os[i] > his[i]) return false;
            continue;
        }
        float a = (los[i] - os[i]) / ds[i], b = (his[i] - os[i]) / ds[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }

    // Walk the cells under the ray in order; the first cell with a hit holds the nearest one.
    const int cellsX = resX_ - 1, cellsZ = resZ_ - 1;
    Vector3 start = org + dir * t0;
    int ix = std::clamp(static_cast<int>(std::floor(start.x / cell_)), 0, cellsX - 1);
    int iz = std::clamp(static_cast<int>(std::floor(start.z / cell_)), 0, cellsZ - 1);
    const int stepX = dir.x > 0 ? 1 : -1, stepZ = dir.z > 0 ? 1 : -1;
    auto firstCross = [&](float p, float d, int i) {
        if (std::fabs(d) < kEpsilon) return Physics::kInfinity;
        float edge = static_cast<float>(d > 0 ? i + 1 : i) * cell_;
        return (edge - p) / d;
    };
    float tMaxX = firstCross(org.x, dir.x, ix), tMaxZ = firstCross(org.z, dir.z, iz);
    const float tDeltaX = std::fabs(dir.x) < kEpsilon ? Physics::kInfinity : cell_ / std::fabs(dir.x);
    const float tDeltaZ = std::fabs(dir.z) < kEpsilon ? Physics::kInfinity : cell_ / std::fabs(dir.z);

    for (;;) {
        float x0 = static_cast<float>(ix) * cell_, x1 = x0 + cell_;
        float z0 = static_cast<float>(iz) * cell_, z1 = z0 + cell_;
        Vector3 v00{x0, SampleHeight(ix, iz), z0}, v10{x1, SampleHeight(ix + 1, iz), z0};
        Vector3 v01{x0, SampleHeight(ix, iz + 1), z1}, v11{x1, SampleHeight(ix + 1, iz + 1), z1};
        float best = Physics::kInfinity;
        Vector3 normal;
        float t = 0;
        if (RayTriangle(org, dir, v00, v01, v11, t) && t >= t0 - kEpsilon && t <= t1 && t < best) {
            best = t;
            normal = Vector3::Cross(v01 - v00, v11 - v00);
        }
        if (RayTriangle(org, dir, v00, v11, v10, t) && t >= t0 - kEpsilon && t <= t1 && t < best) {
            best = t;
            normal = Vector3::Cross(v11 - v00, v10 - v00);
        }
        if (best < Physics::kInfinity) {
            if (normal.y < 0) normal = -normal;
            FillHit(*o, ray, best, normal.normalized(), hit);
            return true;
        }
        float next = std::min(tMaxX, tMaxZ);
        if (next > t1) return false;
        if (tMaxX < tMaxZ) {
            ix += stepX;
            tMaxX += tDeltaX;
        } else {
            iz += stepZ;
            tMaxZ += tDeltaZ;
        }
        if (ix < 0 || iz < 0 || ix >= cellsX || iz >= cellsZ) return false;
    }
}

Bounds TerrainCollider::bounds() const {
    if (heights_.empty()) {
        Vector3 p = sceneObject()->position();
        return {p, p};
    }
    Vector3 lo{0.0f, minH_, 0.0f};
    Vector3 hi{static_cast<float>(resX_ - 1) * cell_, maxH_, static_cast<float>(resZ_ - 1) * cell_};
    return OrientedBounds(*sceneObject(), lo, hi);
}

// ---- Physics ----

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    if (!(maxDistance >= 0.0f) || ray.direction == Vector3{}) return false;
    bool found = false;
    RaycastHit best;
    best.distance = kInfinity;
    World& w = TheWorld();
    for (Collider* c : w.colliders) {
        if (!Usable(c)) continue;
        if ((LayerBit(c->sceneObject()->layer()) & layerMask) == 0) continue;
        if (c->isTrigger() && !queriesHitTriggers) continue;
        RaycastHit h;
        if (c->Raycast(ray, std::min(maxDistance, best.distance), h) && (!found || h.distance < best.distance)) {
            h.collider = c;
            best = h;
            found = true;
        }
    }
    if (found) hit = best;
    return found;
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask) {
    Vector3 d = end - start;
    float len = d.magnitude();
    if (len <= 0.0f) return false;
    return Raycast(Ray(start, d), hit, len, layerMask);
}

// ---- trigger contacts ----

namespace {

void Step() {
    World& w = TheWorld();
    if (w.triggers == 0 && w.contacts.empty()) return;

    w.active.clear();
    for (Collider* c : w.colliders)
        if (Usable(c)) w.active.push_back(c);
    for (Contact& k : w.contacts) k.seen = false;

    // New contacts are appended, so pairs found this step are told in the order they were found.
    const std::size_t known = w.contacts.size();
    const std::size_t n = w.active.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            Collider* a = w.active[i];
            Collider* b = w.active[j];
            if (!a->isTrigger() && !b->isTrigger()) continue;
            if (a->sceneObject() == b->sceneObject()) continue;
            if (!a->bounds().Intersects(b->bounds())) continue;
            auto it = std::find_if(w.contacts.begin(), w.contacts.end(), [&](const Contact& k) {
                return (k.a.Get() == a && k.b.Get() == b) || (k.a.Get() == b && k.b.Get() == a);
            });
            if (it != w.contacts.end())
                it->seen = true;
            else
                w.contacts.push_back({Ref<Collider>(a), Ref<Collider>(b), true});
        }
    }

    // Callbacks may disable or destroy colliders; each call checks both sides again.
    for (std::size_t i = 0; i < w.contacts.size(); ++i) {
        Ref<Collider> a = w.contacts[i].a, b = w.contacts[i].b;
        bool seen = w.contacts[i].seen;
        bool fresh = i >= known;
        if (!Usable(a.Get()) || !Usable(b.Get())) continue;
        if (seen && fresh) {
            detail::ComponentEvents::TriggerEnter(*a->sceneObject(), *b);
            if (Usable(a.Get()) && Usable(b.Get())) detail::ComponentEvents::TriggerEnter(*b->sceneObject(), *a);
        } else if (seen) {
            detail::ComponentEvents::TriggerStay(*a->sceneObject(), *b);
            if (Usable(a.Get()) && Usable(b.Get())) detail::ComponentEvents::TriggerStay(*b->sceneObject(), *a);
        } else {
            detail::ComponentEvents::TriggerExit(*a->sceneObject(), *b);
            if (Usable(a.Get()) && Usable(b.Get())) detail::ComponentEvents::TriggerExit(*b->sceneObject(), *a);
        }
    }
    std::erase_if(w.contacts, [](const Contact& k) { return !k.seen || !Usable(k.a.Get()) || !Usable(k.b.Get()); });
}

void Reset() { TheWorld().contacts.clear(); }

}  // namespace

}  // namespace engine
