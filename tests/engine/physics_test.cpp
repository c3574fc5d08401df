// Camera rays and projection, ray casts and sphere overlaps against boxes, planes and height
// fields, rigid bodies, trigger contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/clone.h"
#include "engine/model_components.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/time.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { Screen::SetSize(1280, 720); }
    void TearDown() override { player.Shutdown(); }

    template <class C>
    C* Make(const char* name, Vector3 pos, int layer = 0) {
        SceneObject* o = SceneObject::Create(name);
        o->SetPosition(pos);
        o->SetLayer(layer);
        return o->AddComponent<C>();
    }

    LogCapture log;
    Player player;
};

TEST_F(PhysicsTest, CameraRaysAndProjectionAreInverse) {
    Camera* cam = Make<Camera>("cam", {3, 20, -4});
    cam->sceneObject()->SetRotation(Quaternion::Euler(90, 0, 0));  // looking straight down
    Ray centre = cam->ScreenPointToRay({640, 360, 0});
    ExpectNear(centre.direction, {0, -1, 0});
    ExpectNear(centre.origin, {3, 20 - cam->nearClipPlane(), -4});
    // Screen right is world +x, screen up is world +z.
    Ray right = cam->ScreenPointToRay({1280, 360, 0});
    EXPECT_GT(right.direction.x, 0.1f);
    Ray up = cam->ScreenPointToRay({640, 720, 0});
    EXPECT_GT(up.direction.z, 0.1f);
    // At the top edge the ray leaves at half the field of view.
    EXPECT_NEAR(std::acos(Vector3::Dot(up.direction, centre.direction)), 30.0f * Quaternion::kDegToRad, 1e-4f);

    const Vector3 screens[] = {{0, 0, 0}, {1280, 720, 0}, {100, 650, 0}, {640, 360, 0}};
    for (Vector3 s : screens) {
        Vector3 world = cam->ScreenPointToRay(s).GetPoint(12.5f);
        Vector3 back = cam->WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, s.x, 1e-2f);
        EXPECT_NEAR(back.y, s.y, 1e-2f);
        EXPECT_GT(back.z, 0.0f);
    }
    Vector3 below = cam->WorldToScreenPoint({3, 0, -4});
    ExpectNear(below, {640, 360, 20});
    EXPECT_LT(cam->WorldToScreenPoint({3, 30, -4}).z, 0.0f);  // behind the camera
}

TEST_F(PhysicsTest, RaycastFindsTheNearestBoxOnTheMaskedLayers) {
    auto* near = Make<BoxCollider>("near", {0, 0, 10}, 8);
    auto* far = Make<BoxCollider>("far", {0, 0, 20}, 9);
    far->size = {4, 4, 4};
    Ray ray({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);
    ExpectNear(hit.point, {0, 0, 9.5f});
    ExpectNear(hit.normal, {0, 0, -1});

    ASSERT_TRUE(Physics::Raycast(ray, hit, 100.0f, Physics::LayerBit(9)));
    EXPECT_EQ(hit.collider, far);
    EXPECT_FLOAT_EQ(hit.distance, 18.0f);
    EXPECT_FALSE(Physics::Raycast(ray, hit, 9.0f));                          // too short
    EXPECT_FALSE(Physics::Raycast(ray, hit, 100.0f, Physics::LayerBit(3)));  // no collider there
    EXPECT_EQ(Physics::LayerBit(-1), 0);
    EXPECT_EQ(Physics::LayerBit(32), 0);

    // Disabled or inactive colliders and rays starting inside a box see nothing of it.
    near->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, far);
    far->sceneObject()->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(ray, hit));
    near->SetEnabled(true);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 10}, {0, 0, 1}), hit));

    // Triggers are hit unless queries skip them.
    near->SetTrigger(true);
    EXPECT_TRUE(Physics::Raycast(ray, hit));
    Physics::queriesHitTriggers = false;
    EXPECT_FALSE(Physics::Raycast(ray, hit));
    Physics::queriesHitTriggers = true;
}

TEST_F(PhysicsTest, ARotatedBoxIsHitOnItsOwnFaces) {
    auto* box = Make<BoxCollider>("box", {0, 0, 10});
    box->size = {2, 2, 2};
    box->sceneObject()->SetRotation(Quaternion::AngleAxis(45, Vector3::up()));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(2.0f), 1e-4f);  // the edge points at the ray
    RaycastHit line;
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 8}, line));
    ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 20}, line));
    EXPECT_NEAR(line.distance, hit.distance, 1e-5f);
    EXPECT_FALSE(Physics::Linecast({1, 1, 1}, {1, 1, 1}, line));
}

