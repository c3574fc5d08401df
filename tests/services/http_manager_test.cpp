// The request object as scripts drive it, against the loopback server, and the cuts of the
// response sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "core/common_proxy.h"
#include "services/http_manager.h"
#include "tests/services/http_test_support.h"
#include "tests/support/temp_dir.h"

using httptest::HttpTest;
using httptest::kSecret;
using testing_support::HttpRoute;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

class HttpManagerLua : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        ClientInfo::LocalSDKVersion = "1.0.0";
        server.Route("/p", HttpRoute::Body("answer"));
        Run("calls = {} "
            "function record(status, text, length, ok) "
            "  calls[#calls + 1] = {status = status, text = text, length = length, ok = ok} end");
    }
    int Calls() { return static_cast<int>(Number("#calls")); }
    // A script that makes one request object `http` for url and runs `setup` on it, then starts it.
    void Start(const std::string& url, const std::string& setup, const std::string& constructor = "HttpManager.New()") {
        Run("http = " + constructor + " http:SetUrl('" + url + "') http:SetCallBackFunc(record) " + setup +
            " http:AsyncHttpRequest()");
    }
    bool Done() { return FrameUntil([&] { return Idle(); }); }
};

TEST_F(HttpManagerLua, GetParametersFollowTheAddressPercentEncodedInTheOrderSet) {
    struct Case {
        const char* constructor;
        std::string path, setup, target;
    } cases[] = {
        {"HttpManager.New(false)", "/p?x=1", "http:SetParams('k', 'v')", "/p?x=1&k=v"},
        {"HttpManager.New(false)", "/p", "http:SetParams('k', 'v') http:SetParams('a', 'b')", "/p?k=v&a=b"},
        {"HttpManager.New()", "/p", "http:SetParams('k', 'v')", "/p?sdk_version=1.0.0&k=v"},
        {"HttpManager.New(true)", "/p", "http:SetParams('sdk_version', '2') http:SetParams('k', 'v')",
         "/p?sdk_version=2&k=v"},
        {"HttpManager.New(false)", "/p", std::string("http:SetParams('u', 'a b&c=d\xC3\xA9") + kSecret + "')",
         std::string("/p?u=a%20b%26c%3Dd%C3%A9") + kSecret},
        {"HttpManager.New(false)", "/p", "", "/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::size_t before = server.RequestCount();
        Start(server.Url(c.path), c.setup, c.constructor);
        ASSERT_TRUE(Done());
        auto seen = server.Requests();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().method, "GET");
        EXPECT_EQ(seen.back().target, c.target);
    }
    // The value arrives whole.
    EXPECT_EQ(server.Requests()[4].Param("u").value_or(""), std::string("a b&c=d\xC3\xA9") + kSecret);
    EXPECT_EQ(Calls(), 6);
}

TEST_F(HttpManagerLua, The200AnswerReachesLuaAs1AndAnyOtherAsMinus1WithTheUtf16Length) {
    // "h", the euro sign and an emoji: 1 + 3 + 4 bytes, 1 + 1 + 2 UTF-16 units.
    const std::string body = std::string("h\xE2\x82\xAC\xF0\x9F\x98\x80") + kSecret;
    server.Route("/ok", HttpRoute::Body(body));
    server.Route("/empty", HttpRoute::Body("").WithStatus(204));
    Start(server.Url("/ok"), "");
    ASSERT_TRUE(Done());
    Start(server.Url("/empty"), "");
    ASSERT_TRUE(Done());
    ASSERT_EQ(Calls(), 2);
    EXPECT_EQ(Number("calls[1].status"), 1);
    EXPECT_EQ(String("calls[1].text"), body);
    EXPECT_EQ(Number("calls[1].length"), 4 + 6);
    EXPECT_EQ(String("tostring(calls[1].ok)"), "true");
    EXPECT_EQ(Number("calls[2].status"), -1);
    EXPECT_EQ(String("calls[2].text"), "");
    EXPECT_EQ(Number("calls[2].length"), 0);
    EXPECT_EQ(String("tostring(calls[2].ok)"), "true");
    EXPECT_TRUE(Logged("HttpManager::AsyncHttpResponse " + server.Url("/ok") + " ok"));
    EXPECT_TRUE(Logged("HttpManager::AsyncHttpResponse " + server.Url("/empty") + " error: <0 bytes> status: 204"));
}

TEST_F(HttpManagerLua, FailedAttemptsCallNothingAndTheRetryCountIsTheObjects) {
    server.Route("/gone", HttpRoute::Body(kSecret).WithStatus(404));
    Start(server.Url("/gone"), "http:SetRetryCount(2) http:SetConnectTimeOut(3)");
    ASSERT_TRUE(Done());
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_EQ(Calls(), 0);
    // The default: one retry.
    Start(server.Url("/gone"), "");
    ASSERT_TRUE(Done());
    EXPECT_EQ(server.RequestCount(), 5u);
}

