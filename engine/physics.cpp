/*
 * Answers ray, segment and sphere queries against the live colliders and tells scene objects when
 * trigger colliders begin, keep on or cease touching. Colliders enter one shared world as they are
 * constructed and leave it as they are destroyed; queries walk that list in creation order, filter
 * by state, layer and trigger flag, then ask each collider's own shape test. Most shape tests turn
 * the ray or point into the object's rotated frame first. The trigger step runs after the fixed
 * step, compares world bounds pair by pair, and carries its contacts over to the next step to tell
 * enter, stay and exit apart.
 */
#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/clone.h"
#include "engine/player.h"

namespace engine {

namespace {

constexpr float kEpsilon = 1e-6f;

// A pair of touching colliders remembered between steps. The sides are held as Ref and looked up
// again before each use, because callbacks run while the list is being walked. `seen` is cleared
// at the start of a step and set when the pair is found again, so a pair still unseen afterwards
// has parted.
struct Contact {
    Ref<Collider> a;
    Ref<Collider> b;
    bool seen = false;
};

// `colliders` holds raw pointers, valid because the Collider constructor adds and the destructor
// removes them. `triggers` must equal the number of listed colliders whose flag is set, since the
// step uses it to decide whether there is any work.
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
    // Keeps the latest entry and the earliest exit over the three axes; the ray meets the box only
    // while entry <= exit. For a box from -1 to 1 on x, a ray from x = 5 going -1 gives a = 6 and
    // b = 4, swapped to enter at 4 through the high face, so the sign is +1 and the normal points
    // back at the ray.
    float t0 = -Physics::kInfinity, t1 = Physics::kInfinity;
    const float os[3] = {o.x, o.y, o.z};
    const float ds[3] = {d.x, d.y, d.z};
    const float los[3] = {lo.x, lo.y, lo.z};
    const float his[3] = {hi.x, hi.y, hi.z};
    axis = -1;
    axisSign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by almost zero. It either lies between
        // them, and the axis sets no limit, or it can never enter.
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
    // A box wholly behind the ray also has a negative entry and ends here.
    if (t0 < 0.0f || axis < 0) return false;  // starts inside (or on) the box
    tNear = t0;
    return true;
}

// Two-sided ray-triangle test; distance along the ray in t.
bool RayTriangle(Vector3 o, Vector3 d, Vector3 v0, Vector3 v1, Vector3 v2, float& t) {
    // Solves for the barycentric weights u and v of the hit point, then for its distance. The
    // determinant nears zero when the ray runs along the triangle's plane or the triangle has no
    // area.
    Vector3 e1 = v1 - v0, e2 = v2 - v0;
    Vector3 p = Vector3::Cross(d, e2);
    float det = Vector3::Dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    Vector3 s = o - v0;
    float u = Vector3::Dot(s, p) * inv;
    // The small slack on the weights lets a ray that runs down the edge shared by two triangles
    // hit at least one of them despite rounding.
    if (u < -kEpsilon || u > 1.0f + kEpsilon) return false;
    Vector3 q = Vector3::Cross(s, e1);
    float v = Vector3::Dot(d, q) * inv;
    if (v < -kEpsilon || u + v > 1.0f + kEpsilon) return false;
    t = Vector3::Dot(e2, q) * inv;
    return t >= 0.0f;
}

// World bounds of a box given in an object's space.
Bounds OrientedBounds(const SceneObject& o, Vector3 lo, Vector3 hi) {
    return o.localToWorldMatrix().TransformBounds(Bounds::FromMinMax(lo, hi));
}

// A box collider in its object's turned frame (origin at the object, axes its rotation) with
// the object's scale applied: corners, lowest first.
void ScaledBox(const BoxCollider& box, const SceneObject& o, Vector3& lo, Vector3& hi) {
    // A negative scale swaps the corners, hence the Min and Max afterwards. With center.x 1,
    // size.x 2 and scale.x -3, the corners 0 and 2 become 0 and -6, giving lo.x = -6 and hi.x = 0.
    const Vector3 s = o.lossyScale();
    const Vector3 a = Vector3::Scale(box.center - box.size * 0.5f, s);
    const Vector3 b = Vector3::Scale(box.center + box.size * 0.5f, s);
    lo = Vector3::Min(a, b);
    hi = Vector3::Max(a, b);
}

// The point of triangle abc nearest to p (by the triangle's regions of vertices, edges and face).
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    // The tests run from corners to edges to face, and the first that fits returns. For a =
    // (0,0,0), b = (4,0,0), c = (0,0,4) and p = (2,1,-1): d1 = 8, d2 = -4, d3 = -8, d4 = -4, so vc
    // = -64 and p falls to edge ab, at 8 / 16 of its length: (2,0,0).
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Only points over the face get here; va, vb and vc are the unscaled weights of the three
    // corners, and dividing by their sum makes them add up to 1.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The distance may come from the rotated frame, because turning and moving a ray keeps its
// lengths. The normal is only rotated, so the caller must hand over one that already allows for
// any scale.
void FillHit(const SceneObject& o, const Ray& worldRay, float t, Vector3 localNormal, RaycastHit& hit) {
    hit.distance = t;
    hit.point = worldRay.GetPoint(t);
    hit.normal = (o.rotation() * localNormal).normalized();
}

}  // namespace

