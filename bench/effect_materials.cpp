// deps: fx
// 1,000 effect meshes whose materials are driven a frame:
//   EffectMaterials_1000  half with a 4 x 2 sprite sheet, half with a scrolling flow texture, each
//                         stepped by the engine's frame; one iteration is one frame. Allocations per
//                         frame after the first are counted;
//   PlainWrites_1000      a plain loop writing the same "_UVTile" and "_FlowUVParam" values into
//                         the same 1,000 materials.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/animation_curve.h"
#include "engine/assets/asset_types.h"
#include "engine/debug.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "fx/effect_material_script.h"

namespace {

constexpr int kMeshes = 1000;
constexpr double kFrame = 1.0 / 60.0;

// Sets up the scene both benchmarks share, so they drive the same materials. It keeps raw pointers
// to the scripts and destroys nothing itself; both callers declare the Player first, so it
// outlives this struct.
struct Meshes {
    Meshes() {
        engine::Debug::SetConsoleOutput(false);
        auto flow = std::make_shared<engine::Texture2D>("fx_flow", 4, 4);
        for (int i = 0; i < kMeshes; ++i) {
            engine::SceneObject* o = engine::SceneObject::Create("mesh");
            // The object stays inactive while its fields are filled in, so activation finds the
            // sheet or flow settings already in place.
            o->SetActive(false);
            o->AddComponent<engine::MeshRenderer>();
            auto* e = o->AddComponent<EffectMaterialScript>();
            if (i % 2 == 0) {
                e->tileCol = 4;
                e->tileRow = 2;
                // The even/odd split, this interval, the flow speeds and the curve are repeated as
                // literals in PlainWrites_1000; change them together or the two sides stop writing
                // comparable values.
                e->seqValue = 0.05f;
            } else {
                e->flowTex = flow;
                e->flowuspeed = 0.5f;
                e->flowvspeed = 0.25f;
                e->flowStrengthCurve = engine::AnimationCurve({{0, 0}, {1, 1}});
            }
            o->SetActive(true);
            scripts.push_back(e);
        }
    }
    std::vector<EffectMaterialScript*> scripts;
};

void EffectMaterials_1000(benchmark::State& state) {
    engine::Player player;
    Meshes all;
    // These frames run before the allocation count is read, which keeps start-up allocations out
    // of allocs_per_frame.
    player.Tick(kFrame);
    player.Tick(kFrame);
    const long long before = bench_support::Allocations();
    for (auto _ : state) player.Tick(kFrame);
    state.counters["allocs_per_frame"] = static_cast<double>(bench_support::Allocations() - before) /
                                         static_cast<double>(std::max<long long>(1, state.iterations()));
    benchmark::DoNotOptimize(all.scripts[0]->material->GetVector("_UVTile"));
}
BENCHMARK(EffectMaterials_1000)->Unit(benchmark::kMicrosecond);

void PlainWrites_1000(benchmark::State& state) {
    engine::Player player;
    Meshes all;
    player.Tick(kFrame);
    // Names are resolved to ids once, outside the timed loop, which then measures only the
    // arithmetic and the writes.
    const int uvTile = engine::Shader::PropertyToID("_UVTile");
    const int flowUV = engine::Shader::PropertyToID("_FlowUVParam");
    const engine::AnimationCurve curve({{0, 0}, {1, 1}});
    int tile = 0;
    double last = 0;
    float u = 0, v = 0, elapsed = 0;
    for (auto _ : state) {
        // No frame is ticked in this loop, so elapsed stands in for frame time: it gains 1/60 s
        // per iteration, and the 0.05 s threshold is crossed about every third or fourth one.
        const double now = engine::Time::realtimeSinceStartup() + elapsed;
        if (now - last >= 0.05) {
            tile = (tile + 1) % 8;
            last = now;
        }
        const float dt = static_cast<float>(kFrame);
        elapsed += dt;
        u += 0.5f * dt;
        v += 0.25f * dt;
        // Offset x, offset y, then the size of one cell. The integer division picks the row, with
        // row 0 at the upper offset: tile 0 gives (0, 0.5), tile 5 gives (0.25, 0).
        const engine::Vector4 cell{static_cast<float>(tile % 4) / 4.0f, static_cast<float>(1 - tile / 4) / 2.0f, 0.25f, 0.5f};
        // The curve is read at elapsed / 999, so its last key is reached after 999 s, where the
        // third component is 0.1.
        const engine::Vector4 flow{u, v, curve.Evaluate(elapsed / 999.0f) * 0.1f, -0.5f};
        for (int i = 0; i < kMeshes; ++i) {
            engine::Material* m = all.scripts[static_cast<std::size_t>(i)]->material.get();
            if (i % 2 == 0)
                m->SetVector(uvTile, cell);
            else
                m->SetVector(flowUV, flow);
        }
        benchmark::DoNotOptimize(all.scripts[0]->material->GetVector(uvTile));
    }
}
BENCHMARK(PlainWrites_1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
