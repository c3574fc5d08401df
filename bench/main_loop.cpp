// deps: client xpack_lib updateserver_lib gameserver_lib
// The real client's frame in steady state: the demo package (packed here as `make demo` packs it,
// served by the demo update and game servers over loopback) with its Lua game running, after the
// start-up and its update check, paced at 60 frames per second. Every heap allocation of the main
// thread is counted per frame, and the Lua allocator's own calls apart:
//   allocs_per_frame      what the engine and the framework allocate (main thread minus Lua)
//   lua_allocs_per_frame  what the game's Lua allocates
//   frames_allocating     frames in which the framework allocated at all
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/client_install.h"
#include "core/client_steps.h"
#include "core/lua_script_mgr.h"
#include "core/main_start.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/debug.h"
#include "engine/object.h"
#include "engine/player.h"
#include "foundation/singleton.h"
#include "tools/gameserver/server.h"
#include "tools/updateserver/update_server.h"
#include "tools/xpack/xpack.h"
#include "world/walk_map_writer.h"

#include "bench/alloc_counter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The pacing lambda turns this into whole microseconds: 1/60 s times 1e6 is 16666.67, cut to
// 16666.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmFrames = 240;   // after the Lua start: the game's start-up work settles
// Together with the warm-up this makes 540 frames, 60 short of the quit. Raising either constant
// eats into that margin, and a quit before the end turns the run into an error.
constexpr int kMeasuredFrames = 300;  // the game asks to quit 600 frames after its start

fs::path SourceDir() { return XC_SOURCE_DIR; }

