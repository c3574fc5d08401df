#pragma once
// Sways vegetation and cloth: every frame it writes a few global shader values the scene shaders
// read. It is a component on an object of its own, kept across scene loads, and steps in its own
// Update. Lua creates, switches and tunes it.
//
//   GlobalWindManager* w = GlobalWindManager::CreateGlobalWindManager();
//   w->SetArg(0.75f, 4, 0.1f, 0.85f, 0.1f, 0.8f, 0.1f);
//   w->OpenGlobalWind(false);   // the globals keep their last values
//
// Main thread only.
#include "engine/math.h"
#include "engine/object.h"

class GlobalWindManager : public engine::Component {
public:
    static constexpr const char* kObjectName = "GlobaWindManagerObject";

    // On first use makes "GlobaWindManagerObject" (kept across scene loads) with the manager.
    static GlobalWindManager* CreateGlobalWindManager();
    // The manager's object, null until made (or once destroyed).
    static engine::SceneObject* GlobaWindManagerObject() { return sObject.Get(); }

    void OpenGlobalWind(bool flag);
    void SetArg(float vertexColorWindFrequency, float uvWindFrequency, float uvWindAmplitude, float x, float y,
                float z, float w);
    void SetVectorColorWindArg(float detailIntensity, float branchIntensity);
    void SetShaderWindDirectly(float vx, float vy, float vz, float vw, float ux, float uy, float uz, float uw);

    engine::Vector4 BaseVeterxColorWind{0.85f, 0.1f, 0.8f, 0.1f};
    float VeterxColorWindFrequency = 0.75f;
    float VeterxColorDetailIntensity = 0.13f;
    float VeterxColorBranchIntensity = 0.3f;
    float UVWindFrequency = 4.0f;
    float UVWindAmplitude = 0.1f;
    bool OpenWind = true;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<engine::SceneObject> sObject;
};