TEST_F(PhysicsTest, PlanesAreHitFromAboveWithinTheirSize) {
    auto* plane = Make<PlaneCollider>("ground", {0, 2, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({1, 10, 1}, {0, -1, 0}), hit));
    ExpectNear(hit.point, {1, 2, 1});
    ExpectNear(hit.normal, {0, 1, 0});
    EXPECT_FALSE(Physics::Raycast(Ray({1, -10, 1}, {0, 1, 0}), hit));  // from below
    EXPECT_FALSE(Physics::Raycast(Ray({6, 10, 0}, {0, -1, 0}), hit));  // beyond 5 of 10
    EXPECT_FALSE(Physics::Raycast(Ray({0, 10, 0}, {1, 0, 0}), hit));   // parallel
    plane->size = {20, 20};
    EXPECT_TRUE(Physics::Raycast(Ray({6, 10, 0}, {0, -1, 0}), hit));
}

TEST_F(PhysicsTest, MeshCollidersAreHitOnTheirOwnTriangles) {
    auto* collider = Make<MeshCollider>("ground", {0, 1, 0});
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit));  // no mesh yet
    auto mesh = std::make_shared<Mesh>("quad");
    const Vector3 v[] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
    const int t[] = {0, 1, 2, 0, 2, 3, 9, 9, 9};  // the last triangle names no vertex
    mesh->SetVertices(v);
    mesh->SetTriangles(std::span<const int>(t, 6));
    collider->SetSharedMesh(mesh);
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 10, -0.5f}, {0, -1, 0}), hit));
    ExpectNear(hit.point, {0.5f, 1, -0.5f});
    EXPECT_NEAR(std::fabs(hit.normal.y), 1.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(Ray({2, 10, 0}, {0, -1, 0}), hit));
    collider->sceneObject()->SetLocalScale({3, 1, 3});
    EXPECT_TRUE(Physics::Raycast(Ray({2, 10, 0}, {0, -1, 0}), hit));
}

TEST_F(PhysicsTest, HeightFieldsAreHitOnTheirTriangles) {
    auto* terrain = Make<TerrainCollider>("terrain", {-10, 0, -10}, 9);
    // A ramp along x: height = x / 2 (in the field's own units), 21 x 21 samples one unit apart.
    std::vector<float> h(21 * 21);
    for (int z = 0; z < 21; ++z)
        for (int x = 0; x < 21; ++x) h[static_cast<std::size_t>(z * 21 + x)] = static_cast<float>(x) * 0.5f;
    ASSERT_TRUE(terrain->SetHeights(21, 21, 1.0f, h));
    RaycastHit hit;

    struct Case {
        Vector3 origin, dir, point;
    };
    const Case cases[] = {
        {{0, 50, 0}, {0, -1, 0}, {0, 5, 0}},            // straight down onto world x 0 (field x 10)
        {{-9.25f, 50, 3.5f}, {0, -1, 0}, {-9.25f, 0.375f, 3.5f}},
        {{-20, 3, 0}, {1, 0, 0}, {-4, 3, 0}},           // level, into the ramp from the low side
        {{9, 20, 9}, {0, -1, 0}, {9, 9.5f, 9}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Physics::Raycast(Ray(c.origin, c.dir), hit)) << c.origin.x << "," << c.origin.z;
        ExpectNear(hit.point, c.point);
        EXPECT_EQ(hit.collider, terrain);
    }
    // An oblique ray crossing several cells meets the ramp where the line equation says.
    Ray slant({-10, 20, 0}, {1, -1, 0});
    ASSERT_TRUE(Physics::Raycast(slant, hit));
    // x' = x + 10 (field), y = 20 - (x + 10) ... meets y = x' / 2 at x' = 40/3.
    ExpectNear(hit.point, {40.0f / 3.0f - 10.0f, 20.0f / 3.0f, 0});
    EXPECT_GT(hit.normal.y, 0.0f);

    EXPECT_FALSE(Physics::Raycast(Ray({30, 50, 0}, {0, -1, 0}), hit));  // off the field
    EXPECT_FALSE(Physics::Raycast(Ray({0, 50, 0}, {0, 1, 0}), hit));    // pointing away
    EXPECT_FALSE(Physics::Raycast(Ray({0, 50, 0}, {0, -1, 0}), hit, 40.0f));

    // Bad grids are refused and leave nothing to hit.
    EXPECT_FALSE(terrain->SetHeights(1, 5, 1.0f, std::vector<float>(5)));
    EXPECT_FALSE(terrain->SetHeights(2, 2, 1.0f, std::vector<float>(3)));
    EXPECT_FALSE(terrain->SetHeights(2, 2, 0.0f, std::vector<float>(4)));
    EXPECT_FALSE(terrain->SetHeights(2, 2, 1.0f, {0, 0, 0, std::nanf("")}));
    EXPECT_TRUE(log.Has(LogType::Error, "TerrainCollider"));
    EXPECT_FALSE(Physics::Raycast(Ray({0, 50, 0}, {0, -1, 0}), hit));
}

