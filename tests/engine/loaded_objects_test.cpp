// The memory profiler's object lists and declared sizes: what is loaded (inactive objects, run-time
// assets, copies) and what is not (destroyed assets, freed ones, objects of a gone player).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/audio/audio_clip.h"
#include "engine/mesh.h"
#include "engine/particle_system.h"
#include "engine/player.h"
#include "engine/profiler.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"

namespace {

using engine::LoadedObjects;
using engine::Profiler;

// Compares addresses and reads nothing through p, so p may point at an object that has already
// been freed.
template <class T>
bool Listed(const std::vector<T*>& list, const void* p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

TEST(LoadedObjects, ListEveryLiveObjectAndAssetButNoDestroyedOne) {
    auto made = std::make_shared<engine::Material>("made", std::make_shared<engine::Shader>("s"));
    // Copying a material makes an asset in its own right, with a serial of its own, so both must
    // show up in the list below.
    auto copy = std::make_shared<engine::Material>(*made);
    EXPECT_NE(copy->serial(), made->serial());
    auto gone = std::make_shared<engine::Texture2D>("gone", 4, 4);
    // The shared pointer still owns the memory here, so this covers an asset that is destroyed but
    // not yet freed. The block below covers the other way out, where the last owner goes.
    engine::DestroyAsset(gone.get());
    const engine::Asset* freed = nullptr;
    {
        auto t = std::make_shared<engine::Texture2D>("freed", 4, 4);
        // Kept past the end of the block for its address alone. No new asset may be made before
        // the check on it, because one could land at the same address and be listed; that is why
        // rt is created further down.
        freed = t.get();
    }
    const std::vector<engine::Asset*> materials = LoadedObjects::Assets(engine::AssetType::Material);
    EXPECT_TRUE(Listed(materials, made.get()));
    EXPECT_TRUE(Listed(materials, copy.get()));
    const std::vector<engine::Asset*> all = LoadedObjects::Assets();
    EXPECT_FALSE(Listed(all, gone.get()));
    EXPECT_FALSE(Listed(all, freed));
    auto rt = std::make_shared<engine::RenderTexture>(8, 8);
    EXPECT_TRUE(Listed(LoadedObjects::Textures(), rt.get()));

    EXPECT_TRUE(LoadedObjects::SceneObjects().empty());  // no player
    {
        engine::Player player;
        engine::SceneObject* root = engine::SceneObject::Create("root");
        engine::SceneObject* hidden = engine::SceneObject::Create("hidden", root);
        hidden->SetActive(false);
        auto* ps = hidden->AddComponent<engine::ParticleSystem>();
        // An exact match, in creation order: the inactive child must be there and nothing else may
        // be.
        EXPECT_EQ(LoadedObjects::SceneObjects(), (std::vector<engine::SceneObject*>{root, hidden}));
        EXPECT_EQ(LoadedObjects::ComponentsOf<engine::ParticleSystem>(), std::vector<engine::ParticleSystem*>{ps});
        EXPECT_EQ(LoadedObjects::TypeName(*ps), "ParticleSystem");
        EXPECT_EQ(LoadedObjects::TypeName(*root), "SceneObject");
        EXPECT_EQ(LoadedObjects::TypeName(*rt), "RenderTexture");
        // The 2 stands for root and hidden. The other two counts are read at run time, because
        // materials and textures made earlier in this test are still alive and count too.
        EXPECT_EQ(LoadedObjects::TotalCount(),
                  static_cast<int>(2 + LoadedObjects::Components().size() + LoadedObjects::Assets().size()));
    }
    EXPECT_TRUE(LoadedObjects::SceneObjects().empty());
}

TEST(LoadedObjects, EachAssetDeclaresWhatItHolds) {
    engine::Player player;
    auto mesh = std::make_shared<engine::Mesh>("m");
    mesh->SetVertices(std::vector<engine::Vector3>(4));
    ASSERT_TRUE(mesh->SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3}));
    ASSERT_TRUE(mesh->SetUVs(std::vector<engine::Vector2>(4)));
    auto clip = std::make_shared<engine::AudioClip>("a", 44100, 2, 44100);
    auto rt = std::make_shared<engine::RenderTexture>(16, 8, 24, engine::RenderTextureFormat::ARGBHalf);
    auto anim = std::make_shared<engine::AnimationClip>("walk", 2.0f, 30.0f);
    auto* ps = engine::SceneObject::Create("ps")->AddComponent<engine::ParticleSystem>();
    ps->maxParticles = 100;
    // Worked sizes: the mesh holds 48 bytes of positions, 24 of indices and 32 of UVs, 104 in all.
    // The clip has 44100 samples in 2 channels at 2 bytes, 176400 on top of its record. The target
    // has 128 pixels at 8 bytes of colour and 4 of depth, 1536. The animation runs 2 seconds at 30
    // frames, which is 60 steps and so 61 frames. The last case sums the mip levels 4x2, 2x1 and
    // 1x1 to 32 + 8 + 4 = 44.
    const struct {
        std::int64_t got, want;
    } cases[] = {
        {Profiler::GetRuntimeMemorySizeLong(*mesh), 4 * 12 + 6 * 4 + 4 * 8},
        {Profiler::GetRuntimeMemorySizeLong(*clip), Profiler::kAssetRecordBytes + 44100 * 2 * 2},
        {Profiler::GetRuntimeMemorySizeLong(*rt), 16 * 8 * (8 + 4)},
        {Profiler::GetRuntimeMemorySizeLong(*anim), Profiler::kAssetRecordBytes + 61 * Profiler::kClipFrameBytes},
        {Profiler::GetRuntimeMemorySizeLong(*ps), Profiler::kParticleSystemBytes + 100 * Profiler::kParticleBytes},
        {Profiler::PixelBytes(4, 2, 32, true), 4 * 2 * 4 + 2 * 1 * 4 + 1 * 1 * 4},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    engine::DestroyAsset(mesh.get());
    // The shared pointer keeps the object itself valid to read, but a destroyed asset no longer
    // counts as holding anything.
    EXPECT_EQ(Profiler::GetRuntimeMemorySizeLong(*mesh), 0);
    // A mesh handed to the device alone keeps drawing but can no longer be read.
    auto other = std::make_shared<engine::Mesh>("o");
    EXPECT_TRUE(other->isReadable());
    other->UploadMeshData(false);
    EXPECT_TRUE(other->isReadable());
    other->UploadMeshData(true);
    EXPECT_FALSE(other->isReadable());
}

}  // namespace
