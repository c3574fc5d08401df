#pragma once
// What rain and snow share: falling sheet groups drawn by a camera of their own above the main
// camera's picture, ground patches that change now and then, gusts that slant the sheets, the
// bundle load and the run states. A load in flight carries the generation it was started in; a
// close raises the generation, so a bundle that arrives after it only gives its batch back.
// Main thread only.
#include <string>
#include <vector>
#include <memory>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Mesh;
class Texture;
}  // namespace engine
class WWWLoader;
class WWWLoaderBatchHandle;

enum class SpeedState : int { Calm = 0, Add = 1, Max = 2, Weaken = 3 };

// A gust cycle: calm, rising to the peak in a second, holding it, falling back.
struct WindInfo {
    bool open = true;
    float maxSpeed = 6;
    float curSpeed = 0;
    float beginSpeed = 0;
    float intervalTime = 15;
    float passTime = 0;
    float totalExistTime = 5;
    float curExistTime = 0;
    SpeedState state = SpeedState::Calm;

    void reset() {
        curSpeed = passTime = curExistTime = 0;
        state = SpeedState::Calm;
    }
    // One frame of the cycle; true when a gust starts. `weaken` is the share of the peak lost a second.
    bool Step(float dt, float weaken);
};

// The falling sheets.
struct WeatherSheets {
    int groupCount = 3;
    int groupChildCount = 2;
    float speed = 0;
    float startHeight = 0;
    float hideHeight = 0;
    int meshCount = 10;
    std::vector<std::shared_ptr<engine::Mesh>> meshes;
    engine::Ref<engine::SceneObject> object;  // the first sheet, cloned for the others
    std::vector<engine::Ref<engine::SceneObject>> groupList;
};

// The patches on the ground below the main camera (splashes, lying snow).
struct WeatherPatches {
    bool open = true;
    engine::Ref<engine::SceneObject> root;
    bool active = false;  // a group has restarted once: the root is shown
    int count = 4;
    int meshCount = 10;
    std::vector<std::shared_ptr<engine::Mesh>> meshes;
    std::vector<engine::Ref<engine::SceneObject>> list;
    std::vector<float> times;
    engine::Ref<engine::SceneObject> object;  // the first patch, cloned for the others

    void reset() {
        root = nullptr;
        active = false;
    }
};

class WeatherBase : public engine::Component {
public:
    // There is no state 1.
    enum State : int { None = 0, Load = 2, Update_ = 3, Release = 4 };

    int state() const { return m_state; }
    // A bundle is on its way for the current generation.
    bool loading() const { return mLoadInFlight; }
    engine::SceneObject* weatherCamera() const { return m_weatherCam.Get(); }
    const WindInfo& wind() const { return m_wind; }
    void RegisterWindSoundFunc(engine::lua::LuaFunction f) { m_playWindSound = std::move(f); }

protected:
    struct Look {
        const char* cameraName;
        const char* groupName;
        const char* rootName;  // of the patches
        engine::Vector3 cameraPos;
        float offset;  // groups in front of the camera along world z
        float meshHeight;
        float weaken;  // gust fall, share of the peak a second
    };
    explicit WeatherBase(Look look) : mLook(look) {}

    // Asks for the bundle unless one is on its way already.
    void StartLoad(const char* assetName, const char* batchName);
    // Drops any load in flight; its bundle, when it comes, builds nothing.
    void CancelLoad();
    // The assets arrived: meshes, the first sheet and patch, then the kind's own part.
    virtual void Build(WWWLoader& loader) = 0;
    // Destroy everything (the kind's own parts too) and go to None.
    virtual void DestroyAll() = 0;

    void LoadMeshes(WWWLoader& loader, const char* prefix, int count, std::vector<std::shared_ptr<engine::Mesh>>& out);
    engine::SceneObject* MakeDrawn(WWWLoader& loader, const char* name, const char* shader, const char* texture,
                                   const std::shared_ptr<engine::Mesh>& mesh);
    void MakeCamera(float fov, float nearPlane, float farPlane, engine::Vector3 pos, engine::Vector3 euler, bool plain);
    // Takes the main camera; false (and everything destroyed) without one.
    bool TakeMainCamera();
    bool CamerasAlive() const { return m_mainCam && m_weatherCam; }

    // The per-frame pieces.
    void SetUp(WeatherSheets& sheets, WeatherPatches& patches, float firstPatchTime);
    void FollowMainCamera();
    void FallGroups(WeatherSheets& sheets, WeatherPatches& patches, float angle, float dt);
    void StepPatches(WeatherPatches& patches, float dt, float interval);
    // Fading: false once every group has gone.
    bool FadeGroups(WeatherSheets& sheets, float angle, float dt);
    void FadePatches(WeatherPatches& patches, float dt);
    void DestroySheetsAndPatches(WeatherSheets& sheets, WeatherPatches& patches);
    void CallSound(const engine::lua::LuaFunction& f, const char* what);

    void Update() override;
    virtual void RunSetUp() = 0;
    virtual void RunUpdate(float dt) = 0;
    virtual void RunRelease(float dt) = 0;

    Look mLook;
    int m_state = None;
    engine::Ref<engine::SceneObject> m_mainCam;
    engine::Ref<engine::SceneObject> m_weatherCam;
    engine::Vector3 m_lastMainCamPos{};
    WindInfo m_wind;
    engine::lua::LuaFunction m_playWindSound;

private:
    void Arrived(const WWWLoaderBatchHandle& batch, unsigned generation);
    unsigned mGeneration = 0;
    bool mLoadInFlight = false;
};
