// The demo's update server over https: its files, the echo and the upload route, trusted through
// the CA file it writes.
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <vector>
#include <string>

#include "tests/support/temp_dir.h"
#include "tools/updateserver/update_server.h"
#include "tools/xpack/xpack.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

// Runs the real update server inside the test process on the loopback address and checks its
// answers, and the files it leaves on disk, against exact text. The fixture starts an https server
// with a web folder and an upload folder, plus a client that checks the server's certificate.
// Tests that need other options, such as a size limit, platform scripts or version folders, start
// a plain http server of their own. In each case Start comes before port(), since clients connect
// to the port the server reports. The version tests first pack small source trees with xpack and
// then read the configuration answer.
class UpdateServerTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps gtest from running the test body, so the tests may use server and
    // client without checking the pointers.
    void SetUp() override {
        WriteFile(dir / "www" / "img" / "a.png", "png bytes");
        // Uploads sits beside www rather than in it, so a stored file cannot be mistaken for one
        // served from the web folder.
        fs::create_directories(dir / "uploads");
        updateserver::Options o;
        o.https = true;
        o.caFile = (dir / "ca.pem").string();
        o.root = (dir / "www").string();
        o.uploads = (dir / "uploads").string();
        server = std::make_unique<updateserver::UpdateServer>(o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        client = std::make_unique<httplib::SSLClient>("127.0.0.1", server->port());
        client->set_ca_cert_path(o.caFile.c_str());
        // Set explicitly because the tests rest on it: with verification off, any certificate
        // would do and the CA file would prove nothing.
        client->enable_server_certificate_verification(true);
    }

    // Members are destroyed in reverse order: the client first, then the server, and the folder
    // they work in last. Keep dir on top.
    TempDir dir;
    std::unique_ptr<updateserver::UpdateServer> server;
    std::unique_ptr<httplib::SSLClient> client;
};

TEST_F(UpdateServerTest, ServesTheFolderTheEchoAndTheUploadOverVerifiedHttps) {
    EXPECT_EQ(server->Url("/x"), "https://127.0.0.1:" + std::to_string(server->port()) + "/x");
    auto file = client->Get("/img/a.png");
    ASSERT_TRUE(file) << httplib::to_string(file.error());
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->body, "png bytes");
    EXPECT_EQ(client->Get("/img/none.png")->status, 404);
    // ca.pem does exist one level above www, so this request names a real file. Only a 200 fails
    // the check; which refusal comes back is left open.
    EXPECT_NE(client->Get("/../ca.pem")->status, 200);  // nothing outside the folder

    // The echo gives the method and the path without its query on the first line, then one
    // name=value line for each query parameter.
    auto echo = client->Get("/echo?k=v&n=1");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->body, "GET /echo\nk=v\nn=1\n");

    // Only the part with a file name is stored and reported; the plain field s_id appears nowhere
    // in the answer. The 8 is the length of "log text" in bytes.
    httplib::MultipartFormDataItems items = {{"s_id", "0", "", ""}, {"files[]", "log text", "client.log", "text/plain"}};
    auto up = client->Post("/upload", items);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 200);
    EXPECT_EQ(up->body, "stored files[] client.log 8\n");
    EXPECT_EQ(ReadFile(dir / "uploads" / "client.log"), "log text");

    // Joined to the upload folder, this name would land in dir/escape.txt, which is where the next
    // check looks.
    httplib::MultipartFormDataItems sneaky = {{"files[]", "x", "../escape.txt", "text/plain"}};
    EXPECT_EQ(client->Post("/upload", sneaky)->status, 400);
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    // A well-formed form that carries no file at all is refused as well.
    EXPECT_EQ(client->Post("/upload", httplib::MultipartFormDataItems{{"a", "b", "", ""}})->status, 400);
}

