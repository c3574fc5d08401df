// The queued web-request accessor: worker tasks take requests, OnUpdate hands out one result per
// call and sends failed requests round again while they have attempts left.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/lua_script_mgr.h"
#include "services/http_accessor.h"
#include "tests/services/http_test_support.h"
#include "tests/support/temp_dir.h"

using httptest::HttpTest;
using httptest::kSecret;
using testing_support::HttpRoute;
using testing_support::kUntilReleased;
using testing_support::WriteFile;

namespace {

class HttpAccessorTest : public HttpTest {
protected:
    void TearDown() override {
        if (LuaScriptMgr* host = LuaScriptMgr::GetInstance(0)) {
            if (host->lua) host->Destroy();
            LuaScriptMgr::DestroyInstance();
        }
        HttpTest::TearDown();
    }
    HttpAccessorOrvelWebRequest* Accessor() { return HttpAccessorOrvelWebRequest::GetInstance(); }
    // A frame as the accessor's owner runs it: the workers' tasks, then one delivery.
    void OwnerFrame() {
        Frame();
        Accessor()->OnUpdate();
    }
    bool OwnerFrameUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames && !done(); ++i) OwnerFrame();
        return done();
    }
    // The engine configuration the accessor reads its worker count from.
    void ConfigureWorkers(int n) {
        LuaScriptMgr* host = LuaScriptMgr::GetInstance();
        host->Start();
        host->DoString("ConfigTable = { EngineModule = { http_thread = " + std::to_string(n) + " } }");
    }

    std::vector<HttpRequestResult> delivered;
    HttpAccessorOrvelWebRequest::Callback Keep() {
        return [this](const HttpRequestResult& r) { delivered.push_back(r); };
    }
};

TEST_F(HttpAccessorTest, AFailingRequestGetsItsAttemptsAndOneDeliveryWithTheLastError) {
    server.Route("/fail", HttpRoute::Body(kSecret).WithStatus(503));
    Accessor()->Start();  // no configuration: one worker
    EXPECT_TRUE(Logged("key-path >>>> HttpAccessorOrvelWebRequest Start With 1 Coroutines"));
    const std::string url = server.Url("/fail") + "?t=" + kSecret;
    EXPECT_EQ(Accessor()->StartRequestGetEx(url, Keep(), 15, 3), 0);
    ASSERT_TRUE(OwnerFrameUntil([&] { return !delivered.empty(); }));
    for (int i = 0; i < 20; ++i) OwnerFrame();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(server.RequestCount(), 3u);
    const HttpRequestResult& r = delivered[0];
    EXPECT_EQ(r.Url, url);
    EXPECT_EQ(r.Status, 503);
    EXPECT_EQ(r.Error, "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(r.Id, 2);  // each round gets a new id
    EXPECT_EQ(r.Request->RetryTime, 0);
    EXPECT_EQ(LogCount("[KeyPath]HttpAccessorOrvelWebRequest Retry Request :" + server.Url("/fail") + "?t=*"), 2u);
    EXPECT_EQ(LogCount("[key-path]HttpAccessorOrvelWebRequest Request Enqueue " + server.Url("/fail") + "?t=*"), 3u);
    EXPECT_EQ(LogCount("[HttpAccessorOrvelWebRequest] StartOrvelWebRequest failed, Url:" + server.Url("/fail") +
                       "?t=*, result:ProtocolError"),
              3u);
}

TEST_F(HttpAccessorTest, ZeroOrOneRetryMeansOneAttemptAndSuccessCarriesTheBody) {
    server.Route("/fail", HttpRoute::Body("no").WithStatus(500));
    server.Route("/ok", HttpRoute::Body(std::string("body ") + kSecret));
    Accessor()->Start();
    Accessor()->StartRequestGetEx(server.Url("/fail"), Keep(), 15, 0);
    Accessor()->StartRequestGetEx(server.Url("/fail"), Keep(), 15, 1);
    Accessor()->StartRequestGetEx(server.Url("/ok"), Keep(), 15, 3);
    ASSERT_TRUE(OwnerFrameUntil([&] { return delivered.size() == 3; }));
    for (int i = 0; i < 20; ++i) OwnerFrame();
    EXPECT_EQ(delivered.size(), 3u);
    EXPECT_EQ(server.RequestCount(), 3u);
    const HttpRequestResult& ok = delivered[2];
    EXPECT_EQ(ok.Error, "");
    EXPECT_EQ(ok.Status, 200);
    EXPECT_EQ(ok.Content, std::string("body ") + kSecret);
    EXPECT_EQ(std::string(ok.Buffer.begin(), ok.Buffer.end()), ok.Content);
    EXPECT_EQ(ok.Request->RetryTime, 2);
}

// A time-out of 0 or below is the queue's default: a silent server gives the request back as a
// failure once the default has passed on the player's clock.
TEST_F(HttpAccessorTest, ARequestWithoutATimeOutEndsAtTheDefault) {
    server.Route("/silent", HttpRoute::Body("late").WithHeaderDelay(kUntilReleased));
    Accessor()->Start();
    const double started = engine::Time::realtimeSinceStartup();
    Accessor()->StartRequestGetEx(server.Url("/silent"), Keep(), 0, 0);
    Accessor()->StartRequestGetEx(server.Url("/silent"), Keep(), -1, 0);
    ASSERT_TRUE(OwnerFrameUntil([&] { return delivered.size() == 2; }));
    EXPECT_GE(engine::Time::realtimeSinceStartup() - started, kHttpDefaultTimeout);
    for (const HttpRequestResult& r : delivered) EXPECT_EQ(r.Error, "Request timeout");
    server.ReleaseStalls();
}

TEST_F(HttpAccessorTest, OnUpdateHandsOutOneResultPerCall) {
    server.Route("/ok", HttpRoute::Body("ok"));
    ConfigureWorkers(3);
    Accessor()->Start();
    for (int i = 0; i < 3; ++i) Accessor()->StartRequestGetEx(server.Url("/ok"), Keep());
    ASSERT_TRUE(FrameUntil([&] { return Accessor()->responseQueue.size() == 3; }));
    for (std::size_t n = 1; n <= 3; ++n) {
        Accessor()->OnUpdate();
        EXPECT_EQ(delivered.size(), n);
    }
    Accessor()->OnUpdate();
    EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(HttpAccessorTest, FourWorkersRunFourTransfersAtOnce) {
    server.Route("/hold", HttpRoute::Body("held").WithHeaderDelay(kUntilReleased));
    ConfigureWorkers(4);
    Accessor()->Start();
    EXPECT_TRUE(Logged("key-path >>>> HttpAccessorOrvelWebRequest Start With 4 Coroutines"));
    for (int i = 0; i < 6; ++i) Accessor()->StartRequestGetEx(server.Url("/hold"), Keep());
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 4; }));
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(server.RequestCount(), 4u);
    EXPECT_EQ(Accessor()->requestQueue.size(), 2u);
    server.ReleaseStalls();
    ASSERT_TRUE(OwnerFrameUntil([&] { return delivered.size() == 6; }));
}

