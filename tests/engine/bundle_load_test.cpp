// Asset bundles written by BundleWriter, read back every way the client reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <zlib.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/mesh.h"
#include "engine/player.h"
#include "tests/engine/bundle_test_util.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using bundle_test::B;
using bundle_test::S;
using engine_test::LogCapture;

namespace {

// The function returns a value, so gtest's ASSERT_ macros cannot be used in it. A failed build is
// reported here and an empty buffer goes back, which leaves the caller's own check on the load to
// end the test.
Bytes SampleBytes(const std::string& name) {
    auto bytes = bundle_test::SampleWriter(name).ToBytes();
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes{});
}

// A package file: the bundle behind a prefix, followed by other data.
std::uint64_t WritePackage(const std::filesystem::path& path, const Bytes& bundle) {
    // The bundle starts at byte 1237 and 99 more bytes come after it. A reader that ignored the
    // offset would start in the 'p' bytes, and one that took the end of the file for the end of
    // the bundle would count the 't' bytes in.
    const std::string prefix(1237, 'p');
    testing_support::WriteFile(path, prefix + S(bundle) + std::string(99, 't'));
    return prefix.size();
}

// The expected values mirror bundle_test::SampleWriter, so a change there needs one here. A failed
// ASSERT_ leaves only this function, and the calling test goes on. Objects loaded early, such as
// pixels and mat, stay held in locals so that later checks can compare pointers.
void ExpectSampleContents(AssetBundle& b) {
    EXPECT_EQ(b.name(), "sample");
    // Names come in the order in which the writer added them, with the main asset "view" in its
    // normal place at the end.
    EXPECT_EQ(b.GetAllAssetNames(),
              (std::vector<std::string>{"readme", "pixels", "photo", "Test/Unlit", "mat", "font", "dot", "atlas", "idle",
                                        "run", "ctl", "beep", "view"}));

    auto main = std::dynamic_pointer_cast<GameObjectTemplate>(b.mainAsset());
    ASSERT_TRUE(main);
    EXPECT_EQ(main->name(), "view");
    ASSERT_EQ(main->nodes().size(), 2u);
    EXPECT_EQ(main->nodes()[1].name, "Child");

    auto text = b.LoadAsset<TextAsset>("readme");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "hello bundle");

    auto pixels = b.LoadAsset<Texture2D>("pixels");
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width(), 2);
    EXPECT_EQ(pixels->height(), 1);
    EXPECT_FALSE(pixels->mipChain());
    // Two by one pixels in RGBA32 take 4 bytes each, which makes the 8 bytes stored.
    EXPECT_EQ(pixels->pixels(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    auto photo = b.LoadAsset<Texture2D>("photo");
    ASSERT_TRUE(photo);
    EXPECT_EQ(S(photo->encodedBytes()), "\x89PNG not really");
    // An encoded texture keeps its bytes as they are and has no decoded pixels after the load. The
    // payload is not a real image, so the width of 64 can only come from the number given to the
    // writer.
    EXPECT_TRUE(photo->pixels().empty());
    EXPECT_EQ(photo->width(), 64);

    auto mat = b.LoadAsset<Material>("mat");
    ASSERT_TRUE(mat);
    ASSERT_TRUE(mat->shader());
    EXPECT_EQ(mat->shader()->name(), "Test/Unlit");
    EXPECT_EQ(mat->shader()->maximumLOD(), 300);
    EXPECT_TRUE(mat->IsKeywordEnabled("WET_ON"));
    EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.25f);
    // The color stored under "_Color" is what color() returns, just as the texture stored under
    // "_MainTex" is what mainTexture() returns.
    EXPECT_EQ(mat->color(), (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(mat->GetVector("_Offset"), (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(mat->mainTexture(), pixels);  // the same object, not a second copy

    auto font = b.LoadAsset<Font>("font");
    ASSERT_TRUE(font);
    // The font names its material by the string "mat". Comparing pointers shows that the name led
    // to the object already loaded and not to a fresh one.
    EXPECT_EQ(font->material(), mat);
    EXPECT_EQ(S(font->fontData()), "ttf-bytes");

    auto dot = b.LoadAsset<Sprite>("dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->texture(), pixels);

    auto atlas = b.LoadAsset<SpriteAtlasHolder>("atlas");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->atlasTexture(), pixels);
    ASSERT_EQ(atlas->sprites().size(), 2u);
    auto right = atlas->GetSprite("right");
    ASSERT_TRUE(right);
    // The sprite covers the right one of the two pixels: x is 1 and both sides are 1.
    EXPECT_EQ(right->rect(), (Rect{1, 0, 1, 1}));
    EXPECT_EQ(right->border(), (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(right->texture(), pixels);

    auto ctl = b.LoadAsset<AnimatorController>("ctl");
    ASSERT_TRUE(ctl);
    // The controller's clips keep the order in which they were named to the writer, "idle" before
    // "run".
    ASSERT_EQ(ctl->animationClips().size(), 2u);
    EXPECT_EQ(ctl->animationClips()[0]->name(), "idle");
    EXPECT_FLOAT_EQ(ctl->animationClips()[0]->length(), 1.5f);
    EXPECT_FLOAT_EQ(ctl->animationClips()[0]->frameRate(), 24.0f);

    auto beep = b.LoadAsset<AudioClip>("beep");
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->channels(), 2);
    EXPECT_EQ(beep->frequency(), 44100);
    // The 4410 samples at 44100 per second last 0.1 s. The two channels do not halve that, so the
    // count is per channel.
    EXPECT_FLOAT_EQ(beep->length(), 0.1f);
    EXPECT_EQ(S(beep->wavBytes()), "RIFF....");
}

TEST(BundleLoad, EveryWayOfOpeningGivesTheSameAssets) {
    testing_support::TempDir dir;
    const Bytes bytes = SampleBytes("sample");
    testing_support::WriteFile(dir / "writable.ab", S(bytes));
    const std::uint64_t offset = WritePackage(dir / "package.bin", bytes);

    struct Way {
        const char* what;
        std::function<std::shared_ptr<AssetBundle>()> open;
    };
    // The lambdas capture the folder, bytes and offset by reference. They are called only in the
    // loop below, while those locals still live.
    const Way ways[] = {
        {"writable file at 0", [&] { return AssetBundle::LoadFromFile((dir / "writable.ab").string()); }},
        {"package file at an offset",
         [&] { return AssetBundle::LoadFromFile((dir / "package.bin").string(), 0, offset); }},
        {"memory", [&] { return AssetBundle::LoadFromMemory(bytes); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // A new capture for each way keeps the counts below apart, so a message from one way is
        // not charged to the next.
        LogCapture log;
        auto bundle = way.open();
        ASSERT_TRUE(bundle);
        ExpectSampleContents(*bundle);
        EXPECT_EQ(log.Count(LogType::Error), 0);
        EXPECT_EQ(log.Count(LogType::Warning), 0);
        // Each way opens a bundle named "sample", and a name can be loaded once at a time, so it
        // has to be free before the next round. Passing true also destroys the shader
        // "Test/Unlit", which a later load could otherwise find by its name.
        bundle->Unload(true);
    }
}

TEST(BundleLoad, ACrcIsCheckedOverTheBundlesOwnBytes) {
    testing_support::TempDir dir;
    const Bytes bytes = SampleBytes("sample");
    const std::uint64_t offset = WritePackage(dir / "package.bin", bytes);
    // The checksum covers the bundle's bytes alone. The prefix and the tail of the package file
    // are left out, so the file load below passes only if the loader checksums the same range.
    const auto crc = static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    const std::string package = (dir / "package.bin").string();

    auto fromFile = AssetBundle::LoadFromFile(package, crc, offset);
    ASSERT_TRUE(fromFile);
    // Frees the name "sample"; otherwise the load from memory would be refused as a second load,
    // whatever its checksum.
    fromFile->Unload(false);
    Bytes withTail = bytes;
    withTail.push_back(0);  // what follows the bundle is not part of it
    auto fromMemory = AssetBundle::LoadFromMemory(withTail, crc);
    ASSERT_TRUE(fromMemory);
    fromMemory->Unload(false);

    LogCapture log;
    // No bundle named "sample" is loaded at this point, so the two errors come from the checksum
    // and not from a name in use. The first wrong value is one too high, the second differs only
    // in its top bit, so a comparison of part of the 32 bits would not do.
    EXPECT_EQ(AssetBundle::LoadFromFile(package, crc + 1, offset), nullptr);
    EXPECT_EQ(AssetBundle::LoadFromMemory(bytes, crc ^ 0x80000000u), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_TRUE(log.Has(LogType::Error, "CRC mismatch"));
}

TEST(BundleLoad, AMeshComesBackWithItsPositionsUVsAndTrianglesAndABadOneFailsAlone) {
    LogCapture log;
    BundleWriter w("meshes");
    ASSERT_TRUE(w.AddMesh("tri", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, {0, 2, 1}}));
    // An empty UV list is valid and comes back empty; it is not filled up to the number of
    // positions.
    w.AddMesh("bare", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {0, 1, 2}});
    // Each is written but refused on load: an index past the positions, a broken triangle, UVs short.
    w.AddMesh("far", {{{0, 0, 0}}, {}, {0, 0, 1}});
    // Both indices are in range here, so the wrong part is their number: 2 is not a multiple of 3.
    w.AddMesh("broken", {{{0, 0, 0}}, {}, {0, 0}});
    // Two positions with one UV are refused, while "bare" with none is accepted. The counts must
    // agree only when there are UVs at all.
    w.AddMesh("short", {{{0, 0, 0}, {1, 0, 0}}, {{0, 0}}, {}});
    auto bundle = AssetBundle::LoadFromMemory(*w.ToBytes());
    ASSERT_TRUE(bundle);
    auto tri = bundle->LoadAsset<Mesh>("tri");
    ASSERT_TRUE(tri);
    EXPECT_EQ(tri->vertices().size(), 3u);
    EXPECT_EQ(tri->uv().size(), 3u);
    EXPECT_EQ(tri->triangles(), (std::vector<int>{0, 2, 1}));
    auto bare = bundle->LoadAsset<Mesh>("bare");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->uv().empty());
    for (const char* bad : {"far", "broken", "short"}) EXPECT_EQ(bundle->LoadAsset(bad, AssetType::Mesh), nullptr) << bad;
    // One error for each bad mesh and none for the rest. Opening the bundle logs nothing either,
    // since the meshes are checked when they are loaded one by one.
    EXPECT_EQ(log.Count(LogType::Error), 3);
}

TEST(BundleLoad, AssetsByNameAndTypeAreSharedWhileTheyLive) {
    BundleWriter w("typed");
    w.AddText("same", B("text"));
    w.AddAnimationClip("same", 2.0f);
    auto bundle = AssetBundle::LoadFromMemory(*w.ToBytes());
    ASSERT_TRUE(bundle);

    // Two assets are stored, but the name they share is listed once.
    EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"same"});
    EXPECT_EQ(bundle->LoadAsset("same")->type(), AssetType::Text);  // the first stored
    auto clip = bundle->LoadAsset<AnimationClip>("same");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->length(), 2.0f);
    // The clip is still held, so asking for it again by name and type gives the same object.
    EXPECT_EQ(bundle->LoadAsset("same", AssetType::AnimationClip), clip);
    // The name exists but not with this type. The answer is null and not one of the other assets
    // called "same".
    EXPECT_EQ(bundle->LoadAsset("same", AssetType::Texture2D), nullptr);
    EXPECT_EQ(bundle->LoadAsset("missing"), nullptr);
    // The writer was given no main asset, and the bundle still builds and loads; only this call
    // comes back null.
    EXPECT_EQ(bundle->mainAsset(), nullptr);

    auto all = bundle->LoadAllAssets();
    ASSERT_EQ(all.size(), 2u);
    // LoadAllAssets keeps the stored order, text first and clip second, and hands out the clip
    // that is already loaded.
    EXPECT_EQ(all[1], clip);
    bundle->Unload(true);
}

TEST(BundleLoad, AsynchronousLoadsFinishOnTheNextFrame) {
    testing_support::TempDir dir;
    const Bytes bytes = SampleBytes("sample");
    const std::uint64_t offset = WritePackage(dir / "package.bin", bytes);
    // Requests are finished by the player's Tick, so a Player has to live for the whole test.
    Player player;

    auto fromFile = AssetBundle::LoadFromFileAsync((dir / "package.bin").string(), 0, offset);
    // Until the next Tick the request is not done and its bundle is null, even though the file is
    // there and valid.
    EXPECT_FALSE(fromFile->isDone());
    EXPECT_EQ(fromFile->assetBundle(), nullptr);
    player.Tick(0.016);
    ASSERT_TRUE(fromFile->isDone());
    auto bundle = fromFile->assetBundle();
    ASSERT_TRUE(bundle);

    auto one = bundle->LoadAssetAsync("readme");
    auto typed = bundle->LoadAssetAsync("pixels", AssetType::Texture2D);
    // A request that finds nothing still finishes. It is done after the same Tick with a null
    // asset, so a waiting caller does not hang.
    auto wrongType = bundle->LoadAssetAsync("pixels", AssetType::Shader);
    auto all = bundle->LoadAllAssetsAsync();
    EXPECT_FALSE(one->isDone() || typed->isDone() || all->isDone());
    player.Tick(0.016);
    ASSERT_TRUE(one->isDone() && typed->isDone() && wrongType->isDone() && all->isDone());
    EXPECT_EQ(std::static_pointer_cast<TextAsset>(one->asset())->text(), "hello bundle");
    EXPECT_EQ(typed->asset(), bundle->LoadAsset("pixels"));
    EXPECT_EQ(wrongType->asset(), nullptr);
    // The count of 13 matches the names listed in ExpectSampleContents, one asset for each.
    EXPECT_EQ(all->allAssets().size(), 13u);
    // The load from memory below uses the same bundle name, which must be free by then.
    bundle->Unload(false);

    auto fromMemory = AssetBundle::LoadFromMemoryAsync(bytes);
    EXPECT_FALSE(fromMemory->isDone());
    player.Tick(0.016);
    ASSERT_TRUE(fromMemory->isDone());
    ASSERT_TRUE(fromMemory->assetBundle());
    EXPECT_EQ(fromMemory->assetBundle()->name(), "sample");
    fromMemory->assetBundle()->Unload(true);
}

// Runs two loads one after the other in a coroutine and keeps the results in fields, where the
// test can read them after the coroutine has ended.
class Loader : public Component {
public:
    std::shared_ptr<AssetBundle> bundle;
    std::shared_ptr<Asset> main;
    // Stays at -1 if the coroutine ends early or never gets past its second wait, so a frame
    // number here proves that it ran to its end.
    int frameDone = -1;

    // The path is taken by value because the coroutine outlives the call. The test passes a
    // temporary string, and a reference to it would dangle after the first co_await.
    Task Load(std::string path) {
        auto request = AssetBundle::LoadFromFileAsync(path);
        co_await request;
        bundle = request->assetBundle();
        // A failed load ends the coroutine here with main still null, before the null bundle could
        // be used.
        if (!bundle) co_return;
        auto all = bundle->LoadAllAssetsAsync();
        co_await all;
        main = bundle->mainAsset();
        frameDone = Time::frameCount();
    }
};

TEST(BundleLoad, ATaskWaitsForTheLoadAndTheLoadOfAllAssets) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "b.ab", S(SampleBytes("sample")));
    Player player;
    auto* loader = SceneObject::Create("loader")->AddComponent<Loader>();
    loader->StartCoroutine(loader->Load((dir / "b.ab").string()));
    // The file load takes one Tick and the load of all assets another, which gives the frame
    // number 2 expected below. The third Tick is slack and must not change it.
    for (int i = 0; i < 3; ++i) player.Tick(0.016);
    ASSERT_TRUE(loader->bundle);
    ASSERT_TRUE(loader->main);
    EXPECT_EQ(loader->main->name(), "view");
    EXPECT_EQ(loader->frameDone, 2);
    loader->bundle->Unload(true);
}

