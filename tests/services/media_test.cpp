// Photo picking, location, local notifications and video playback, with the recording host and a
// Lua state holding the services' classes.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>

#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/render_texture.h"
#include "engine/system_info.h"
#include "engine/time.h"
#include "services/image_picker.h"
#include "services/location_service.h"
#include "services/video_behaviour.h"
#include "tests/services/host_bridge_support.h"
#include "tests/support/images.h"
#include "ui/ui_image.h"

namespace servicestest {
namespace {

namespace fs = std::filesystem;

// Adds to the host fixture a capture of the engine's log and the clean-up of the services' shared
// state: the preloaded video and the two singletons would otherwise carry callbacks or objects
// from one test into the next.
class MediaTest : public HostBridgeTest {
protected:
    void SetUp() override {
        HostBridgeTest::SetUp();
        engine::Debug::SetConsoleOutput(false);
        // The handler captures this, so the id is kept and TearDown unsubscribes before the
        // fixture goes away.
        logId_ = engine::Application::logMessageReceived.Subscribe(
            [this](const std::string& text, const std::string&, engine::LogType) { engineLog += text + "\n"; });
    }
    void TearDown() override {
        engine::Application::logMessageReceived.Unsubscribe(logId_);
        // The shared objects are dropped while the base fixture is still up, since its TearDown
        // comes last.
        VideoBehaviour::ClearPreloaded();
        ImagePicker::DestroyInstance();
        LocationService::DestroyInstance();
        HostBridgeTest::TearDown();
    }
    std::string CacheRoot() const { return engine::Application::temporaryCachePath(); }

