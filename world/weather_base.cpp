/*
 * Takes the weather from the bundle request to its teardown and leaves the parts that differ
 * between kinds to virtual hooks. StartLoad leads through Arrived to Build; once TakeMainCamera
 * has set the state to Load, Update calls RunSetUp, and SetUp moves the state on to Update_.
 * FallGroups and StepPatches keep the weather running, FadeGroups and FadePatches let it run out,
 * and DestroySheetsAndPatches returns to None. SetUp, FollowMainCamera, FallGroups and StepPatches
 * use the cameras without a null test, so CamerasAlive has to hold before they run.
 */
#include "world/weather_base.h"

#include <exception>

#include "core/util.h"
#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/clone.h"
#include "engine/layer_mask.h"
#include "engine/lua/stack.h"
#include "engine/mesh.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/asset_pri.h"
#include "resources/batch_manager.h"
#include "resources/shader_manager.h"
#include "resources/www_loader.h"
#include "resources/www_loader_batch.h"

// At most one state change happens per call, and time left over is dropped. With maxSpeed 6,
// beginSpeed 0 and weaken 0.5, the speed climbs for one second, holds for totalExistTime, then
// loses 3 a second for about two seconds.
bool WindInfo::Step(float dt, float weaken) {
    bool started = false;
    switch (state) {
        case SpeedState::Calm:
            passTime += dt;
            if (passTime > intervalTime) {
                passTime = 0;
                state = SpeedState::Add;
                started = true;
            }
            break;
        case SpeedState::Add:
            curSpeed += maxSpeed * dt;
            if (curSpeed >= maxSpeed) {
                curSpeed = maxSpeed;
                state = SpeedState::Max;
            }
            break;
        case SpeedState::Max:
            curExistTime += dt;
            if (curExistTime > totalExistTime) {
                curExistTime = 0;
                state = SpeedState::Weaken;
            }
            break;
        case SpeedState::Weaken:
            curSpeed -= weaken * maxSpeed * dt;
            if (curSpeed < beginSpeed) {
                curSpeed = beginSpeed;
                state = SpeedState::Calm;
            }
            break;
    }
    return started;
}

namespace {
// Falls back to layer 0 for an unknown name, because MakeCamera shifts 1u by this value and a
// negative shift is undefined.
int WaterLayer() {
    const int layer = engine::LayerMask::NameToLayer("Water");
    return layer < 0 ? 0 : layer;
}
}  // namespace

void WeatherBase::StartLoad(const char* assetName, const char* batchName) {
    // A second open while the bundle is on its way would build the weather twice.
    if (mLoadInFlight) return;
    const unsigned generation = mGeneration;
    const engine::Ref<WeatherBase> self(this);
    // The callbacks hold a Ref, as the component may be gone when they run. Even then the batch
    // count has to be lowered, or this load's reference would stay taken.
    const WWWLoaderBatchHandle batch = BatchManager::Instance()->CreateBatchLoader(
        [self, generation](WWWLoaderBatchHandle b) {
            if (WeatherBase* w = self.Get()) {
                w->Arrived(b, generation);
            } else if (WWWLoaderBatch::CheckBatchValid(b)) {
                b.SetBatchRefCount(b.BatchRefCount() - 1);
            }
        },
        nullptr, false);
    if (batch.IsNull()) return;
    batch.SetBatchFailedEvent([self, generation, name = std::string(batchName)](WWWLoaderBatchHandle, const std::string& url,
                                                                               const std::string& reason) {
        QLog::LogWarning("{0}: the weather bundle {1} is missing ({2}); the weather stays off", name, url, reason);
        WeatherBase* w = self.Get();
        if (w != nullptr && w->mGeneration == generation) w->mLoadInFlight = false;
    });
    batch.SetBatchName(batchName);
    BatchManager::Instance()->AddDependentLoaderToBatch(batch, Util::GetAssetPath(assetName), nullptr, nullptr,
                                                        AssetPRI::DownloadPRI_Common, false);
    // Raised before the insert, so a callback that fires inside that call has the last word and
    // the flag can't stay stuck.
    mLoadInFlight = true;
    batch.CmpInsertElementToBatch();
}