TEST(BundleLoad, UnloadTrueDestroysLoadedAssetsAndFalseKeepsThem) {
    const Bytes bytes = SampleBytes("sample");
    // In each round unloadAll is also the expected value: after Unload(true) the held assets
    // report destroyed, after Unload(false) they do not.
    for (bool unloadAll : {true, false}) {
        SCOPED_TRACE(unloadAll ? "Unload(true)" : "Unload(false)");
        // Shaders kept alive by earlier loads would be found by name instead of this bundle's.
        detail::FreeUnusedAssets();
        LogCapture log;
        auto bundle = AssetBundle::LoadFromMemory(bytes);
        ASSERT_TRUE(bundle);
        // The shared pointers keep these objects in memory through the unload, so their state can
        // still be asked afterwards. Being destroyed and being freed are separate things here.
        auto mat = bundle->LoadAsset<Material>("mat");
        auto tex = mat->mainTexture();
        auto atlas = bundle->LoadAsset<SpriteAtlasHolder>("atlas");
        auto sprite = atlas->sprites()[0];
        // Makes sure that the name leads to this bundle's shader; without that the check on
        // Shader::Find after the unload would prove nothing.
        ASSERT_EQ(Shader::Find("Test/Unlit"), mat->shader());

        bundle->Unload(unloadAll);
        EXPECT_TRUE(bundle->isUnloaded());
        EXPECT_EQ(mat->destroyed(), unloadAll);
        EXPECT_EQ(tex->destroyed(), unloadAll);
        EXPECT_EQ(sprite->destroyed(), unloadAll);
        // A destroyed texture gives up its pixel data even while somebody still holds the object.
        EXPECT_EQ(tex->pixels().empty(), unloadAll);
        EXPECT_EQ(Shader::Find("Test/Unlit") != nullptr, !unloadAll);
        // IsAlive is false for a pointer that is not null but whose asset has been destroyed, so a
        // plain null check is not enough for callers.
        EXPECT_EQ(IsAlive(mat), !unloadAll);

        EXPECT_EQ(bundle->LoadAsset("readme"), nullptr);
        EXPECT_TRUE(log.Has(LogType::Error, "has been unloaded"));
        // Called with true on purpose: after Unload(false) it must not destroy the assets that the
        // first call kept.
        bundle->Unload(true);  // a second call does nothing
        EXPECT_EQ(mat->destroyed(), unloadAll);

        // Loaded again, the bundle gives new objects; the kept ones are not reused.
        auto again = AssetBundle::LoadFromMemory(bytes);
        ASSERT_TRUE(again);
        auto mat2 = again->LoadAsset<Material>("mat");
        ASSERT_TRUE(mat2);
        // The first material is still held here, so its address cannot be reused and different
        // pointers do mean different objects.
        EXPECT_NE(mat2, mat);
        EXPECT_FALSE(mat2->destroyed());
        again->Unload(true);
    }
}

