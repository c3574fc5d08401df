/*
 * Plants flower quads filed by rounded map cell and animates their bend. CreateGrass stores each
 * flower's object and mesh under CellKey's text, AddForce looks up the same text to set a target,
 * and Update moves the bend and rewrites one mesh channel. The root and the shared material are
 * made on first need, and clearing the flowers leaves both in place.
 */
#include "world/grass_manager.h"

#include <array>
#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/mesh.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "resources/sync_res_loader.h"

namespace {

constexpr const char* kShaderName = "Z9/Scene/Flower";
constexpr const char* kTextureName = "textures/flowers.png";
constexpr const char* kDefaultTexture = "textures/default.png";
// The second value of the bend channel is a constant the flower shader expects.
constexpr float kBendChannelY = 161.0f;

// Rounded to the nearest integer, halves to the even neighbour (the rounding mode in force).
bool CellOf(float v, long long& out) {
    // The test is negated so that NaN, which fails both comparisons, is refused together with
    // infinities and values outside the 32-bit range.
    const double r = std::nearbyint(static_cast<double>(v));
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<long long>(r);
    return true;
}

}  // namespace

// z is negated before rounding, so the second number grows as world z falls. A valid key has at
// least its colon, so an empty result can only mean that a coordinate has no cell.
std::string GrassManager::CellKey(float x, float z) {
    long long cx = 0, cz = 0;
    if (!CellOf(x, cx) || !CellOf(-z, cz)) return {};
    return std::to_string(cx) + ":" + std::to_string(cz);
}

engine::SceneObject* GrassManager::EnsureRoot() {
    if (engine::SceneObject* root = sFlowerRoot.Get()) return root;
    engine::SceneObject* root = engine::SceneObject::Create("flower_root");
    engine::DontDestroyOnLoad(root);
    sFlowerRoot = root;
    return root;
}

// Objects whose reference already yields null are skipped. Emptying the map also lets go of the
// mesh handles, so Update has nothing left to step.
void GrassManager::ChangeNewScene() {
    for (auto& [key, list] : mFlowers)
        for (FlowersInfo& f : list)
            if (engine::SceneObject* go = f.go.Get()) engine::Destroy(go);
    mFlowers.clear();
    EnsureRoot();
}

void GrassManager::OnDestroy() {
    // This must come before the root is destroyed: ChangeNewScene makes a root when there is none,
    // so the other order would leave a fresh one behind.
    ChangeNewScene();
    if (engine::SceneObject* root = sFlowerRoot.Get()) engine::Destroy(root);
    sFlowerRoot.Reset();
}

void GrassManager::EnsureMaterial() {
    // The material doubles as the "done" mark, so shader and texture are looked up for the first
    // flower only.
    if (mMat) return;
    std::shared_ptr<engine::Shader> shader = ShaderManager::Instance()->FindShader(kShaderName, true);
    mTex = SyncResLoader::LoadTexture(kTextureName, false, kDefaultTexture);
    mMat = std::make_shared<engine::Material>(kShaderName, std::move(shader));
    mMat->SetMainTexture(mTex);
}

