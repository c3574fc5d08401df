/*
 * Runs the rain weather: falling sheets, splashes, wind, lightning and a wet floor. OpenRain
 * starts an asset load, Build makes the objects from it, RunUpdate moves them, and after CloseRain
 * RunRelease fades them until DestroyAll clears up. WeatherBase supplies loading, cameras and the
 * sheet and patch motion. Floor materials are registered by texture name; their dry shaders are
 * recorded when the wet ones go on and put back when the floor effect or the rain ends.
 */
#include "world/rain_manager.h"

#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "resources/www_loader.h"
#include "screenfx/image_effect_manager.h"

namespace {
constexpr float kRadToDeg = 57.29577951308232f;

std::shared_ptr<engine::Mesh> QuadMesh() {
    auto mesh = std::make_shared<engine::Mesh>("light");
    const engine::Vector3 v[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    const engine::Vector2 uv[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const int tris[] = {0, 2, 1, 2, 3, 1};
    mesh->SetVertices(v);
    mesh->SetUVs(uv);
    mesh->SetTriangles(tris);
    return mesh;
}
}  // namespace

RainManager::RainManager() : WeatherBase({"RainCamera", "RainGroup", "splash_root", RAIN_CAMERA_POS, RAIN_OFFSET, RAIN_MESH_HEIGHT, 0.2f}) {}

RainManager* RainManager::GetInstance() {
    if (engine::SceneObject* go = sObject.Get()) return go->GetComponent<RainManager>();
    engine::SceneObject* go = engine::SceneObject::Create(kObjectName);
    engine::DontDestroyOnLoad(go);
    sObject = go;
    return go->AddComponent<RainManager>();
}

void RainManager::OpenRain() {
    QLog::Log("OpenRain");
    // A second call while rain is running or loading changes nothing, settings included. On a real
    // start the resets below come first, so settings for light, floor, wind and splash belong
    // after OpenRain; m_rain is not reset here.
    if (m_state != None || loading()) return;
    m_light.reset();
    m_tileMap.reset();
    m_wind.reset();
    m_splash.reset();
    StartLoad("map/weather/weather_rain", "rainObject");
}

void RainManager::CloseRain() {
    QLog::Log("ColseRain");
    // Nothing is destroyed yet: RunRelease fades the rain and calls DestroyAll once FadeGroups
    // returns false.
    CancelLoad();
    m_state = Release;
}

void RainManager::ForceCloseRain() {
    // The stored object is read directly because GetInstance would create a manager just to shut
    // it down.
    engine::SceneObject* go = sObject.Get();
    RainManager* r = go != nullptr ? go->GetComponent<RainManager>() : nullptr;
    if (r == nullptr) return;
    r->CancelLoad();
    r->DestroyAll();
}

void RainManager::ChangeSceneToClear() {
    // Closing must come before the clearing: RestoreFloorShaders needs both tables to put the dry
    // shaders back on.
    ForceCloseRain();
    engine::SceneObject* go = sObject.Get();
    if (RainManager* r = go != nullptr ? go->GetComponent<RainManager>() : nullptr) {
        r->m_tileMap.matDic.clear();
        r->m_tileMap.shaderRecordDic.clear();
    }
}

void RainManager::SetRainArg(int groupChildCount, float speed) {
    m_rain.groupChildCount = groupChildCount;
    // speed divides the wind speed in RunUpdate and RunRelease, so it has to be non-zero; with no
    // wind either, 0 / 0 would make the angle NaN.
    m_rain.speed = speed;
}

void RainManager::SetLightScreenArg(bool open, float intervalTime, float intensity, float existTotalTime) {
    m_light.open = open;
    m_light.intervalTime = intervalTime;
    m_light.intensity = intensity;
    m_light.existTotalTime = existTotalTime;
}

void RainManager::SetSplashArg(bool open, int splashCount) {
    m_splash.open = open;
    m_splash.count = splashCount;
}

void RainManager::SetWindArg(bool open, float beginSpeed, float maxSpeed, float intervalTime, float totalExistTime) {
    m_wind.open = open;
    m_wind.beginSpeed = beginSpeed;
    m_wind.maxSpeed = maxSpeed;
    m_wind.intervalTime = intervalTime;
    m_wind.totalExistTime = totalExistTime;
}

void RainManager::SetFloorWaterStrengthArg(bool open, float maxWaterStrength, float colorIntensity) {
    m_tileMap.open = open;
    m_tileMap.maxWaterStrength = maxWaterStrength;
    m_tileMap.colorIntensity = colorIntensity;
    if (!open) RestoreFloorShaders();
}

void RainManager::CreateRainCamera(float fieldOfView, float nearClipPlane, float farClipPlane, float height,
                                   float rotationX, float rotationY, float rotationZ) {
    // The first camera stays. Build makes a default one only when there is none, so custom values
    // have to arrive before Build runs.
    if (m_weatherCam) return;
    MakeCamera(fieldOfView, nearClipPlane, farClipPlane, RAIN_CAMERA_POS + engine::Vector3::up() * height,
               {rotationX, rotationY, rotationZ}, true);
}

void RainManager::AddTileMapMat(const std::string& texName, std::shared_ptr<engine::Material> material) {
    if (m_tileMap.matDic.count(texName) != 0) return;
    m_tileMap.matDic.emplace(texName, std::move(material));
    m_tileMap.mapChange = true;
}

void RainManager::RemoveTileMapMat(const std::string& texName) {
    auto rec = m_tileMap.shaderRecordDic.find(texName);
    auto mat = m_tileMap.matDic.find(texName);
    if (rec != m_tileMap.shaderRecordDic.end()) {
        // The dry shader goes back on before the record is dropped, since the material may live on
        // outside this manager.
        if (mat != m_tileMap.matDic.end() && mat->second) mat->second->SetShader(rec->second);
        m_tileMap.shaderRecordDic.erase(rec);
    }
    if (mat != m_tileMap.matDic.end()) m_tileMap.matDic.erase(mat);
}

void RainManager::Build(WWWLoader& loader) {
    // The light quad hangs under the main camera, so without one there is nothing to attach it to
    // and the build is given up.
    if (engine::Camera::main() == nullptr) {
        DestroyAll();
        return;
    }
    LoadMeshes(loader, "rain_LQ", m_rain.meshCount, m_rain.meshes);
    LoadMeshes(loader, "splash_LQ", m_splash.meshCount, m_splash.meshes);
    m_rain.object = MakeDrawn(loader, "rain", "Z9/Scene/Rain", "rain", m_rain.meshes.empty() ? nullptr : m_rain.meshes[0]);
    m_splash.object = MakeDrawn(loader, "splash", "Z9/Scene/SceneRainSplash", "splash",
                                m_splash.meshes.empty() ? nullptr : m_splash.meshes[0]);

    engine::SceneObject* main = engine::Camera::main()->sceneObject();
    auto mat = std::make_shared<engine::Material>("light", ShaderManager::Instance()->FindShader("Z9/Particles/Additive", true));
    mat->SetTexture("_MainTex", std::dynamic_pointer_cast<engine::Texture>(loader.Load("light", engine::AssetType::Texture2D)));
    const float frame = 1.0f / static_cast<float>(m_light.lightSpriteFrame > 0 ? m_light.lightSpriteFrame : 1);
    // The vector holds scale x, y and offset x, y. With 4 frames it is (0.25, 1, 0.25, 0), which
    // shows the second quarter of the strip; a frame count of 0 or less is taken as 1.
    mat->SetVector("_MainTex_ST", engine::Vector4{frame, 1, frame, 0});
    engine::SceneObject* light = engine::SceneObject::Create("light", main);
    light->AddComponent<engine::MeshFilter>()->SetSharedMesh(QuadMesh());
    auto* renderer = light->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(mat);
    renderer->SetEnabled(false);
    light->SetLocalPosition({5.02f, 4.97f, 1.28f});
    light->SetLocalEulerAngles({0, 0, -29.6f});
    light->SetLocalScale({6.25f, 13.2f, 11.2f});
    m_light.lightTsf = light;

    m_tileMap.normal = std::dynamic_pointer_cast<engine::Texture>(loader.Load("water_normal", engine::AssetType::Texture2D));
    if (!m_weatherCam) MakeCamera(30, 5, 50, RAIN_CAMERA_POS, {30, 0, 0}, false);
    TakeMainCamera();
}

void RainManager::RunSetUp() {
    if (!CamerasAlive()) return DestroyAll();
    SetUp(m_rain, m_splash, 0.7f);
}

void RainManager::RunUpdate(float dt) {
    if (!CamerasAlive()) return DestroyAll();
    FollowMainCamera();
    // The angle used here is the one left by the previous update, since the wind is stepped
    // further down.
    FallGroups(m_rain, m_splash, m_rain.curAngle, dt);
    StepPatches(m_splash, dt, 1.0f);
    WetFloor();
    if (m_wind.open) {
        if (m_wind.Step(dt, mLook.weaken)) CallSound(m_playWindSound, "Rain wind");
        // Equal wind and fall speeds, say 5 and 5, give atan(1), a tilt of 45 degrees. With the
        // wind off, this line leaves the last angle standing.
        m_rain.curAngle = std::atan(m_wind.curSpeed / m_rain.speed) * kRadToDeg;
    }
    Lightning(dt);
}

void RainManager::RunRelease(float dt) {
    if (!FadeGroups(m_rain, std::atan(m_wind.curSpeed / m_rain.speed) * kRadToDeg, dt)) return DestroyAll();
    FadePatches(m_splash, dt);
    if (m_tileMap.open) {
        // The floor dries by a fifth of the maximum per call, so a full one is dry after about
        // five calls, whatever dt is.
        m_tileMap.curWaterStrength = std::max(0.0f, m_tileMap.curWaterStrength - 0.2f * m_tileMap.maxWaterStrength);
        SetStrengthOnAll();
    }
}

void RainManager::SetStrengthOnAll() {
    for (auto& [name, mat] : m_tileMap.matDic)
        if (mat) mat->SetFloat("_UVStrength", m_tileMap.curWaterStrength);
}

void RainManager::WetFloor() {
    if (!m_tileMap.open) return;
    if (m_tileMap.mapChange) {
        for (auto& [name, mat] : m_tileMap.matDic) {
            if (!mat || !mat->shader()) continue;
            const std::string& was = mat->shader()->name();
            const char* wet = was == "Z9/Scene/SpriteOrder5"        ? "Z9/Scene/ScenefloorWaterFlow"
                              : was == "Z9/Scene/SpriteAlphaOrder5" ? "Z9/Scene/ScenefloorWaterFlowAlpha"
                                                                    : nullptr;
            // A material already switched carries a wet shader's name and drops out here, so a
            // second pass does not record the wet shader as the dry one.
            if (wet == nullptr) continue;
            m_tileMap.shaderRecordDic[name] = mat->shader();
            mat->SetShader(ShaderManager::Instance()->FindShader(wet, true));
            mat->SetTexture("_Normal", m_tileMap.normal);
            mat->SetFloat("_UVStrength", m_tileMap.curWaterStrength);
            mat->SetFloat("_ColorIntensity", m_tileMap.colorIntensity);
        }
        m_tileMap.mapChange = false;
    }
    if (m_tileMap.curWaterStrength < m_tileMap.maxWaterStrength) {
        // This adds a five-hundredth of the maximum per call, so from 0 the floor takes about 500
        // calls to be fully wet.
        m_tileMap.curWaterStrength += 0.002f * m_tileMap.maxWaterStrength;
        SetStrengthOnAll();
    }
}

void RainManager::Lightning(float dt) {
    if (!m_light.open || !m_mainCam) return;
    m_light.passTime += dt;
    if (m_light.passTime < m_light.intervalTime) return;
    // The time past the interval is dropped: with an interval of 3, a flash at 3.02 is followed by
    // the next one no sooner than a full 3 later.
    m_light.passTime = 0;
    if (engine::SceneObject* q = m_light.lightTsf.Get()) {
        q->SetLocalPosition({engine::Random::Range(-10.0f, 10.0f), 6.5f, 1.28f});
        q->SetLocalEulerAngles({0, engine::Random::Range(0, 2) == 0 ? 0.0f : 180.0f, engine::Random::Range(-30.0f, -20.0f)});
        q->SetLocalScale({engine::Random::Range(5.0f, 6.0f), engine::Random::Range(9.0f, 13.0f), engine::Random::Range(8.0f, 11.0f)});
    }
    CallSound(m_playLightSound, "Rain light");
    ImageEffectManager::RainLightEffect(m_light.existTotalTime, m_light.intensity, m_light.lightSpriteFrame);
}

void RainManager::RestoreFloorShaders() {
    // Materials removed since are skipped. The table is emptied afterwards, so calling this again
    // does nothing until WetFloor records anew.
    for (auto& [name, shader] : m_tileMap.shaderRecordDic) {
        auto it = m_tileMap.matDic.find(name);
        if (it != m_tileMap.matDic.end() && it->second) it->second->SetShader(shader);
    }
    m_tileMap.shaderRecordDic.clear();
}

void RainManager::DestroyAll() {
    engine::Destroy(m_light.lightTsf);
    m_light.lightTsf = nullptr;
    m_playLightSound.Dispose();
    DestroySheetsAndPatches(m_rain, m_splash);
    RestoreFloorShaders();
}

void RainManager::OnDestroy() {
    // Only the object on record clears the record, so destroying another one leaves the current
    // manager reachable.
    if (sObject.Get() == sceneObject()) sObject = nullptr;
}