// ---- Collider ----

Collider::Collider() { TheWorld().colliders.push_back(this); }

// Default test against the world bounds: clamping the centre into the box gives its nearest point.
// It can report an overlap at a corner of the bounds that a turned or rounded shape does not fill,
// which is why shapes override it. Touching counts: for bounds 0..2 on each axis, centre (3,1,1)
// and radius 1, the squared distance 1 is not above 1.
bool Collider::OverlapsSphere(Vector3 c, float radius) const {
    const Bounds b = bounds();
    const Vector3 nearest = Vector3::Min(Vector3::Max(c, b.min()), b.max());
    return (nearest - c).sqrMagnitude() <= radius * radius;
}

void Collider::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    // Goes through SetTrigger rather than the field, so that the world's trigger count includes
    // the copy.
    SetTrigger(static_cast<const Collider&>(original).isTrigger());
}

void Rigidbody::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const Rigidbody&>(original);
    isKinematic = o.isKinematic;
    useGravity = o.useGravity;
    constraints = o.constraints;
}

Collider::~Collider() {
    World& w = TheWorld();
    std::erase(w.colliders, this);
    if (trigger_) --w.triggers;
}

void Collider::SetTrigger(bool trigger) {
    // Setting the same value twice must not count twice, or `triggers` would never come back to 0.
    if (trigger == trigger_) return;
    trigger_ = trigger;
    TheWorld().triggers += trigger ? 1 : -1;
}

// ---- BoxCollider ----

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const SceneObject* o = sceneObject();
    if (!o) return false;
    Quaternion inv = o->rotation().Inverse();
    // In the turned frame lengths are world lengths, so the entry distance needs no rescaling.
    Vector3 lo2, hi2;
    ScaledBox(*this, *o, lo2, hi2);
    Vector3 lOrigin = inv * (ray.origin - o->position());
    Vector3 lDir = inv * ray.direction;
    float t = 0;
    int axis = 0;
    float sign = 0;
    if (!RayBox(lOrigin, lDir, lo2, hi2, t, axis, sign) || t > maxDistance) return false;
    // The entry axis and sign turn into the face normal: axis 1 with sign +1 is (0,1,0), the top
    // face in the object's frame.
    Vector3 n{axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
    FillHit(*o, ray, t, n, hit);
    return true;
}

Bounds BoxCollider::bounds() const {
    // The corners stay unscaled here, unlike in ScaledBox, because the object's matrix is applied
    // to them next.
    Vector3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    return OrientedBounds(*sceneObject(), lo, hi);
}

bool BoxCollider::OverlapsSphere(Vector3 c, float radius) const {
    const SceneObject* o = sceneObject();
    if (!o) return false;
    Vector3 lo, hi;
    ScaledBox(*this, *o, lo, hi);
    const Vector3 p = o->rotation().Inverse() * (c - o->position());
    const Vector3 nearest = Vector3::Min(Vector3::Max(p, lo), hi);
    return (nearest - p).sqrMagnitude() <= radius * radius;
}

void BoxCollider::CopyFrom(const Component& original, const CloneMap& map) {
    Collider::CopyFrom(original, map);
    const auto& o = static_cast<const BoxCollider&>(original);
    center = o.center;
    size = o.size;
}

// ---- PlaneCollider ----

