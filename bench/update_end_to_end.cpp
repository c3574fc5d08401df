// deps: xpack_lib updateserver_lib
// A whole start-up update of 2,000 files (128 MiB) over loopback, served as a real update is:
// four zip packages and four loose files, from the demo update server's own code. Side by side
// in one run:
//   Client/uncapped  a real xclient process on a fresh data folder, stepping as fast as it can:
//                    start-up, configuration request, resource check, batch download (its pace:
//                    five new files a second), each package unzipped on its own worker as soon
//                    as it is in, every entry checked and synced, version commit, the Lua start
//                    (the game asks to quit in "start"). The time is the
//                    whole process; "config_to_lua_s" is the span from the configuration request
//                    to the Lua start, read from the client's log.
//   Client/60fps     the same at 60 frames per second.
//   CurlUnzip        the same files fetched by `curl --parallel` and the packages unzipped by
//                    `unzip`: no checks, no temporaries, nothing synced or recorded.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/bundle_writer.h"
#include "foundation/md5.h"
#include "resources/version_list.h"
#include "tools/updateserver/update_server.h"
#include "tools/xpack/xpack.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPackages = 4;
constexpr int kPerPackage = 499;
constexpr int kLoose = 2000 - kPackages * kPerPackage;
constexpr std::size_t kFileBytes = (128u << 20) / 2000;

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Noise(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i + 4 <= n; i += 4) {
        const std::uint32_t v = gen();
        std::memcpy(&s[i], &v, 4);
    }
    return s;
}

int Spawn(const std::vector<std::string>& args, bool quiet = true) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, copy[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Seconds of the day of a client-log line "[YYYY-MM-DD hh:mm:ss.mmm] ...".
double LineTime(const std::string& line) {
    int h = 0, m = 0;
    double s = 0;
    if (std::sscanf(line.c_str(), "[%*d-%*d-%*d %d:%d:%lf]", &h, &m, &s) != 3) return -1;
    return h * 3600.0 + m * 60.0 + s;
}

struct Fixture {
    fs::path root = fs::temp_directory_path() / ("xc-bench-update-" + std::to_string(::getpid()));
    std::unique_ptr<updateserver::UpdateServer> server;
    std::vector<std::string> downloads;  // what the update fetches, as URLs
    std::vector<std::string> packages;   // of them the zip packages, by file name
    std::string error;

    fs::path pkg() const { return root / "package"; }

    Fixture() {
        fs::remove_all(root);
        const fs::path v1 = root / "src1000", v2 = root / "src1001";
        // Version 1000 has the loose files; 1001 changes them and adds the packaged ones.
        for (int i = 0; i < kLoose; ++i) {
            const std::string path = "assetbundle/android/loose/f" + std::to_string(i);
            Write(v1 / path, Noise(kFileBytes, 7 + i));
            Write(v2 / path, Noise(kFileBytes, 70000 + i));
        }
        for (int p = 0; p < kPackages; ++p)
            for (int i = 0; i < kPerPackage; ++i)
                Write(v2 / ("assetbundle/android/p" + std::to_string(p) + "/f" + std::to_string(i)),
                      Noise(kFileBytes, 1000 + p * 1000 + i));
        for (int v : {1000, 1001}) {
            xpack::RemoteOptions r;
            r.source = v == 1000 ? v1 : v2;
            r.out = root / "served" / std::to_string(v);
            r.version = v;
            if (v == 1001) r.previous = root / "served/1000";
            for (int p = 0; p < kPackages; ++p)
                r.zipPackages.push_back({"/zip/p" + std::to_string(p) + ".zip", "assetbundle/android/p" + std::to_string(p) + "/**"});
            xpack::BuildRemoteVersion(r);
        }
        updateserver::Options o;
        o.versions = (root / "served").string();
        server = std::make_unique<updateserver::UpdateServer>(o);
        if (!server->Start(&error)) return;

        // The package: version 1000 with a game that asks to quit as soon as it starts.
        const std::string platform = "PlatformTable = { common = { login_mode = 0, ditch_name = \"bench\", plat_name = \"bench\","
                                     " plat_url = \"" + server->Url("") + "\", config_url = \"" + server->Url("/config") +
                                     "\", config_url2 = \"" + server->Url("/config") + "\", sdk_version = \"1.0\", skip_update = 0,"
                                     " scene_res_download = 0, play_res_download = 0, plat_url_device_static = \"" +
                                     server->Url("/device") + "\" } }\nfunction DeleteTable(name) _G[name] = nil end\n";
        Write(pkg() / "platform/platform.lua", platform);
        Write(pkg() / "scriptspak/engineconfig.lua", "ConfigTable = { check_md5 = 1, log_by_agent_write = 1, open_lua_print = 1, "
                                                     "PrintModule = { out_to_file = 1 } }\n");
        Write(pkg() / "version/version.txt", "1000");
        Write(pkg() / "version/rtype.txt", "1");
        const fs::path list = pkg() / std::string(VersionList::kPackagedList);
        std::map<std::string, PathInfo> packaged;
        for (int i = 0; i < kLoose; ++i) {
            const std::string path = "assetbundle/android/loose/f" + std::to_string(i);
            fs::create_directories((pkg() / path).parent_path());
            fs::copy_file(v1 / path, pkg() / path);
            packaged.emplace("/" + path, PathInfo(1000, Md5::OfFile((v1 / path).string()).value_or("")));
        }
        Write(list, VersionList::WritePackagedList(packaged));
        const fs::path scripts = root / "scripts";
        Write(scripts / "game.pak/main.lua",
              "function start() print('bench: started') PlatformSDK.CallPlatformFunc('exit_game', '', '') end\n"
              "function update(dt) end\nfunction OnLateUpdate(dt) end\nfunction OnNetRecv(m, id) end\n");
        xpack::ScriptPackOptions s;
        s.source = scripts;
        s.out = pkg();
        s.versionList = list;
        xpack::BuildScriptPacks(s);
        Write(root / "shaders.json", R"({"shader/shaderex": [{"name": "Z9/Default"}],
            "model_and_effect/model/model_shader": [{"name": "Z9/Model"}],
            "model_and_effect/effect/effect_shader": [{"name": "Z9/Effect"}],
            "map/sceneshader": [{"name": "Z9/Scene"}]})");
        xpack::ShaderBundleOptions b;
        b.list = root / "shaders.json";
        b.out = pkg();
        b.versionList = list;
        xpack::BuildShaderBundles(b);
        // The model bundles the Lua start waits for: auxiliary textures, the circle shadow and
        // the manifest of the model tree.
        const fs::path models = pkg() / "assetbundle/android/model_and_effect";
        fs::create_directories(models / "model/other");
        engine::BundleWriter aux("model_and_effect/model/model_auxtex");
        aux.AddText("aux", {});
        engine::BundleWriter shadow("model_and_effect/model/other/circleshadow");
        engine::TemplateNode shadowRoot;
        shadowRoot.name = "circleshadow";
        shadow.AddTemplate("circleshadow", {shadowRoot});
        if (!aux.WriteToFile(models / "model/model_auxtex") || !shadow.WriteToFile(models / "model/other/circleshadow")) {
            error = "cannot write the model bundles";
            return;
        }
        xpack::ManifestOptions m;
        m.root = models;
        m.name = "model_and_effect/model_and_effect";
        m.out = models / "model_and_effect";
        xpack::BuildManifest(m);
        xpack::AddToVersionList(list, pkg(),
                                {"/assetbundle/android/model_and_effect/model/model_auxtex",
                                 "/assetbundle/android/model_and_effect/model/other/circleshadow",
                                 "/assetbundle/android/model_and_effect/model_and_effect"});
        // The scene manifest the Lua start waits for: the scene shaders are all the scene tree has.
        xpack::ManifestOptions scenes;
        scenes.root = pkg() / "assetbundle/android/map";
        scenes.name = "map/map";
        scenes.out = scenes.root / "map";
        xpack::BuildManifest(scenes);
        xpack::AddToVersionList(list, pkg(), {"/assetbundle/android/map/map"});

        // What the client will fetch: the difference list and the zipped remote list.
        const std::string answer = server->ConfigAnswer("1000", server->Url(""));
        const std::size_t from = answer.find("nelq_json_start:") + 16, to = answer.find("nelq_json_end");
        const nlohmann::json json = nlohmann::json::parse(answer.substr(from, to - from));
        for (const auto& [path, e] : json["diff_file_list"]["list"].items()) {
            downloads.push_back(server->Url("/res/1001" + path));
            if (path.starts_with("/zip/")) packages.push_back(fs::path(path).filename().string());
        }
        downloads.push_back(server->Url("/res/1001/version/remote/android_remote_file.zip"));
    }
    ~Fixture() {
        if (server) server->Stop();
        fs::remove_all(root);
    }
};

