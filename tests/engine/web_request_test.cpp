// Frame-stepped web requests against the loopback server.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <optional>

#include "engine/object.h"
#include "engine/task.h"
#include "tests/engine/web_test_util.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using testing_support::HttpRoute;
using testing_support::kUntilReleased;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using web_test::Pattern;
using web_test::RunToEnd;
using web_test::StepUntil;
using web_test::WebFixture;

namespace fs = std::filesystem;

namespace {

using WebRequestTest = WebFixture;

std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

bool NoTmpLeft(const fs::path& dir) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".tmp") return false;
    return true;
}

TEST_F(WebRequestTest, GetCompletesInALaterFrameWithBodyAndStatus) {
    server.Route("/hello.txt", HttpRoute::Body("hello world"));
    WebRequest req = WebRequest::Get(server.Url("/hello.txt"));
    auto op = req.SendWebRequest();
    ASSERT_NE(op, nullptr);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(req.result(), WebResult::InProgress);

    ASSERT_TRUE(RunToEnd(player, req));
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(req.result(), WebResult::Success);
    EXPECT_EQ(req.responseCode(), 200);
    EXPECT_EQ(req.error(), "");
    EXPECT_EQ(req.text(), "hello world");
    EXPECT_EQ(req.downloadedBytes(), 11u);
    EXPECT_EQ(web::RunningCount(), 0);

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/hello.txt");
    // Never credentials, never a 100-continue handshake.
    EXPECT_FALSE(seen[0].Header("Authorization"));
    EXPECT_FALSE(seen[0].Header("Cookie"));
    EXPECT_FALSE(seen[0].Header("Expect"));
}

TEST_F(WebRequestTest, PostSendsUrlEncodedFormFields) {
    server.Route("/report", HttpRoute::Body("ok"));
    WebRequest req =
        WebRequest::Post(server.Url("/report"), {{"name", "a b&c=d"}, {"sdk_version", "1.2"}, {"u", "\xc3\xa9"}});
    req.SendWebRequest();
    ASSERT_TRUE(RunToEnd(player, req));
    EXPECT_EQ(req.result(), WebResult::Success);
    EXPECT_EQ(req.method(), "POST");

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].Param("name").value_or("-"), "a b&c=d");
    EXPECT_EQ(seen[0].Param("sdk_version").value_or("-"), "1.2");
    EXPECT_EQ(seen[0].Param("u").value_or("-"), "\xc3\xa9");
}

TEST_F(WebRequestTest, MultipartUploadCarriesFieldsAndFileParts) {
    server.Route("/upload", HttpRoute::Body("stored"));
    const std::string bytes = Pattern(20000);
    WebRequest req = WebRequest::PostMultipart(server.Url("/upload"), {{"uid", "42"}},
                                               {{"files[]", "client.log", "text/plain", bytes}});
    req.SendWebRequest();
    ASSERT_TRUE(RunToEnd(player, req));
    EXPECT_EQ(req.result(), WebResult::Success);
    EXPECT_EQ(req.text(), "stored");

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("Content-Type").value_or("").rfind("multipart/form-data", 0), 0u);
    EXPECT_FALSE(seen[0].Header("Expect"));
    const testing_support::RecordedRequest::Part* file = nullptr;
    const testing_support::RecordedRequest::Part* uid = nullptr;
    for (const auto& p : seen[0].parts) {
        if (p.field == "files[]") file = &p;
        if (p.field == "uid") uid = &p;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName, "client.log");
    EXPECT_EQ(file->contentType, "text/plain");
    EXPECT_EQ(file->content, bytes);
    ASSERT_NE(uid, nullptr);
    EXPECT_EQ(uid->content, "42");
}

