/*
 * Feeds wind values to the shaders from one shared manager object. Start writes a first set, then
 * Update recomputes the two wind vectors from real time while OpenWind is set. SetArg only changes
 * the fields Update reads, whereas the detail and branch strengths are pushed by their own setter,
 * since Update does not write them.
 */
#include "world/global_wind_manager.h"

#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/time.h"

namespace {
constexpr const char* kVertexColor = "_Wind_VertexColor";
constexpr const char* kUV = "_Wind_UV";
constexpr const char* kDetail = "_Detail_Amp";
constexpr const char* kBranch = "_Branch_Amp";
constexpr float kHalfPi = 1.57079632679489661923f;
}  // namespace

GlobalWindManager* GlobalWindManager::CreateGlobalWindManager() {
    if (engine::SceneObject* go = sObject.Get()) return go->GetComponent<GlobalWindManager>();
    engine::SceneObject* go = engine::SceneObject::Create(kObjectName);
    engine::DontDestroyOnLoad(go);
    sObject = go;
    return go->AddComponent<GlobalWindManager>();
}

void GlobalWindManager::Start() {
    engine::Shader::SetGlobalVector(kVertexColor, BaseVeterxColorWind);
    engine::Shader::SetGlobalVector(kUV, BaseVeterxColorWind);
    engine::Shader::SetGlobalFloat(kDetail, VeterxColorDetailIntensity);
    engine::Shader::SetGlobalFloat(kBranch, VeterxColorBranchIntensity);
    OpenWind = true;
}

void GlobalWindManager::Update() {
    if (!OpenWind) return;
    // The time stays a double until the sine is taken: a float would lose the fraction as the
    // uptime grows.
    const double t = engine::Time::realtimeSinceStartup();
    const auto s = static_cast<float>(std::sin(t * VeterxColorWindFrequency));
    const engine::Vector4& b = BaseVeterxColorWind;
    // Only x, y and z sway between plus and minus their base; w goes through unscaled.
    engine::Shader::SetGlobalVector(kVertexColor, {b.x * s, b.y * s, b.z * s, b.w});
    const double phase = t * UVWindFrequency;
    // A quarter period apart, x and z run round a circle of radius UVWindAmplitude: with the
    // defaults, phase 0 gives x 0 and z 0.1.
    engine::Shader::SetGlobalVector(kUV, {UVWindAmplitude * static_cast<float>(std::sin(phase)), 0,
                                          UVWindAmplitude * static_cast<float>(std::sin(phase + kHalfPi)), 0});
}

void GlobalWindManager::OpenGlobalWind(bool flag) {
    OpenWind = flag;
    SetEnabled(flag);
}

void GlobalWindManager::SetArg(float vertexColorWindFrequency, float uvWindFrequency, float uvWindAmplitude, float x,
                               float y, float z, float w) {
    VeterxColorWindFrequency = vertexColorWindFrequency;
    UVWindFrequency = uvWindFrequency;
    UVWindAmplitude = uvWindAmplitude;
    BaseVeterxColorWind = {x, y, z, w};
}

void GlobalWindManager::SetVectorColorWindArg(float detailIntensity, float branchIntensity) {
    VeterxColorDetailIntensity = detailIntensity;
    VeterxColorBranchIntensity = branchIntensity;
    engine::Shader::SetGlobalFloat(kDetail, detailIntensity);
    engine::Shader::SetGlobalFloat(kBranch, branchIntensity);
}

void GlobalWindManager::SetShaderWindDirectly(float vx, float vy, float vz, float vw, float ux, float uy, float uz,
                                              float uw) {
    // While the manager is updating, its next Update overwrites both vectors, so they last only
    // with the wind switched off.
    engine::Shader::SetGlobalVector(kVertexColor, {vx, vy, vz, vw});
    engine::Shader::SetGlobalVector(kUV, {ux, uy, uz, uw});
}

void GlobalWindManager::OnDestroy() {
    // The end of some other manager must not clear the reference to the shared object.
    if (sObject.Get() == sceneObject()) sObject = nullptr;
}