TEST_F(UpdateServerTest, ErrorReportsAreKeptInTheOrderTheirFieldsCame) {
    // In the first body %20 becomes a space and %0A a line break, which is written as a backslash
    // and an n so that each field stays on one line. The second body puts b before a: a handler
    // that went through a sorted map would write a first.
    for (const char* body : {"sys_type=pc&msg=line%201%0Aline%202&code_ver=0000", "b=2&a=1"}) {
        auto r = client->Post("/api/game_error.php", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    // Reports are numbered from 1 in the order they arrive, one file for each.
    EXPECT_EQ(ReadFile(dir / "uploads" / "game_error_1.txt"), "sys_type=pc\nmsg=line 1\\nline 2\ncode_ver=0000\n");
    EXPECT_EQ(ReadFile(dir / "uploads" / "game_error_2.txt"), "b=2\na=1\n");
}

TEST_F(UpdateServerTest, EffectReportsKeepTheirFourFormFieldsAndRefuseOtherBodies) {
    // The data part has a file name, unlike the other three, yet it must end up as a field in the
    // report and not as an upload of its own. Its line breaks are escaped as in the error reports.
    httplib::MultipartFormDataItems items = {{"deviceName", "Pixel", "", ""},
                                             {"time", "20240102T030405", "", ""},
                                             {"type", "EffectInfoReport", "", ""},
                                             {"data", "{\n  \"a\": 1\n}", "data", "application/octet-stream"}};
    auto r = client->Post("/api/effect_report.php", items);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(ReadFile(dir / "uploads" / "effect_report_1.txt"),
              "deviceName=Pixel\ntime=20240102T030405\ntype=EffectInfoReport\ndata={\\n  \"a\": 1\\n}\n");
    // The same route takes only multipart forms. The refused body must not use up a report file
    // either, hence the check for number 2.
    EXPECT_EQ(client->Post("/api/effect_report.php", "a=1", "application/x-www-form-urlencoded")->status, 400);
    EXPECT_FALSE(fs::exists(dir / "uploads" / "effect_report_2.txt"));
}

TEST_F(UpdateServerTest, AnUploadPastTheLimitIsAnswered413AndLeavesNoFile) {
    // The fixture's server has no small limit, so it is replaced by a plain http one that writes
    // to the same upload folder.
    server->Stop();
    updateserver::Options o;
    o.uploads = (dir / "uploads").string();
    // 64 * 1024 is 65536, the number the 413 message is expected to name further down.
    o.maxUploadBytes = 64 * 1024;
    updateserver::UpdateServer small(o);
    std::string error;
    ASSERT_TRUE(small.Start(&error)) << error;
    httplib::Client http("127.0.0.1", small.port());

    // Announced with its length: refused before it is read.
    const std::string big(1 << 20, 'x');
    // 1 << 20 is 1048576 bytes, sixteen times the limit. The client must still receive the 413 as
    // a proper answer, not a dropped connection.
    auto announced = http.Post("/upload", httplib::MultipartFormDataItems{{"files[]", big, "big.log", "text/plain"}});
    ASSERT_TRUE(announced) << httplib::to_string(announced.error());
    EXPECT_EQ(announced->status, 413);

    // Sent in chunks without a length: stopped as it crosses the limit.
    const std::string boundary = "xcboundary";
    const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"files[]\"; filename=\"big.log\"\r\n"
                             "Content-Type: text/plain\r\n\r\n";
    const std::string piece(16 * 1024, 'y');
    // httplib calls the provider again and again, with offset as the number of bytes written so
    // far. The first call sends the part header and one piece. Read to its end, the body would
    // hold sixteen pieces, 262144 bytes or four times the limit, before the closing boundary.
    auto chunked = http.Post(
        "/upload",
        [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset == 0) sink.write(head.data(), head.size());
            if (offset < 256 * 1024) {
                sink.write(piece.data(), piece.size());
            } else {
                const std::string tail = "\r\n--" + boundary + "--\r\n";
                sink.write(tail.data(), tail.size());
                // Without a length, done() is what ends the body; otherwise the provider would be
                // called again.
                sink.done();
            }
            return true;
        },
        "multipart/form-data; boundary=" + boundary);
    ASSERT_TRUE(chunked) << httplib::to_string(chunked.error());
    EXPECT_EQ(chunked->status, 413);
    EXPECT_NE(chunked->body.find("larger than 65536 bytes"), std::string::npos);
    // Covers both attempts: the chunked one was already under way when it was stopped, and no
    // partial file may remain.
    EXPECT_TRUE(fs::is_empty(dir / "uploads"));

    // Within the limit, the same route stores the file.
    auto fits = http.Post("/upload", httplib::MultipartFormDataItems{{"files[]", piece, "small.log", "text/plain"}});
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 200);
    EXPECT_EQ(ReadFile(dir / "uploads" / "small.log"), piece);
}

