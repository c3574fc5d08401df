/*
 * Turns stored scenes into live root objects and decides when that happens. Both load paths find a
 * scene by name and hand the current Player a callback that ends in InstantiateScene. The
 * asynchronous path first queues the request in the shared state, where a step at the beginning of
 * the frame counts it down. That step and a reset hook are registered on first use, so code that
 * adds work to the shared state by a new route must register them too. The component readers for
 * scenes and the static batching record live here as well.
 */
#include "engine/scene_manager.h"

#include <deque>
#include <map>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/template_fields.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/time.h"

namespace engine {

namespace {

// Between frames the order of the web answers and the posted actions does not matter to a scene
// load; it runs after both so a load asked by either counts its frames from there.
constexpr int kSceneLoadOrder = 210;

// One queued asynchronous load. It shares ownership of the scene, so removing the built-in entry
// while the load waits does not take the scene away from it.
struct PendingLoad {
    std::shared_ptr<SceneLoadOperation> op;
    std::shared_ptr<SceneAsset> scene;
    int framesLeft = 1;
};

struct SceneState {
    std::map<std::string, std::shared_ptr<SceneAsset>, std::less<>> builtin;
    std::deque<PendingLoad> pending;
    std::vector<StaticBatchingUtility::Combined> combined;
};

// Allocated once and never deleted, so the state stays usable while other static objects are
// destroyed at exit.
SceneState& State() {
    static auto* state = new SceneState();
    return *state;
}

// Forgets the queued loads and the batching record. The built-in scenes stay, as they are set up
// by AddBuiltinScene and not by a load.
void Reset() {
    State().pending.clear();
    State().combined.clear();
}

// The flag is not cleared by Reset, so the step and the reset hook are registered once per
// process.
void EnsureRegistered() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    detail::RegisterSystemStep(FramePhase::BeginFrame, kSceneLoadOrder, &SceneManager::StepLoads);
    detail::RegisterSystemReset(&Reset);
}

// The nodes of one root object of the scene (a child of node 0 and all below it), renumbered.
std::vector<TemplateNode> Subtree(const std::vector<TemplateNode>& nodes, int root) {
    // map[i] is the new index of node i, or -1 while it is not part of the subtree. With parents
    // {-1, 0, 0, 1, 3} and root 1, nodes 1, 3 and 4 are taken and their parents become -1, 0 and
    // 1.
    std::vector<int> map(nodes.size(), -1);
    std::vector<TemplateNode> out;
    map[static_cast<std::size_t>(root)] = 0;
    out.push_back(nodes[static_cast<std::size_t>(root)]);
    out.back().parent = -1;
    // One forward pass is enough only because a parent is stored before its children; a node
    // listed ahead of its parent would be left out.
    for (std::size_t i = static_cast<std::size_t>(root) + 1; i < nodes.size(); ++i) {
        const int parent = nodes[i].parent;
        if (parent < 0 || map[static_cast<std::size_t>(parent)] < 0) continue;
        map[i] = static_cast<int>(out.size());
        out.push_back(nodes[i]);
        out.back().parent = map[static_cast<std::size_t>(parent)];
    }
    return out;
}

}  // namespace

// One load at a time: the front one counts down, then hands the player its scene, which is made
// after the old roots are gone in this same frame.
void SceneManager::StepLoads() {
    auto& pending = State().pending;
    if (pending.empty()) return;
    PendingLoad& front = pending.front();
    // Only the front entry counts down. Two loads queued together with two frames each come due at
    // the second and the fourth step.
    if (--front.framesLeft > 0) return;
    // Taken out of the queue before the player is called: pop_front ends the life of the entry
    // that front refers to.
    PendingLoad load = std::move(front);
    pending.pop_front();
    Player* player = Player::Current();
    if (player == nullptr) return;
    // The callback captures the load by value, which keeps the scene and the operation alive until
    // the player runs it.
    player->LoadScene(load.op->sceneName(), [load] {
        InstantiateScene(*load.scene);
        load.op->SetDone();
    });
}

// A null scene is ignored, and a second scene of the same name replaces the first. The name is
// still readable in the index, since the pointer is only taken over by the assignment itself.
void SceneManager::AddBuiltinScene(std::shared_ptr<SceneAsset> scene) {
    if (!scene) return;
    State().builtin[scene->name()] = std::move(scene);
}

void SceneManager::RemoveBuiltinScene(const std::string& name) { State().builtin.erase(name); }

// A built-in scene hides a bundled one of the same name. The cast is unchecked and relies on the
// lookup having asked for AssetType::Scene.
std::shared_ptr<SceneAsset> SceneManager::FindScene(const std::string& name) {
    if (auto it = State().builtin.find(name); it != State().builtin.end()) return it->second;
    return std::static_pointer_cast<SceneAsset>(AssetBundle::FindInLoaded(name, AssetType::Scene));
}

