/*
 * Runs snowfall on one persistent scene object, which GetInstance creates on first use. OpenSnow
 * starts a bundle load, Build turns the bundle into meshes and drawn objects, and the Run methods
 * then set up, move and fade the sheets and patches. The camera from CreateSnowCamera has to exist
 * by set-up, or everything is destroyed there. The wind's current speed feeds Slant, which tilts
 * the falling groups during both update and release.
 */
#include "world/snow_manager.h"

#include <cmath>

#include "engine/camera.h"
#include "foundation/qlog.h"

SnowManager::SnowManager() : WeatherBase({"SnowCamera", "SnowGroup", "groundSnow_root", SNOW_CAMERA_POS, SNOW_OFFSET, SNOW_MESH_HEIGHT, 0.1f}) {}

SnowManager* SnowManager::GetInstance() {
    if (engine::SceneObject* go = sObject.Get()) return go->GetComponent<SnowManager>();
    engine::SceneObject* go = engine::SceneObject::Create(kObjectName);
    engine::DontDestroyOnLoad(go);
    sObject = go;
    return go->AddComponent<SnowManager>();
}

void SnowManager::OpenSnow() {
    QLog::Log("OpenSnow");
    // A request during a load or a running snowfall returns before the resets, so the wind and
    // ground snow settings in use are left alone.
    if (m_state != None || loading()) return;
    m_wind.reset();
    m_groundSnow.reset();
    StartLoad("map/weather/weather_snow", "snowObject");
}

void SnowManager::CloseSnow() {
    QLog::Log("ColseSnow");
    CancelLoad();
    // The snow is not removed at once: RunRelease fades it and destroys everything when FadeGroups
    // returns false.
    m_state = Release;
}

void SnowManager::ForceCloseSnow() {
    // Reads sObject directly, because GetInstance would create the object only to close it.
    engine::SceneObject* go = sObject.Get();
    SnowManager* s = go != nullptr ? go->GetComponent<SnowManager>() : nullptr;
    if (s == nullptr) return;
    s->CancelLoad();
    s->DestroyAll();
}

void SnowManager::SetSnowArg(int groupChildCount, float speed) {
    m_snow.groupChildCount = groupChildCount;
    m_snow.speed = speed;
}

void SnowManager::SetGroundSnowArg(bool open, int groundSnowCount) {
    m_groundSnow.open = open;
    m_groundSnow.count = groundSnowCount;
}

void SnowManager::SetWindArg(bool open, float maxSpeed, float intervalTime, float totalExistTime) {
    m_wind.open = open;
    m_wind.beginSpeed = 0;
    m_wind.maxSpeed = maxSpeed;
    m_wind.intervalTime = intervalTime;
    m_wind.totalExistTime = totalExistTime;
}

void SnowManager::CreateSnowCamera(float fieldOfView, float nearClipPlane, float farClipPlane, float height,
                                   float rotationX, float rotationY, float rotationZ) {
    if (m_weatherCam) return;
    MakeCamera(fieldOfView, nearClipPlane, farClipPlane, SNOW_CAMERA_POS + engine::Vector3::up() * height,
               {rotationX, rotationY, rotationZ}, false);
    // Only occlusion culling is switched off for the snow's camera.
    if (auto* cam = m_weatherCam->GetComponent<engine::Camera>()) cam->useOcclusionCulling = false;
}

void SnowManager::Build(WWWLoader& loader) {
    if (engine::Camera::main() == nullptr) {
        DestroyAll();
        return;
    }
    LoadMeshes(loader, "snow_LQ", m_snow.meshCount, m_snow.meshes);
    LoadMeshes(loader, "snowlie_LQ", m_groundSnow.meshCount, m_groundSnow.meshes);
    m_snow.object = MakeDrawn(loader, "snow", "Z9/Scene/Rain", "snow", m_snow.meshes.empty() ? nullptr : m_snow.meshes[0]);
    m_groundSnow.object = MakeDrawn(loader, "groundSnow", "Z9/Scene/SnowLie", "snowlie",
                                    m_groundSnow.meshes.empty() ? nullptr : m_groundSnow.meshes[0]);
    TakeMainCamera();
}

// Tilt in degrees from sideways speed over fall speed: wind 10 with the default fall speed 10
// gives atan(1), so 45; no wind gives 0.
float SnowManager::Slant() const { return std::atan(m_wind.curSpeed / m_snow.speed) * 57.29577951308232f; }

void SnowManager::RunSetUp() {
    if (!CamerasAlive()) return DestroyAll();
    SetUp(m_snow, m_groundSnow, 1.0f);
}

void SnowManager::RunUpdate(float dt) {
    if (!CamerasAlive()) return DestroyAll();
    FollowMainCamera();
    FallGroups(m_snow, m_groundSnow, Slant(), dt);
    StepPatches(m_groundSnow, dt, m_groundSnow.intervalChangeMesh);
    if (m_wind.open && m_wind.Step(dt, mLook.weaken)) CallSound(m_playWindSound, "Snow wind");
}

void SnowManager::RunRelease(float dt) {
    if (!FadeGroups(m_snow, Slant(), dt)) return DestroyAll();
    FadePatches(m_groundSnow, dt);
}

void SnowManager::OnDestroy() {
    // Cleared only while the handle still names this object, so one that goes away late cannot
    // drop the handle to a newer one.
    if (sObject.Get() == sceneObject()) sObject = nullptr;
}