TEST_F(HttpAccessorTest, AnUploadGoesAsAFormWithTheFileAndAMissingFileIsLogged) {
    server.Route("/up", HttpRoute::Body("stored"));
    const auto file = dir / "logs" / "last_client.log";
    WriteFile(file, std::string("log ") + kSecret);
    Accessor()->Start();
    Accessor()->HttpUploadFile(server.Url("/up"), file.string(), "clientLog", {{"game", kSecret}}, Keep());
    EXPECT_EQ(Accessor()->requestQueue.size(), 1u);
    EXPECT_EQ(Accessor()->requestQueue.front()->Id, 0);
    EXPECT_EQ(Accessor()->requestQueue.front()->RetryTime, 1);
    EXPECT_FALSE(Logged("Request Enqueue"));
    ASSERT_TRUE(OwnerFrameUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered[0].Content, "stored");
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    std::map<std::string, testing_support::RecordedRequest::Part> parts;
    for (const auto& p : seen[0].parts) parts[p.field] = p;
    EXPECT_EQ(parts["game"].content, kSecret);
    EXPECT_EQ(parts["clientLog"].fileName, "last_client.log");
    EXPECT_EQ(parts["clientLog"].content, std::string("log ") + kSecret);
    EXPECT_TRUE(Logged("HttpAccessor::HttpUploadFile upload " + file.string() + " to " + server.Url("/up")));

    const std::string missing = (dir / "none.log").string();
    Accessor()->HttpUploadFile(server.Url("/up"), missing, "clientLog", {}, Keep());
    EXPECT_TRUE(Accessor()->requestQueue.empty());
    EXPECT_TRUE(Logged("Warning file:" + missing + " is null"));
    EXPECT_EQ(Accessor()->GetByteDownloaded(0), 0);
}

TEST_F(HttpAccessorTest, OnDestroyStopsTheWorkersAndEmptiesBothQueues) {
    server.Route("/hold", HttpRoute::Body("held").WithHeaderDelay(kUntilReleased));
    server.Route("/ok", HttpRoute::Body("ok"));
    Accessor()->Start();
    Accessor()->StartRequestGetEx(server.Url("/hold"), Keep());
    Accessor()->StartRequestGetEx(server.Url("/ok"), Keep());
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 1; }));
    Accessor()->OnDestroy();
    EXPECT_TRUE(Logged("HttpAccessorOrvelWebRequest OnDestroy"));
    EXPECT_TRUE(Accessor()->requestQueue.empty());
    server.ReleaseStalls();
    // The transfer under way completes and its result is queued; nothing more is taken.
    ASSERT_TRUE(FrameUntil([&] { return Accessor()->responseQueue.size() == 1; }));
    Accessor()->StartRequestGetEx(server.Url("/ok"), Keep());
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(server.RequestCount(), 1u);
    // A new start brings new workers, and only those.
    Accessor()->Start();
    ASSERT_TRUE(OwnerFrameUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(server.RequestCount(), 2u);
}

}  // namespace
