#pragma once
// Colliders, rigid bodies, ray casts, sphere overlaps and trigger contacts.
//
// Casts and overlaps test every active and enabled collider whose object's layer is in the mask.
// A ray that starts inside a box does not hit that box; planes are hit from their upper (+y) side
// only; height fields from either side. Boxes take their object's scale; planes and height fields
// their object's position and rotation only.
//
// Rigid bodies carry their settings for the code that reads them; nothing is simulated.
//
// Trigger contacts are evaluated after the FixedUpdate calls of every fixed step, between any two
// active and enabled colliders on different objects of which at least one is a trigger and
// whose world bounds overlap: OnTriggerEnter on the first step of a contact, OnTriggerStay on
// each later step, OnTriggerExit on the first step without it. Both objects hear of it, each
// with the other's collider. A contact whose collider is disabled or destroyed ends without an
// exit call. Physics is an AfterFixedStep system of the player; contacts are forgotten when a
// player starts and when it shuts down.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/object.h"

namespace engine {

class Collider;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;  // valid until the collider is destroyed
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return trigger_; }
    void SetTrigger(bool trigger);

    // The nearest hit of `ray` within maxDistance, in world space (Physics::Raycast fills in
    // hit.collider).
    virtual bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;
    // World-space bounds.
    virtual Bounds bounds() const = 0;
    // Whether some point of the collider lies within `radius` of `center` (world space); by its
    // world bounds unless the shape knows better.
    virtual bool OverlapsSphere(Vector3 center, float radius) const;

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    bool trigger_ = false;
};

// A box in the object's space: centre and full size.
class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size = Vector3::one();

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    Bounds bounds() const override;
    bool OverlapsSphere(Vector3 center, float radius) const override;

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;
};

// A flat rectangle through the object's origin with its normal along the object's +y; size is
// the extent along x and z.
class PlaneCollider : public Collider {
public:
    Vector2 size{10.0f, 10.0f};

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    Bounds bounds() const override;
    bool OverlapsSphere(Vector3 center, float radius) const override;
};

// The triangles of a mesh in the object's space (ground meshes of a scene).
class MeshCollider : public Collider {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    Bounds bounds() const override;

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    std::shared_ptr<Mesh> mesh_;
};

// Ground from a grid of heights: resolutionX by resolutionZ samples spaced cellSize apart,
// starting at the object's origin and running along its +x and +z. Each grid cell is two
// triangles split along the diagonal from its lowest-x, lowest-z corner.
class TerrainCollider : public Collider {
public:
    // heights[z * resolutionX + x]. Fewer than 2 x 2 samples, a size mismatch or a non-positive
    // cell size is refused with a logged error and leaves the collider empty (it hits nothing).
    bool SetHeights(int resolutionX, int resolutionZ, float cellSize, std::vector<float> heights);
    int resolutionX() const { return resX_; }
    int resolutionZ() const { return resZ_; }
    float cellSize() const { return cell_; }
    // The height at grid sample (x, z); 0 outside the grid.
    float SampleHeight(int x, int z) const;

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    Bounds bounds() const override;
    // By the nearest point of the surface, over the cells under the sphere.
    bool OverlapsSphere(Vector3 center, float radius) const override;

private:
    int resX_ = 0;
    int resZ_ = 0;
    float cell_ = 1.0f;
    float minH_ = 0.0f;
    float maxH_ = 0.0f;
    std::vector<float> heights_;
};

// Which motions of a body are held still; bits, combined with |.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}

class Rigidbody : public Component {
public:
    // Moved by its object's placement only, not by forces.
    bool isKinematic = false;
    bool useGravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;
};

class Physics {
public:
    static constexpr int kAllLayers = -1;
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Whether casts hit trigger colliders.
    static inline bool queriesHitTriggers = true;

    // The nearest hit within maxDistance on the layers of layerMask.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers);
    // The first hit on the segment from start to end.
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = kDefaultRaycastLayers);
    // One hit per collider the ray meets within maxDistance, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers);
    // The colliders that reach within radius of the point, in the order they were made. A
    // negative or non-finite radius (or point) finds nothing.
    static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = kAllLayers);
    // The mask of one layer; 0 for a layer outside 0..31 (such as a layer name the project lacks).
    static int LayerBit(int layer) { return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0; }
};

}  // namespace engine