Fixture& TheFixture() {
    static Fixture f;
    return f;
}

fs::path Xclient() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app/xclient/xclient"; }

void Client(benchmark::State& state, int fps) {
    Fixture& f = TheFixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    double configToLua = 0;
    for (auto _ : state) {
        const fs::path data = f.root / "data", cache = f.root / "cache";
        fs::remove_all(data);
        fs::remove_all(cache);
        const auto start = Clock::now();
        const int rc = Spawn({Xclient().string(), "--package", f.pkg().string(), "--data", data.string(), "--cache", cache.string(),
                              "--frames", "2000000", "--fps", std::to_string(fps), "--quiet"});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        std::ifstream log(data / "client.log");
        double request = -1, lua = -1;
        bool finished = false;
        for (std::string line; std::getline(log, line);) {
            if (request < 0 && line.find("Enter State: ConfigRequest") != std::string::npos) request = LineTime(line);
            if (line.find("UpdateFinishState Reload, ClearUrlCache") != std::string::npos) finished = true;
            if (lua < 0 && line.find("bench: started") != std::string::npos) lua = LineTime(line);
        }
        if (rc != 0 || !finished || request < 0 || lua < 0) {
            state.SkipWithError("the client did not update and start its Lua");
            break;
        }
        configToLua += lua - request;
    }
    state.counters["config_to_lua_s"] = benchmark::Counter(configToLua, benchmark::Counter::kAvgIterations);
}

void BM_Client_Uncapped(benchmark::State& state) { Client(state, 100000); }
void BM_Client_60fps(benchmark::State& state) { Client(state, 60); }

void BM_CurlUnzip(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        const fs::path out = f.root / "baseline";
        fs::remove_all(out);
        fs::create_directories(out / "files");
        const auto start = Clock::now();
        std::vector<std::string> args = {"curl", "--parallel", "--silent", "--show-error", "--fail"};
        for (const std::string& url : f.downloads) {
            args.push_back("-o");
            args.push_back((out / fs::path(url).filename()).string());
            args.push_back(url);
        }
        bool ok = Spawn(args) == 0;
        for (const std::string& p : f.packages) ok = ok && Spawn({"unzip", "-q", "-o", (out / p).string(), "-d", (out / "files").string()}) == 0;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) {
            state.SkipWithError("curl or unzip failed");
            break;
        }
    }
}

}  // namespace

// scripts/run-bench interleaves the three over its repetitions, so all sides see the same
// machine; the median is the figure.
BENCHMARK(BM_CurlUnzip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Client_Uncapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Client_60fps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
