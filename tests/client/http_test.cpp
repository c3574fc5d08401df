// HTTP on the running client: scripts make real requests through the classes the client binds,
// the main loop's tick releases the request queue, and the transfers are tasks of the main-loop
// component.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/lua_script_mgr.h"
#include "core/main_start.h"
#include "core/xclient_proxy.h"
#include "engine/image_decode.h"
#include "engine/player.h"
#include "services/http_request.h"
#include "services/platform_msg_handler.h"
#include "tests/client/config_scripts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/http_server.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"

using testing_support::HttpRoute;
using testing_support::kUntilReleased;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class ClientHttp : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath((dir / "package").string());
        engine::Application::SetDataPath((dir / "package").string());
        engine::Application::SetTemporaryCachePath((dir / "cache").string());
        config_scripts::ResetTargets();
        config_scripts::Write(dir / "package");
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        for (int i = 0; i < 10 && !(xClientProxy::instance && xClientProxy::instance->mBInit); ++i) player->Tick(kFrame);
        ASSERT_TRUE(xClientProxy::instance && xClientProxy::instance->mBInit);
        // Until the start-up update hands over, the host has only read the configuration; the
        // game's start binds the classes through the binder the client installed.
        LuaScriptMgr* host = LuaScriptMgr::Current();
        ASSERT_NE(host, nullptr);
        host->Start();
        // The start-up's device beacon (after the privacy consent) travels through the same queue:
        // the tests begin once it is gone.
        ASSERT_TRUE(FrameUntil([] {
            HttpRequest* queue = HttpRequest::GetInstance();
            return PlatformMsgHandler::privacyConfirm && queue->requestingCount == 0 && queue->requestQueue.empty();
        }));
    }

    void TearDown() override {
        player->Shutdown();
        player.reset();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        QLog::QuitGame();
        PlatformMsgHandler::privacyConfirm = false;
        config_scripts::ResetTargets();
    }

    void Run(const std::string& chunk) { LuaScriptMgr::Current()->DoString(chunk); }
    double Number(const std::string& expr) {
        Run("function __probe() return " + expr + " end");
        auto r = LuaScriptMgr::Current()->CallLuaFunction("__probe");
        return r && !r->empty() ? (*r)[0].AsNumber() : -12345;
    }
    bool FrameUntil(const std::function<bool()>& done, int maxFrames = 20000, double dt = kFrame) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            player->Tick(dt);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    }
    // Frames at a standing clock: what the transfers do on their sockets takes no time on it.
    bool StillUntil(const std::function<bool()>& done) { return FrameUntil(done, 20000, 0.0); }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    testing_support::HttpServer server;
    std::unique_ptr<engine::Player> player;
};

TEST_F(ClientHttp, ScriptRequestsGoThroughTheQueueThatTheMainLoopReleases) {
    server.Route("/hold", HttpRoute::Body("held").WithHeaderDelay(kUntilReleased));
    Run("answers = {} "
        "for i = 1, 6 do "
        "  local h = HttpManager.New(false) "
        "  h:SetUrl('" + server.Url("/hold") + "') h:SetParams('i', tostring(i)) "
        "  h:SetCallBackFunc(function(status, text, length) answers[#answers + 1] = status end) "
        "  h:AsyncHttpRequest() "
        "end");
    HttpRequest* queue = HttpRequest::GetInstance();
    EXPECT_EQ(queue->requestingCount, 5);
    EXPECT_EQ(queue->requestQueue.size(), 1u);
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 5; }));
    server.ReleaseStalls();
    // Only the main loop's tick starts the sixth.
    ASSERT_TRUE(FrameUntil([&] { return Number("#answers") == 6; }));
    EXPECT_EQ(server.RequestCount(), 6u);
    EXPECT_EQ(server.Requests().back().target, "/hold?i=6");
    EXPECT_EQ(Number("answers[6]"), 1);
    EXPECT_EQ(queue->requestingCount, 0);
}