bool PlaneCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const SceneObject* o = sceneObject();
    if (!o) return false;
    Quaternion inv = o->rotation().Inverse();
    Vector3 lOrigin = inv * (ray.origin - o->position());
    Vector3 lDir = inv * ray.direction;
    // Only rays coming down onto the upper side count. The check also keeps the division below
    // away from zero; from a height of 3 with lDir.y = -0.5 the distance is 6.
    if (lDir.y > -kEpsilon || lOrigin.y < 0.0f) return false;  // parallel, or from below
    float t = -lOrigin.y / lDir.y;
    if (t > maxDistance) return false;
    Vector3 p = lOrigin + lDir * t;
    if (std::fabs(p.x) > size.x * 0.5f || std::fabs(p.z) > size.y * 0.5f) return false;
    FillHit(*o, ray, t, Vector3::up(), hit);
    return true;
}

bool MeshCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const SceneObject* o = sceneObject();
    if (!o || !mesh_) return false;
    const std::vector<Vector3>& v = mesh_->vertices();
    const std::vector<int>& tris = mesh_->triangles();
    const Matrix4x4& toWorld = o->localToWorldMatrix();
    // `best` starts as the reach and shrinks to the nearest hit so far, so one comparison enforces
    // both limits. Vertices are moved to world space for each triangle on each cast, so the cost
    // grows with the triangle count.
    float best = maxDistance;
    bool found = false;
    Vector3 bestNormal;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        const auto a = static_cast<std::size_t>(tris[i]), b = static_cast<std::size_t>(tris[i + 1]),
                   c = static_cast<std::size_t>(tris[i + 2]);
        // Triangles naming a missing vertex are skipped; a negative index became a huge unsigned
        // value in the cast and is caught too.
        if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
        const Vector3 p0 = toWorld.MultiplyPoint3x4(v[a]);
        const Vector3 e1 = toWorld.MultiplyPoint3x4(v[b]) - p0, e2 = toWorld.MultiplyPoint3x4(v[c]) - p0;
        const Vector3 pv = Vector3::Cross(ray.direction, e2);
        const float det = Vector3::Dot(e1, pv);
        if (std::fabs(det) < kEpsilon) continue;
        const Vector3 tv = ray.origin - p0;
        const float u = Vector3::Dot(tv, pv) / det;
        if (u < 0.0f || u > 1.0f) continue;
        const Vector3 qv = Vector3::Cross(tv, e1);
        const float w = Vector3::Dot(ray.direction, qv) / det;
        if (w < 0.0f || u + w > 1.0f) continue;
        const float t = Vector3::Dot(e2, qv) / det;
        if (t < 0.0f || t > best) continue;
        best = t;
        // Both sides of a triangle can be hit, and the normal follows the order of its corners, so
        // a hit from behind reports a normal pointing away from the ray's origin.
        bestNormal = Vector3::Cross(e1, e2).normalized();
        found = true;
    }
    if (!found) return false;
    hit.distance = best;
    hit.point = ray.GetPoint(best);
    hit.normal = bestNormal;
    return true;
}

Bounds MeshCollider::bounds() const {
    if (!mesh_) return Bounds{sceneObject()->position(), Vector3::zero()};
    const Bounds& b = mesh_->bounds();
    return OrientedBounds(*sceneObject(), b.min(), b.max());
}

void MeshCollider::CopyFrom(const Component& original, const CloneMap& map) {
    Collider::CopyFrom(original, map);
    mesh_ = static_cast<const MeshCollider&>(original).mesh_;
}

Bounds PlaneCollider::bounds() const {
    Vector3 half{size.x * 0.5f, 0.0f, size.y * 0.5f};
    return OrientedBounds(*sceneObject(), -half, half);
}

bool PlaneCollider::OverlapsSphere(Vector3 c, float radius) const {
    const SceneObject* o = sceneObject();
    if (!o) return false;
    const Vector3 p = o->rotation().Inverse() * (c - o->position());
    // The nearest point lies on the rectangle at local height 0, so a sphere may touch from above
    // or below, unlike a ray. `size` must not be negative: std::clamp needs its lower bound no
    // higher than its upper one.
    const Vector3 nearest{std::clamp(p.x, -size.x * 0.5f, size.x * 0.5f), 0.0f, std::clamp(p.z, -size.y * 0.5f, size.y * 0.5f)};
    return (nearest - p).sqrMagnitude() <= radius * radius;
}

// ---- TerrainCollider ----