TEST(UpdateServerPlatformApi, ServesPlatformScriptsByPlainNameAndLogsEachRequestWithoutValues) {
    TempDir dir;
    WriteFile(dir / "platform" / "platform_win.lua", "PlatformTable = {}");
    // A real file just outside the platform folder, so that the 404 for it below comes from the
    // name and not from a missing file.
    WriteFile(dir / "secret.lua", "outside");
    std::mutex m;
    std::vector<std::string> lines;
    updateserver::Options o;
    o.platformFiles = (dir / "platform").string();
    // The server calls this from its worker threads, so the vector is guarded by the mutex.
    o.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(m);
        lines.push_back(line);
    };
    updateserver::UpdateServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    httplib::Client client("127.0.0.1", server.port());
    const std::string api = "/api/customize_platform/get_platform_file.php?file=";
    auto script = client.Get(api + "platform_win.lua");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->body, "PlatformTable = {}");
    // %2F decodes to a slash, giving "../secret.lua". The answer is the same 404 as for a name
    // that does not exist.
    EXPECT_EQ(client.Get(api + "..%2Fsecret.lua")->status, 404);
    EXPECT_EQ(client.Get(api + "none.lua")->status, 404);
    auto beacon = client.Get("/device?client_uid=dev-1&ac=init_loading");
    ASSERT_TRUE(beacon);
    EXPECT_EQ(beacon->body, "ok\n");
    // Must come before the lines are read: an answer can reach the client before its request has
    // been logged.
    server.Stop();
    std::lock_guard<std::mutex> lock(m);
    // Each request is logged by its own worker after its answer went out: in any order.
    std::sort(lines.begin(), lines.end());
    // The log keeps the path and the parameter names joined by &, then the status:
    // "client_uid=dev-1&ac=init_loading" turns into "client_uid&ac".
    EXPECT_EQ(lines, (std::vector<std::string>{"GET /api/customize_platform/get_platform_file.php?file 200",
                                               "GET /api/customize_platform/get_platform_file.php?file 404",
                                               "GET /api/customize_platform/get_platform_file.php?file 404",
                                               "GET /device?client_uid&ac 200"}))
        << "names only";
}

TEST_F(UpdateServerTest, AClientWithoutItsCaFileIsRefused) {
    httplib::SSLClient stranger("127.0.0.1", server->port());
    stranger.enable_server_certificate_verification(true);
    // Nothing writes none.pem, so this client has no authority to check the certificate against.
    // The request fails before any http answer, and the empty result converts to false.
    stranger.set_ca_cert_path((dir / "none.pem").string().c_str());
    EXPECT_FALSE(stranger.Get("/echo"));
}