// Nothing here stops the batch itself. Clearing the flag lets StartLoad begin a new load at once,
// while the raised generation makes Arrived skip Build for the old one.
void WeatherBase::CancelLoad() {
    ++mGeneration;
    mLoadInFlight = false;
}

void WeatherBase::Arrived(const WWWLoaderBatchHandle& batch, unsigned generation) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        if (generation == mGeneration) mLoadInFlight = false;
        return;
    }
    // A stale arrival leaves the flag alone, since it may belong to a newer load. With no loader
    // nothing is built, yet the count below is still lowered.
    if (generation == mGeneration) {
        mLoadInFlight = false;
        const auto& entries = batch.dependentLoaderQueue();
        WWWLoader* loader = entries.empty() || !entries.front() ? nullptr : entries.front()->GetMainAssetLoader();
        if (loader != nullptr) Build(*loader);
    }
    if (batch.Peek() != nullptr) batch.SetBatchRefCount(batch.BatchRefCount() - 1);
}

void WeatherBase::LoadMeshes(WWWLoader& loader, const char* prefix, int count,
                             std::vector<std::shared_ptr<engine::Mesh>>& out) {
    // Slot i belongs to the asset named prefix plus i, so one that is missing or not a mesh leaves
    // a null there instead of shifting the rest.
    out.assign(count > 0 ? count : 0, nullptr);
    for (int i = 0; i < count; ++i)
        out[i] = std::dynamic_pointer_cast<engine::Mesh>(
            loader.Load(std::string(prefix) + std::to_string(i), engine::AssetType::Mesh));
}

engine::SceneObject* WeatherBase::MakeDrawn(WWWLoader& loader, const char* name, const char* shader, const char* texture,
                                            const std::shared_ptr<engine::Mesh>& mesh) {
    engine::SceneObject* go = engine::SceneObject::Create(name);
    go->SetLayer(WaterLayer());
    auto mat = std::make_shared<engine::Material>(name, ShaderManager::Instance()->FindShader(shader, true));
    mat->SetTexture("_MainTex", std::dynamic_pointer_cast<engine::Texture>(loader.Load(texture, engine::AssetType::Texture2D)));
    go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(mat);
    go->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    return go;
}

void WeatherBase::MakeCamera(float fov, float nearPlane, float farPlane, engine::Vector3 pos, engine::Vector3 euler,
                             bool plain) {
    engine::SceneObject* go = engine::SceneObject::Create(mLook.cameraName);
    go->SetLayer(WaterLayer());
    engine::Camera* cam = go->AddComponent<engine::Camera>();
    // Clearing only depth keeps the picture already drawn, and the camera depth of 1 puts this
    // camera after those with a lower value, so the weather lands on top.
    cam->SetClearFlags(engine::CameraClearFlags::Depth);
    cam->SetFieldOfView(fov);
    cam->SetDepth(1);
    cam->SetNearClipPlane(nearPlane);
    cam->SetFarClipPlane(farPlane);
    cam->SetCullingMask(1u << WaterLayer());
    if (plain) {
        cam->useOcclusionCulling = false;
        cam->allowHDR = false;
        cam->allowMSAA = false;
    }
    go->SetPosition(pos);
    go->SetEulerAngles(euler);
    m_weatherCam = go;
}

// On false, DestroyAll has already run, so the caller must stop there. On success the position is
// noted so that the first FollowMainCamera adds only the distance travelled since this call.
bool WeatherBase::TakeMainCamera() {
    engine::Camera* main = engine::Camera::main();
    if (main == nullptr) {
        DestroyAll();
        return false;
    }
    m_mainCam = main->sceneObject();
    m_lastMainCamPos = m_mainCam->position();
    m_state = Load;
    return true;
}

void WeatherBase::Update() {
    const auto dt = static_cast<float>(engine::Time::deltaTime());
    switch (m_state) {
        case Load: RunSetUp(); break;
        case Update_: RunUpdate(dt); break;
        case Release: RunRelease(dt); break;
        default: break;
    }
}