// A time-out of 0 or below from a script is the default, not "no limit": five requests against a
// body that never ends give their slots back at the default time-out, and the sixth is answered.
TEST_F(ClientHttp, RequestsWithoutATimeOutFreeTheirSlotsAtTheDefault) {
    server.Route("/never-ends", HttpRoute::Body("").WithTrickle(64, std::chrono::milliseconds(20)));
    server.Route("/fine", HttpRoute::Body("fine"));
    Run("answers = {} "
        "for i = 1, 6 do "
        "  local h = HttpManager.New(false) "
        "  h:SetUrl(i <= 5 and '" + server.Url("/never-ends") + "' or '" + server.Url("/fine") + "') "
        "  h:SetConnectTimeOut(i % 2 == 0 and 0 or -1) h:SetRetryCount(0) "
        "  h:SetCallBackFunc(function(status, text) answers[#answers + 1] = text end) "
        "  h:AsyncHttpRequest() "
        "end");
    HttpRequest* queue = HttpRequest::GetInstance();
    ASSERT_TRUE(StillUntil([&] { return server.RequestCount() == 5 && server.EndlessBytesSent() > 0; }));
    player->Tick(kHttpDefaultTimeout - 1.0);
    EXPECT_EQ(queue->requestingCount, 5);
    EXPECT_EQ(queue->requestQueue.size(), 1u);
    EXPECT_EQ(Number("#answers"), 0);
    // Past the default: the five end in that frame and give their slots back.
    player->Tick(1.5);
    ASSERT_TRUE(StillUntil([&] { return Number("#answers") == 1; }));
    EXPECT_EQ(Number("answers[1] == 'fine' and 1 or 0"), 1);
    EXPECT_EQ(server.RequestCount(), 6u);
    ASSERT_TRUE(FrameUntil([&] { return queue->requestingCount == 0; }));
}

TEST_F(ClientHttp, ScriptsFetchAnImageAndPostItBackWithTheUploadHelper) {
    server.Route("/head.png", HttpRoute::Body([] {
                                  auto png = testing_support::EncodePng(3, 2, std::uint8_t{77});
                                  return std::string(png.begin(), png.end());
                              }()));
    server.Route("/upload", HttpRoute::Body("stored"));
    Run("results = {} "
        "helper = UploadFile.New() "
        "helper:StartDownLoadFile('" + server.Url("/head.png") + "', function(ok) "
        "  results[#results + 1] = ok "
        "  helper:SetUploadFileParam('avatar', 'head.png', 'image/png') "
        "  helper:StartUploadFile('" + server.Url("/upload") + "', '" + (dir / "avatars" / "me.png").string() + "', "
        "    function(ok2) results[#results + 1] = ok2 end) "
        "end, 'avatars/me.png')");
    ASSERT_TRUE(FrameUntil([&] { return Number("#results") == 2; }));
    EXPECT_EQ(Number("results[1] and 1 or 0"), 1);
    EXPECT_EQ(Number("results[2] and 1 or 0"), 1);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(seen[1].parts.size(), 1u);
    EXPECT_EQ(seen[1].parts[0].field, "avatar");
    const std::string& png = seen[1].parts[0].content;
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(engine::ImageDecoder::DecodeRgba({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, w, h, rgba));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
}

// The upload helper has the queue's limit: against a server that never answers, the script's
// callback hears of the failure once the default time-out has passed.
TEST_F(ClientHttp, AnUploadToAServerThatNeverAnswersEnds) {
    server.Route("/silent", HttpRoute::Body("never").WithHeaderDelay(kUntilReleased));
    testing_support::WriteFile(dir / "photo.jpg", "jpeg bytes");
    Run("results = {} "
        "helper = UploadFile.New() "
        "helper:StartUploadFile('" + server.Url("/silent") + "', '" + (dir / "photo.jpg").string() + "', "
        "  function(ok, why) results[#results + 1] = why end)");
    ASSERT_TRUE(StillUntil([&] { return server.RequestCount() == 1; }));
    player->Tick(kHttpDefaultTimeout - 1.0);
    EXPECT_EQ(Number("#results"), 0);
    player->Tick(1.5);
    ASSERT_TRUE(StillUntil([&] { return Number("#results") == 1; }));
    EXPECT_EQ(Number("results[1] == 'Request timeout' and 1 or 0"), 1);
    server.ReleaseStalls();
}

}  // namespace