// With a folder as source, its contents land in `to` itself, not in a subfolder, and merge over
// files already there. Failures throw, which Demo's constructor catches.
void Copy(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// A file that cannot be opened gives an empty string, not an error, so a caller that needs the
// text has to notice that itself.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The demo package, its served version and the two servers, made once for the process.
struct Demo {
    // Everything the demo writes lies below this folder: the package source, the served versions,
    // the finished package, and the client's data and cache folders.
    fs::path root;
    // Both servers stay null until Build reaches its last part, so the destructor tests them
    // before stopping them.
    std::unique_ptr<updateserver::UpdateServer> web;
    std::unique_ptr<gameserver::GameServer> game;
    // Empty means the demo is ready. The constructor drops Build's bool, so this text is the only
    // failure signal the benchmark sees, and a step that returns false has to fill it.
    std::string error;

    // Runs the packer in this process, with the subcommand as args[0], which therefore must exist.
    // Its normal output is dropped; its error output is kept only on failure.
    bool Xpack(std::vector<std::string> args) {
        std::ostringstream out, err;
        if (xpack::Run(args, out, err) == 0) return true;
        error = "xpack " + args[0] + ": " + err.str();
        return false;
    }

    // `out` is relative to `src`. For example, "assetbundle/android/ui/probe" is written below src
    // at that path, and the bundle is entered in the version list that the other packing steps
    // share.
    bool Bundle(const fs::path& source, const fs::path& description, const std::string& out, const fs::path& src) {
        fs::create_directories((src / out).parent_path());
        return Xpack({"bundle", "--source", source.string(), "--description", description.string(), "--out",
                      (src / out).string(), "--version-list", (src / "pack/rawpack/local_res.json").string(), "--root",
                      src.string()});
    }

    Demo() {
        std::string tmpl = (fs::temp_directory_path() / "xc-bench-demo-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of a
        // non-const string.
        if (::mkdtemp(tmpl.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        root = tmpl;
        try {
            // An exception leaving the constructor would mean the destructor never runs and the
            // temporary folder stays on disk. Caught here, it becomes an error text and the object
            // can still clean up.
            Build();
        } catch (const std::exception& e) {  // a missing source or font, a full disk
            error = std::string("packing the demo: ") + e.what();
        }
    }
    // The servers stop first because the update server reads its versions from below root. The
    // error_code form of remove_all reports a failed removal without throwing out of a destructor.
    ~Demo() {
        if (game) game->Stop();
        if (web) web->Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Fills src step by step, publishes a version from it, starts the servers, writes their
    // address into the platform script and packs the result last. It returns at the first failing
    // step, so later steps can rely on the files of earlier ones.
    bool Build() {
        const fs::path demo = SourceDir() / "examples/demo", src = root / "src";
        // A font of the system, not of the source tree. Where it is not installed, copy_file below
        // throws and the benchmark is skipped with that message.
        const fs::path font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
        Copy(demo / "package-src", src);
        const std::string list = (src / "pack/rawpack/local_res.json").string();
        // The || chain stops at the first failure, so error keeps the message of the step that
        // broke.
        if (!Xpack({"scripts", "--source", (demo / "scripts").string(), "--out", src.string(), "--version-list", list}) ||
            !Xpack({"shaders", "--list", (demo / "shaders.json").string(), "--out", src.string(), "--version-list", list}) ||
            !Xpack({"sounds", "--source", (demo / "sounds").string(), "--out", src.string(), "--version-list", list}))
            return false;
        // The model bundles the Lua start waits for and the demo's models, then the manifest of
        // the model and effect tree, as scripts/run-demo packs them.
        const fs::path models = src / "assetbundle/android/model_and_effect";
        fs::create_directories(models / "model/other");
        fs::create_directories(models / "model/characters");
        // The first name picks both the source folder and its description, the second the target.
        // "hero" reads models/hero/hero.json and writes model/characters/hero below the model
        // tree.
        for (const auto& [name, out] : {std::pair<const char*, const char*>{"model_auxtex", "model/model_auxtex"},
                                        {"circleshadow", "model/other/circleshadow"},
                                        {"hero", "model/characters/hero"},
                                        {"hero_anim", "model/characters/hero_anim"},
                                        {"monster", "model/monster"}})
            if (!Bundle(demo / "models" / name, demo / "models" / name / (std::string(name) + ".json"),
                        "assetbundle/android/model_and_effect/" + std::string(out), src))
                return false;
        // Has to follow the loop, since --root names the tree the loop has just filled.
        if (!Xpack({"manifest", "--root", models.string(), "--name", "model_and_effect/model_and_effect", "--out",
                    (models / "model_and_effect").string(), "--version-list", list, "--package", src.string()}))
            return false;
        // The demo scene and the scene manifest the Lua start waits for, as scripts/run-demo packs them.
        const fs::path scene = root / "demo-field-src", maps = src / "assetbundle/android/map";
        // Worked on as a copy because the walk map is generated into this folder; the source tree
        // stays unchanged.
        Copy(demo / "scenes/demo_field", scene);
        for (const char* folder : {"scene", "components", "data"}) fs::create_directories(maps / folder);
        const std::optional<ByteGrid> zones = ZoneGridFromText(ReadAll(scene / "walk.txt"), &error);
        if (!zones) return false;
        const std::vector<std::uint8_t> walkMap = WalkMapFileForGrid(zones->bytes, zones->width, zones->height);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the bundle steps below use the folder as their source.
        std::ofstream(scene / "demo_field.bytes", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(walkMap.data()), static_cast<std::streamsize>(walkMap.size()));
        if (!Bundle(scene, scene / "demo_props.json", "assetbundle/android/map/components/demo_props", src) ||
            !Bundle(scene, scene / "scene.json", "assetbundle/android/map/scene/demo_field", src) ||
            !Bundle(scene, scene / "data.json", "assetbundle/android/map/data/demo_fielddata", src) ||
            !Xpack({"manifest", "--root", maps.string(), "--name", "map/map", "--out", (maps / "map").string(), "--version-list",
                    list, "--package", src.string()}))
            return false;
        const fs::path probe = root / "probe-src", panel = root / "panel-src";
        Copy(demo / "ui/probe", probe);
        Copy(demo / "ui/first_loading_view", panel);
        // The font is put beside the descriptions in the copies. copy_file makes no folders, so
        // both Copy calls must come first.
        fs::copy_file(font, probe / font.filename());
        fs::copy_file(font, panel / font.filename());
        const fs::path fonts = demo / "ui/fonts", views = demo / "ui/views";
        if (!Bundle(probe, probe / "probe.json", "assetbundle/android/ui/probe", src) ||
            !Bundle(panel, panel / "first_loading_view_bundle.json",
                    "assetbundle/android/ugui/uiprefab/first_loading_view/first_loading_view", src) ||
            !Bundle(panel, panel / "first_loading_tex_title.json",
                    "assetbundle/android/ugui/uitexture/first_loading_tex____title", src))
            return false;
        for (const char* f : {"mainfont", "simhei", "simkai"})
            if (!Bundle(fonts, fonts / (std::string(f) + ".json"), std::string("assetbundle/android/ugui/dynamicfont/") + f, src))
                return false;
        // The version number 1000 appears in the package's own version, in the output folder and
        // in the remote step. The three must change together, or the client would no longer match
        // the newest served version.
        if (!Bundle(views, views / "main.json", "assetbundle/android/ugui/uiprefab/demo/main", src) ||
            !Bundle(views, views / "atlas.json", "assetbundle/android/ugui/uiatlas/demo", src) ||
            !Bundle(views, views / "texture.json", "assetbundle/android/ugui/uitexture/demo____red", src) ||
            !Bundle(demo / "ui/hud", demo / "ui/hud/hud.json", "assetbundle/android/ugui/uiatlas/hud", src) ||
            !Bundle(demo / "ui/list", demo / "ui/list/list.json", "assetbundle/android/ugui/uiprefab/demo/list", src) ||
            !Xpack({"versions", "--out", src.string(), "--version", "1000", "--level", "1"}) ||
            !Xpack({"remote", "--source", src.string(), "--out", (root / "versions/1000").string(), "--version", "1000",
                    "--include", "assetbundle/**", "--include", "scriptspak/android/**", "--zip-package",
                    "zip/demo_news.zip=assetbundle/android/demo/**"}))
            return false;

        // The servers: the package's own version is the newest, so the update check finds
        // nothing to fetch and the game starts.
        updateserver::Options o;
        o.root = (demo / "web").string();
        // The parent of the "1000" folder written above, so the remote step must have finished
        // before the server starts.
        o.versions = (root / "versions").string();
        web = std::make_unique<updateserver::UpdateServer>(o);
        if (!web->Start(&error)) return false;
        game = std::make_unique<gameserver::GameServer>();
        if (!game->Start(&error)) return false;
        // The address and port are read from the running servers and handed on through the
        // platform script and the environment, before the script is packed and before the client
        // starts.
        const std::string url = web->Url("");
        std::string platform = ReadAll(src / "platform/platform.lua");
        // Matches the address with port 18080 or 18081. A trailing slash is cut from the
        // replacement, so a path following the match does not begin with two slashes.
        platform = std::regex_replace(platform, std::regex(R"(http://127\.0\.0\.1:1808[01])"), url.substr(0, url.size() - (url.ends_with('/') ? 1 : 0)));
        std::ofstream(src / "platform/platform.lua", std::ios::binary | std::ios::trunc) << platform;
        ::setenv("XC_DEMO_WEB_URL", url.c_str(), 1);
        ::setenv("XC_DEMO_GAME_SERVER_PORT", std::to_string(game->port()).c_str(), 1);
        // Last, because it packs the rewritten platform script and the version list that the
        // earlier steps added to. The benchmark uses its output folder as both data path and
        // streaming assets path.
        return Xpack({"package", "--id", "com.xc.demo", "--source", src.string(), "--out", (root / "package").string(), "--time", "1700000000",
                      "--text", "platform/platform.lua", "--text", "scriptspak/*.lua", "--text",
                      "pack/rawpack/local_res.json", "--text", "misc/loading.lua", "--seed", "0x5eed2024", "--raw",
                      "assetbundle/**", "--raw", "scriptspak/android/**", "--map", "assetbundle/**", "--map",
                      "scriptspak/android/**"});
    }
};

// The Lua allocator's calls that allocate or grow, counted on the way to the state's own.
struct LuaCount {
    // The state's own allocator and its user data, which must be filled in before Alloc is
    // installed, as every call is passed on to them.
    lua_Alloc inner = nullptr;
    void* innerUd = nullptr;
    long long allocations = 0;

    // Lua frees with nsize 0, which is not counted; any other call counts as one. Growing a block
    // from 64 to 128 bytes adds one, and freeing it adds none. The inner allocator gets its own
    // user data, not this object.
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
        auto* self = static_cast<LuaCount*>(ud);
        if (nsize != 0) ++self->allocations;
        return self->inner(self->innerUd, ptr, osize, nsize);
    }
};

// Global because the start-up step that sets it captures nothing, so the step holds no reference
// to a local of the benchmark.
bool gLuaStarted = false;

// The counter must see what C code allocates, not only operator new: zlib's stream state.
bool CounterSeesCAllocations() {
    const long long before = bench_support::ThreadAllocations();
    // Zeroed allocator fields make zlib use its default, malloc-based functions, which is the path
    // to be checked.
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK) return false;
    deflateEnd(&z);
    return bench_support::ThreadAllocations() > before;
}

void BM_DemoClientFrame(benchmark::State& state) {
    // With a counter blind to malloc, the results would look better than they are, so the run is
    // refused.
    if (!CounterSeesCAllocations()) {
        state.SkipWithError("the allocation counter does not see C allocations");
        return;
    }
    // Built on the first call and destroyed at process exit, so the servers and files outlast the
    // player, which is local to this function.
    static Demo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    // Inside the freshly made temporary folder, so no state of an earlier run is found here.
    const fs::path data = demo.root / "data", cache = demo.root / "cache";
    engine::Application::SetDataPath((demo.root / "package").string());
    engine::Application::SetStreamingAssetsPath((demo.root / "package").string());
    engine::Application::SetPersistentDataPath(data.string());
    engine::Application::SetTemporaryCachePath(cache.string());
    engine::Debug::SetConsoleOutput(false);
    client::ApplyProjectLayers();
    client::Install();
    xClientProxy::Steps().afterLuaStart.push_back({"BenchLuaStarted", [] { gLuaStarted = true; }});

    engine::Player player(engine::ClockKind::Real);
    engine::SceneObject* camera = engine::SceneObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    engine::SceneObject::Create("Main")->AddComponent<MainStart>();
    auto next = Clock::now();
    auto frame = [&] {
        // Deadlines follow from each other, not from the current time, so a slow frame is caught
        // up. A 20 ms frame ends about 3.3 ms late, does not sleep, and leaves the next one about
        // 13.3 ms.
        next += std::chrono::microseconds(static_cast<long long>(kFrame * 1e6));
        player.Step();
        std::this_thread::sleep_until(next);
    };
    // Bounds the wait if the start-up hangs. The loop also ends on a quit request, so the flag is
    // tested again afterwards.
    const auto limit = Clock::now() + std::chrono::seconds(120);
    while (!gLuaStarted && !engine::Application::isQuitRequested() && Clock::now() < limit) frame();
    LuaScriptMgr* mgr = LuaScriptMgr::Current();
    if (!gLuaStarted || mgr == nullptr || !mgr->lua) {
        state.SkipWithError("the demo client did not start its Lua game");
        player.Shutdown();
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) frame();
    lua_State* L = mgr->lua->L();
    LuaCount lua;
    // Hooked in only after the warm-up, so start-up allocations stay out of the count. The old
    // allocator must be read before it is replaced.
    lua.inner = lua_getallocf(L, &lua.innerUd);
    lua_setallocf(L, &LuaCount::Alloc, &lua);

    long long framework = 0, frames = 0, allocating = 0, worst = 0;
    const long long luaBefore = lua.allocations;
    for (auto _ : state) {
        const long long t0 = bench_support::ThreadAllocations(), l0 = lua.allocations;
        frame();
        // Lua's allocations run on this thread and are in the thread's count too, so they are
        // taken out. If the thread count rises by 12 and Lua's by 9, the framework made 3.
        const long long own = (bench_support::ThreadAllocations() - t0) - (lua.allocations - l0);
        framework += own;
        allocating += own > 0;
        worst = std::max(worst, own);
        ++frames;
    }
    // `lua` is a local, so the state must get its own allocator back before shutdown and before
    // this function returns; otherwise later Lua calls would reach a dead object.
    lua_setallocf(L, lua.inner, lua.innerUd);
    if (engine::Application::isQuitRequested()) state.SkipWithError("the game quit before the frames were measured");
    // Keeps the divisions below defined when no frame ran. With 300 frames, 450 framework
    // allocations give 1.5 per frame.
    const double n = frames ? static_cast<double>(frames) : 1.0;
    state.counters["allocs_per_frame"] = static_cast<double>(framework) / n;
    state.counters["lua_allocs_per_frame"] = static_cast<double>(lua.allocations - luaBefore) / n;
    state.counters["frames_allocating"] = static_cast<double>(allocating);
    state.counters["max_allocs_in_a_frame"] = static_cast<double>(worst);
    player.Shutdown();
}
// One client per process: its start-up registrations are made once.
BENCHMARK(BM_DemoClientFrame)->Iterations(kMeasuredFrames)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
