#pragma once
// The switchboard of the camera image effects. Each switch finds its effect's component (exact
// class) on the main camera's object, adds it when opening and it is not there, writes its
// settings and enables it; closing only disables. Without a main camera nothing happens. It also
// keeps the main camera others draw with and the shared full-screen grid meshes.
#include <memory>

#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/object.h"

class ScreenFadeOut;

class ImageEffectManager {
public:
    // A main camera with an object, looked up now (not cached).
    static bool IsCameraMainValid();
    // The main camera as cached; looked up again once the cached one is destroyed.
    static engine::Camera* GetMainCamera();
    static engine::SceneObject* GetMainCameraObject();

    static void RedScreenEffect(bool open);
    static void GrayScreenEffect(bool open);
    static void BlurScreenEffect(bool open);
    // Always opens: grey fades in and out again over `deltaTime` seconds at `intensity`.
    static void FadeInGrayScreenEffect(float deltaTime, float intensity);
    static void ScreenCameraFadeOut(bool open, float FadeOutSpeed);
    // On any object, camera or not; the component is added even to close it.
    static void ScreenCameraFadeOut(engine::SceneObject& obj, bool open, float FadeOutSpeed);
    // Destroys every ImageEffectBase effect on the main camera; the others stay.
    static void clearEffect();

    // The shared 30 × 25 and 2 × 2 grids over -1..1. Only null may be written: it destroys the
    // grid, made again on the next read; anything else is refused with an error.
    static const std::shared_ptr<engine::Mesh>& PolygonMesh();
    static void SetPolygonMesh(const std::shared_ptr<engine::Mesh>& mesh);
    static const std::shared_ptr<engine::Mesh>& SquareMesh();
    static void SetSquareMesh(const std::shared_ptr<engine::Mesh>& mesh);
    static std::shared_ptr<engine::Mesh> CreateMesh(int width, int height);

    // Once a frame, from the main loop. None of the effects here starts late, so there is
    // nothing to count down.
    static void Update() {}

private:
    static inline engine::Ref<engine::Camera> m_mainCamera;
    static inline engine::Ref<ScreenFadeOut> m_ScreenFadeOut;
};