// Appends to groupList and the patch list, so both must be empty on entry. Sheets are dealt out in
// turn: with 3 groups of 2, sheets 0 to 5 go to groups 0, 1, 2, 0, 1, 2.
void WeatherBase::SetUp(WeatherSheets& sheets, WeatherPatches& patches, float firstPatchTime) {
    const engine::Vector3 cam = m_weatherCam->position();
    for (int i = 0; i < sheets.groupCount; ++i) {
        engine::SceneObject* group = engine::SceneObject::Create(mLook.groupName, sceneObject());
        group->SetPosition({cam.x, cam.y + mLook.meshHeight * i, cam.z + mLook.offset});
        sheets.groupList.emplace_back(group);
    }
    const int meshes = sheets.meshCount > 0 ? sheets.meshCount : 1;
    for (int k = 0; sheets.object && k < sheets.groupCount * sheets.groupChildCount; ++k) {
        engine::SceneObject* sheet = k == 0 ? sheets.object.Get() : engine::Instantiate(sheets.object.Get());
        // The second modulo covers a meshCount above the number of slots: with a count of 10 and 4
        // slots, k = 5 takes mesh 1.
        if (!sheets.meshes.empty())
            sheet->GetComponent<engine::MeshFilter>()->SetSharedMesh(sheets.meshes[k % meshes % sheets.meshes.size()]);
        sheet->SetParent(sheets.groupList[k % sheets.groupCount].Get());
        sheet->SetLocalPosition({0, 0, 0});
        sheet->SetLocalEulerAngles({0, 0, 0});
    }
    if (patches.open && patches.object) {
        engine::SceneObject* root = engine::SceneObject::Create(mLook.rootName, sceneObject());
        root->SetPosition({0, 0, 0});
        patches.root = root;
        patches.times.assign(patches.count > 0 ? patches.count : 0, 0.0f);
        const engine::Vector3 main = m_mainCam->position();
        for (int i = 0; i < patches.count; ++i) {
            engine::SceneObject* p = i == 0 ? patches.object.Get() : engine::Instantiate(patches.object.Get());
            if (!patches.meshes.empty())
                p->GetComponent<engine::MeshFilter>()->SetSharedMesh(patches.meshes[i % patches.meshes.size()]);
            p->SetParent(root);
            p->SetPosition({main.x, 1, main.z});
            patches.list.emplace_back(p);
            // Staggers the first changes: with a firstPatchTime of 0.5, four patches start at 0,
            // 0.5, 1 and 1.5 seconds.
            patches.times[i] = firstPatchTime * i;
        }
        root->SetActive(false);
        patches.active = false;
    }
    m_state = Update_;
}

// Adds only the x and z travel, so the weather camera keeps its own height and its horizontal
// distance: a main camera going from x 10 to 12 moves it by 2.
void WeatherBase::FollowMainCamera() {
    const engine::Vector3 now = m_mainCam->position();
    engine::Vector3 cam = m_weatherCam->position();
    cam.x += now.x - m_lastMainCamPos.x;
    cam.z += now.z - m_lastMainCamPos.z;
    m_weatherCam->SetPosition(cam);
    m_lastMainCamPos = now;
}

void WeatherBase::FallGroups(WeatherSheets& sheets, WeatherPatches& patches, float angle, float dt) {
    const engine::Vector3 cam = m_weatherCam->position();
    // Kept at 1 or more so the random range below isn't empty for a meshCount of 0 or 1.
    const int drawn = sheets.meshCount - 1 < 1 ? 1 : sheets.meshCount - 1;
    for (const auto& ref : sheets.groupList) {
        engine::SceneObject* g = ref.Get();
        if (g == nullptr) continue;
        // Until the first restart a group is re-centred each frame with its height kept;
        // afterwards it drifts with the wind and returns to the camera only when it restarts.
        if (!patches.active) g->SetPosition({cam.x, g->position().y, cam.z + mLook.offset});
        // These are the group's own axes, still turned by the previous angle, so a slanted sheet
        // falls along its slant.
        g->SetPosition(g->position() + g->up() * (-sheets.speed * dt) + g->right() * (m_wind.curSpeed * dt));
        g->SetEulerAngles({0, 0, angle});
        const float y = g->position().y;
        if (y >= sheets.hideHeight) continue;
        // The overshoot is carried over to keep the groups' spacing: with hideHeight -10 and
        // startHeight 20, a group at -10.5 restarts at 19.5.
        g->SetPosition({cam.x, sheets.startHeight - (sheets.hideHeight - y), cam.z + mLook.offset});
        for (int c = 0; c < g->childCount() && !sheets.meshes.empty(); ++c) {
            const int pick = engine::Random::Range(0, drawn);
            if (auto* f = g->GetChild(c)->GetComponent<engine::MeshFilter>())
                f->SetSharedMesh(sheets.meshes[pick % sheets.meshes.size()]);
        }
        // The flag is raised even without a patch root, since it also ends the re-centring above.
        if (!patches.active) {
            if (engine::SceneObject* root = patches.root.Get()) root->SetActive(true);
            patches.active = true;
        }
    }
}