TEST(BundleLoad, ASecondLoadOfALoadedBundleIsRefused) {
    testing_support::TempDir dir;
    const Bytes bytes = SampleBytes("sample");
    testing_support::WriteFile(dir / "b.ab", S(bytes));
    LogCapture log;
    auto first = AssetBundle::LoadFromFile((dir / "b.ab").string());
    ASSERT_TRUE(first);
    EXPECT_EQ(AssetBundle::FindLoaded("sample"), first);

    // The refusal goes by the name stored in the bundle, not by where it came from: the first was
    // opened from a file, and a load from memory is turned down as well.
    EXPECT_EQ(AssetBundle::LoadFromMemory(bytes), nullptr);
    EXPECT_EQ(AssetBundle::LoadFromFile((dir / "b.ab").string()), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_TRUE(log.Has(LogType::Error, "the bundle 'sample' is already loaded"));
    EXPECT_FALSE(first->isUnloaded());  // the refused load did not touch the first

    first->Unload(false);
    EXPECT_EQ(AssetBundle::FindLoaded("sample"), nullptr);
    // Unload(false) gives the name free although assets loaded from the bundle may live on.
    auto second = AssetBundle::LoadFromMemory(bytes);
    ASSERT_TRUE(second);
    // A bundle nobody holds any more is gone as if unloaded.
    second.reset();
    auto third = AssetBundle::LoadFromMemory(bytes);
    EXPECT_TRUE(third);
}

TEST(BundleLoad, UnloadUnusedAssetsFreesWhatNobodyHoldsOnTheNextFrame) {
    Player player;
    // Clears what earlier tests left in the registry. The counts below are totals for the whole
    // process and would be too high otherwise.
    detail::FreeUnusedAssets();
    auto bundle = AssetBundle::LoadFromMemory(SampleBytes("sample"));
    ASSERT_TRUE(bundle);
    // The shared pointer returned by the load is gone at the end of this statement, so from here
    // on the test does not keep the material alive.
    std::weak_ptr<Material> mat = bundle->LoadAsset<Material>("mat");
    std::shared_ptr<Texture2D> held = bundle->LoadAsset<Texture2D>("pixels");
    std::weak_ptr<Shader> shader = mat.lock()->shader();
    bundle->Unload(false);
    // Still alive: the registry keeps loaded assets until they are unloaded.
    EXPECT_FALSE(mat.expired());
    // The three are the material, its shader and its texture. The other assets of the bundle were
    // never loaded and so never registered.
    EXPECT_EQ(Resources::registeredAssetCount(), 3);

    // With a Player present the sweep waits for the next Tick, so nothing is freed yet.
    auto op = Resources::UnloadUnusedAssets();
    EXPECT_FALSE(op->isDone());
    EXPECT_FALSE(mat.expired());
    player.Tick(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(mat.expired());
    EXPECT_TRUE(shader.expired());  // held only by the material
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->destroyed());
    EXPECT_EQ(held->pixels().size(), 8u);
    // Only the texture is left, kept by the test's own pointer.
    EXPECT_EQ(Resources::registeredAssetCount(), 1);

    held.reset();
    // With that pointer gone the texture is unused as well. The direct call sweeps at once, needs
    // no Tick, and returns how many assets it freed.
    EXPECT_EQ(detail::FreeUnusedAssets(), 1);
}

TEST(BundleLoad, ReferencesReachIntoLoadedDependencies) {
    BundleWriter textures("dep/textures");
    // One RGB565 pixel takes two bytes, here 7 and 8.
    textures.AddTexture("shared", 1, 1, TextureFormat::RGB565, false, {7, 8});
    BundleWriter mats("dep/materials");
    mats.AddDependency("dep/textures");
    bundle_format::MaterialData m;
    // The reference holds the asset's name only. Where to look for it comes from the dependency
    // named on the writer.
    m.textures = {{"_MainTex", "shared"}};
    mats.AddMaterial("m", m);
    const Bytes matBytes = *mats.ToBytes();

    LogCapture log;
    {
        // Without the dependency the reference stays empty, with a warning.
        auto alone = AssetBundle::LoadFromMemory(matBytes);
        ASSERT_TRUE(alone);
        EXPECT_EQ(alone->dependencies(), std::vector<std::string>{"dep/textures"});
        auto material = alone->LoadAsset<Material>("m");
        ASSERT_TRUE(material);
        // The property exists although its texture was not found, so HasProperty does not tell
        // whether there is a texture to use.
        EXPECT_TRUE(material->HasProperty("_MainTex"));
        EXPECT_EQ(material->mainTexture(), nullptr);
        EXPECT_TRUE(log.Has(LogType::Warning, "'shared'"));
        // Frees the name "dep/materials", because the same bytes are loaded again below.
        alone->Unload(true);
    }
    auto texBundle = AssetBundle::LoadFromMemory(*textures.ToBytes());
    auto matBundle = AssetBundle::LoadFromMemory(matBytes);
    // Both bundles have to be open before the material is loaded, or its texture would stay empty
    // as in the block above.
    ASSERT_TRUE(texBundle && matBundle);
    auto material = matBundle->LoadAsset<Material>("m");
    ASSERT_TRUE(material);
    auto shared = texBundle->LoadAsset<Texture2D>("shared");
    EXPECT_EQ(material->mainTexture(), shared);
    // Unloading the referring bundle leaves the other bundle's assets alone.
    matBundle->Unload(true);
    EXPECT_TRUE(material->destroyed());
    EXPECT_FALSE(shared->destroyed());
    texBundle->Unload(true);
    EXPECT_TRUE(shared->destroyed());
}

TEST(BundleWriterFile, WritesThroughATemporaryFileAndReplacesTheOldOne) {
    testing_support::TempDir dir;
    const auto path = dir / "out.ab";
    // An existing file at the target makes the test cover replacing and not just creating.
    testing_support::WriteFile(path, "old contents");
    auto w = bundle_test::SampleWriter("sample");
    ASSERT_TRUE(w.WriteToFile(path)) << w.error();
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
    // The folder holds nothing but the finished file, so the temporary one was renamed or removed.
    EXPECT_EQ(files, std::vector<std::string>{"out.ab"});
    // Building the bundle a second time gives the same bytes as the file, so the output depends on
    // the content alone.
    EXPECT_EQ(testing_support::ReadFile(path), S(*w.ToBytes()));

    // The writer does not create missing folders. It returns false and leaves the reason in
    // error().
    EXPECT_FALSE(w.WriteToFile(dir / "missing-folder" / "x.ab"));
    EXPECT_FALSE(w.error().empty());
}

TEST(BundleWriterFile, RefusesInconsistentContent) {
    BundleWriter w("w");
    EXPECT_TRUE(w.AddText("a", B("1")));
    EXPECT_FALSE(w.AddText("a", B("2")));  // same name, same type
    EXPECT_TRUE(w.AddShader("a"));         // same name, other type
    EXPECT_FALSE(w.AddText("", B("x")));
    // A 2 by 2 texture in RGBA32 without mips needs 16 bytes, and 15 is one short.
    EXPECT_FALSE(w.AddTexture("t", 2, 2, TextureFormat::RGBA32, false, Bytes(15)));
    TemplateNode orphan;
    // The list below has two nodes, with indices 0 and 1, so a parent of 3 points at nothing.
    orphan.parent = 3;
    EXPECT_FALSE(w.AddTemplate("bad", {TemplateNode{}, orphan}));
    // Refused calls leave nothing behind: the text "a" and the shader "a" are what remains.
    EXPECT_EQ(w.assetCount(), 2u);

    // The call itself does not report the unknown name; ToBytes does. Setting a valid name
    // afterwards is enough to make the same writer usable again.
    w.SetMainAsset("nope");
    EXPECT_FALSE(w.ToBytes());
    EXPECT_NE(w.error().find("nope"), std::string::npos);
    w.SetMainAsset("a");
    EXPECT_TRUE(w.ToBytes());
    BundleWriter unnamed;
    EXPECT_FALSE(unnamed.ToBytes());
}

}  // namespace