std::shared_ptr<engine::Mesh> GrassManager::BuildMesh() {
    using engine::Random;
    using engine::Vector2;
    using engine::Vector3;
    using engine::Vector4;
    const float w = Random::Range(1.5f, 2.0f);
    const float h = Random::Range(1.0f, 2.5f);
    // Scales with the quad's height: 0.16 to 0.24 at h = 2.5, but 0.064 to 0.096 at h = 1.
    const float a = Random::Range(0.8f, 1.2f) * 0.2f * h / 2.5f;
    const float p = Random::Range(0.8f, 1.2f) * 90.0f;
    // The corners run bottom left, bottom right, top right, top left. The per-vertex arrays below
    // keep this order, so their first two entries belong to the foot and the last two to the top.
    const std::array<Vector3, 4> vertices = {{{-w / 2, 0, 0}, {w / 2, 0, 0}, {w / 2, h, 0}, {-w / 2, h, 0}}};
    const std::array<Vector2, 4> uv = {{{0.01f, 0.01f}, {0.1875f, 0.01f}, {0.1875f, 0.1875f}, {0.01f, 0.1875f}}};
    const Vector4 foot{0, 0.93f, 1.01f, 0};
    const std::array<Vector4, 4> uv1 = {{foot, foot, {1, a, p, 0}, {1, a, p, 0}}};
    const std::array<Vector2, 4> uv2 = {{{1, kBendChannelY}, {1, kBendChannelY}, {1, kBendChannelY}, {1, kBendChannelY}}};
    const std::array<Vector4, 4> tangents = {{foot, foot, {1, 0.77f, 60.5f, 0}, {1, 0.77f, 60.5f, 0}}};
    // Both triangles share the diagonal from vertex 0 to vertex 2 and wind the same way, so their
    // normals agree.
    const std::array<int, 6> triangles = {0, 2, 1, 0, 3, 2};
    auto mesh = std::make_shared<engine::Mesh>("ScriptedMesh");
    mesh->SetVertices(vertices);
    mesh->SetUVs(uv);
    mesh->SetUVs(1, uv1);
    mesh->SetUVs(2, uv2);
    mesh->SetTangents(tangents);
    mesh->SetTriangles(triangles);
    mesh->RecalculateNormals();
    return mesh;
}

void GrassManager::CreateGrass(float x, float y, float z) {
    const std::string key = CellKey(x, z);
    // Checked before anything is created, so a refused position leaves no object and no map entry.
    // The key does not cover y, which needs its own test.
    if (key.empty() || !std::isfinite(y)) {
        QLog::LogWarning("GrassManager.CreateGrass: no flower at ({0}, {1}, {2})", x, y, z);
        return;
    }
    engine::SceneObject* root = EnsureRoot();
    engine::SceneObject* go = engine::SceneObject::Create("tarn_flower", root);
    std::shared_ptr<engine::Mesh> mesh = BuildMesh();
    go->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    EnsureMaterial();
    go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(mMat);
    // The scatter comes after the key is computed, so a flower may stand outside its cell and
    // still answer to the requested one. s serves two axes: a flower raised by 0.5 also moves 0.5
    // toward lower z.
    const float r = engine::Random::Range(-1.0f, 1.0f);
    const float s = engine::Random::Range(-1.0f, 1.0f);
    go->SetPosition({x + r, y + s, z - s});
    go->SetLocalRotation(engine::Quaternion::Euler(60, 0, 0));
    go->Rotate(engine::Vector3::up(), static_cast<float>(engine::Random::Range(-30, 30)));
    FlowersInfo info;
    info.go = go;
    info.goMesh = std::move(mesh);
    mFlowers[key].push_back(std::move(info));
}

// The newest push replaces the target, even a higher one. A target below the current bend starts
// no rise until settling has brought the bend under it.
void GrassManager::AddForce(int x, int y, float force) {
    const auto it = mFlowers.find(std::to_string(x) + ":" + std::to_string(y));
    if (it == mFlowers.end()) return;
    for (FlowersInfo& f : it->second) f.targetForce = force;
}

void GrassManager::Update() {
    for (auto& [key, list] : mFlowers) {
        for (FlowersInfo& f : list) {
            // A push of 1.0 on a resting flower gives 0.39, 0.79 and 1.19; there the target is
            // passed and dropped, so the next frame falls.
            if (f.realForces < f.targetForce) {
                f.realForces += kRise;
                if (f.targetForce < f.realForces) f.targetForce = kNoTarget;
            } else if (f.realForces > 0) {
                // From 1.19, thirty steps lead to about -0.01, which is no longer above 0 and ends
                // the fall.
                f.realForces -= kFall;
            } else {
                continue;
            }
            if (!f.goMesh) continue;
            // The foot vertices stay at 1 and the top ones get 1 plus the bend, for instance 2.19
            // at a bend of 1.19.
            const float top = 1 + f.realForces;
            const std::array<engine::Vector2, 4> bend = {
                {{1, kBendChannelY}, {1, kBendChannelY}, {top, kBendChannelY}, {top, kBendChannelY}}};
            f.goMesh->SetUVs(2, bend);
        }
    }
}