// The times run down even while the root is hidden. Between changes a patch stays put in the
// world; when its time is up it moves below the main camera with a newly picked mesh.
void WeatherBase::StepPatches(WeatherPatches& patches, float dt, float interval) {
    if (!patches.open) return;
    const engine::Vector3 main = m_mainCam->position();
    for (std::size_t i = 0; i < patches.list.size() && i < patches.times.size(); ++i) {
        patches.times[i] -= dt;
        if (patches.times[i] >= 0) continue;
        if (engine::SceneObject* p = patches.list[i].Get()) {
            p->SetPosition({main.x, 0, main.z});
            if (!patches.meshes.empty())
                p->GetComponent<engine::MeshFilter>()->SetSharedMesh(
                    patches.meshes[engine::Random::Range(0, patches.meshCount) % patches.meshes.size()]);
        }
        patches.times[i] = interval;
    }
}

// Moves the groups as FallGroups does but destroys them at the bottom instead of restarting them.
// The call that removes the last group still returns true; the next one returns false.
bool WeatherBase::FadeGroups(WeatherSheets& sheets, float angle, float dt) {
    if (sheets.groupList.empty()) return false;
    // Runs backwards so that an erase doesn't shift the entries still to be visited.
    for (int i = static_cast<int>(sheets.groupList.size()) - 1; i >= 0; --i) {
        engine::SceneObject* g = sheets.groupList[i].Get();
        if (g != nullptr) {
            g->SetPosition(g->position() + g->up() * (-sheets.speed * dt) + g->right() * (m_wind.curSpeed * dt));
            g->SetEulerAngles({0, 0, angle});
        }
        if (g == nullptr || g->position().y < sheets.hideHeight) {
            if (g != nullptr) engine::Destroy(static_cast<engine::Object*>(g));
            sheets.groupList.erase(sheets.groupList.begin() + i);
        }
    }
    return true;
}

// Each patch stays until its current time is up, so they go one by one. They are only hidden here;
// DestroySheetsAndPatches destroys them.
void WeatherBase::FadePatches(WeatherPatches& patches, float dt) {
    if (!patches.open) return;
    for (int i = static_cast<int>(std::min(patches.list.size(), patches.times.size())) - 1; i >= 0; --i) {
        patches.times[i] -= dt;
        if (patches.times[i] >= 0) continue;
        if (engine::SceneObject* p = patches.list[i].Get()) p->SetActive(false);
        // Far enough above zero that the hidden patch doesn't come due again on the next frame.
        patches.times[i] = 100;
    }
}

// The main camera is not the weather's own and is left alone. The wind sound function is dropped,
// so it has to be registered again for the next run.
void WeatherBase::DestroySheetsAndPatches(WeatherSheets& sheets, WeatherPatches& patches) {
    for (auto& g : sheets.groupList) engine::Destroy(g);
    sheets.groupList.clear();
    for (auto& p : patches.list) engine::Destroy(p);
    patches.list.clear();
    // Sheet 0 and patch 0 lived in the groups and the root; a build that never got set up
    // still holds them on its own.
    engine::Destroy(sheets.object);
    sheets.object = nullptr;
    engine::Destroy(patches.object);
    patches.object = nullptr;
    engine::Destroy(patches.root);
    patches.root = nullptr;
    engine::Destroy(m_weatherCam);
    m_weatherCam = nullptr;
    m_playWindSound.Dispose();
    m_state = None;
}

void WeatherBase::CallSound(const engine::lua::LuaFunction& f, const char* what) {
    if (!f) return;
    // The copy keeps the function usable if the script closes the weather during the call, which
    // disposes m_playWindSound while f may refer to it.
    const engine::lua::LuaFunction keep = f;
    try {
        keep();
    } catch (const std::exception& e) {
        QLog::LogError("{0} sound function failed: {1}", what, e.what());
    }
}