namespace {

TEST(BundleAssets, ShaderFindGivesTheNewestLiveShaderOfThatName) {
    auto older = std::make_shared<Shader>("Find/X", true, 100);
    auto newer = std::make_shared<Shader>("Find/X", false, 200);
    Shader::Register(older);
    Shader::Register(newer);
    EXPECT_EQ(Shader::Find("Find/X"), newer);
    // The test still holds this shader, so Find must pass over it because it is destroyed and not
    // because it has been freed.
    DestroyAsset(newer.get());
    EXPECT_EQ(Shader::Find("Find/X"), older);
    // Many shaders that come and go do not push out the live one.
    for (int i = 0; i < 500; ++i) Shader::Register(std::make_shared<Shader>("Find/tmp" + std::to_string(i)));
    EXPECT_EQ(Shader::Find("Find/X"), older);
    // Each of these shaders died at the end of its loop step, so registering a shader does not
    // keep it alive.
    EXPECT_EQ(Shader::Find("Find/tmp3"), nullptr);
    older.reset();
    EXPECT_EQ(Shader::Find("Find/X"), nullptr);
}

TEST(BundleAssets, MaterialCopiesAreIndependentAndTexturesCanDropTheirPixels) {
    auto tex = std::make_shared<Texture2D>("t", 4, 2, TextureFormat::RGB565, false);
    // The constructor already allocates the pixels: 4 by 2 at 2 bytes each is 16.
    EXPECT_EQ(tex->pixels().size(), 16u);
    auto m = std::make_shared<Material>("m", std::make_shared<Shader>("S"));
    m->SetMainTexture(tex);
    m->SetFloat("_A", 1);
    m->EnableKeyword("K");
    Material copy(*m);
    copy.SetFloat("_A", 2);
    copy.DisableKeyword("K");
    EXPECT_FLOAT_EQ(m->GetFloat("_A"), 1);
    EXPECT_TRUE(m->IsKeywordEnabled("K"));
    // The keyword list keeps its order; enabling again adds nothing, replacing takes it whole.
    m->EnableKeyword("B");
    m->EnableKeyword("K");
    // "K" was on before "B" and keeps its first place when it is enabled again.
    EXPECT_EQ(m->keywords(), (std::vector<std::string>{"K", "B"}));
    m->SetKeywords({"X", "B", "X"});
    m->DisableKeyword("X");
    // "X" was given twice, and disabling it once leaves none.
    EXPECT_EQ(m->keywords(), (std::vector<std::string>{"B"}));
    // A copy has its own floats and keywords but points at the same texture and shader objects.
    EXPECT_EQ(copy.mainTexture(), tex);
    EXPECT_EQ(copy.shader(), m->shader());
    EXPECT_FALSE(copy.HasProperty("_Missing"));

    // With true as the second argument the texture drops its pixels and is no longer readable; its
    // size stays known.
    tex->Apply(false, true);
    EXPECT_FALSE(tex->isReadable());
    EXPECT_TRUE(tex->pixels().empty());
    EXPECT_EQ(tex->width(), 4);
    // UnloadAsset destroys the material although the test holds it, and the material lets go of
    // its texture. The copy made earlier is not affected.
    Resources::UnloadAsset(m);
    EXPECT_TRUE(m->destroyed());
    EXPECT_EQ(m->mainTexture(), nullptr);
    EXPECT_FALSE(copy.destroyed());
}

}  // namespace

