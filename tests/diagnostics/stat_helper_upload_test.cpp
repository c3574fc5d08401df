// The log upload of the statistics component, over real HTTPS on loopback: what the platform
// receives, and that a log never leaves the device in clear, not even through a redirect.
#include <gtest/gtest.h>

#include "core/client_info.h"
#include "diagnostics/stat_helper.h"
#include "tests/services/http_test_support.h"

namespace {

using testing_support::HttpRoute;
using testing_support::HttpServer;

class StatHelperUpload : public httptest::HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        engine::web::Settings::SetCaFile(secure.caFile());
        ClientInfo::LocalSDKVersion = "9.1";
        secure.Route("/api/upload_clientlog.php", HttpRoute::Body("ok"));
    }
    void TearDown() override {
        ClientInfo::PlatUrl.clear();
        HttpTest::TearDown();
    }
    void WriteLog(const std::string& name, const std::string& text) { testing_support::WriteFile(dir / name, text); }

    HttpServer secure{HttpServer::Mode::Https};
};

TEST_F(StatHelperUpload, AWritableFileGoesToThePlatformAsFilesWithTheSdkVersionAndTheTime) {
    ClientInfo::PlatUrl = secure.Url("");
    WriteLog("client_download_normal_0.log", "download worker 0 log");
    StatHelper::UploadFile("client_download_normal_0.log");
    StatHelper::UploadFile("client_download_normal_1.log");  // not there: nothing sent
    ASSERT_TRUE(FrameUntil([&] { return secure.RequestCount() == 1 && Idle(); }));
    player.Tick(kFrame);
    ASSERT_EQ(secure.RequestCount(), 1u);

    const testing_support::RecordedRequest r = secure.Requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/upload_clientlog.php");
    std::map<std::string, testing_support::RecordedRequest::Part> parts;
    for (const auto& p : r.parts) parts[p.field] = p;
    ASSERT_EQ(parts.count("files[]"), 1u);
    EXPECT_EQ(parts["files[]"].fileName, "client_download_normal_0.log");
    EXPECT_EQ(parts["files[]"].content, "download worker 0 log");
    EXPECT_EQ(parts["sdk_version"].content, "9.1");
    ASSERT_EQ(parts.count("role_name"), 1u);
    EXPECT_NO_THROW((void)std::stod(parts["role_name"].content));
    EXPECT_EQ(Log().find("does not exits"), std::string::npos);
}

TEST_F(StatHelperUpload, NoLogLeavesOverPlainHttpOrThroughARedirectToIt) {
    HttpServer plain;
    plain.Route("/api/upload_clientlog.php", HttpRoute::Body("ok"));
    WriteLog("client.log.txt", "a log");

    // A plain platform address: refused before any request.
    ClientInfo::PlatUrl = plain.Url("");
    StatHelper::UploadFile("client.log.txt");
    EXPECT_NE(Log().find("StatHelper UploadFile client.log.txt refused: the platform address is not https"),
              std::string::npos);

    // An https address that sends the upload on to plain http: the redirect is not followed.
    secure.Route("/api/upload_clientlog.php",
                 HttpRoute::Body("moved").WithStatus(307).WithHeader("Location", plain.Url("/api/upload_clientlog.php")));
    ClientInfo::PlatUrl = secure.Url("");
    StatHelper::UploadFile("client.log.txt");
    ASSERT_TRUE(FrameUntil([&] { return secure.RequestCount() == 1 && Idle(); }));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(plain.RequestCount(), 0u);

    // Only plain names of files in the writable folder: anything else is refused and logged.
    for (const char* name : {"../x", "/etc/passwd", "a/b"}) {
        StatHelper::UploadFile(name);
        EXPECT_TRUE(Logged(std::string("StatHelper UploadFile refused ") + name + ": not a plain file name"));
    }
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(secure.RequestCount(), 1u);
}

}  // namespace