    // Each message ends with a newline, so a test can search for text plus "\n" and be sure that
    // nothing follows it in the message.
    std::string engineLog;

private:
    int logId_ = 0;
};

// A pick has two halves: the Lua call stores a callback and asks the host, and a later host
// message brings the name. The callback stays stored after an answer, so one registration serves
// several results.
TEST_F(MediaTest, PickResultsReachTheStoredLuaCallback) {
    Handler();
    // The queued answer makes the host reply to openPhotoLibrary with this message, as if the user
    // had chosen a.jpg.
    host->QueueMessageAnswer("openPhotoLibrary", "ImagePicker_OnPickFinish", "a.jpg");
    Run("picks = {} ImagePicker.GetInstance():OpenPhotoLibrary(function(ok, name) picks[#picks + 1] = tostring(ok) .. ':' .. name end)");
    EXPECT_EQ(host->CallsTo("openPhotoLibrary").size(), 1u);
    EXPECT_TRUE(Logged(">>>>>>>>>>>>> OpenPhotoLibrary"));
    // Two picks and a cancelled one, all to the one stored callback, through the host's messages.
    for (const char* name : {"b.jpg", ""}) host->SendToGameMain("ImagePicker_OnPickFinish", name);
    // The messages sent so far are handed out by this frame; a.jpg, b.jpg and the empty name give
    // three calls.
    Frame();
    EXPECT_EQ(Number("#picks"), 3);
    EXPECT_EQ(String("picks[1]"), "true:a.jpg");
    EXPECT_EQ(String("picks[2]"), "true:b.jpg");
    // An empty name stands for a cancelled pick: the callback still runs, with ok false.
    EXPECT_EQ(String("picks[3]"), "false:");
    EXPECT_TRUE(Logged(">>>>><<<<< ImagePicker_OnPickFinish -> a.jpg"));
    EXPECT_TRUE(Logged(">>>>>>>>>>>>> OnPickFinish -> b.jpg"));
    // Two names with text and one empty name give the counts 2 and 1.
    EXPECT_EQ(LogCount(">>>> file_name is not nil"), 2u);
    EXPECT_EQ(LogCount(">>>> file_name is nil"), 1u);

    host->QueueAnswer("openCamera", {});
    Run("ImagePicker.GetInstance():OpenCamera(function(ok, name) camera = name end)");
    EXPECT_EQ(host->CallsTo("openCamera").size(), 1u);
    // Calling the method directly skips the host's message queue, so no frame is needed. The new
    // callback has replaced the one for picks.
    ImagePicker::GetInstance()->OnPickFinish("c.jpg");
    EXPECT_EQ(String("camera"), "c.jpg");

    // Without a stored callback the result is logged and dropped.
    ImagePicker::GetInstance()->mCallback = {};
    ImagePicker::GetInstance()->OnPickFinish("d.jpg");
    EXPECT_TRUE(Logged(">>>>on pickfinish failed..."));

    // The asynchronous resize only stores its callback; the host's message answers it.
    Run("ImagePicker.GetInstance():ResizeJpegImageAsync('/a.jpg', '/b.jpg', 10, 10, 80, function(ok, name) resized = tostring(ok) .. name end)");
    // The resize result has its own message and its own stored callback, separate from the one for
    // picks.
    host->SendToGameMain("ImagePicker_OnResizeImageFinish", "b.jpg");
    Frame();
    EXPECT_EQ(String("resized"), "trueb.jpg");
    EXPECT_TRUE(Logged(">>>>><<<<< ImagePicker_OnResizeImageFinish -> b.jpg"));
    ImagePicker::GetInstance()->mResizeCallback = {};
    ImagePicker::GetInstance()->OnResizeImageFinish("x");
    EXPECT_TRUE(Logged(">>>>on OnResizeImageFinish failed..."));
    // Nothing in this test reached the host's synchronous resize, the asynchronous call included.
    EXPECT_TRUE(host->CallsTo("resizeJpegImage").empty());
    // An argument that is not a function is refused with a Lua error that names the expected type.
    EXPECT_TRUE(LuaFails("ImagePicker.GetInstance():OpenPhotoLibrary(42)", "function"));
}

// File names are appended to the cache folder as plain text, and a result outside that folder is
// refused before the host is asked.
TEST_F(MediaTest, ResizeJoinsNamesToTheCacheFolderAsGivenAndRefusesClimbingOut) {
    ImagePicker* p = ImagePicker::GetInstance();
    // One answer is queued for two calls: the first call uses it up and the second gets the host's
    // default.
    host->QueueAnswer("resizeJpegImage", true);
    EXPECT_TRUE(p->ResizeJpegImage("/a.jpg", "/b.jpg", 320, 240, 75));
    EXPECT_FALSE(p->ResizeJpegImage("a.jpg", "b.jpg", 320, 240, 75));  // the default answer: no such files
    const auto calls = host->CallsTo("resizeJpegImage");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<platform::HostValue>{S(CacheRoot() + "/a.jpg"), S(CacheRoot() + "/b.jpg"), I(320),
                                                                I(240), I(75)}));
    // No separator is added, so a root of /c and the name a.jpg would give /ca.jpg; the caller's
    // name has to bring the leading slash.
    EXPECT_EQ(platform::HostActivity::AsString(calls[1].args[0]), CacheRoot() + "a.jpg");
    EXPECT_TRUE(Logged("ResizeJpegImage-- src_file_path = " + CacheRoot() + "/a.jpg"));
    EXPECT_TRUE(Logged("ResizeJpegImage-- dest_file_path = " + CacheRoot() + "/b.jpg"));
    // Clearing the record makes the check after the loop speak for the refused paths alone.
    host->ClearCalls();
    // In "/x/../../b.jpg" one step goes down and two go up, which ends one level above the root.
    // Source and destination are each tried, since one bad path is enough to refuse the call.
    for (const auto& [src, dst] : {std::pair{"/../a.jpg", "/b.jpg"}, {"/a.jpg", "/x/../../b.jpg"}, {"..", "b"}})
        EXPECT_FALSE(p->ResizeJpegImage(src, dst, 10, 10, 80)) << src << " " << dst;
    EXPECT_TRUE(host->CallsTo("resizeJpegImage").empty());
    EXPECT_FALSE(p->ResizeJpegImageBase64("AAAA", "/b.jpg", 10, 10, 80));
    EXPECT_EQ(p->getTempPath(), CacheRoot());
}

