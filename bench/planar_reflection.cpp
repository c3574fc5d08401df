// deps: screenfx fx
// One frame of the reflections at 1280 x 720: eight water tiles on two planar reflections (four
// tiles each, one mirrored render per reflection) plus the floor under the player, each with a
// material that takes the texture; the player's frame steps the tiles and renders every camera.
// "allocs/frame" counts heap allocations after the warm-up frames (goal 0); "renders/frame" the
// camera renders of the last frame (4).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/camera_scene.h"
#include "core/common_const.h"
#include "engine/assets/asset_types.h"
#include "engine/layer_mask.h"
#include "engine/rendering.h"
#include "fx/plane_reflection.h"
#include "screenfx/planar_reflection.h"

namespace {

constexpr int kWarmUp = 8;

void BM_PlanarReflections(benchmark::State& state) {
    engine::LayerMask::SetLayerName(8, "User");
    CommonConst::InitLayer();
    bench_support::CameraScene scene({});
    scene.camera->sceneObject()->SetPosition({0, 6, -12});
    scene.camera->sceneObject()->SetEulerAngles({25, 0, 0});
    for (int r = 0; r < 2; ++r) {
        engine::SceneObject* lake = engine::SceneObject::Create("lake" + std::to_string(r));
        lake->SetPosition({r * 20.0f, 0, 0});
        auto* reflection = lake->AddComponent<PlanarReflection>();
        reflection->sharedMaterial = std::make_shared<engine::Material>("water" + std::to_string(r));
        reflection->sharedMaterial->SetTexture("_ReflectionTex", nullptr);
        for (int t = 0; t < 4; ++t) {
            engine::SceneObject* tile = engine::SceneObject::Create("tile", lake);
            tile->AddComponent<WaterTile>()->reflection = engine::Ref<PlanarReflection>(reflection);
        }
    }
    engine::SceneObject* ground = engine::SceneObject::Create("ground");
    ground->SetTag("zudang01");
    auto floor = std::make_shared<engine::Material>("floor");
    floor->SetTexture("_ReflectionTexture", nullptr);
    engine::SceneObject::Create("floorMesh")->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(floor);
    PlaneReflection* under = PlaneReflection::GetPlaneReflection();
    under->AddMaterial("floorMesh");
    PlaneReflection::SetTransformPosition({0, 1, 0});

    for (int i = 0; i < kWarmUp; ++i) scene.player.Tick(0.016);
    const long long before = bench_support::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        scene.player.Tick(0.016);
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? double(bench_support::Allocations() - before) / double(frames) : 0.0;
    // The frame drew what it should: two water reflections, the floor's mirror and the main camera.
    int renders = 0;
    for (const engine::RenderCommand& c : engine::Graphics::record().commands())
        renders += c.type == engine::RenderCommandType::CameraRender;
    state.counters["renders/frame"] = renders;
    engine::LayerMask::ResetToBuiltIn();
}
BENCHMARK(BM_PlanarReflections);

}  // namespace

BENCHMARK_MAIN();
