// Photos of a 1280 x 720 view: the frame the main camera's chain keeps, the picture copied from
// it, the PNG file and its name, deletion by bare name only, and what happens when there is no
// picture, no kept frame or no room to write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/image.h"
#include "engine/image_decode.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "engine/wall_clock.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "screenfx/photography.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"
#include "tests/support/app_folders.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::Graphics;
using engine::RenderCommandType;

// The photo reference is bound to the singleton when the fixture is constructed, before SetUp.
// TearDown destroys that instance, so nothing may use the reference afterwards; the next test
// constructs a new fixture and binds again.
class PhotographyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        engine::Screen::SetSize(1280, 720);
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        camera = o->AddComponent<engine::Camera>();
        picture = engine::SceneObject::Create("picture")->AddComponent<engine::RawImage>();
    }
    void TearDown() override {
        // The photo singleton and the effect chain are static and would carry over into the next
        // test. The log is closed last, so that it is still open while they are torn down.
        Photography::DestroyInstance();
        ScreenEffectManager::ClearPostEffect();
        QLog::QuitGame();
    }
    // The chain with one copying pass, so that it keeps a frame of its own.
    PostRenderEffect* Chain() {
        // Init has to come before chain(), which hands out the chain. The pointer belongs to the
        // manager and is good until ClearPostEffect.
        ScreenEffectManager::Init();
        PostRenderEffect* chain = ScreenEffectManager::chain();
        chain->mColourScreenOpen = true;
        return chain;
    }
    // Fills the target with a pattern in which a flip, a shift or a swapped channel shows. Each
    // value keeps its low 8 bits: pixel (300, 200) gets red 44, green 200 and blue 228, as 300 ^
    // 200 is 484.
    static void Paint(engine::RenderTexture& target) {
        engine::PixelBuffer& px = target.pixels();
        for (int y = 0; y < px.height(); ++y)
            for (int x = 0; x < px.width(); ++x)
                px.SetPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y), 255});
    }
    // Reads the log while it is still open, so it counts on messages reaching the disk as they are
    // written.
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }
    static fs::path Folder() { return fs::path(Photography::FilePath()); }
    // The number of temporary render textures not yet given back; 0 at the end of a test means
    // that none has leaked.
    int Outstanding() const { return engine::RenderTexture::temporariesInUse(); }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    engine::Camera* camera = nullptr;
    engine::RawImage* picture = nullptr;
    Photography& photo = *Photography::Instance();
};

TEST_F(PhotographyTest, TheSavedFileIsTheKeptFramePixelForPixelAndASecondSaveReplacesIt) {
    PostRenderEffect* chain = Chain();
    // The order matters: the chain exists first, BeforePhotography then asks it to keep its frame,
    // and the tick after that produces the frame.
    photo.BeforePhotography(nullptr);
    ASSERT_TRUE(photo.screenShot());
    EXPECT_EQ(photo.screenShot()->name(), "photographyScreenShot 1280x720_RGB24");
    player.Tick(0.016);
    const std::shared_ptr<engine::RenderTexture> kept = chain->GetPostRenderTexture();
    ASSERT_TRUE(kept);
    // Painted after the tick, so that rendering can't overwrite the pattern, and before
    // DoPhotography copies it.
    Paint(*kept);

    photo.DoPhotography(picture, nullptr, 1280, 720);
    EXPECT_EQ(picture->texture(), photo.screenShot());
    // Each ReadPixels command overwrites the flag, so the last one decides. It must have read from
    // the kept frame itself, not from another target.
    bool readFromKept = false;
    for (const engine::RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::ReadPixels) readFromKept = c.source == kept.get();
    EXPECT_TRUE(readFromKept);
    EXPECT_NE(ClientLog().find("Photography:DoPhotography mainCamera name: Main Camera"), std::string::npos);

    // The number in the name is local time less eight hours. The clock may move on during the
    // save, so it is read before and after, and the number must lie between the two.
    const std::int64_t before = engine::LocalWallClock().localSeconds() - 8 * 3600;
    const std::string name = photo.SavePhotography();
    const std::int64_t after = engine::LocalWallClock().localSeconds() - 8 * 3600;
    ASSERT_EQ(name.rfind("1280_720_", 0), 0u) << name;
    ASSERT_EQ(name.substr(name.size() - 4), ".png");
    // Skips the 9 characters of "1280_720_" and drops 4 for ".png", 13 in all. For
    // "1280_720_1700000000.png", 23 characters long, that leaves the 10 digits.
    const std::int64_t n = std::stoll(name.substr(9, name.size() - 13));
    EXPECT_GE(n, before);
    EXPECT_LE(n, after);
    EXPECT_NE(ClientLog().find("Photography:SavePhotography save path is:" + Photography::FilePath() + name),
              std::string::npos);

    const std::string bytes = testing_support::ReadFile(Folder() / name);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(engine::ImageDecoder::DecodeRgba({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, w, h, rgba));
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    int wrong = 0;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            // Decoded rows start at the top while the engine's pixel rows start at the bottom, so
            // row 0 of the file is compared with y = 719.
            const engine::Color32 c = kept->pixels().GetPixel(x, h - 1 - row);
            // Four bytes per pixel, row after row: row 1, x 2 starts at (1280 + 2) * 4 = 5128.
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row) * w + x) * 4];
            // The screenshot is RGB24 and has no alpha, so the file must decode as opaque.
            // Mismatches are counted because 921,600 separate checks could flood the output.
            if (p[0] != c.r || p[1] != c.g || p[2] != c.b || p[3] != 255) ++wrong;
        }
    EXPECT_EQ(wrong, 0);

    // Same second or not, a second save of a new picture under an existing name replaces the file.
    fs::path existing = Folder() / name;
    // Cuts the saved photo to 3 bytes, so a save that skipped an existing file or appended to it
    // would be noticed.
    fs::resize_file(existing, 3);
    const std::string again = photo.SavePhotography();
    // The name changes with the second, so the contents can be compared only if both saves fell
    // into the same one.
    if (again == name) {
        EXPECT_EQ(testing_support::ReadFile(existing), bytes);
    }

    // After the photo the chain keeps nothing: no target stays out.
    photo.AfterPhotography(nullptr);
    // AfterPhotography drops the screenshot and the chain's frame at once. The extra tick shows
    // that the chain doesn't start keeping a new one.
    EXPECT_EQ(photo.screenShot(), nullptr);
    EXPECT_EQ(chain->GetPostRenderTexture(), nullptr);
    player.Tick(0.016);
    EXPECT_EQ(chain->GetPostRenderTexture(), nullptr);
    EXPECT_EQ(Outstanding(), 0);
}

