#pragma once
// Interactive flowers the Lua game plants in a scene. Each flower is a quad of its own whose top
// bends when Lua pushes its map cell: the bend rises 0.4 a frame to just past the push, then
// settles 0.04 a frame back to rest. The shader reads the bend from the mesh's third coordinate
// channel, which is rewritten only in frames in which the bend changed. All flowers share one
// material. The main loop calls Update once a frame and OnDestroy at quit.
//
//   GrassManager* g = GrassManager::GetInstance();
//   g->ChangeNewScene();           // on entering a scene: the last scene's flowers go
//   g->CreateGrass(10.5f, 0, -3.5f); // filed under the cell "10:4"
//   g->AddForce(10, 4, 1.0f);
//
// Main thread only.
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "foundation/singleton.h"

namespace engine {
class Material;
class Mesh;
class Texture2D;
}  // namespace engine

class GrassManager : public Singleton<GrassManager> {
public:
    static constexpr float kNoTarget = std::numeric_limits<float>::lowest();
    static constexpr float kRise = 0.4f;
    static constexpr float kFall = 0.04f;

    class FlowersInfo {
    public:
        engine::Ref<engine::SceneObject> go;
        std::shared_ptr<engine::Mesh> goMesh;
        float realForces = -0.01f;     // the current bend
        float targetForce = kNoTarget;  // kNoTarget: none
    };

    // Destroys every flower and makes the root when there is none.
    void ChangeNewScene();
    // Plants one flower near a world position; the root is made when there is none.
    void CreateGrass(float x, float y, float z);
    // Gives every flower of the cell "x:y" the target bend; a cell without flowers is ignored.
    void AddForce(int x, int y, float force);
    // The per-frame bend step.
    void Update();
    // The flowers and then the root go (at quit).
    void OnDestroy();

    // "{0}:{1}" of the position's x and -z, each rounded to the nearest integer, halves to even.
    static std::string CellKey(float x, float z);

    // The parent of all flowers, kept across scene changes; null until made.
    static engine::SceneObject* flowerRoot() { return sFlowerRoot.Get(); }
    const std::unordered_map<std::string, std::vector<FlowersInfo>>& flowers() const { return mFlowers; }
    const std::shared_ptr<engine::Material>& material() const { return mMat; }

private:
    static engine::SceneObject* EnsureRoot();
    void EnsureMaterial();
    static std::shared_ptr<engine::Mesh> BuildMesh();

    std::unordered_map<std::string, std::vector<FlowersInfo>> mFlowers;
    std::shared_ptr<engine::Material> mMat;
    std::shared_ptr<engine::Texture2D> mTex;
    static inline engine::Ref<engine::SceneObject> sFlowerRoot;
};