// A version added while the server runs is offered once the folder is read again; a folder
// that cannot be read keeps what was served.
TEST(UpdateServerVersions, AReloadOffersAVersionAddedSinceTheStart) {
    TempDir dir;
    // Packs a one-file version into served/<v>. From version 2 on it refers to the folder of the
    // version before, so versions have to be built in ascending order.
    auto build = [&](int v, const std::string& bytes) {
        WriteFile(dir / ("src" + std::to_string(v)) / "assetbundle/android/a", bytes);
        xpack::RemoteOptions r;
        r.source = dir / ("src" + std::to_string(v));
        r.out = dir / "served" / std::to_string(v);
        r.version = v;
        if (v > 1) r.previous = dir / "served" / std::to_string(v - 1);
        xpack::BuildRemoteVersion(r);
    };
    build(1, "one");
    std::mutex m;
    std::vector<std::string> notices;
    updateserver::Options o;
    o.versions = (dir / "served").string();
    o.notice = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(m);
        notices.push_back(line);
    };
    updateserver::UpdateServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    EXPECT_EQ(server.NewestVersion(), 1);
    httplib::Client client("127.0.0.1", server.port());
    auto config = [&] {
        httplib::Result r = client.Get("/config?local_res_version=1");
        // A failed request gives an empty string, so the find checks fail cleanly instead of
        // dereferencing an empty result.
        return r ? r->body : std::string();
    };
    EXPECT_NE(config().find("remote_version = 1,"), std::string::npos);

    // The configuration request itself reads the folder again.
    build(2, "two");
    // Building the folder alone changes nothing; the new version shows up only after the request
    // on the next line.
    EXPECT_EQ(server.NewestVersion(), 1);
    const std::string answer = config();
    EXPECT_NE(answer.find("remote_version = 2,"), std::string::npos);
    EXPECT_NE(answer.find("\"/assetbundle/android/a\""), std::string::npos);
    EXPECT_EQ(server.NewestVersion(), 2);
    // A repeated request with nothing new on disk must add no notice; the list at the end would
    // show it.
    config();

    // Version 2 can no longer be read without its remote list, while version 1 stays intact.
    fs::remove(dir / "served/2" / "version/remote/android_remote_file.json");
    EXPECT_FALSE(server.ReloadVersions(&error));
    EXPECT_EQ(error, "version 2 has no remote list");
    EXPECT_EQ(server.NewestVersion(), 2);
    // This request meets the same unreadable folder as ReloadVersions did, yet the failure stands
    // only once in the notices.
    EXPECT_NE(config().find("remote_version = 2,"), std::string::npos);
    // Each change told once.
    std::lock_guard<std::mutex> lock(m);
    const std::string folder = (dir / "served").string();
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "serving versions 1 (newest 1) from " + folder,
                           "serving versions 1 2 (newest 2) from " + folder,
                           "cannot read the versions again, serving what was read before: version 2 has no remote list"}));
}

