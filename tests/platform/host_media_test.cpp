// The default host's photo picker, JPEG resize and location, as the phone's side would answer.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/application.h"
#include "engine/image_decode.h"
#include "engine/object.h"
#include "engine/player.h"
#include "platform/host/host_activity.h"
#include "tests/support/app_folders.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"

using platform::HostActivity;

namespace {

namespace fs = std::filesystem;

// Accepts every message and notes no frame number. The tests show the delay by checking that the
// list is empty before the tick.
class Receiver : public engine::Component {
public:
    std::vector<std::string> got;

protected:
    bool OnMessage(std::string_view method, std::string_view arg) override {
        got.push_back(std::string(method) + "(" + std::string(arg) + ")");
        return true;
    }
};

// Gives each test a default host, a cache folder and a listening "GameMain". Members are destroyed
// in reverse order, so the player goes before the folders. The receiver pointer is only borrowed
// from its scene object.
class HostMedia : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetConsoleOutput(false);
        platform::SetHost(nullptr);
        fs::create_directories(folders.cache());
        receiver = engine::SceneObject::Create("GameMain")->AddComponent<Receiver>();
    }
    void TearDown() override { platform::SetHost(nullptr); }

    std::string Cache(const std::string& name) const { return (folders.cache() / name).string(); }

    testing_support::AppFolders folders;
    // With the manual clock, frames advance when a test calls Tick, so a test decides when
    // messages arrive.
    engine::Player player{engine::ClockKind::Manual};
    Receiver* receiver = nullptr;
};

// Library and camera both use the one sample picture but store it under different names. The
// message carries the bare file name, and the reader has to look for it in the cache folder.
TEST_F(HostMedia, ThePickerStoresTheSamplePictureAndReportsItsNameOnALaterFrame) {
    fs::create_directories(folders.package() / "photos");
    const auto jpeg = testing_support::EncodeJpeg(40, 30, 10, 120, 230);
    testing_support::WriteFile(folders.package() / "photos/sample.jpg", std::string(jpeg.begin(), jpeg.end()));
    auto host = platform::Host();
    host->Call("openPhotoLibrary", {});
    host->Call("openCamera", {});
    EXPECT_TRUE(receiver->got.empty());
    player.Tick(0.016);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"ImagePicker_OnPickFinish(picked_photo.jpg)",
                                                        "ImagePicker_OnPickFinish(camera_photo.jpg)"}));
    // Equal bytes show that the picture is copied as it is, not decoded and encoded again.
    EXPECT_EQ(testing_support::ReadFile(folders.cache() / "picked_photo.jpg"), std::string(jpeg.begin(), jpeg.end()));

    // Nothing in the package to pick: the empty name, as a cancelled pick reports.
    host->facts.samplePhoto = "photos/missing.jpg";
    host->Call("openPhotoLibrary", {});
    player.Tick(0.016);
    EXPECT_EQ(receiver->got.back(), "ImagePicker_OnPickFinish()");
}

TEST_F(HostMedia, ResizeWritesAJpegOfTheNewSizeInsideTheApplicationsFolders) {
    const auto png = testing_support::EncodePng(64, 48, 90);
    testing_support::WriteFile(folders.cache() / "big.png", std::string(png.begin(), png.end()));
    auto host = platform::Host();
    // Widens the sizes to the 64-bit integers the host expects and keeps the last argument at 80,
    // so the cases differ in paths and size only.
    auto resize = [&](const std::string& src, const std::string& dst, int w, int h) {
        return HostActivity::AsBool(host->Call("resizeJpegImage", {src, dst, std::int64_t{w}, std::int64_t{h}, std::int64_t{80}}));
    };
    // The source is a PNG: the input format is recognised from the picture, while the output is
    // written as JPEG. Both sides shrink by four, from 64 by 48 to 16 by 12.
    ASSERT_TRUE(resize(Cache("big.png"), Cache("small.jpg"), 16, 12));
    const std::string out = testing_support::ReadFile(folders.cache() / "small.jpg");
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(engine::ImageDecoder::DecodeRgba(std::vector<std::uint8_t>(out.begin(), out.end()), w, h, rgba));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 12);
    // JPEG is lossy, so the value 90 may come back slightly changed.
    EXPECT_NEAR(rgba[0], 90, 6);

    testing_support::TempDir elsewhere;
    // A valid picture, so its refusal below can only come from where it lies.
    testing_support::WriteFile(elsewhere / "x.png", std::string(png.begin(), png.end()));
    // Each row has one thing wrong. The argument kinds are right, so the answer is false and not
    // an exception. The rows that write to the cache share the name a.jpg, which lets one check at
    // the end prove that none of them left a file.
    const struct {
        std::string src, dst;
        int w, h;
    } refused[] = {
        {(elsewhere / "x.png").string(), Cache("a.jpg"), 8, 8},     // source outside
        {Cache("big.png"), (elsewhere / "a.jpg").string(), 8, 8},   // destination outside
        {Cache("../x.png"), Cache("a.jpg"), 8, 8},                  // climbs out
        {Cache("missing.png"), Cache("a.jpg"), 8, 8},               // no such file
        {Cache("big.png"), Cache("a.jpg"), 0, 8},                   // no size
        {Cache("big.png"), Cache("a.jpg"), 20000, 8},               // past the decoder's limit
    };
    for (const auto& r : refused) EXPECT_FALSE(resize(r.src, r.dst, r.w, r.h)) << r.src << " -> " << r.dst;
    // Paths and size are acceptable here, so this case gets as far as decoding and fails there.
    testing_support::WriteFile(folders.cache() / "junk.jpg", "not a picture");
    EXPECT_FALSE(resize(Cache("junk.jpg"), Cache("a.jpg"), 8, 8));
    EXPECT_FALSE(fs::exists(folders.cache() / "a.jpg"));
}

// The pending flag starts false, is raised by startUpdatingLocation and is lowered by the caller
// through setPendingUpdate once the position has been read.
TEST_F(HostMedia, LocationIsPendingOnceLocatingStartsUntilTaken) {
    auto host = platform::Host();
    auto pending = [&] { return HostActivity::AsBool(host->Call("isPendingUpdate", {})); };
    EXPECT_FALSE(pending());
    host->Call("startUpdatingLocation", {});
    EXPECT_TRUE(pending());
    EXPECT_DOUBLE_EQ(HostActivity::AsDouble(host->Call("getLatitude", {})), host->facts.latitude);
    EXPECT_DOUBLE_EQ(HostActivity::AsDouble(host->Call("getLongitude", {})), host->facts.longitude);
    host->Call("setPendingUpdate", {false});
    EXPECT_FALSE(pending());
    // One degree of latitude is about 111.2 km.
    EXPECT_NEAR(HostActivity::AsDouble(host->Call("calcGPSDistance", {30.0, 120.0, 31.0, 120.0})), 111195, 10);
    // The integer 0 does not pass for false; the flag has to be a bool.
    EXPECT_THROW(host->Call("setPendingUpdate", {std::int64_t{0}}), platform::HostError);
    EXPECT_THROW(host->Call("scheduleNotification", {std::int64_t{1}, std::int64_t{5}, std::string("t")}), platform::HostError);
}

}  // namespace