TEST_F(PhotographyTest, TheNameCountsFromEightOClockOnTheLocalCalendar) {
    // The result is the UTC seconds plus the zone's offset less eight hours. At +8 h the two
    // cancel, at 0 it gives 1,699,971,200 and at -5 h 1,699,953,200.
    EXPECT_EQ(Photography::PhotoSeconds(1'700'000'000, 8 * 3600), 1'700'000'000);
    EXPECT_EQ(Photography::PhotoSeconds(1'700'000'000, 0), 1'700'000'000 - 8 * 3600);
    EXPECT_EQ(Photography::PhotoSeconds(1'700'000'000, -5 * 3600), 1'700'000'000 - 13 * 3600);

    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the string that getenv returned. Afterwards the old
    // pointer is only tested for null, to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("TZ", "CST-8", 1);  // eight hours east of UTC, no daylight saving
    // Makes the C library take up the new TZ before the clock is read.
    tzset();
    const engine::WallClock clock = engine::LocalWallClock();
    EXPECT_EQ(clock.utcOffsetSeconds, 8 * 3600);
    EXPECT_EQ(Photography::PhotoSeconds(clock.unixSeconds, clock.utcOffsetSeconds), static_cast<std::int32_t>(clock.unixSeconds));
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(engine::LocalWallClock().utcOffsetSeconds, 0);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Without this call, later tests in the same process could still run in the UTC zone set
    // above.
    tzset();
}

TEST_F(PhotographyTest, WithoutAKeptFrameTheCameraIsDrawnOnceIntoATemporaryOfTheAskedSize) {
    photo.BeforePhotography(nullptr);  // no chain: nothing is kept
    camera->SetBackgroundColor({1, 0, 0, 1});
    // Remembers where the record stands, so that only commands caused by this photo are examined.
    const std::size_t mark = Graphics::record().commands().size();
    photo.DoPhotography(picture, camera, 640, 360);
    // These point into the record's own list, so no further command may be recorded while they are
    // in use.
    std::vector<const engine::RenderCommand*> renders, reads;
    const auto& commands = Graphics::record().commands();
    for (std::size_t i = mark; i < commands.size(); ++i) {
        const engine::RenderCommand& c = commands[i];
        if (c.type == RenderCommandType::CameraRender) renders.push_back(&c);
        if (c.type == RenderCommandType::ReadPixels) reads.push_back(&c);
    }
    ASSERT_EQ(renders.size(), 1u);
    ASSERT_EQ(reads.size(), 1u);
    ASSERT_NE(renders[0]->target, nullptr);
    // The texture the camera was drawn into must be the one the pixels were read from.
    EXPECT_EQ(reads[0]->source, renders[0]->target);
    EXPECT_EQ(renders[0]->target->width(), 640);
    // Clamped to the smaller source.
    EXPECT_EQ(reads[0]->rect, (engine::Rect{0, 0, 640, 360}));
    // (10, 10) lies inside the 640 x 360 that was copied and shows the red background. (1000, 600)
    // lies outside and keeps the screenshot's opaque black.
    EXPECT_EQ(photo.screenShot()->GetPixel(10, 10), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(photo.screenShot()->GetPixel(1000, 600), (engine::Color{0, 0, 0, 1}));
    // The camera gets its previous target back, here none, and the temporary is returned.
    EXPECT_EQ(camera->targetTexture(), nullptr);
    EXPECT_EQ(Outstanding(), 0);
}

TEST_F(PhotographyTest, NothingWithoutAPictureOrAWidgetAndNoFileWhenTheWriteFails) {
    photo.DoPhotography(picture, nullptr, 1280, 720);  // before BeforePhotography
    EXPECT_EQ(picture->texture(), nullptr);
    // With no screenshot the save returns an empty name and doesn't even create the folder.
    EXPECT_EQ(photo.SavePhotography(), "");
    EXPECT_NE(ClientLog().find("Photography:SavePhotography no picture"), std::string::npos);
    EXPECT_FALSE(fs::exists(Folder()));

    photo.BeforePhotography(nullptr);
    photo.DoPhotography(nullptr, nullptr, 1280, 720);  // no widget: nothing
    // Saving needs just the screenshot made by BeforePhotography, so a file appears although the
    // call without a widget copied nothing.
    const std::string first = photo.SavePhotography();
    ASSERT_FALSE(first.empty());
    const std::string whole = testing_support::ReadFile(Folder() / first);

    {
        // A full disk: nothing reported as saved, the earlier photo untouched, no stray file.
        testing_support::SmallDisk disk(100);
        // This save may fall in the same second as the first and so get the same name; a write
        // straight over the old photo would destroy it. The limit ends with the scope.
        EXPECT_EQ(photo.SavePhotography(), "");
    }
    EXPECT_EQ(testing_support::ReadFile(Folder() / first), whole);
    std::vector<std::string> names;
    // Lists the whole folder, so a partly written file under another name would be found too.
    for (const auto& e : fs::directory_iterator(Folder())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{first});

    // An unwritable folder.
    fs::permissions(Folder(), fs::perms::owner_read | fs::perms::owner_exec);
    // The folder can still be listed but not written. Root gets past the permissions, in which
    // case the check is skipped.
    if (::access(Folder().c_str(), W_OK) != 0) {  // root writes anyway
        EXPECT_EQ(photo.SavePhotography(), "");
        EXPECT_NE(ClientLog().find("Photography:SavePhotography write"), std::string::npos);
    }
    // Write permission has to come back, or the files in the folder couldn't be removed
    // afterwards.
    fs::permissions(Folder(), fs::perms::owner_all);
}

TEST_F(PhotographyTest, DeleteTakesOnlyABareFileNameOfTheFolder) {
    photo.BeforePhotography(nullptr);
    const std::string name = photo.SavePhotography();
    ASSERT_FALSE(name.empty());
    const fs::path outside = fs::path(PathRoots::m_persistent_data_path) / "keep.txt";
    testing_support::WriteFile(outside, "x");
    // Covers both dot names, both kinds of slash, a step up to the parent and a full path. The
    // backslash is refused even where the file system would allow it in a name.
    for (const std::string& bad : {std::string(".."), std::string("."), std::string("a/b"), std::string("a\\b"),
                                  std::string("../keep.txt"), outside.string()}) {
        photo.DeletePhotography(bad);
        EXPECT_NE(ClientLog().find("Photography:DeletePhotography refused name " + bad), std::string::npos) << bad;
    }
    // An empty name gets a message of its own instead of the refusal.
    photo.DeletePhotography("");
    EXPECT_NE(ClientLog().find("Photography:DeletePhotography not has file name"), std::string::npos);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(Folder() / name));
    // The bare name that SavePhotography returned is accepted, and the log gives the full path it
    // was joined to.
    photo.DeletePhotography(name);
    EXPECT_FALSE(fs::exists(Folder() / name));
    EXPECT_NE(ClientLog().find("Photography:DeletePhotography delete path is :" + Photography::FilePath() + name),
              std::string::npos);
}

}  // namespace