TEST_F(MediaTest, TheDefaultHostsResizeDecodesBackAtTheNewSize) {
    // Takes the recording host out, so the resize does real work on real files instead of
    // returning a queued answer.
    platform::SetHost(nullptr);
    const auto jpeg = testing_support::EncodeJpeg(80, 60, 200, 40, 40);
    testing_support::WriteFile(cache() / "photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    ASSERT_TRUE(ImagePicker::GetInstance()->ResizeJpegImage("/photo.jpg", "/thumb.jpg", 20, 15, 70));
    // ReadFileByPath takes a full path, whereas ResizeJpegImage joins its names to the cache
    // folder, so the same file is written differently in the two calls.
    auto texture = ImagePicker::ReadFileByPath((cache() / "thumb.jpg").string());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 20);
    EXPECT_EQ(texture->height(), 15);
}

// Covers a good picture, a missing file, a picture that claims to be too large and a file that is
// no picture, then the loading into a widget. Failures give an empty texture and a log line, not
// an exception.
TEST_F(MediaTest, ImageFilesAreDecodedWithinTheDecodersLimits) {
    const auto png = testing_support::EncodePng(12, 7, 150);
    testing_support::WriteFile(cache() / "ok.png", std::string(png.begin(), png.end()));
    auto t = ImagePicker::ReadFileByPath((cache() / "ok.png").string());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 12);
    EXPECT_EQ(t->height(), 7);
    EXPECT_FALSE(ImagePicker::ReadFileByPath((cache() / "missing.png").string()));

    // A PNG whose header announces 20000 x 20000 pixels, and a file that is no picture.
    Bytes huge = testing_support::EncodePng(1, 1, 0);
    // The bytes are 20000 in big-endian order, 0x4e20. In a PNG the width lies at offset 16 and
    // the height at 20, after the 8-byte signature and the header chunk's length and type.
    const std::uint8_t side[4] = {0x00, 0x00, 0x4e, 0x20};
    std::copy(side, side + 4, huge.begin() + 16);
    std::copy(side, side + 4, huge.begin() + 20);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12. It has to
    // match the changed sizes, or the file could be refused as damaged before its size is looked
    // at.
    const auto crc = static_cast<std::uint32_t>(crc32(0, huge.data() + 12, 17));
    // Stored at offset 29 with the highest byte first, by shifts of 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    testing_support::WriteFile(cache() / "huge.png", std::string(huge.begin(), huge.end()));
    testing_support::WriteFile(cache() / "junk.png", "no picture here");
    for (const char* name : {"huge.png", "junk.png"}) {
        EXPECT_FALSE(ImagePicker::ReadFileByPath((cache() / name).string())) << name;
        EXPECT_TRUE(Logged(std::string("ReadFileByPath: ") + (cache() / name).string() + " gives no picture")) << name;
    }
    EXPECT_TRUE(Logged("exceeds the size limit"));

    // Into a widget, from a local file read from disk; a missing one is logged.
    auto* raw = engine::SceneObject::Create("photo")->AddComponent<UILib::RawImage>();
    Run("loaded = 0");
    Run("function onLoaded() loaded = loaded + 1 end");
    // Wraps the global Lua function for a C++ call. lua_getglobal pushes it, FromStack takes it
    // from the top, and lua_pop leaves the stack as it was.
    auto onLoaded = [&] {
        lua_State* L = mgr->lua->L();
        lua_getglobal(L, "onLoaded");
        auto f = engine::lua::LuaFunction::FromStack(L, -1);
        lua_pop(L, 1);
        return f;
    };
    ImagePicker::GetInstance()->ReadFileByWWW("file://" + (cache() / "ok.png").string(), raw, onLoaded());
    // The file is loaded over several frames, so the test waits for the texture before it reads
    // its size or the callback count.
    ASSERT_TRUE(FrameUntil([&] { return raw->texture() != nullptr; }));
    EXPECT_EQ(raw->texture()->width(), 12);
    EXPECT_EQ(Number("loaded"), 1);
    // The missing file is logged without calling the callback, so the counter stays at the 1 of
    // the first load.
    ImagePicker::GetInstance()->ReadFileByWWW("file://" + (cache() / "missing.png").string(), nullptr, onLoaded());
    Frame(2);
    EXPECT_TRUE(Logged("DownLoadFile error : no such file url : file://"));
    EXPECT_EQ(Number("loaded"), 1);
}

