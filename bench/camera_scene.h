#pragma once
// The camera benchmarks' scene: a 1280x720 screen, a manual-clock player, the main camera, and
// the shaders the effects under test look up, registered by name.
#include <initializer_list>
#include <memory>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "resources/shader_manager.h"

namespace bench_support {

struct CameraScene {
    engine::Player player{engine::ClockKind::Manual};
    engine::Camera* camera = nullptr;

    explicit CameraScene(std::initializer_list<const char*> shaders) {
        engine::Screen::SetSize(1280, 720);
        for (const char* name : shaders) ShaderManager::Instance()->mShaderList[name] = std::make_shared<engine::Shader>(name);
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        camera = o->AddComponent<engine::Camera>();
    }
    ~CameraScene() { ShaderManager::DestroyInstance(); }
    CameraScene(const CameraScene&) = delete;
    CameraScene& operator=(const CameraScene&) = delete;
};

}  // namespace bench_support
