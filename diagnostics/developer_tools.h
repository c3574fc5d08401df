#pragma once
// Components for test scenes: a follow camera, a keyboard mover, an overdraw view for a camera,
// and two that only mark objects for editor tooling. Templates carry them by name
// (RegisterDeveloperToolComponents); the game itself never adds them.
#include <memory>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Animator;
class Shader;
}  // namespace engine

namespace Engine {

// Keeps the camera of its object at a fixed distance and angle from `role`, looking at a point
// above it, after every frame's updates.
class CameraFollow : public engine::Component {
public:
    engine::Ref<engine::SceneObject> role;
    float initialDistance = 12;
    float horizontalAngle = 240;  // degrees
    float initialAngle = 35;      // degrees above the horizon
    float initialHeight = 1.39f;
    engine::Vector3 targetPos;

    // Where the camera goes for a role standing at rolePosition.
    engine::Vector3 CameraPosition(engine::Vector3 rolePosition) const;

protected:
    void LateUpdate() override;
};

}  // namespace Engine

// Walks its object with W/S, turns it with A/D, runs with left shift, and keeps it on the
// "Terrain" layer's ground; plays "run" or "stand" on its animator.
class Move : public engine::Component {
public:
    static constexpr float kWalkSpeed = 5;
    static constexpr float kRunSpeed = 10;
    static constexpr float kCastHeight = 500;

    float MoveSpeed = kWalkSpeed;
    float Onetime = 1;  // kept for templates; nothing reads it
    bool show = false;  // kept for templates; nothing reads it
    int TerrainLayer = 0;  // layer mask
    engine::Ref<engine::Animator> anim;
    int loopPlay = 0;

protected:
    void Start() override;
    void Update() override;
};

// Shows a camera's overdraw: everything drawn with "Custom/Overdraw" on solid black, without fog.
// Without that shader (or a camera) turning it on changes nothing.
class DebugOverdrawMode : public engine::Component {
public:
    static constexpr const char* kShaderName = "Custom/Overdraw";

    std::shared_ptr<engine::Shader> m_OverdrawShader;
    engine::Ref<engine::Camera> m_Camera;
    bool m_SceneFogSettings = false;
    engine::CameraClearFlags m_ClearFlagSetting = engine::CameraClearFlags::Skybox;
    engine::Color m_BackGroundColor;
    bool bChanged = false;  // the view is applied
    bool bInited = false;   // the camera's own settings are stored

    // Turns the view on when it is off, off when it is on.
    void ChangeMode();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Init();
    bool Apply();
    void Restore();
};

// Markers for editor tooling; nothing at run time.
class SyncSceneView : public engine::Component {};
class DrawGizmosRaycastEditor : public engine::Component {};

void RegisterDeveloperToolComponents();
