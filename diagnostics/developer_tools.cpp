/*
 * Provides scene components for development: a camera that keeps a set distance and angle to a
 * role, a keyboard-driven walker that sticks to the terrain, and a camera mode that draws the
 * scene with a replacement shader. Each works on the scene object it is attached to and looks up
 * its camera or animator there. The drawing mode saves the camera and fog settings before it first
 * changes them and puts them back when it is switched off or disabled. The registration function
 * at the end makes the components available by name.
 */
#include "diagnostics/developer_tools.h"

#include <cmath>

#include "engine/animator.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/input.h"
#include "engine/layer_mask.h"
#include "engine/physics.h"
#include "engine/render_settings.h"
#include "engine/time.h"

namespace Engine {

// Places the camera on a sphere around the role: initialAngle lifts it above the ground plane,
// horizontalAngle turns it about the vertical axis, and the distance stays initialDistance at any
// angle. Distance 10, lift 30 and turn 0 give an offset of about (8.66, 5, 0).
engine::Vector3 CameraFollow::CameraPosition(engine::Vector3 rolePosition) const {
    const float d = initialDistance;
    const float a = initialAngle * engine::Quaternion::kDegToRad;
    const float h = horizontalAngle * engine::Quaternion::kDegToRad;
    return rolePosition + engine::Vector3{std::cos(h) * d * std::cos(a), d * std::sin(a), std::sin(h) * d * std::cos(a)};
}

void CameraFollow::LateUpdate() {
    engine::SceneObject* target = role.Get();
    // Without a role the camera stays where it was.
    if (target == nullptr) return;
    const engine::Vector3 at = target->position();
    targetPos = CameraPosition(at);
    sceneObject()->SetPosition(targetPos);
    // Aims at a point initialHeight above the role's position, and does so after the move, since
    // the direction depends on where the camera now stands.
    sceneObject()->LookAt(at + engine::Vector3{0, initialHeight, 0});
}

}  // namespace Engine

void Move::Start() {
    TerrainLayer = engine::Physics::LayerBit(engine::LayerMask::NameToLayer("Terrain"));
    // The animator is optional: without one the object still moves, and Update skips the animation
    // part.
    if (auto* a = sceneObject()->GetComponent<engine::Animator>()) anim = engine::Ref<engine::Animator>(a);
    loopPlay = engine::Animator::StringToHash("loopPlay");
}

void Move::Update() {
    engine::SceneObject& self = *sceneObject();
    const float dt = static_cast<float>(engine::Time::deltaTime());
    self.SetPosition(self.position() + self.forward() * (engine::Input::GetAxis("Vertical") * dt * MoveSpeed));
    // The turn rate is ten times MoveSpeed, so the shift key changes turning as well as walking.
    self.Rotate(0, engine::Input::GetAxis("Horizontal") * dt * MoveSpeed * 10, 0);
    // Chosen after this frame's movement, so pressing or releasing shift takes effect from the
    // next frame.
    MoveSpeed = engine::Input::GetKey(engine::KeyCode::LeftShift) ? kRunSpeed : kWalkSpeed;

    engine::Vector3 p = self.position();
    engine::RaycastHit hit;
    // Casts straight down through the new x and z, from kCastHeight to -kCastHeight, against the
    // terrain layer only, so other colliders do not lift the object. Where no terrain is hit, the
    // height stays as it was.
    if (engine::Physics::Linecast({p.x, kCastHeight, p.z}, {p.x, -kCastHeight, p.z}, hit, TerrainLayer)) {
        p.y = hit.point.y;
        self.SetPosition(p);
    }
    if (engine::Animator* a = anim.Get()) {
        a->SetBool(loopPlay, true);
        const bool walking = engine::Input::GetKey(engine::KeyCode::W) || engine::Input::GetKey(engine::KeyCode::S);
        a->Play(walking ? "run" : "stand");
    }
}

void DebugOverdrawMode::Awake() { Init(); }

void DebugOverdrawMode::OnEnable() {
    // bChanged is set only if the mode really took hold, so OnDisable does not restore settings
    // that were left alone.
    if (Apply()) bChanged = true;
}

void DebugOverdrawMode::OnDisable() {
    if (bChanged) Restore();
}

void DebugOverdrawMode::ChangeMode() {
    if (bChanged)
        Restore();
    else
        bChanged = Apply();
}

void DebugOverdrawMode::Init() {
    // The settings are saved once. A second reading while the mode is on would store its own
    // background and fog as the originals. Without a camera bInited stays false, so Apply can try
    // again later.
    if (bInited) return;
    engine::Camera* camera = sceneObject()->GetComponent<engine::Camera>();
    if (camera == nullptr) return;
    m_Camera = engine::Ref<engine::Camera>(camera);
    m_SceneFogSettings = engine::RenderSettings::fog();
    m_ClearFlagSetting = camera->clearFlags();
    m_BackGroundColor = camera->backgroundColor();
    bInited = true;
}

bool DebugOverdrawMode::Apply() {
    Init();
    // Looked up on first use and kept; a failed lookup is repeated at the next attempt.
    if (!m_OverdrawShader) m_OverdrawShader = engine::Shader::Find(kShaderName);
    engine::Camera* camera = m_Camera.Get();
    // Both conditions are tested before anything is changed, so a false result leaves fog and
    // camera untouched.
    if (!m_OverdrawShader || camera == nullptr) return false;
    engine::RenderSettings::SetFog(false);
    camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor({0, 0, 0, 1});
    camera->SetReplacementShader(m_OverdrawShader, "");
    return true;
}

void DebugOverdrawMode::Restore() {
    bChanged = false;
    engine::Camera* camera = m_Camera.Get();
    if (camera == nullptr) return;
    engine::RenderSettings::SetFog(m_SceneFogSettings);
    camera->ResetReplacementShader();
    camera->SetBackgroundColor(m_BackGroundColor);
    camera->SetClearFlags(m_ClearFlagSetting);
}

void RegisterDeveloperToolComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<Engine::CameraFollow>(
        "CameraFollow", [](Engine::CameraFollow& c, const nlohmann::json& f) {
            // A key missing from the JSON keeps the component's current value, so scene data need
            // only name what differs from the defaults.
            c.initialDistance = f.value("initialDistance", c.initialDistance);
            c.horizontalAngle = f.value("horizontalAngle", c.horizontalAngle);
            c.initialAngle = f.value("initialAngle", c.initialAngle);
            c.initialHeight = f.value("initialHeight", c.initialHeight);
        });
    // These names must match the keys read above; a new field has to be added in both places.
    ComponentRegistry::DeclareFields("CameraFollow", {"initialDistance", "horizontalAngle", "initialAngle", "initialHeight"});
    ComponentRegistry::Register<Move>("Move");
    ComponentRegistry::Register<DebugOverdrawMode>("DebugOverdrawMode");
    ComponentRegistry::Register<SyncSceneView>("SyncSceneView");
    ComponentRegistry::Register<DrawGizmosRaycastEditor>("DrawGizmosRaycastEditor");
}
