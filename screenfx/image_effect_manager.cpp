#include "screenfx/image_effect_manager.h"

#include "engine/grid_mesh.h"
#include "foundation/qlog.h"
#include "screenfx/image_effects.h"

namespace {

engine::SceneObject* MainCameraObject() {
    engine::Camera* camera = engine::Camera::main();
    return camera != nullptr ? camera->sceneObject() : nullptr;
}

// Opening adds the component when it is missing; closing only disables one that is there.
template <class T>
void Switch(bool open) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    if (open) {
        if (T* c = o->GetOrAddExactComponent<T>()) c->SetEnabled(true);
    } else if (T* c = o->GetExactComponent<T>()) {
        c->SetEnabled(false);
    }
}

}  // namespace

bool ImageEffectManager::IsCameraMainValid() { return MainCameraObject() != nullptr; }

engine::Camera* ImageEffectManager::GetMainCamera() {
    if (!m_mainCamera) m_mainCamera = engine::Camera::CachedMain();
    return m_mainCamera.Get();
}

engine::SceneObject* ImageEffectManager::GetMainCameraObject() {
    engine::Camera* camera = GetMainCamera();
    return camera != nullptr ? camera->sceneObject() : nullptr;
}

void ImageEffectManager::RedScreenEffect(bool open) { Switch<::RedScreenEffect>(open); }
void ImageEffectManager::GrayScreenEffect(bool open) { Switch<::GrayScreenEffect>(open); }
void ImageEffectManager::BlurScreenEffect(bool open) { Switch<::BlurScreenEffect>(open); }

void ImageEffectManager::FadeInGrayScreenEffect(float deltaTime, float intensity) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    if (auto* c = o->GetOrAddExactComponent<::GrayScreenEffect>()) c->FadeGrayScreen(deltaTime, intensity);
}

void ImageEffectManager::ScreenCameraFadeOut(bool open, float FadeOutSpeed) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    if (open) {
        m_ScreenFadeOut = o->GetOrAddExactComponent<ScreenFadeOut>();
        if (ScreenFadeOut* c = m_ScreenFadeOut.Get()) {
            c->fadeout_speed = FadeOutSpeed;
            c->SetEnabled(true);
        }
    } else {
        m_ScreenFadeOut = o->GetExactComponent<ScreenFadeOut>();
        if (ScreenFadeOut* c = m_ScreenFadeOut.Get()) c->SetEnabled(false);
    }
}

void ImageEffectManager::ScreenCameraFadeOut(engine::SceneObject& obj, bool open, float FadeOutSpeed) {
    ScreenFadeOut* c = obj.GetOrAddExactComponent<ScreenFadeOut>();
    if (c == nullptr) return;
    c->fadeout_speed = FadeOutSpeed;
    c->SetEnabled(open);
}

void ImageEffectManager::clearEffect() {
    if (engine::SceneObject* o = MainCameraObject()) o->DestroyComponentsOf<ImageEffectBase>();
}

const std::shared_ptr<engine::Mesh>& ImageEffectManager::PolygonMesh() { return engine::PolygonMesh(); }
const std::shared_ptr<engine::Mesh>& ImageEffectManager::SquareMesh() { return engine::SquareMesh(); }

void ImageEffectManager::SetPolygonMesh(const std::shared_ptr<engine::Mesh>& mesh) {
    if (mesh) {
        QLog::LogError("Do not set ImageEffectManager m_PolygonMesh any other null value");
        return;
    }
    engine::DestroyAsset(engine::PolygonMesh().get());
}

void ImageEffectManager::SetSquareMesh(const std::shared_ptr<engine::Mesh>& mesh) {
    if (mesh) {
        QLog::LogError("Do not set ImageEffectManager m_SquareMesh any other null value");
        return;
    }
    engine::DestroyAsset(engine::SquareMesh().get());
}

std::shared_ptr<engine::Mesh> ImageEffectManager::CreateMesh(int width, int height) {
    return engine::BuildGridMesh(width, height, "");
}