// The host keeps a flag for a fix that has not been delivered. Each poll reads the flag, and when
// it is set passes the coordinates to the stored Lua callback and clears it.
TEST_F(MediaTest, LocationPollsCallOnlyWithAPendingFix) {
    Run("fixes = {} loc = LocationService.GetInstance() loc:SetCallBack(function(lat, lon) fixes[#fixes + 1] = lat .. ',' .. lon end)");
    EXPECT_TRUE(Logged(">>>>>>>>>>>>> get LocationService instance!!!"));
    EXPECT_TRUE(Logged(">>>>>>>>>>>>> set callback function !!!"));
    // No answer is queued for the flag, so the default counts as no fix: nothing is called and
    // nothing is cleared.
    Run("loc:update()");
    EXPECT_EQ(Number("#fixes"), 0);
    EXPECT_TRUE(host->CallsTo("setPendingUpdate").empty());
    host->QueueAnswer("isPendingUpdate", true);
    host->QueueAnswer("getLatitude", 12.5);
    host->QueueAnswer("getLongitude", -3.25);
    // Lua reaches the same poll through update and through _update.
    Run("loc:_update()");
    EXPECT_EQ(String("fixes[1]"), "12.5,-3.25");
    // The flag is set to false once the fix is handed over, so a later poll does not deliver it
    // again.
    const auto cleared = host->CallsTo("setPendingUpdate");
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].args, (std::vector<platform::HostValue>{false}));
    EXPECT_TRUE(Logged(">>>>>>>>>>>>> get GPS Latitude !!!"));

    // A direct query returns both coordinates to Lua as two results and does not depend on the
    // pending flag.
    host->QueueAnswer("getLatitude", 1.0);
    host->QueueAnswer("getLongitude", 2.0);
    Run("a, b = loc:getGPSLocation()");
    EXPECT_EQ(Number("a"), 1.0);
    EXPECT_EQ(Number("b"), 2.0);
    host->QueueAnswer("calcGPSDistance", 500.0);
    // The four numbers reach the host in the order given, and its answer comes back unchanged.
    EXPECT_EQ(Number("loc:calcGPSDistance(1, 2, 3, 4)"), 500.0);
    EXPECT_EQ(host->CallsTo("calcGPSDistance")[0].args, (std::vector<platform::HostValue>{1.0, 2.0, 3.0, 4.0}));
    Run("loc:startUpdatingLocation() loc:stopUpdatingLocation()");
    EXPECT_EQ(host->CallsTo("startUpdatingLocation").size(), 1u);
    EXPECT_EQ(host->CallsTo("stopUpdatingLocation").size(), 1u);
    EXPECT_EQ(String("tostring(loc:isLocatingPermitted() and loc:isLocatingDenied())"), "true");

    // Unset with any function clears what is stored.
    Run("loc:UnsetCallBack(print)");
    // A fix is pending again but no callback is left, so the count stays at 1.
    host->QueueAnswer("isPendingUpdate", true);
    Run("loc:update()");
    EXPECT_EQ(Number("#fixes"), 1);
    EXPECT_TRUE(LuaFails("loc:SetCallBack('not a function')", "function"));
}

// The Lua calls are passed on to the host one for one, with the arguments in the same order and
// the numbers as integers.
TEST_F(MediaTest, NotificationsAreScheduledAndCancelledOnTheHost) {
    Run("local n = NoticePush.New() n:scheduleNotification(7, 30, 'Energy', 'Full again', 1440) "
        "n:unscheduleNotification(7) n:unscheduleAllNotifications() n:readyForNotificationService()");
    const auto scheduled = host->CallsTo("scheduleNotification");
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].args, (std::vector<platform::HostValue>{I(7), I(30), S("Energy"), S("Full again"), I(1440)}));
    EXPECT_EQ(host->CallsTo("unscheduleNotification")[0].args, (std::vector<platform::HostValue>{I(7)}));
    EXPECT_EQ(host->CallsTo("unscheduleAllNotifications").size(), 1u);
    EXPECT_EQ(host->CallsTo("readyForNotificationService").size(), 1u);
    // A text where the id belongs is refused with a Lua error and does not become some number.
    EXPECT_TRUE(LuaFails("NoticePush.New():scheduleNotification('seven', 30, 'a', 'b', 0)", "number"));
}