TEST_F(HttpManagerLua, APostSendsTheParametersAsFieldsAndAttachesTheFilesThatExist) {
    const fs::path photo = dir / "photo.jpg";
    WriteFile(photo, std::string("jpeg ") + kSecret);
    const std::string missing = (dir / "nothing.bin").string();
    Start(server.Url("/p?keep=1"),
          std::string("http:SetIsPost(true) http:SetParams('role', '") + kSecret + "') " +
              "http:SetUploadFilePath('pic', '" + photo.string() + "') " + "http:SetUploadFilePath('other', '" + missing +
              "')");
    ASSERT_TRUE(Done());
    EXPECT_EQ(String("http:GetUploadFilePathByKey('pic')"), photo.string());
    EXPECT_EQ(String("http:GetUploadFilePathByKey('none')"), "");
    EXPECT_EQ(String("tostring(http:GetIsPost())"), "true");
    EXPECT_TRUE(Logged("Warning file:" + missing + " is null"));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/p?keep=1");  // the address stays as it is
    EXPECT_EQ(seen[0].Header("Content-Type").value_or("").rfind("multipart/form-data", 0), 0u);
    std::map<std::string, testing_support::RecordedRequest::Part> parts;
    for (const auto& p : seen[0].parts) parts[p.field] = p;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts["sdk_version"].content, "1.0.0");
    EXPECT_EQ(parts["role"].content, kSecret);
    EXPECT_EQ(parts["pic"].fileName, "photo.jpg");
    EXPECT_EQ(parts["pic"].content, std::string("jpeg ") + kSecret);
    EXPECT_EQ(Calls(), 1);

    // Without a file the form goes url-encoded.
    Start(server.Url("/p"), "http:SetIsPost(true) http:SetParams('a', '1')", "HttpManager.New(false)");
    ASSERT_TRUE(Done());
    seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].body, "a=1");
}

TEST_F(HttpManagerLua, WriteFileModeStoresTheBodyUnderTheWritableFolderByTheAddresssLastName) {
    const std::string bytes = std::string("\x00\x01 payload ", 11) + kSecret;
    server.Route("/p/q/file.bin", HttpRoute::Body(bytes));
    // The download asks for the deferred unload through the delegate bridge.
    static int unloadWeight = 0;
    unloadWeight = 0;
    CommonProxy::UnloadUnusedAssetsFun = [](int w) { unloadWeight += w; };
    Start(server.Url("/p/q/file.bin"), "http:SetWriteFileMode(true) http:SetDownloadPath('d')");
    ASSERT_TRUE(Done());
    EXPECT_EQ(ReadFile(dir / "d" / "file.bin"), bytes);
    EXPECT_EQ(server.Requests().at(0).target, "/p/q/file.bin?sdk_version=1.0.0");
    ASSERT_EQ(Calls(), 1);
    EXPECT_EQ(Number("calls[1].status"), 1);
    EXPECT_EQ(String("calls[1].text"), "");
    EXPECT_EQ(unloadWeight, 1);
    CommonProxy::UnloadUnusedAssetsFun = {};
}