TEST_F(WebRequestTest, StatusOutside2xxIsAProtocolErrorNamedByItsStatusLine) {
    struct Case {
        int status;
        WebResult result;
        const char* error;
    };
    const Case cases[] = {
        {404, WebResult::ProtocolError, "HTTP/1.1 404 Not Found"},
        {500, WebResult::ProtocolError, "HTTP/1.1 500 Internal Server Error"},
        {403, WebResult::ProtocolError, "HTTP/1.1 403 Forbidden"},
        {204, WebResult::Success, ""},
        {201, WebResult::Success, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string path = "/s" + std::to_string(c.status);
        const std::string page = c.status == 204 ? "" : "page " + std::to_string(c.status);
        server.Route(path, HttpRoute::Body(page).WithStatus(c.status));
        WebRequest req = WebRequest::Get(server.Url(path));
        req.SendWebRequest();
        ASSERT_TRUE(RunToEnd(player, req));
        EXPECT_EQ(req.result(), c.result);
        EXPECT_EQ(req.responseCode(), c.status);
        EXPECT_EQ(req.error(), c.error);
        // The body of an error answer stays readable for the caller's log.
        EXPECT_EQ(req.text(), page);
    }
}

TEST_F(WebRequestTest, DownloadWritesThroughATempFileAndRenamesIntoPlace) {
    TempDir dir;
    const std::string body = Pattern(300000);
    server.Route("/pack.bin", HttpRoute::Body(body).WithContentType("application/octet-stream"));
    const fs::path target = dir / "sub" / "pack.bin";  // the folder does not exist yet
    WebRequest req = WebRequest::Download(server.Url("/pack.bin"), target.string());
    req.SendWebRequest();
    ASSERT_TRUE(RunToEnd(player, req));
    EXPECT_EQ(req.result(), WebResult::Success) << req.error();
    EXPECT_EQ(ReadFile(target), body);
    EXPECT_EQ(req.downloadedBytes(), body.size());
    EXPECT_TRUE(req.text().empty());
    EXPECT_TRUE(NoTmpLeft(dir.path()));
}

TEST_F(WebRequestTest, FailedDownloadLeavesTheOldFileAndNoTempFile) {
    TempDir dir;
    const std::string body = Pattern(5000);
    server.Route("/missing", HttpRoute::Body("no such file").WithStatus(404));
    server.Route("/cut", HttpRoute::Body(body).WithCloseAfter(1000));
    server.Route("/stall", HttpRoute::Body(body).WithStallAfter(1000));
    struct Case {
        const char* path;
        WebResult result;
        bool abort;
    };
    const Case cases[] = {
        {"/missing", WebResult::ProtocolError, false},
        {"/cut", WebResult::ConnectionError, false},
        {"/stall", WebResult::ConnectionError, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path target = dir / "file.bin";
        WriteFile(target, "old content");
        WebRequest req = WebRequest::Download(server.Url(c.path), target.string());
        req.SendWebRequest();
        if (c.abort) {
            ASSERT_TRUE(StepUntil(player, [&] { return req.downloadedBytes() == 1000; }));
            EXPECT_NE(testing_support::AtomicTempOf(target), "");
            req.Abort();
        }
        ASSERT_TRUE(RunToEnd(player, req));
        EXPECT_EQ(req.result(), c.result);
        EXPECT_EQ(ReadFile(target), "old content");
        EXPECT_TRUE(NoTmpLeft(dir.path()));
    }
}

TEST_F(WebRequestTest, ABodyPastItsLimitEndsTheRequest) {
    TempDir dir;
    server.Route("/chunked", HttpRoute::Body("").WithEndlessBody());
    server.Route("/announced", HttpRoute::Body("").WithEndlessBody(8ull << 30));
    const std::uint64_t savedCeiling = web::Settings::maxBodyBytes();
    web::Settings::SetMaxBodyBytes(64 * 1024);
    enum class Kind { Get, Download, Bundle };
    const fs::path target = dir / "file.bin";
    for (const char* path : {"/chunked", "/announced"}) {
        for (Kind kind : {Kind::Get, Kind::Download, Kind::Bundle}) {
            for (std::uint64_t limit : {std::uint64_t{10}, std::uint64_t{0}}) {
                SCOPED_TRACE(std::string(path) + " kind " + std::to_string(static_cast<int>(kind)) + " limit " +
                             std::to_string(limit));
                WriteFile(target, "old content");
                WebRequest req = kind == Kind::Get        ? WebRequest::Get(server.Url(path))
                                 : kind == Kind::Download ? WebRequest::Download(server.Url(path), target.string())
                                                          : WebRequest::GetAssetBundle(server.Url(path));
                req.SetMaxBodyBytes(limit);
                req.SendWebRequest();
                ASSERT_TRUE(RunToEnd(player, req));
                const std::uint64_t expected = limit ? limit : 64 * 1024;
                EXPECT_EQ(req.result(), WebResult::DataProcessingError);
                EXPECT_EQ(req.error(), "the answer is larger than " + std::to_string(expected) + " bytes");
                EXPECT_LE(req.downloadedBytes(), expected);
                EXPECT_LE(req.text().size(), expected);
                EXPECT_EQ(ReadFile(target), "old content");
                EXPECT_TRUE(NoTmpLeft(dir.path()));
            }
        }
    }
    web::Settings::SetMaxBodyBytes(savedCeiling);
}

TEST_F(WebRequestTest, HeaderStallTimesOutOnceOnThePlayersClock) {
    server.Route("/stall", HttpRoute::Body("late").WithHeaderDelay(kUntilReleased));
    WebRequest req = WebRequest::Get(server.Url("/stall"));
    req.SetTimeout(2);
    auto op = req.SendWebRequest();
    ASSERT_TRUE(StepUntil(player, [&] { return server.RequestCount() == 1; }));

    player.Tick(1.0);
    EXPECT_FALSE(req.isDone());
    player.Tick(1.5);
    ASSERT_TRUE(req.isDone());
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(req.result(), WebResult::ConnectionError);
    EXPECT_EQ(req.error(), "Request timeout");
    EXPECT_EQ(web::RunningCount(), 0);

    // The late answer changes nothing.
    server.ReleaseStalls();
    for (int i = 0; i < 50; ++i) {
        player.Tick(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(req.result(), WebResult::ConnectionError);
    EXPECT_EQ(req.error(), "Request timeout");
    EXPECT_EQ(req.text(), "");
}

TEST_F(WebRequestTest, StalledBodyTimesOut) {
    server.Route("/body", HttpRoute::Body(Pattern(4000)).WithStallAfter(100));
    WebRequest req = WebRequest::Get(server.Url("/body"));
    req.SetTimeout(5);
    req.SendWebRequest();
    ASSERT_TRUE(StepUntil(player, [&] { return req.downloadedBytes() == 100; }));
    EXPECT_EQ(req.responseCode(), 200);
    EXPECT_GT(req.downloadProgress(), 0.0f);
    EXPECT_LT(req.downloadProgress(), 0.1f);
    player.Tick(4.0);
    EXPECT_FALSE(req.isDone());
    player.Tick(1.5);
    ASSERT_TRUE(req.isDone());
    EXPECT_EQ(req.result(), WebResult::ConnectionError);
    EXPECT_EQ(req.error(), "Request timeout");
    EXPECT_EQ(req.responseCode(), 200);
}

// A caller that gives no limit, or 0 or below, still gets one: a body that never ends cannot keep
// the request (and what waits for it) alive for ever.
TEST_F(WebRequestTest, ARequestWithoutALimitOfItsOwnEndsAtTheCeiling) {
    server.Route("/trickle", HttpRoute::Body("").WithTrickle(100, std::chrono::milliseconds(20)));
    const int ceiling = web::Settings::defaultTimeoutSeconds();
    for (const std::optional<int> limit : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{-1}}) {
        SCOPED_TRACE(limit ? std::to_string(*limit) : "none");
        WebRequest req = WebRequest::Get(server.Url("/trickle"));
        if (limit) req.SetTimeout(*limit);
        req.SendWebRequest();
        ASSERT_TRUE(StepUntil(player, [&] { return req.downloadedBytes() > 0; }));
        player.Tick(ceiling - 1.0);
        EXPECT_FALSE(req.isDone());
        player.Tick(1.5);
        ASSERT_TRUE(req.isDone());
        EXPECT_EQ(req.result(), WebResult::ConnectionError);
        EXPECT_EQ(req.error(), "Request timeout");
    }
    EXPECT_EQ(web::RunningCount(), 0);
}

// Below the minimum speed a transfer ends by itself, whatever its own limit: here a body that
// stops after its first bytes, against a limit lowered for the test.
TEST_F(WebRequestTest, ATransferBelowTheMinimumSpeedEnds) {
    struct Restore {
        ~Restore() { web::Settings::SetLowSpeedLimit(web::Settings::kDefaultLowSpeedBytes, web::Settings::kDefaultLowSpeedSeconds); }
    } restore;
    web::Settings::SetLowSpeedLimit(1 << 20, 1);
    server.Route("/stalls", HttpRoute::Body(Pattern(4000)).WithStallAfter(100));
    WebRequest req = WebRequest::Get(server.Url("/stalls"));
    req.SetTimeout(3600);
    req.SendWebRequest();
    ASSERT_TRUE(RunToEnd(player, req));
    EXPECT_EQ(req.result(), WebResult::ConnectionError);
    EXPECT_NE(req.error().find("too slow"), std::string::npos) << req.error();
}

TEST_F(WebRequestTest, EarlyCloseIsAConnectionError) {
    server.Route("/cut", HttpRoute::Body(Pattern(4000)).WithCloseAfter(100));
    WebRequest req = WebRequest::Get(server.Url("/cut"));
    req.SendWebRequest();
    ASSERT_TRUE(RunToEnd(player, req));
    EXPECT_EQ(req.result(), WebResult::ConnectionError);
    EXPECT_FALSE(req.error().empty());
    EXPECT_EQ(req.responseCode(), 200);
    EXPECT_EQ(req.downloadedBytes(), 100u);
}

TEST_F(WebRequestTest, RefusedAndUnsafeAddressesFailWithoutReachingAServer) {
    server.Route("/ok", HttpRoute::Body("ok"));
    server.Route("/to-file", HttpRoute::Body("").WithStatus(302).WithHeader("Location", "file:///etc/hostname"));
    const std::string port = std::to_string(server.port());
    const std::string cases[] = {
        "http://127.0.0.1:" + std::to_string(web_test::ClosedPort()) + "/x",
        "file:///etc/hostname",
        "ftp://127.0.0.1:" + port + "/ok",
        "http://user:secret@127.0.0.1:" + port + "/ok",  // credentials in the address are refused
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        WebRequest req = WebRequest::Get(url);
        req.SendWebRequest();
        ASSERT_TRUE(RunToEnd(player, req));
        EXPECT_EQ(req.result(), WebResult::ConnectionError);
        EXPECT_FALSE(req.error().empty());
        EXPECT_TRUE(req.text().empty());
    }
    EXPECT_EQ(server.RequestCount(), 0u);

    // A redirect may not lead out of http(s) either.
    WebRequest req = WebRequest::Get(server.Url("/to-file"));
    req.SendWebRequest();
    ASSERT_TRUE(RunToEnd(player, req));
    EXPECT_EQ(req.result(), WebResult::ConnectionError);
}

TEST_F(WebRequestTest, AbortAndDestructionEndTheOperation) {
    server.Route("/stall", HttpRoute::Body("").WithHeaderDelay(kUntilReleased));
    WebRequest a = WebRequest::Get(server.Url("/stall"));
    auto opA = a.SendWebRequest();
    std::shared_ptr<WebRequestAsyncOperation> opB;
    {
        WebRequest b = WebRequest::Get(server.Url("/stall"));
        opB = b.SendWebRequest();
        ASSERT_TRUE(StepUntil(player, [&] { return server.RequestCount() == 2; }));
        EXPECT_EQ(web::RunningCount(), 2);
    }
    EXPECT_TRUE(opB->isDone());  // a task awaiting it is not left hanging
    EXPECT_EQ(web::RunningCount(), 1);

    a.Abort();
    EXPECT_TRUE(opA->isDone());
    EXPECT_EQ(a.result(), WebResult::ConnectionError);
    EXPECT_EQ(a.error(), "Request aborted");
    EXPECT_EQ(web::RunningCount(), 0);
    a.Abort();  // nothing left to abort
    EXPECT_EQ(a.error(), "Request aborted");

    // Sending twice hands back the same finished operation.
    EXPECT_EQ(a.SendWebRequest(), opA);
    EXPECT_TRUE(log.Has(LogType::Error, "sent twice"));
}

class Fetcher : public Component {
public:
    std::string url;
    std::string got;
    WebResult result = WebResult::InProgress;
    bool finished = false;

    Task Fetch() {
        WebRequest request = WebRequest::Get(url);
        co_await *request.SendWebRequest();
        got = request.text();
        result = request.result();
        finished = true;
    }
};

TEST_F(WebRequestTest, ATaskAwaitsTheRequest) {
    server.Route("/data", HttpRoute::Body("payload"));
    SceneObject* o = SceneObject::Create("fetcher");
    auto* f = o->AddComponent<Fetcher>();
    f->url = server.Url("/data");
    f->StartCoroutine(f->Fetch());
    EXPECT_FALSE(f->finished);
    ASSERT_TRUE(StepUntil(player, [&] { return f->finished; }));
    EXPECT_EQ(f->result, WebResult::Success);
    EXPECT_EQ(f->got, "payload");
}

TEST_F(WebRequestTest, AssetBundleBytesAreCheckedAgainstTheCrc) {
    const std::string bytes = Pattern(70000);
    server.Route("/b.ab", HttpRoute::Body(bytes).WithContentType("application/octet-stream"));
    struct Case {
        std::uint32_t crc;
        WebResult result;
        bool checked;
    };
    const Case cases[] = {
        {Crc(bytes), WebResult::Success, true},
        {0, WebResult::Success, false},
        {Crc(bytes) ^ 1u, WebResult::DataProcessingError, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crc);
        WebRequest req = WebRequest::GetAssetBundle(server.Url("/b.ab"), c.crc);
        req.SendWebRequest();
        ASSERT_TRUE(RunToEnd(player, req));
        EXPECT_EQ(req.result(), c.result);
        EXPECT_EQ(req.crcChecked(), c.checked);
        EXPECT_EQ(req.receivedCrc(), Crc(bytes));
        EXPECT_EQ(req.downloadedBytes(), bytes.size());
        if (c.result == WebResult::Success) {
            EXPECT_EQ(req.error(), "");
            EXPECT_EQ(req.TakeData(), bytes);
        } else {
            EXPECT_NE(req.error().find("crc"), std::string::npos);
        }
    }
}

TEST_F(WebRequestTest, RequestHeadersAreSentAndLineBreaksRefused) {
    server.Route("/h", HttpRoute::Body("ok"));
    WebRequest req = WebRequest::Get(server.Url("/h"));
    EXPECT_TRUE(req.SetRequestHeader("X-Client", "one"));
    EXPECT_TRUE(req.SetRequestHeader("x-client", "two"));  // replaces, any case
    EXPECT_FALSE(req.SetRequestHeader("X-Evil", "a\r\nInjected: 1"));
    EXPECT_FALSE(req.SetRequestHeader("Bad:Name", "v"));
    req.SendWebRequest();
    ASSERT_TRUE(RunToEnd(player, req));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("X-Client").value_or(""), "two");
    EXPECT_FALSE(seen[0].Header("Injected"));
    EXPECT_FALSE(seen[0].Header("X-Evil"));
}

TEST_F(WebRequestTest, AFormGoesUrlEncodedUnlessItCarriesAFile) {
    server.Route("/form", HttpRoute::Body("ok"));
    WebForm plain;
    plain.AddField("a", "1 2");
    WebForm withFile = plain;
    withFile.AddBinaryData("files[]", Pattern(300), "x.bin");
    for (const WebForm* form : {&plain, &withFile}) {
        WebRequest req = WebRequest::Post(server.Url("/form"), *form);
        req.SendWebRequest();
        ASSERT_TRUE(RunToEnd(player, req));
        EXPECT_EQ(req.result(), WebResult::Success);
    }
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].Param("a").value_or("-"), "1 2");
    EXPECT_EQ(seen[1].Header("Content-Type").value_or("").rfind("multipart/form-data; boundary=", 0), 0u);
    ASSERT_EQ(seen[1].parts.size(), 2u);
    for (const auto& p : seen[1].parts) {
        if (p.field == "a") {
            EXPECT_EQ(p.content, "1 2");
        } else {
            EXPECT_EQ(p.field, "files[]");
            EXPECT_EQ(p.fileName, "x.bin");
            EXPECT_EQ(p.contentType, "application/octet-stream");
            EXPECT_EQ(p.content, Pattern(300));
        }
    }
}

}  // namespace
