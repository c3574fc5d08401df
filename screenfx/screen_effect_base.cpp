/*
 * Lets a Lua table drive a full-screen effect on the UI camera. Create stores the script's
 * callbacks in one component on that camera, and a later call reuses the component and swaps the
 * callbacks. It also lays a quad over the camera's view, held in static fields and so shared by
 * every call. From then on the engine's frame and render hooks are passed to the script through
 * Call, until destruction releases the references.
 */
#include "screenfx/screen_effect_base.h"

#include <array>

#include "core/common_const.h"
#include "engine/lua/stack.h"
#include "foundation/guard.h"
#include "ui/ui_manager.h"

namespace {

// Replaces a held Lua reference, releasing the old one so the registry keeps only what is in use.
template <class R>
void Replace(R& field, R value) {
    // A handle to the same Lua value is not disposed first, so passing the same function again
    // does not go through a release.
    if (field.IsAlive() && !field.HoldsSameValue(value)) field.Dispose();
    field = std::move(value);
}

}  // namespace

ScreenEffectBase* ScreenEffectBase::Create(LuaTable table, LuaFunction onPreRender, LuaFunction onEnable,
                                           LuaFunction onDisable, LuaFunction onDestroy, LuaFunction onPostRender,
                                           LuaFunction onUpdate, LuaFunction onLateUpdate) {
    engine::SceneObject* cameraObject = UI::UIManager::Instance()->uiCameraGo.Get();
    if (cameraObject == nullptr) return nullptr;
    engine::Camera* camera = cameraObject->GetComponent<engine::Camera>();
    if (camera == nullptr) return nullptr;

    ScreenEffectBase* effect = cameraObject->GetComponent<ScreenEffectBase>();
    if (effect == nullptr) effect = cameraObject->AddComponent<ScreenEffectBase>();
    Replace(effect->table, std::move(table));
    Replace(effect->onPreRender, std::move(onPreRender));
    Replace(effect->onEnable, std::move(onEnable));
    Replace(effect->onDisable, std::move(onDisable));
    Replace(effect->onDestroy, std::move(onDestroy));
    Replace(effect->onPostRender, std::move(onPostRender));
    Replace(effect->onUpdate, std::move(onUpdate));
    Replace(effect->onLateUpdate, std::move(onLateUpdate));

    // The quad is made on first use, and again if the scene object has since gone; mesh and
    // renderer are replaced with it.
    if (meshObj_.Get() == nullptr) {
        engine::SceneObject* quad = engine::SceneObject::Create("ScreenEffectMesh");
        quad->SetLayer(CommonConst::UINormalLayer);
        auto* filter = quad->AddComponent<engine::MeshFilter>();
        mesh_ = std::make_shared<engine::Mesh>("ScreenEffectMesh");
        filter->SetSharedMesh(mesh_);
        render_ = quad->AddComponent<engine::MeshRenderer>();
        meshObj_ = quad;
    }
    engine::SceneObject* quad = meshObj_.Get();
    // BuildQuad writes world positions into the mesh, so the quad needs no parent and an identity
    // transform, or the corners would be shifted off the view.
    quad->SetParent(nullptr);
    quad->SetLocalPosition(engine::Vector3::zero());
    quad->SetLocalScale(engine::Vector3::one());
    quad->SetLocalRotation(engine::Quaternion::identity());
    BuildQuad(*camera);

    effect->SetEnabled(true);
    quad->SetActive(true);
    // Runs last, so the script finds its callbacks stored and the quad built and active.
    effect->Call(effect->onEnable, "onEnable");
    return effect;
}

// Takes the view's corners at depth 1 and joins them as two triangles. For 1920 by 1080 pixels,
// the first is (0,0), (0,1080), (1920,1080) and the second (1920,1080), (1920,0), (0,0). The
// corners hold only for the camera's pose and size at this call.
void ScreenEffectBase::BuildQuad(const engine::Camera& camera) {
    if (!mesh_) return;
    const auto w = static_cast<float>(camera.pixelWidth());
    const auto h = static_cast<float>(camera.pixelHeight());
    const engine::Vector3 p00 = camera.ScreenToWorldPoint({0, 0, 1});
    const engine::Vector3 p0h = camera.ScreenToWorldPoint({0, h, 1});
    const engine::Vector3 pwh = camera.ScreenToWorldPoint({w, h, 1});
    const engine::Vector3 pw0 = camera.ScreenToWorldPoint({w, 0, 1});
    const std::array<engine::Vector3, 6> vertices{p00, p0h, pwh, pwh, pw0, p00};
    const std::array<engine::Vector2, 6> uvs{engine::Vector2{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::array<int, 6> triangles{0, 1, 2, 3, 4, 5};
    mesh_->SetVertices(vertices);
    mesh_->SetUVs(uvs);
    mesh_->SetTriangles(triangles);
    static_cast<void>(mesh_->bounds());
}

void ScreenEffectBase::Clear() {
    for (LuaFunction* f : {&onPreRender, &onEnable, &onDisable, &onDestroy, &onPostRender, &onUpdate, &onLateUpdate,
                           &onRenderImage}) {
        f->Dispose();
        *f = {};
    }
    table.Dispose();
    table = {};
}

// The table is the callback's only argument, like a method's self; a callback that isn't alive is
// skipped.
void ScreenEffectBase::Call(const LuaFunction& f, const char* what) const {
    if (!f.IsAlive()) return;
    GuardCall([&] { f(table); }, "ScreenEffectBase {0} failed: {1}", what);
}

void ScreenEffectBase::Update() { Call(onUpdate, "onUpdate"); }
void ScreenEffectBase::LateUpdate() { Call(onLateUpdate, "onLateUpdate"); }
void ScreenEffectBase::OnPreRender() { Call(onPreRender, "onPreRender"); }
void ScreenEffectBase::OnPostRender() { Call(onPostRender, "onPostRender"); }

void ScreenEffectBase::OnDisable() {
    // The quad may already be destroyed here, hence the check.
    if (engine::SceneObject* quad = meshObj_.Get()) quad->SetActive(false);
    Call(onDisable, "onDisable");
}

void ScreenEffectBase::OnDestroy() {
    // Must precede Clear, which disposes of this callback and the table it receives.
    Call(onDestroy, "onDestroy");
    Clear();
}