bool TerrainCollider::SetHeights(int resolutionX, int resolutionZ, float cellSize, std::vector<float> heights) {
    // A refusal also discards the previous field, and the empty `heights_` is what the queries
    // test before using the sizes.
    auto refuse = [this](const std::string& why) {
        Debug::LogError("TerrainCollider: " + why + "; the collider is left empty");
        resX_ = resZ_ = 0;
        heights_.clear();
        return false;
    };
    if (resolutionX < 2 || resolutionZ < 2) return refuse("a height field needs at least 2 x 2 samples");
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused as well.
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
    // The extremes are kept so that casts and bounds need not scan the samples. At least 2 x 2
    // samples are certain by now, so both iterators are valid.
    auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
    minH_ = *lo;
    maxH_ = *hi;
    return true;
}

float TerrainCollider::SampleHeight(int x, int z) const {
    // Samples lie row by row along x: with resX_ = 3, sample (1, 1) is at index 4. Anything
    // outside the field reads as height 0.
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
    // A ray entering exactly at the far edge would floor to one cell too many: with 4 cells of
    // size 2, start.x = 8 gives 4, clamped to 3.
    int ix = std::clamp(static_cast<int>(std::floor(start.x / cell_)), 0, cellsX - 1);
    int iz = std::clamp(static_cast<int>(std::floor(start.z / cell_)), 0, cellsZ - 1);
    const int stepX = dir.x > 0 ? 1 : -1, stepZ = dir.z > 0 ? 1 : -1;
    // Crossings are measured from the ray's origin, not from `start`, so they compare directly
    // with t0, t1 and the triangle distances. With cells of 2, p = 1 and d = 0.5 in cell 0, the
    // first line is met at 2 and the following one 4 later, at 6.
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
        // Each cell is two triangles split along v00-v11. OverlapsSphere uses the same split; the
        // two must agree or rays and spheres would see different ground.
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
            // The reported normal is that of the upper side, even when the ray arrives from below.
            if (normal.y < 0) normal = -normal;
            FillHit(*o, ray, best, normal.normalized(), hit);
            return true;
        }
        float next = std::min(tMaxX, tMaxZ);
        // The ray leaves its clipped span before the next grid line. A vertical ray has both
        // crossings at infinity and so ends after its single cell.
        if (next > t1) return false;
        // On a tie z steps first, and x follows on the next turn because its crossing is then the
        // smaller one.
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

bool TerrainCollider::OverlapsSphere(Vector3 c, float radius) const {
    const SceneObject* o = sceneObject();
    if (!o || heights_.empty()) return false;
    const Vector3 p = o->rotation().Inverse() * (c - o->position());
    const float r2 = radius * radius;
    // Only cells whose ground lies under the sphere can hold a point within the radius.
    const int cellsX = resX_ - 1, cellsZ = resZ_ - 1;
    // Limits are applied while the value is still a float, since converting one too large for an
    // int is undefined. NaN fails the first comparison and gives cell 0.
    const auto cellOf = [this](float v, int cells) {
        const float f = std::floor(v / cell_);
        if (!(f >= 0.0f)) return 0;
        return f >= static_cast<float>(cells - 1) ? cells - 1 : static_cast<int>(f);
    };
    // Clamping would pull a sphere beside the field onto the edge cells, so it is turned away here
    // before any triangle is tested.
    if (p.x + radius < 0.0f || p.z + radius < 0.0f || p.x - radius > static_cast<float>(cellsX) * cell_ ||
        p.z - radius > static_cast<float>(cellsZ) * cell_)
        return false;
    const int x0 = cellOf(p.x - radius, cellsX), x1 = cellOf(p.x + radius, cellsX);
    const int z0 = cellOf(p.z - radius, cellsZ), z1 = cellOf(p.z + radius, cellsZ);
    for (int iz = z0; iz <= z1; ++iz) {
        for (int ix = x0; ix <= x1; ++ix) {
            const float fx0 = static_cast<float>(ix) * cell_, fx1 = fx0 + cell_;
            const float fz0 = static_cast<float>(iz) * cell_, fz1 = fz0 + cell_;
            const Vector3 v00{fx0, SampleHeight(ix, iz), fz0}, v10{fx1, SampleHeight(ix + 1, iz), fz0};
            const Vector3 v01{fx0, SampleHeight(ix, iz + 1), fz1}, v11{fx1, SampleHeight(ix + 1, iz + 1), fz1};
            // Distance is taken to the surface alone: a sphere buried deeper than its radius does
            // not overlap.
            if ((ClosestOnTriangle(p, v00, v01, v11) - p).sqrMagnitude() <= r2) return true;
            if ((ClosestOnTriangle(p, v00, v11, v10) - p).sqrMagnitude() <= r2) return true;
        }
    }
    return false;
}

