#pragma once
// Fixtures of the HTTP tests: the loopback server, a player on the manual clock with a component
// standing in for the main-loop component (it hosts the tasks and ticks the request queue in its
// Update, as the main loop does), a Lua host with the services' classes, and the client log. Every
// query value, body and form value the tests send or serve carries kSecret, and no scenario may
// leave it in the log.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/client_info.h"
#include "core/common_proxy.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/time.h"
#include "engine/web/web_settings.h"
#include "services/http_accessor.h"
#include "services/http_request.h"
#include "tests/engine/engine_test_util.h"
#include "tests/services/services_test_support.h"
#include "tests/support/http_server.h"

namespace httptest {

inline constexpr const char* kSecret = "s3cr3t";

class MainLoopStandIn : public engine::Component {
protected:
    void Update() override {
        if (HttpRequest* queue = HttpRequest::GetInstance(0)) queue->OnUpdate();
    }
};

class HttpTest : public servicestest::LuaServicesTest {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        LuaServicesTest::SetUp();
        Reset();
        host = engine::SceneObject::Create("main loop")->AddComponent<MainLoopStandIn>();
        engine::Ref<MainLoopStandIn> h(host);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) {
            return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
    }

    void TearDown() override {
        const std::string log = Log();
        EXPECT_EQ(log.find(kSecret), std::string::npos) << "a secret reached the log:\n" << log;
        CommonProxy::ClearDelegates();
        Reset();
        LuaServicesTest::TearDown();
    }

    static void Reset() {
        HttpRequest::DestroyInstance();
        HttpAccessorOrvelWebRequest::DestroyInstance();
        ClientInfo::error_url.clear();
        ClientInfo::LocalSDKVersion.clear();
        engine::web::Settings::SetCaFile("");
    }

    HttpRequest* Queue() { return HttpRequest::GetInstance(); }

    // One frame; the transfers run on real sockets, so each frame gives them a moment.
    void Frame() {
        player.Tick(kFrame);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    bool FrameUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames && !done(); ++i) Frame();
        return done();
    }
    bool Idle() { return Queue()->requestingCount == 0 && Queue()->requestQueue.empty(); }

    // Error lines of the log, as the alert window receives them.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& a : AlertRecorder::Take()) out.push_back(a.content);
        return out;
    }
    static bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    testing_support::HttpServer server;
    engine_test::LogCapture engineLog;
    engine::Player player{engine::ClockKind::Manual};
    MainLoopStandIn* host = nullptr;
};

// What a queue callback received.
struct Answer {
    std::string url;
    long status = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;
};

inline HttpRequest::CallBack Into(std::vector<Answer>& answers) {
    return [&answers](const std::string& url, long status, const std::string& text, std::span<const std::uint8_t> bytes) {
        answers.push_back({url, status, text, {bytes.begin(), bytes.end()}});
    };
}

}  // namespace httptest