// ---- video ----

TEST(VideoTextureSize, CoversTheWidgetWithinTheLimits) {
    // w and h are the video's size, ww and wh the widget's size before scaling, and s the canvas
    // scale; widget tells whether there is a widget to cover at all.
    struct Case {
        int w, h;
        bool widget;
        float ww, wh, s;
        int maxTexture;
        std::pair<int, int> expected;
    };
    // In the first case the widget needs 1440 * 1.5 = 2160 by 720 * 1.5 = 1080 pixels. The larger
    // ratio, 2160 / 1280 = 1.6875, is applied to both sides and gives 2160 x 1215, so the video
    // covers the widget and keeps its shape. A small widget does not shrink the texture below the
    // video's size, and without a widget the video's own size is used. A limit of 2048 brings the
    // height to 2048 * 720 / 1280 = 1152.
    const Case cases[] = {
        {1280, 720, true, 1440, 720, 1.5f, 8192, {2160, 1215}},
        {3840, 2160, true, 1440, 720, 3.0f, 8192, {3840, 2160}},
        {640, 360, true, 100, 100, 1.0f, 8192, {640, 360}},
        {640, 360, true, 4000, 4000, 1.0f, 8192, {1280, 720}},    // at most twice the video
        {1280, 720, true, 1440, 720, 1.5f, 2048, {2048, 1152}},   // the device's largest texture
        {1280, 720, false, 0, 0, 1.0f, 8192, {1280, 720}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoBehaviour::VideoTextureSize(c.w, c.h, c.widget, c.ww, c.wh, c.s, c.maxTexture), c.expected)
            << c.w << "x" << c.h << " in " << c.ww << "x" << c.wh;
}

// Sets up a widget of 1440 x 720 under a canvas scaled by 1.5, already showing a small texture.
// Comparing against that texture tells whether a video has touched the widget.
class VideoTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        engine::SceneObject* canvasObject = engine::SceneObject::Create("canvas");
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvas->SetScaleFactor(1.5f);
        widgetObject = engine::SceneObject::Create("widget", canvasObject);
        raw = widgetObject->AddComponent<UILib::RawImage>();
        widgetObject->rectTransform()->SetSizeDelta({1440, 720});
        before = std::make_shared<engine::Texture2D>("before", 2, 2);
        raw->SetTexture(before);
    }
    // The order matters: preload and widget go first, two frames let the destruction finish, and
    // then no temporary texture may be left in use. A leak in any video test therefore fails here.
    void TearDown() override {
        VideoBehaviour::ClearPreloaded();
        if (widgetObject) engine::Destroy(widgetObject);
        Frame(2);
        EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
        MediaTest::TearDown();
    }
    // The fields are set after AddComponent, so the component must not read them while it is being
    // added. Callers tick the player afterwards to let it begin.
    VideoBehaviour* Play(const std::string& url, bool loop = false) {
        auto* v = widgetObject->AddComponent<VideoBehaviour>();
        v->videoUrl = url;
        v->loopPlay = loop;
        return v;
    }
    // Real time on the manual clock.
    void Seconds(double s, double step = 0.05) {
        // The small tolerance absorbs rounding in the summed steps, which could otherwise add a
        // tick; 0.3 s at 0.05 gives 6 ticks.
        for (double t = 0; t < s - 1e-9; t += step) player->Tick(step);
    }

    engine::Canvas* canvas = nullptr;
    engine::SceneObject* widgetObject = nullptr;
    UILib::RawImage* raw = nullptr;
    // The test holds its own reference, so the texture outlives its removal from the widget and
    // can still be compared.
    std::shared_ptr<engine::Texture2D> before;
};