Bounds TerrainCollider::bounds() const {
    if (heights_.empty()) return Bounds(sceneObject()->position(), Vector3{});
    Vector3 lo{0.0f, minH_, 0.0f};
    Vector3 hi{static_cast<float>(resX_ - 1) * cell_, maxH_, static_cast<float>(resZ_ - 1) * cell_};
    return OrientedBounds(*sceneObject(), lo, hi);
}

// ---- Physics ----

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    // The negated comparison refuses a NaN reach along with a negative one. `hit` is written only
    // on success, so the caller's value survives a miss.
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
        // Each hit shortens the reach for the colliders after it. The strict comparison lets the
        // collider made first win when two are equally far.
        if (c->Raycast(ray, std::min(maxDistance, best.distance), h) && (!found || h.distance < best.distance)) {
            h.collider = c;
            best = h;
            found = true;
        }
    }
    if (found) hit = best;
    return found;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    if (!(maxDistance >= 0.0f) || ray.direction == Vector3{}) return hits;
    for (Collider* c : TheWorld().colliders) {
        if (!Usable(c)) continue;
        if ((LayerBit(c->sceneObject()->layer()) & layerMask) == 0) continue;
        if (c->isTrigger() && !queriesHitTriggers) continue;
        RaycastHit h;
        // The reach is not shortened here, and each collider adds at most one hit, however often
        // the ray crosses it.
        if (c->Raycast(ray, maxDistance, h)) {
            h.collider = c;
            hits.push_back(h);
        }
    }
    // Stable: colliders at the same distance keep the order they were made in.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask) {
    std::vector<Collider*> found;
    if (!std::isfinite(radius) || radius < 0.0f || !std::isfinite(position.x) || !std::isfinite(position.y) ||
        !std::isfinite(position.z))
        return found;
    for (Collider* c : TheWorld().colliders) {
        if (!Usable(c)) continue;
        if ((LayerBit(c->sceneObject()->layer()) & layerMask) == 0) continue;
        if (c->isTrigger() && !queriesHitTriggers) continue;
        if (c->OverlapsSphere(position, radius)) found.push_back(c);
    }
    return found;
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask) {
    Vector3 d = end - start;
    float len = d.magnitude();
    // Equal end points give no direction to cast along. A NaN length passes this test but is
    // refused by Raycast's own check of the distance.
    if (len <= 0.0f) return false;
    return Raycast(Ray(start, d), hit, len, layerMask);
}

// ---- trigger contacts ----

namespace {

void Step() {
    World& w = TheWorld();
    // Leftover contacts need a pass even with no triggers left: when the last trigger of a
    // touching pair becomes an ordinary collider, this step still tells the exit.
    if (w.triggers == 0 && w.contacts.empty()) return;

    w.active.clear();
    for (Collider* c : w.colliders)
        if (Usable(c)) w.active.push_back(c);
    for (Contact& k : w.contacts) k.seen = false;

    // New contacts are appended, so pairs found this step are told in the order they were found.
    const std::size_t known = w.contacts.size();
    const std::size_t n = w.active.size();
    // Every pair is visited once, n * (n - 1) / 2 of them, so 100 active colliders mean 4950
    // pairs. No callbacks run during this search, which keeps the raw pointers in `active` good
    // until it ends.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            Collider* a = w.active[i];
            Collider* b = w.active[j];
            if (!a->isTrigger() && !b->isTrigger()) continue;
            if (a->sceneObject() == b->sceneObject()) continue;
            // World bounds decide the contact, not the exact shapes, so turned boxes may count as
            // touching before their faces meet.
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
        // Copies, and an index checked against the current size, keep the loop valid should a
        // callback lead to the contacts being cleared.
        Ref<Collider> a = w.contacts[i].a, b = w.contacts[i].b;
        bool seen = w.contacts[i].seen;
        // Entries from `known` on were appended in this step. This holds only because nothing is
        // erased until the loop is over.
        bool fresh = i >= known;
        // A pair with a side destroyed or disabled gets no exit call; it is dropped below, and if
        // both sides are usable and touching later it starts again with an enter.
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

// Forgets contacts without telling any exit; pairs still touching at the next step are reported as
// entering. The collider list and trigger count stay, as they follow the colliders' own lifetimes.
void Reset() { TheWorld().contacts.clear(); }

}  // namespace

}  // namespace engine