TEST_F(PhysicsTest, RaycastAllAnswersEveryColliderOnTheRayNearestFirst) {
    // Three boxes stacked along y, made top first so that creation order is not distance order.
    auto* top = Make<BoxCollider>("top", {0, 6, 0}, 8);
    auto* bottom = Make<BoxCollider>("bottom", {0, 0, 0}, 8);
    auto* middle = Make<BoxCollider>("middle", {0, 3, 0}, 9);
    const Ray down({0, 20, 0}, {0, -1, 0});
    std::vector<RaycastHit> hits = Physics::RaycastAll(down);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, top);
    EXPECT_EQ(hits[1].collider, middle);
    EXPECT_EQ(hits[2].collider, bottom);
    EXPECT_FLOAT_EQ(hits[0].distance, 13.5f);
    ExpectNear(hits[1].point, {0, 3.5f, 0});
    ExpectNear(hits[2].normal, {0, 1, 0});

    hits = Physics::RaycastAll(down, Physics::kInfinity, Physics::LayerBit(8));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, top);
    EXPECT_EQ(hits[1].collider, bottom);
    EXPECT_EQ(Physics::RaycastAll(down, 17.0f).size(), 2u);  // the bottom box lies beyond
    EXPECT_TRUE(Physics::RaycastAll(down, -1.0f).empty());
    EXPECT_TRUE(Physics::RaycastAll(Ray({5, 20, 0}, {0, -1, 0})).empty());
}

TEST_F(PhysicsTest, ABoxTakesItsObjectsScaleForRaysAndOverlaps) {
    auto* box = Make<BoxCollider>("box", {0, 0, 10});
    box->sceneObject()->SetLocalScale({4, 4, 4});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_FLOAT_EQ(hit.distance, 8.0f);
    EXPECT_TRUE(Physics::Raycast(Ray({1.5f, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 7}, 1.05f).size(), 1u);
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 7}, 0.95f).empty());
}

TEST_F(PhysicsTest, OverlapSphereFindsShapesByTheirNearestPoint) {
    // A box turned 45 degrees about y: its corner at x = sqrt(2) reaches further than its faces,
    // and its world bounds reach out to the same corner in every direction.
    auto* box = Make<BoxCollider>("box", {0, 0, 0}, 8);
    box->size = {2, 2, 2};
    box->sceneObject()->SetRotation(Quaternion::AngleAxis(45, Vector3::up()));
    auto* plane = Make<PlaneCollider>("plane", {20, 0, 0}, 9);
    auto* terrain = Make<TerrainCollider>("terrain", {40, 0, 0}, 10);
    // A roof: height = 4 - |x - 2| over x 0..4, the same for every z.
    std::vector<float> h(5 * 5);
    for (int z = 0; z < 5; ++z)
        for (int x = 0; x < 5; ++x) h[static_cast<std::size_t>(z * 5 + x)] = 4.0f - static_cast<float>(std::abs(x - 2));
    ASSERT_TRUE(terrain->SetHeights(5, 5, 1.0f, h));
    const float nan = std::nanf("");

    struct Case {
        const char* what;
        Vector3 centre;
        float radius;
        Collider* want;  // null: nothing
    };
    const float r2 = std::sqrt(2.0f);
    const Case cases[] = {
        {"box corner within reach", {r2 + 0.4f, 0, 0}, 0.5f, box},
        {"box corner out of reach", {r2 + 0.6f, 0, 0}, 0.5f, nullptr},
        // Inside the world bounds' corner region, but beyond the turned box's face.
        {"box bounds corner only", {1.2f, 0, 1.2f}, 0.2f, nullptr},
        {"centre inside the box", {0.1f, 0.2f, 0}, 0.0f, box},
        {"plane beneath", {21, 0.5f, 1}, 0.6f, plane},
        {"plane beside its edge", {26, 0, 0}, 0.9f, nullptr},
        {"plane beside its edge, near", {25.5f, 0.1f, 0}, 0.6f, plane},
        {"roof ridge from above", {42, 4.5f, 2}, 0.6f, terrain},
        {"roof ridge out of reach", {42, 4.5f, 2}, 0.4f, nullptr},
        // Beside the slope: the nearest point is on the slope, 0.5 / sqrt(2) away.
        {"roof slope", {41, 3.5f, 2}, 0.36f, terrain},
        {"roof slope out of reach", {41, 3.5f, 2}, 0.34f, nullptr},
        {"past the field", {46, 0, 2}, 1.5f, nullptr},
        {"negative radius", {0, 0, 0}, -1.0f, nullptr},
        {"infinite radius", {0, 0, 0}, Physics::kInfinity, nullptr},
        {"not a number", {0, 0, 0}, nan, nullptr},
        {"centre not a number", {nan, 0, 0}, 1.0f, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<Collider*> found = Physics::OverlapSphere(c.centre, c.radius);
        if (c.want == nullptr) {
            EXPECT_TRUE(found.empty()) << c.what;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.what;
            EXPECT_EQ(found[0], c.want) << c.what;
        }
    }
    // The mask, and every shape in creation order.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1.0f, Physics::LayerBit(9)).empty());
    const std::vector<Collider*> all = Physics::OverlapSphere({20, 0, 0}, 25.0f);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], box);
    EXPECT_EQ(all[2], terrain);
}