TEST_F(VideoTest, APlayedVideoIsShownThroughASizedTemporaryTexture) {
    VideoBehaviour* v = Play("test:1280x720?prepare=0.5&fps=30&frames=300");
    // Preparing takes 0.5 s, so at 0.3 s the widget must still show its former picture; 0.5 s
    // later the video has taken over.
    Seconds(0.3);
    EXPECT_EQ(raw->texture(), before);
    Seconds(0.5);
    ASSERT_TRUE(v->videoTex);
    EXPECT_EQ(raw->texture(), v->videoTex);
    // The widget covers 2160 x 1080 pixels after scaling, and the video's shape raises the height
    // to 1215.
    EXPECT_EQ(v->videoTex->width(), 2160);
    EXPECT_EQ(v->videoTex->height(), 1215);
    EXPECT_EQ(v->videoTex->name(), "VideoRT 2160x1215");
    EXPECT_EQ(v->videoTex->filterMode(), engine::FilterMode::Bilinear);
    EXPECT_EQ(v->videoTex->wrapMode(), engine::TextureWrapMode::Clamp);
    EXPECT_TRUE(engine::Application::runInBackground());
    const std::string line = "[VideoBehaviour] source=1280x720, rt=2160x1215, raw=1440.0x720.0, canvasScale=1.500, screen=" +
                             std::to_string(engine::Screen::width()) + "x" + std::to_string(engine::Screen::height()) +
                             ", url=test:1280x720?prepare=0.5&fps=30&frames=300";
    EXPECT_NE(engineLog.find(line), std::string::npos) << engineLog;
    // The test player gives each frame a colour of its own, so an equal pixel shows that the
    // current frame has really been copied into the texture.
    const engine::Color32 shown = v->videoTex->pixels().GetPixel(0, 0);
    EXPECT_EQ(shown, engine::VideoPlayer::FrameColor(v->videoPlayer->frame()));
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 1);

    // Destroyed: the widget stops showing it and the texture goes back.
    engine::Destroy(v);
    // The clean-up is checked after a frame. The widget is left without a texture; its former
    // picture is not put back.
    Frame();
    EXPECT_EQ(raw->texture(), nullptr);
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
}

// Whether the video cannot be opened, prepares too slowly, shows no frame or breaks off with an
// error, the widget keeps its texture and no temporary one stays behind.
TEST_F(VideoTest, AFailedOrLateVideoLeavesTheWidgetAsItWas) {
    const struct {
        // wait is the time to run in seconds, and a null logged means that no message is checked
        // for that case. At fps=0.05 a frame lasts 20 s, longer than the 12 s allowed.
        const char* url;
        double wait;
        const char* logged;
    } cases[] = {
        {"intro.mp4", 1, "Video playback failed: intro.mp4\n"},
        {"test:64x36?prepare=11", 11, nullptr},       // not prepared within 10 s
        {"test:64x36?prepare=0&fps=0.05", 13, nullptr},  // no first frame within 12 s
        {"test:64x36?prepare=0&error=0.01", 1, "Video playback failed: test:64x36?prepare=*&error=*\n"},
    };
    for (const auto& c : cases) {
        VideoBehaviour* v = Play(c.url);
        // The coarser step keeps the long waits cheap: 11 s at 0.25 are 44 ticks.
        Seconds(c.wait, 0.25);
        EXPECT_EQ(raw->texture(), before) << c.url;
        if (c.logged) {
            EXPECT_NE(engineLog.find(c.logged), std::string::npos) << c.url;
        }
        // The fps case does get prepared and fails later for want of a frame, so prepareFailed is
        // not expected of it.
        if (std::string(c.url).find("fps") == std::string::npos) {
            EXPECT_TRUE(v->prepareFailed) << c.url;
        }
        engine::Destroy(v);
        // The player is a component of the widget itself, so one that is still there is removed as
        // well and the next case starts afresh.
        if (engine::VideoPlayer* p = widgetObject->GetComponent<engine::VideoPlayer>()) engine::Destroy(p);
        Frame();
        EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0) << c.url;
    }
}