TEST_F(HttpManagerLua, WriteFileModeRefusesNamesThatAreNoPlainFileInTheWritableFolder) {
    struct Case {
        std::string path, downloadPath;
    } cases[] = {
        {"/p/", "d"}, {"/p/.", "d"}, {"/p/..", "d"}, {"/p/f.bin", "../up"}, {"/p/f.bin", "a//b"}, {"/p/f.bin", "a\\\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.downloadPath);
        Start(server.Url(c.path), "http:SetWriteFileMode(true) http:SetDownloadPath('" + c.downloadPath + "')");
        ASSERT_TRUE(Done());
        EXPECT_TRUE(AnyContains(Errors(), "nothing requested"));
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(Calls(), 0);
    // Leading and trailing separators of the download path are dropped.
    server.Route("/p/f.bin", HttpRoute::Body("f"));
    Start(server.Url("/p/f.bin"), "http:SetWriteFileMode(true) http:SetDownloadPath('/x/y/')", "HttpManager.New(false)");
    ASSERT_TRUE(Done());
    EXPECT_EQ(ReadFile(dir / "x" / "y" / "f.bin"), "f");
}

TEST_F(HttpManagerLua, StartToUploadFileChecksItsInputsAndPostsTheFileOnce) {
    Run("up = HttpManager.New(false) up:SetCallBackFunc(record) up:StartToUploadFile()");
    EXPECT_TRUE(engineLog.Has(engine::LogType::Error,
                              "HttpManager::StartToUploadFile url is null, please check your parament"));
    Run("up:SetUrl('" + server.Url("/upload") + "') up:StartToUploadFile()");
    EXPECT_TRUE(engineLog.Has(engine::LogType::Error,
                              "HttpManager::StartToUploadFile upload_path is null, please check your parament"));
    const fs::path log = dir / "logs" / "client.log";
    Run("up:SetUpLoadPath('ignored', '" + log.string() + "') up:StartToUploadFile()");
    EXPECT_TRUE(Logged("file " + log.string() + " does not exits."));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(server.RequestCount(), 0u);

    // 15 s and no retry, whatever the object says; the field is always "files[]".
    WriteFile(log, std::string("log ") + kSecret);
    server.Route("/upload", HttpRoute::Body("no").WithStatus(500));
    Run(std::string("up:SetRetryCount(4) up:SetParams('plat_id', '") + kSecret + "') " + "up:SetUpLoadPath('ignored', 'file://" +
        log.string() + "/') up:StartToUploadFile()");
    EXPECT_TRUE(Logged("SetUpLoadPath file://" + log.string() + "/"));
    EXPECT_TRUE(Logged("HttpManager::StartToUploadFile " + server.Url("/upload")));
    ASSERT_TRUE(Done());
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    std::map<std::string, testing_support::RecordedRequest::Part> parts;
    for (const auto& p : seen[0].parts) parts[p.field] = p;
    EXPECT_EQ(parts["plat_id"].content, kSecret);
    EXPECT_EQ(parts["files[]"].fileName, "client.log");
    EXPECT_EQ(parts["files[]"].content, std::string("log ") + kSecret);
    EXPECT_EQ(Calls(), 0);
}

TEST_F(HttpManagerLua, WrongArgumentTypesAreLuaErrors) {
    const char* calls[] = {
        "HttpManager.New('yes')",
        "HttpManager.New():SetUrl({})",
        "HttpManager.New():SetConnectTimeOut('soon')",
        "HttpManager.New():SetRetryCount(1.5e12)",
        "HttpManager.New():SetCallBackFunc(5)",
        "HttpManager.New():SetIsPost('true')",
        "HttpManager.New():SetParams('k')",
        "HttpManager.AsyncHttpRequest({})",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        Run(std::string("ok, err = pcall(function() return ") + call + " end)");
        EXPECT_EQ(String("tostring(ok)"), "false");
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpParser, SectionsAreCutBetweenTheFirstMarkers) {
    const std::string answer =
        "head nelq_json_start:{\"a\":1}nelq_json_end nelq_lua_start:MobileTable={}nelq_lua_end "
        "lua_paks_start:[\"x.pak\"]lua_paks_end tail nelq_json_end";
    EXPECT_EQ(HTTPParser::ParseNelqJson(answer), "{\"a\":1}");
    EXPECT_EQ(HTTPParser::ParseNelqLua(answer), "MobileTable={}");
    EXPECT_EQ(HTTPParser::ParseLuaPaksJson(answer), "[\"x.pak\"]");

    struct Case {
        std::string data;
        bool raises;  // ParseNelqJson; ParseLuaPaksJson answers "" for these
    } broken[] = {
        {"no markers at all", true},
        {"nelq_json_start:{} without its end", true},
        {"an end nelq_json_end before nelq_json_start:{}", true},
        {"nelq_json_start:nelq_json_end", false},  // empty, not broken
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.data);
        if (c.raises)
            EXPECT_THROW(HTTPParser::ParseNelqJson(c.data), std::runtime_error);
        else
            EXPECT_EQ(HTTPParser::ParseNelqJson(c.data), "");
        std::string paks = c.data;
        for (auto [from, to] : {std::pair<std::string, std::string>{"nelq_json_start:", "lua_paks_start:"},
                                {"nelq_json_end", "lua_paks_end"}}) {
            for (std::size_t at = paks.find(from); at != std::string::npos; at = paks.find(from, at + to.size()))
                paks.replace(at, from.size(), to);
        }
        EXPECT_EQ(HTTPParser::ParseLuaPaksJson(paks), "");
    }
    EXPECT_THROW(HTTPParser::ParseNelqLua("nelq_lua_start: no end"), std::runtime_error);
}

TEST(HttpParser, ParseToJsonSplitsStateAndValueAndCallsBackOnce) {
    struct Case {
        std::string response, state, json;
    } cases[] = {
        {"ok&data={\"a\":1}", "ok", "{\"a\":1}"},
        {"1&x=a=b", "1", "a=b"},
        {"ok", "ok", ""},
        {"success_long_state", "success", ""},
        {"fail&novalue", "fail", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        int calls = 0;
        HTTPParser::ParseToJson(c.response, [&](const std::string& state, const std::string& json) {
            ++calls;
            EXPECT_EQ(state, c.state);
            EXPECT_EQ(json, c.json);
        });
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