// The scene is resolved when the load is asked for, not when its turn comes. The result is never
// null: a load that cannot start returns an operation that is already done.
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->name_ = name;
    std::shared_ptr<SceneAsset> scene = FindScene(name);
    if (!scene || Player::Current() == nullptr) {
        Debug::LogError(scene ? "SceneManager.LoadSceneAsync: no player runs to load the scene '" + name + "'"
                              : "SceneManager.LoadSceneAsync: the scene '" + name +
                                    "' is neither built in nor in a loaded bundle");
        // Set before SetDone, so whoever reacts to completion already sees the failure.
        op->failed_ = true;
        op->SetDone();
        return op;
    }
    EnsureRegistered();
    // The frame count is fixed here, so changing loadFrames later does not affect queued loads.
    // Zero or a negative number counts as 1.
    State().pending.push_back({op, std::move(scene), loadFrames < 1 ? 1 : loadFrames});
    return op;
}

// Goes straight to the player and does not wait behind the queued asynchronous loads.
bool SceneManager::LoadScene(const std::string& name) {
    std::shared_ptr<SceneAsset> scene = FindScene(name);
    Player* player = Player::Current();
    if (!scene || player == nullptr) {
        Debug::LogError("SceneManager.LoadScene: the scene '" + name + "' cannot be loaded");
        return false;
    }
    player->LoadScene(name, [scene] { InstantiateScene(*scene); });
    return true;
}

int SceneManager::pendingLoads() { return static_cast<int>(State().pending.size()); }

// Node 0 is only the container: each direct child of it becomes a template of its own and is
// instantiated, while deeper nodes come along inside their root's subtree.
void SceneManager::InstantiateScene(const SceneAsset& scene) {
    const std::vector<TemplateNode>& nodes = scene.nodes();
    std::weak_ptr<const Asset> owner;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        if (nodes[i].parent != 0) continue;
        auto part = std::make_shared<GameObjectTemplate>(nodes[i].name, Subtree(nodes, static_cast<int>(i)));
        // The root objects name the scene's own assets, found where the scene's are.
        if (scene.hasAssetLookup())
            part->SetAssetLookup([&scene](const std::string& ref, AssetType type) { return scene.FindAsset(ref, type); });
        Instantiate(part);
    }
}

void RegisterSceneComponents() {
    using nlohmann::json;
    using namespace TemplateFields;
    // Each setter gets the camera's current value as the fallback for its field. The keys read
    // here are repeated in the declared list below and must be kept in step with it.
    ComponentRegistry::Register<Camera>("Camera", [](Camera& c, const json& f) {
        c.SetFieldOfView(FloatOf(f, "fieldOfView", c.fieldOfView()));
        c.SetNearClipPlane(FloatOf(f, "nearClipPlane", c.nearClipPlane()));
        c.SetFarClipPlane(FloatOf(f, "farClipPlane", c.farClipPlane()));
        c.SetDepth(FloatOf(f, "depth", c.depth()));
    });
    ComponentRegistry::DeclareFields("Camera", {"fieldOfView", "nearClipPlane", "farClipPlane", "depth"});
    ComponentRegistry::Register<PlaneCollider>("PlaneCollider", [](PlaneCollider& c, const json& f) {
        // A missing size keeps the collider's own without a word; a malformed one such as [10] is
        // ignored too, but with a warning.
        if (auto it = f.find("size"); it != f.end()) {
            if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
                c.size = Vector2{(*it)[0].get<float>(), (*it)[1].get<float>()};
            else
                Debug::LogWarning("Template field \"size\" needs [x, z]; ignored");
        }
        c.SetTrigger(BoolOf(f, "isTrigger", c.isTrigger()));
    });
    ComponentRegistry::DeclareFields("PlaneCollider", {"size", "isTrigger"});
    // The heights are the ground itself: without a whole grid the collider stays empty (SetHeights
    // refuses it with a logged error), so nothing stands on a half-read terrain.
    ComponentRegistry::Register<TerrainCollider>("TerrainCollider", [](TerrainCollider& c, const json& f) {
        TerrainGrid grid;
        if (TerrainGridOf(f, grid)) c.SetHeights(grid.resolutionX, grid.resolutionZ, grid.cellSize, std::move(grid.heights));
        c.SetTrigger(BoolOf(f, "isTrigger", c.isTrigger()));
    });
    ComponentRegistry::DeclareFields("TerrainCollider", {"resolutionX", "resolutionZ", "cellSize", "heights", "isTrigger"});
}

// Only makes a record; no geometry is touched. The name is copied beside the reference, so an
// entry can be read without going through the object. Registering here makes sure Reset is hooked
// up to clear the record.
void StaticBatchingUtility::Combine(SceneObject* root) {
    if (root == nullptr) return;
    EnsureRegistered();
    State().combined.push_back({Ref<SceneObject>(root), root->name(), Time::frameCount()});
}

const std::vector<StaticBatchingUtility::Combined>& StaticBatchingUtility::combined() { return State().combined; }

void StaticBatchingUtility::ClearRecord() { State().combined.clear(); }

}  // namespace engine