// A request has to match the preload in URL, sound and loop. One that does not match returns false
// and also discards the preload, which is why the loop preloads again for each mismatch.
TEST_F(VideoTest, APreloadIsClaimedOnlyByAnEqualRequest) {
    const std::string url = "test:640x360?prepare=0.2";
    struct Request {
        std::string url;
        bool sound, loop;
    };
    for (const Request& other : {Request{"test:320x180", false, false}, Request{url, true, false}, Request{url, false, true}}) {
        ASSERT_TRUE(VideoBehaviour::Preload(url, 640, 360, false));
        // Longer than the 0.2 s of preparing, so the requests meet a finished preload.
        Seconds(0.5);
        VideoBehaviour* pv = VideoBehaviour::preloadedVideo();
        ASSERT_NE(pv, nullptr);
        EXPECT_EQ(pv->sceneObject()->name(), "PreloadedRoleCreateVideo");
        EXPECT_TRUE(pv->sceneObject()->keptAcrossScenes());
        EXPECT_FALSE(VideoBehaviour::TryUsePreloaded(widgetObject, other.url, other.sound, other.loop));
        EXPECT_EQ(VideoBehaviour::preloadedVideo(), nullptr);
        // The discarded object can no longer be found by name after this frame.
        Frame();
        EXPECT_EQ(engine::SceneObject::Find("PreloadedRoleCreateVideo"), nullptr);
        EXPECT_EQ(raw->texture(), before);
    }
    // An empty URL or a width of 0 is refused at once.
    EXPECT_FALSE(VideoBehaviour::Preload("", 640, 360, false));
    EXPECT_FALSE(VideoBehaviour::Preload(url, 0, 360, false));

    // 800 x 450 matches neither the video's own size nor the one computed for the widget, so the
    // width checked at the end shows where the texture's size came from.
    ASSERT_TRUE(VideoBehaviour::Preload(url, 800, 450, false));
    Seconds(0.5);
    ASSERT_TRUE(VideoBehaviour::TryUsePreloaded(widgetObject, url, false, false));
    EXPECT_EQ(VideoBehaviour::preloadedVideo(), nullptr);
    Seconds(0.2);
    VideoBehaviour* claimed = widgetObject->GetComponentInChildren<VideoBehaviour>(true);
    ASSERT_NE(claimed, nullptr);
    // The preload's object is moved under the widget and goes on from there; it is not replaced by
    // a new one.
    EXPECT_EQ(claimed->sceneObject()->parent(), widgetObject);
    EXPECT_EQ(raw->texture(), claimed->videoTex);
    EXPECT_EQ(claimed->videoTex->width(), 800);  // the size asked for, not the widget's
}

// Preparing takes 1 s and the minute follows, so the preload ends at about 61 s: it is still there
// at 59 s and gone at 62 s.
TEST_F(VideoTest, AnUnclaimedPreloadGoesAboutAMinuteAfterPreparing) {
    ASSERT_TRUE(VideoBehaviour::Preload("test:64x36?prepare=1", 64, 36, true));
    Seconds(59, 0.25);
    EXPECT_NE(VideoBehaviour::preloadedVideo(), nullptr) << engineLog;
    Seconds(3, 0.25);
    EXPECT_EQ(VideoBehaviour::preloadedVideo(), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("PreloadedRoleCreateVideo"), nullptr);
}