TEST_F(PhysicsTest, ARigidBodyKeepsItsSettingsThroughAClone) {
    auto* body = Make<Rigidbody>("body", {0, 0, 0});
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    body->isKinematic = true;
    body->useGravity = false;
    body->constraints = RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY;
    auto* box = body->sceneObject()->AddComponent<BoxCollider>();
    box->center = {0, 1, 0};
    box->size = {2, 3, 4};
    box->SetTrigger(true);
    RegisterModelComponents();
    SceneObject* copy = Instantiate(body->sceneObject());
    ASSERT_NE(copy, nullptr);
    const auto* b = copy->GetComponent<Rigidbody>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isKinematic);
    EXPECT_FALSE(b->useGravity);
    EXPECT_EQ(static_cast<int>(b->constraints), 112 | 4);
    const auto* c = copy->GetComponent<BoxCollider>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->center, (Vector3{0, 1, 0}));
    EXPECT_EQ(c->size, (Vector3{2, 3, 4}));
    EXPECT_TRUE(c->isTrigger());
}

// Writes "<who>:<event>:<other object>" for each trigger callback.
class TriggerLog : public Component {
public:
    TriggerLog(std::vector<std::string>* log, std::string who) : log_(log), who_(std::move(who)) {}

protected:
    void OnTriggerEnter(Collider& o) override { Note("enter", o); }
    void OnTriggerStay(Collider& o) override { Note("stay", o); }
    void OnTriggerExit(Collider& o) override { Note("exit", o); }
    void Note(const char* what, Collider& o) { log_->push_back(who_ + ":" + what + ":" + o.sceneObject()->name()); }

private:
    std::vector<std::string>* log_;
    std::string who_;
};

TEST_F(PhysicsTest, TriggerContactsEnterStayAndExitOncePerFixedStep) {
    std::vector<std::string> events;
    auto* zone = Make<BoxCollider>("zone", {0, 0, 0});
    zone->size = {4, 4, 4};
    zone->SetTrigger(true);
    zone->sceneObject()->AddComponent<TriggerLog>(&events, "zone");
    auto* mover = Make<BoxCollider>("mover", {10, 0, 0});
    auto* moverLog = mover->sceneObject()->AddComponent<TriggerLog>(&events, "mover");
    auto* wall = Make<BoxCollider>("wall", {10, 0, 0});  // two solids overlapping: no trigger
    (void)wall;

    const double step = Time::fixedDeltaTime();
    player.Tick(step);
    EXPECT_TRUE(events.empty());
    mover->sceneObject()->SetPosition({2.5f, 0, 0});  // overlaps the zone's edge at x 2
    player.Tick(step);
    EXPECT_EQ(events, (std::vector<std::string>{"zone:enter:mover", "mover:enter:zone"}));
    events.clear();
    player.Tick(step * 2);  // two fixed steps in one frame
    EXPECT_EQ(events, (std::vector<std::string>{"zone:stay:mover", "mover:stay:zone", "zone:stay:mover",
                                                "mover:stay:zone"}));
    events.clear();
    // A disabled receiver still hears of the contact; only the collider's own state counts.
    moverLog->SetEnabled(false);
    mover->sceneObject()->SetPosition({10, 0, 0});
    player.Tick(step);
    EXPECT_EQ(events, (std::vector<std::string>{"zone:exit:mover", "mover:exit:zone"}));
    events.clear();

    // A collider that goes away ends its contact without an exit.
    mover->sceneObject()->SetPosition({0, 0, 0});
    player.Tick(step);
    EXPECT_EQ(events.size(), 2u);
    events.clear();
    DestroyImmediate(mover->sceneObject());
    player.Tick(step);
    EXPECT_TRUE(events.empty());
}

}  // namespace