// A file xpack lists above the client's resource level stays out of its start-up update; the
// remote list still names it, so a later download (a level, a scene) finds it outdated.
TEST(UpdateServerVersions, AFileAboveTheClientsLevelIsLeftForLater) {
    TempDir dir;
    std::ostringstream out, err;
    for (int v : {1, 2}) {
        const fs::path src = dir / ("src" + std::to_string(v));
        WriteFile(src / "assetbundle/android/ui/main", "main " + std::to_string(v));
        WriteFile(src / "assetbundle/android/model/hero", "hero " + std::to_string(v));
        WriteFile(src / "assetbundle/android/model/wolf", "wolf " + std::to_string(v));
        std::vector<std::string> args = {"remote", "--source", src.string(), "--out", (dir / "served" / std::to_string(v)).string(),
                                         "--version", std::to_string(v), "--priority", "1",
                                         "--priority", "assetbundle/android/model/hero=3", "--priority", "assetbundle/android/model/*=2"};
        if (v == 2) args.insert(args.end(), {"--previous", (dir / "served/1").string()});
        ASSERT_EQ(xpack::Run(args, out, err), 0) << err.str();
    }
    const nlohmann::json remote =
        nlohmann::json::parse(ReadFile(dir / "served/2/version/remote/android_remote_file.json"));
    EXPECT_EQ(remote["/assetbundle/android/ui/main"]["priority"], 1);
    EXPECT_EQ(remote["/assetbundle/android/model/hero"]["priority"], 3) << "the first pattern that matches";
    EXPECT_EQ(remote["/assetbundle/android/model/wolf"]["priority"], 2);

    updateserver::Options o;
    o.versions = (dir / "served").string();
    updateserver::UpdateServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    httplib::Client client("127.0.0.1", server.port());
    // Returns the paths in the configuration's JSON, which lies between two text markers; 16 is
    // the length of "nelq_json_start:". nlohmann::json keeps object keys sorted, so the expected
    // lists are alphabetical by path, not by priority.
    auto listed = [&](const std::string& query) {
        std::vector<std::string> paths;
        httplib::Result r = client.Get("/config?local_res_version=1" + query);
        if (!r) return paths;
        const std::size_t from = r->body.find("nelq_json_start:") + 16;
        const nlohmann::json json = nlohmann::json::parse(r->body.substr(from, r->body.find("nelq_json_end") - from));
        for (const auto& [path, e] : json["diff_file_list"]["list"].items()) paths.push_back(path);
        return paths;
    };
    const std::string ui = "/assetbundle/android/ui/main", hero = "/assetbundle/android/model/hero",
                      wolf = "/assetbundle/android/model/wolf";
    EXPECT_EQ(listed("&level=1&local_level=1"), (std::vector<std::string>{ui}));
    // A file is listed when its priority is at most the level: wolf with 2 and ui with 1 pass,
    // hero with 3 is held back.
    EXPECT_EQ(listed("&level=2"), (std::vector<std::string>{wolf, ui}));
    EXPECT_EQ(listed("&level=9999"), (std::vector<std::string>{hero, wolf, ui}));
    EXPECT_EQ(listed(""), (std::vector<std::string>{hero, wolf, ui})) << "no level: every file";
    // A level that is not a number counts as no level, so nothing is held back.
    EXPECT_EQ(listed("&level=x"), (std::vector<std::string>{hero, wolf, ui}));

    // A priority that is no number, or one without its pattern, is refused.
    for (const char* bad : {"assetbundle/android/model/*=two", "=2", "assetbundle/android/model/*="}) {
        // A fresh stream for each case, so a message from an earlier one cannot satisfy the check.
        std::ostringstream e;
        EXPECT_EQ(xpack::Run({"remote", "--source", (dir / "src1").string(), "--out", (dir / "again").string(),
                              "--version", "1", "--priority", bad}, out, e), 2) << bad;
        EXPECT_NE(e.str().find("--priority"), std::string::npos) << e.str();
    }
}

TEST(UpdateServerCommandLine, OptionsAreReadAndMistakesNamed) {
    // An empty error means the line is accepted. 70000 is above 65535, the highest port; the
    // upload limit takes digits only, neither a sign nor a unit suffix.
    struct Case {
        std::vector<const char*> args;
        std::string error;
    } cases[] = {
        {{"updateserver", "--port", "0", "--root", "r", "--https", "--ca-file", "c.pem"}, ""},
        {{"updateserver", "--https"}, "--https needs --ca-file"},
        {{"updateserver", "--port", "70000"}, "--port needs a port number"},
        {{"updateserver", "--port"}, "--port needs a value"},
        {{"updateserver", "--verbose"}, "unknown option '--verbose'"},
        {{"updateserver", "--max-upload", "-1"}, "--max-upload needs a number of bytes"},
        {{"updateserver", "--max-upload", "12k"}, "--max-upload needs a number of bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto cl = updateserver::ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(cl.error, c.error);
    }
    const char* ok[] = {"updateserver", "--port", "8443", "--uploads", "u", "--https", "--ca-file", "c.pem",
                        "--platform-files", "p", "--log", "--max-upload", "1048576"};
    // 13 is the number of entries in ok, program name included; change both together.
    auto cl = updateserver::ParseCommandLine(13, ok);
    EXPECT_EQ(cl.options.maxUploadBytes, 1048576u);
    EXPECT_EQ(cl.options.platformFiles, "p");
    // The --log switch is returned beside the options, because Options::log is a callback and not
    // a flag.
    EXPECT_TRUE(cl.logRequests);
    EXPECT_EQ(cl.options.port, 8443);
    EXPECT_EQ(cl.options.uploads, "u");
    EXPECT_TRUE(cl.options.https);
    EXPECT_EQ(cl.options.caFile, "c.pem");
}

}  // namespace