// The stand-by video is prepared behind the running intro and takes its place when the intro ends.
// The intro here lasts 30 frames at 30 per second, so 1 s.
TEST_F(VideoTest, AStandByVideoFollowsANonLoopingIntroOnly) {
    const std::string stand = "test:64x36?prepare=0.1&frames=60";
    VideoBehaviour* v = Play("test:64x36?prepare=0&frames=30&fps=30");
    Seconds(0.2);
    ASSERT_EQ(raw->texture(), v->videoTex);
    // Keeps the intro's texture, because v->videoTex refers to another one after the change.
    auto intro = v->videoTex;
    v->SetStandVideo(stand, true);
    // 0.7 s have now passed: the stand-by video needed 0.1 s and is ready, but the intro has not
    // reached its end.
    Seconds(0.5);
    EXPECT_TRUE(v->standReady);
    EXPECT_EQ(raw->texture(), intro);  // the intro still plays
    // At 1.3 s the intro is over, and the component has taken on the stand-by video's URL and loop
    // setting as its own.
    Seconds(0.6);
    EXPECT_EQ(v->videoUrl, stand);
    EXPECT_TRUE(v->loopPlay);
    EXPECT_NE(raw->texture(), intro);
    EXPECT_EQ(raw->texture(), v->videoTex);
    EXPECT_TRUE(v->videoPlayer->isPlaying());
    EXPECT_FALSE(v->audioSource->mute());
    // One texture in use means that the intro's was given back at the change.
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 1);
    engine::Destroy(v);
    Frame();

    // A looping intro never finishes, so the stand-by video waits for ever.
    VideoBehaviour* looping = Play("test:64x36?prepare=0&frames=3", true);
    Seconds(0.2);
    looping->SetStandVideo(stand, false);
    // Far longer than the three frames of the clip, so it has wrapped round many times without
    // counting as finished.
    Seconds(3);
    EXPECT_TRUE(looping->standReady);
    EXPECT_EQ(looping->videoUrl, "test:64x36?prepare=0&frames=3");
    EXPECT_EQ(raw->texture(), looping->videoTex);
}

// A stand-by video that fails leaves the main one running and sets standFailed on its component,
// which from then on starts no other.
TEST_F(VideoTest, AStandByFailureIsLoggedOnceAndLatches) {
    VideoBehaviour* v = Play("test:64x36?prepare=0&frames=600", true);
    Seconds(0.2);
    v->SetStandVideo("test:64x36?prepare=11", false);
    // Just beyond the 10 s allowed for preparing, while the video would need 11 s.
    Seconds(10.5, 0.25);
    EXPECT_TRUE(v->standFailed);
    EXPECT_NE(engineLog.find("Stand video timed out: test:64x36?prepare=*"), std::string::npos);
    // The failed stand-by player has been removed, and the main video's player is the one left.
    EXPECT_EQ(widgetObject->GetComponentsInChildren<engine::VideoPlayer>(true).size(), 1u);
    // A new stand-by URL is stored, but nothing starts on this component any more.
    v->SetStandVideo("test:64x36?prepare=0", false);
    Seconds(1);
    EXPECT_EQ(v->standUrl, "test:64x36?prepare=0");
    EXPECT_EQ(engine::SceneObject::Find("StandVideo"), nullptr);
    EXPECT_EQ(raw->texture(), v->videoTex);

    // The flag belongs to one component, so a fresh one is used to see a stand-by video that fails
    // at once instead of running out of time.
    VideoBehaviour* other = Play("test:64x36?prepare=0&frames=600", true);
    engine::Destroy(v);
    Seconds(0.2);
    other->SetStandVideo("broken.mp4", false);
    Seconds(0.5);
    EXPECT_TRUE(other->standFailed);
    EXPECT_NE(engineLog.find("Stand video failed: broken.mp4\n"), std::string::npos);
    // An immediate failure is reported as such and not as a time-out too.
    EXPECT_EQ(engineLog.find("Stand video timed out: broken.mp4"), std::string::npos);
}

// Disabling the component pauses its player at once, without waiting for a tick, and enabling it
// continues from the same place.
TEST_F(VideoTest, DisablingPausesAndEnablingResumes) {
    VideoBehaviour* v = Play("test:64x36?prepare=0&frames=600");
    Seconds(0.3);
    ASSERT_TRUE(v->videoPlayer->isPlaying());
    v->SetEnabled(false);
    EXPECT_TRUE(v->videoPlayer->isPaused());
    const auto frame = v->videoPlayer->frame();
    Seconds(1);
    // A full second passes without a change of frame, so the player really stands still.
    EXPECT_EQ(v->videoPlayer->frame(), frame);
    v->SetEnabled(true);
    Seconds(0.2);
    EXPECT_TRUE(v->videoPlayer->isPlaying());
    // A higher frame number than before the pause shows that the video went on and did not start
    // again.
    EXPECT_GT(v->videoPlayer->frame(), frame);
}

}  // namespace
}  // namespace servicestest