TEST(BundleLoad, AnAssetFlaggedToStayOutlivesTheUnusedAssetSweepAndACopyKeepsItsQueue) {
    detail::FreeUnusedAssets();
    auto bundle = AssetBundle::LoadFromMemory(SampleBytes("sample"));
    ASSERT_TRUE(bundle);
    std::shared_ptr<Material> loaded = bundle->LoadAsset<Material>("mat");
    ASSERT_TRUE(loaded);
    loaded->SetHideFlags(HideFlags::DontSave);
    loaded->SetRenderQueue(3000);
    std::weak_ptr<Material> mat = loaded;
    // Without this the test's own pointer would keep the material alive and the flag would prove
    // nothing.
    loaded.reset();
    bundle->Unload(false);

    // No player: the sweep runs at once. The flagged material stays, and with it its shader.
    Resources::UnloadUnusedAssets();
    ASSERT_FALSE(mat.expired());
    EXPECT_FALSE(mat.lock()->destroyed());
    EXPECT_EQ(Material(*mat.lock()).renderQueue(), 3000);
    // A new material has a queue of -1, so the 3000 above must have been copied and cannot be a
    // default.
    EXPECT_EQ(Material("fresh").renderQueue(), -1);

    // Clearing the flag lets the next sweep take it.
    mat.lock()->SetHideFlags(HideFlags::None);
    detail::FreeUnusedAssets();
    EXPECT_TRUE(mat.expired());
}
