// The performance statistics over a known scene and fixed profiler figures: the forced and timed
// prints, the memory block, the texture and object lists, the CPU marks and the leak check, as
// the lines of the real "game_performance.log".
#include "diagnostics/performance_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/mesh.h"
#include "engine/particle_system.h"
#include "engine/player.h"
#include "engine/profiler.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "tests/support/temp_dir.h"

namespace {

using StatManager::PerformanceModule;
using Lines = std::vector<std::string>;

// Right-aligns text as the log's columns do: "64" at width 20 becomes 18 spaces and then "64".
// Text already as wide as the column comes back whole, not cut.
std::string Pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Each test gets its own log directory and a player whose clock it moves by hand. The module's
// switches, the profiler source and the log path are static and outlive a test, so SetUp gives
// them known values and TearDown puts them back; otherwise one test's settings would reach the
// next.
class PerformanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the log is opened, because Perf() looks for the log file in this directory.
        PathRoots::m_persistent_data_path = dir.str();
        // The log facade opens the performance log only with memory statistics on.
        PerformanceModule::mem_static_flag = true;
        QLog::OpenLog(0);
        PerformanceModule::mem_static_flag = false;
        // The figures are chosen to come out round: 8192000 / (1000 * 1024) gives 8 for managed
        // memory, 8192000 - 6144000 leaves 2048000 bytes of unused heap, and 300 << 20 bytes reads
        // back as 300.
        engine::Profiler::SetSource([] {
            engine::MemoryFigures f;
            f.monoHeapSize = 8192000;
            f.monoUsedSize = 6144000;
            f.totalReservedMemory = std::int64_t{300} << 20;
            f.totalAllocatedMemory = std::int64_t{200} << 20;
            return f;
        });
        // The clock starts at 2.0 s. The print interval and the mark durations below are worked
        // out from this value.
        player.SetRealtimeSinceStartup(2.0);
    }
    void TearDown() override {
        PerformanceModule::DestroyInstance();
        PerformanceModule::print_performance_log = PerformanceModule::fame_static_flag = false;
        PerformanceModule::mem_static_flag = false;
        engine::Profiler::SetSource({});
        QLog::QuitGame();
        PathRoots::m_persistent_data_path.clear();
    }

    // The performance log's lines after the stamp and category, from line `from` on.
    Lines Perf(std::size_t from = 0) const {
        // The whole file is read again on each call, so a test can note the size before a step and
        // pass it as `from` to see just what that step wrote.
        Lines out;
        const std::string text = testing_support::ReadFile(dir / "game_performance.log");
        const std::string tag = "performance (Info): ";
        std::size_t at = 0;
        while (at < text.size()) {
            // Without a further newline, find gives npos, which min cuts to the text's size, so an
            // unfinished last line is still taken. A newline at the very end adds no empty line,
            // since the loop stops there.
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            const std::size_t t = line.find(tag);
            // A line without the tag is kept whole, so unexpected output shows up in a comparison
            // instead of vanishing.
            out.push_back(t == std::string::npos ? line : line.substr(t + tag.size()));
            at = end + 1;
        }
        // The range check keeps begin() + from inside the vector; starting at or past the end
        // gives an empty list.
        return from < out.size() ? Lines(out.begin() + static_cast<long>(from), out.end()) : Lines{};
    }
    // Both marker lines are left out of the result. It is empty when either marker is missing, or
    // when `last` occurs only before `first`, so a caller that loops over the result must first
    // check that it holds something.
    static Lines Between(const Lines& lines, const std::string& first, const std::string& last) {
        auto b = std::find(lines.begin(), lines.end(), first);
        auto e = std::find(b, lines.end(), last);
        return b == lines.end() || e == lines.end() ? Lines{} : Lines(b + 1, e);
    }

    PerformanceModule& pm() { return *PerformanceModule::Instance(); }

    // Members are destroyed in reverse order, so the player goes first and the directory after it.
    testing_support::TempDir dir;
    engine::Player player;
};

// Two objects, a mesh on the child, a particle system on the root; one asset of each kind counted.
struct KnownScene {
    // Member initialisers run before this body, so the mesh declared further down already exists
    // when the filter takes it.
    KnownScene() {
        root = engine::SceneObject::Create("root");
        child = engine::SceneObject::Create("child", root);
        root->AddComponent<engine::ParticleSystem>();
        child->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    }
    engine::SceneObject* root;
    engine::SceneObject* child;
    // The shared pointers keep the assets alive, and so countable, as long as the scene struct
    // lives. The texture is attached to nothing and is there just to be counted.
    std::shared_ptr<engine::Mesh> mesh = std::make_shared<engine::Mesh>("mesh");
    std::shared_ptr<engine::Shader> shader = std::make_shared<engine::Shader>("shader");
    // The material is built from the shader, so the shader has to stay declared above it.
    std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>("material", shader);
    std::shared_ptr<engine::Texture2D> texture =
        std::make_shared<engine::Texture2D>("tex", 16, 16, engine::TextureFormat::RGBA32, false);
};

// The first print sets the time that the interval is measured from, and `before` cuts its lines
// off. The second comes 1 s later and still writes in full, because a forced print does not wait
// for the interval.
TEST_F(PerformanceTest, AForcedPrintWithBothSwitchesOffWritesTheTwoLinesTheClassCountAndABreak) {
    KnownScene scene;
    pm().PrintLog(true);
    const std::size_t before = Perf().size();
    // Within 25 s of the last print.
    player.SetRealtimeSinceStartup(3.0);
    pm().PrintLog(true);
    // The 7 is the number of kinds listed and the 8 the sum of their counts: two scene objects and
    // one each of the six other kinds.
    const Lines golden{"Mem|Reserved:0|300",
                       "Orvel|Lua:200|0",
                       "PrintOrvelClassCount_begin",
                       "obj count :  7",
                       "all obj count sum:  8",
                       "ObjectsTypeCount  ParticleSystem : 1",
                       "ObjectsTypeCount  MeshFilter : 1",
                       "ObjectsTypeCount  SceneObject : 2",
                       "ObjectsTypeCount  Material : 1",
                       "ObjectsTypeCount  Mesh : 1",
                       "ObjectsTypeCount  Texture : 1",
                       "ObjectsTypeCount  Shader : 1",
                       "PrintOrvelClassCount_end",
                       ""};
    EXPECT_EQ(Perf(before), golden);

    // Timed: nothing within the interval, even with timed printing on; then only the break.
    PerformanceModule::print_performance_log = true;
    // The last print was at 3.0 s, so this is 24 s later and still too early; 28.5 s makes it 25.5
    // s, and the print goes through.
    player.SetRealtimeSinceStartup(27.0);
    pm().PrintLog(false);
    EXPECT_EQ(Perf(before).size(), golden.size());
    player.SetRealtimeSinceStartup(28.5);
    pm().PrintLog(false);
    EXPECT_EQ(Perf(before + golden.size()), Lines{""});
    // Off, not forced: nothing at all.
    PerformanceModule::print_performance_log = false;
    player.SetRealtimeSinceStartup(100.0);
    pm().PrintLog(false);
    // The one line counted here is the break written at 28.5 s. The call at 100 s, long past the
    // interval, added nothing.
    EXPECT_EQ(Perf(before + golden.size()).size(), 1u);
}

// No host is set to report used memory, so the percentages have a zero to divide by. The block
// must then show 0.00% and never "nan" or "inf".
TEST_F(PerformanceTest, TheMemoryBlockWithoutUsedMemoryListsItsEntriesInOrderAtZeroPercent) {
    KnownScene scene;
    PerformanceModule::mem_static_flag = true;
    pm().PrintLog(false);  // not forced, timed printing off: nothing
    EXPECT_TRUE(Perf().empty());
    pm().PrintLog(true);
    const Lines lines = Perf();
    // The memory block ends where the texture list begins, so this also checks that the two are
    // printed in that order.
    const Lines block = Between(lines, "**********memory_monitor**************", "**********texture list**************");
    ASSERT_FALSE(block.empty());
    Lines names;
    for (const std::string& l : block) {
        EXPECT_EQ(l.find("nan"), std::string::npos) << l;
        EXPECT_EQ(l.find("inf"), std::string::npos) << l;
        // The names are right-aligned, so the entry's name is the first run of characters after
        // the leading spaces.
        const std::size_t first = l.find_first_not_of(' ');
        names.push_back(l.substr(first, l.find(' ', first) - first));
        if (names.back() != "current_memory") {
            // The last eight characters are two spaces, "0.00%" and one space. The current_memory
            // line is exempt from this check.
            EXPECT_EQ(l.substr(l.size() - 8), "  0.00% ") << l;
        }
    }
    // The names are matched letter for letter and in order, odd spellings included, since they are
    // the text that the log really holds.
    const Lines expected{"current_memory", "total_stat_mem", "start_memory", "start_HeapReserved_mem",
                         "start_Heapused_mem", "font", "total_texture", "bind_lua_mem", "require_lua",
                         "lua_script_pack", "lua", "mesh", "mono", "material", "ParticleSystem", "shader",
                         "AnimationClip", "HeapReseverdMem", "HeapUsedMem", "SoundMem"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "**********Object monitorr**************"), lines.end());

    // One more material and one more particle system raise the total by their figures once each.
    const double total = pm().m_total_stat_mem;
    auto extra = std::make_shared<engine::Material>("extra", scene.shader);
    engine::SceneObject::Create("sparks")->AddComponent<engine::ParticleSystem>();
    pm().Update();
    // The two kinds are scaled differently: 1000 bytes of material add 1000 / (1000 * 1024) * 1024
    // = 1.0, while 1000 bytes of particle system add 1000 / (1000 * 1000) * 1024 = 1.024. Each
    // system is also charged for 1000 particles.
    const double material = engine::Profiler::kMaterialBytes / (1000.0 * 1024.0) * 1024;
    const double ps = (engine::Profiler::kParticleSystemBytes + 1000 * engine::Profiler::kParticleBytes) / (1000.0 * 1000.0) * 1024;
    EXPECT_NEAR(pm().m_total_stat_mem - total, material + ps, 1e-3);
}

// The sizes are width x height x bytes per pixel: 112 x 64 x 3 = 21504 sits exactly on the limit
// and must be listed, while 64 x 64 x 4 = 16384 falls below it. The list runs from the largest
// down, not in order of creation, so "target" comes before "edge".
TEST_F(PerformanceTest, TheTextureListCountsEveryTextureAndListsThoseOf21504BytesOrMore) {
    auto a = std::make_shared<engine::Texture2D>("big", 128, 128, engine::TextureFormat::RGBA32, false);     // 65536
    auto b = std::make_shared<engine::Texture2D>("edge", 112, 64, engine::TextureFormat::RGB24, false);      // 21504
    auto c = std::make_shared<engine::Texture2D>("small", 64, 64, engine::TextureFormat::RGBA32, false);    // 16384
    auto rt = std::make_shared<engine::RenderTexture>(128, 64);                                              // 32768
    rt->SetName("target");
    // Confirms the premise first: if this size moved, the test would no longer try the limit
    // itself.
    EXPECT_EQ(engine::Profiler::GetRuntimeMemorySizeLong(*b), 21504);
    pm().ListTexture();
    const Lines expected{"**********texture list**************",
                         Pad("big", 30) + " " + Pad("64", 20) + "KB  " + Pad("RGBA32", 20) + " ",
                         Pad("target", 30) + " " + Pad("32", 20) + "KB  " + Pad("RenderTexture", 20) + " ",
                         Pad("edge", 30) + " " + Pad("21", 20) + "KB  " + Pad("RGB24", 20) + " ",
                         Pad("total_texture", 30) + " " + Pad("0", 20) + "Mb",
                         ""};
    EXPECT_EQ(Perf(), expected);
    // The sum is kept in KB and includes the unlisted 16: 133 in all. In whole megabytes that is
    // 0, which is what the total line prints.
    EXPECT_EQ(pm().m_texture_mem, 64 + 32 + 21 + 16);
    // A mip chain adds its levels: 128 x 128 x 4 over 8 levels.
    auto mipped = std::make_shared<engine::Texture2D>("mipped", 128, 128, engine::TextureFormat::RGBA32, true);
    // The levels hold 128 x 128 + 64 x 64 + ... + 1 = 21845 pixels, times 4 bytes = 87380. The
    // module's own calculation must agree with the profiler's.
    EXPECT_EQ(engine::Profiler::GetRuntimeMemorySizeLong(*mipped), 87380);
    EXPECT_EQ(PerformanceModule::CalculateTextureSizeBytes(*mipped), 87380);
}

TEST_F(PerformanceTest, TheObjectListKeepsTheTop49ByCountAndTotalsThemAll) {
    // The number is padded to two digits, so the names run from n00 to n59 and each is met once.
    for (int i = 0; i < 60; ++i)
        engine::SceneObject::Create("n" + std::string(i < 10 ? "0" : "") + std::to_string(i))->AddComponent<engine::MeshFilter>();
    pm().ListBehaviour();
    const Lines lines = Perf();
    ASSERT_EQ(lines.front(), "**********Object monitorr**************");
    // One heading, 49 entries, the total and the closing break: 52 lines.
    ASSERT_EQ(lines.size(), 1 + 49 + 1 + 1u);
    // The name fills the first 80 columns, right-aligned, and the count is read from column 81;
    // stoll skips any spaces before the digits.
    auto count = [](const std::string& l) { return std::stoll(l.substr(81)); };
    auto name = [](const std::string& l) { return l.substr(l.find_first_not_of(' '), 80 - l.find_first_not_of(' ')); };
    EXPECT_EQ(name(lines[1]), "MeshFilter");  // each object's, and again among its children's
    EXPECT_EQ(count(lines[1]), 120);
    EXPECT_EQ(name(lines[2]), "SceneObject");
    EXPECT_EQ(count(lines[2]), 60);
    // Then the objects by name, one each, first met first; the last 13 are only in the total.
    EXPECT_EQ(name(lines[3]), "n00");
    // Two of the 49 places go to the kinds, which leaves 47 for names: n00 to n46. The 13 from n47
    // to n59 are not listed.
    EXPECT_EQ(name(lines[49]), "n46");
    long long listed = 0;
    for (std::size_t i = 1; i <= 49; ++i) listed += count(lines[i]);
    EXPECT_EQ(name(lines[50]), "Object Count Total ");
    // Listed are 120 + 60 + 47 = 227, and the 13 left out bring the total to 240.
    EXPECT_EQ(count(lines[50]), listed + 13);
    EXPECT_EQ(lines[51], "");
}

TEST_F(PerformanceTest, MarksMeasureFromTheOutermostStartAndLogOnlyWhatTookLongerThan1000us) {
    PerformanceModule::fame_static_flag = PerformanceModule::print_performance_log = true;
    // Off: a mark costs nothing and leaves nothing.
    PerformanceModule::fame_static_flag = false;
    pm().StartMarkTime(1, "off");
    // Looked up with count(), because operator[] would itself create the entry whose absence is
    // being checked.
    EXPECT_EQ(PerformanceModule::m_frame_time.count(1), 0u);
    PerformanceModule::fame_static_flag = true;

    pm().EndMarkTime(42);  // never started
    EXPECT_EQ(PerformanceModule::m_frame_time.count(42), 0u);
    // The outer start is at 2.0 s. The first end closes the inner level and records nothing; the
    // second, at 2.0015 s, records 1500 us. Had the inner start reset the clock, the result would
    // be 1000.
    pm().StartMarkTime(7, "outer");
    player.SetRealtimeSinceStartup(2.0005);
    pm().StartMarkTime(7, "inner");  // nested: the outer start stays
    pm().EndMarkTime(7);
    player.SetRealtimeSinceStartup(2.0015);
    pm().EndMarkTime(7);
    // The surplus end must neither take start_count below 0 nor add a second interval.
    pm().EndMarkTime(7);  // one end too many
    const StatManager::TimeMarkInfo v = PerformanceModule::m_frame_time.at(7);
    ASSERT_EQ(v.interval_record, (std::vector<std::uint64_t>{1500}));
    EXPECT_EQ(v.mark_name, "outer");
    EXPECT_EQ(v.start_count, 0);
    EXPECT_EQ(Perf(), Lines{"[CPU_frame]" + Pad("0", 20) + " " + Pad("outer", 20) + " " + Pad("1500", 10) + "us"});

    // This mark takes exactly 1000 us: it is recorded like the others but not logged, as the log
    // wants more than 1000. The log therefore still holds the single line from before.
    player.SetRealtimeSinceStartup(2.0);
    pm().StartMarkTime(8, "quick");
    player.SetRealtimeSinceStartup(2.001);
    pm().EndMarkTime(8);
    EXPECT_EQ(PerformanceModule::m_frame_time.at(8).interval_record, (std::vector<std::uint64_t>{1000}));
    EXPECT_EQ(Perf().size(), 1u);

    // Lua's marks live 90000000 above the client's.
    pm().StartLuaMarkTime(5, "lua");
    pm().EndLuaMarkTime(5);
    EXPECT_EQ(PerformanceModule::m_frame_time.at(90000005).mark_name, "lua");
}

// The intervals 0, 100 and 200 make the first frame and 400 makes the second. The 0 counts as a
// call too: 700 / 4 = 175, where leaving it out would give 233.
TEST_F(PerformanceTest, FramesFoldIntoIntegerAveragesAndEachMarkKeeps61Summaries) {
    PerformanceModule::fame_static_flag = true;
    pm().StartMarkTime(3, "net");
    pm().EndMarkTime(3);  // the clock stands: 0 us
    pm().PushMarkTime(3, 100);
    pm().PushMarkTime(3, 200);
    pm().PushMarkTime(4, 999);  // never started: dropped
    // Closes a frame: what was pushed since the last call becomes one frame's sum, so the order of
    // pushes and calls decides which frame an interval belongs to.
    pm().UpdateFrameMonitor();
    pm().PushMarkTime(3, 400);
    pm().UpdateFrameMonitor();
    pm().PrintLog(true);
    const Lines lines = Perf();
    // Frames 300 us in 4 calls and 400 us in 1: 700 / 4 per call, 700 / 2 per frame.
    const std::string cpu = "[CPU] " + Pad("net", 20) + "   call_ave" + Pad("175", 8) + "us    frame_ave" + Pad("350", 8) +
                            "us     frame_max_time" + Pad("400", 8) + "us     call_max_time" + Pad("400", 8) + "us";
    EXPECT_NE(std::find(lines.begin(), lines.end(), cpu), lines.end());
    EXPECT_EQ(PerformanceModule::m_frame_time.count(4), 0u);
    // A print with no frames folded since: zeros, no division by zero.
    pm().PrintLog(true);
    const std::string empty = "[CPU] " + Pad("net", 20) + "   call_ave" + Pad("0", 8) + "us    frame_ave" + Pad("0", 8) +
                              "us     frame_max_time" + Pad("0", 8) + "us     call_max_time" + Pad("0", 8) + "us";
    // Reads from where the first print ended, so its lines cannot satisfy the search below.
    const Lines again = Perf(lines.size());
    EXPECT_NE(std::find(again.begin(), again.end(), empty), again.end());
    // With the two prints above that makes 72 summaries for this mark, more than the 61 it keeps.
    for (int i = 0; i < 70; ++i) pm().PrintLog(true);
    EXPECT_EQ(PerformanceModule::m_frame_time.at(3).sil.size(), 61u);
    EXPECT_EQ(PerformanceModule::m_frame_time.at(3).sil.back().frame_call_ave, 0);
}

TEST_F(PerformanceTest, ALeakCheckListsWhatWasMadeWhileItWasOpen) {
    pm().EndObjectLeakChecks();  // never begun
    EXPECT_TRUE(Perf().empty());
    engine::SceneObject* old = engine::SceneObject::Create("old");
    // The state at this point is what the end is compared with: one scene object, "old".
    pm().BeginObjectLeakChecks();
    engine::SceneObject::Create("first");
    // Were this to start afresh, "first" would count as already there and be missing from the list
    // below.
    pm().BeginObjectLeakChecks();  // one is open: ignored
    engine::SceneObject::Create("second")->AddComponent<engine::MeshFilter>();
    engine::SceneObject* gone = engine::SceneObject::Create("gone");
    // "gone" was made and destroyed within the check, so it must not be listed. "old" goes too,
    // which is why the count rises just from 1 to 2 although two new objects are named.
    engine::DestroyImmediate(gone);
    engine::DestroyImmediate(old);
    // Held by a local pointer, so the texture is still alive when the check ends.
    auto texture = std::make_shared<engine::Texture2D>("fresh", 4, 4);
    pm().EndObjectLeakChecks();
    const Lines lines = Perf();
    const Lines scene = Between(lines, "-----------------------------delta SceneObject ------------------------------------",
                                "-----------------------------delta Object ------------------------------------");
    EXPECT_EQ(scene, (Lines{"-----------------------------before count : 1", "-----------------------------after count : 2",
                            "name:first", "name:second"}));
    // The + 3 passes the heading and the two count lines after it; the - 1 leaves off the last
    // line.
    const Lines all(std::find(lines.begin(), lines.end(), "-----------------------------delta Object ------------------------------------") + 3,
                    lines.end() - 1);
    EXPECT_EQ(all, (Lines{"name:first  type:SceneObject", "name:second  type:SceneObject", "name:second  type:MeshFilter",
                          "name:fresh  type:Texture2D"}));
    // Ending drops the record, so the second end below behaves like one that was never begun and
    // writes nothing.
    EXPECT_TRUE(pm().m_object_record.empty());
    pm().EndObjectLeakChecks();
    EXPECT_EQ(Perf().size(), lines.size());
}

TEST_F(PerformanceTest, FiguresComeFromTheHostTheSceneAndTheProfiler) {
    auto host = std::make_shared<platform::RecordingHost>();
    platform::SetHost(host);
    // 20480000 bytes / (1000 * 1024) = 20, which is both returned and kept in m_total_stat_mem.
    host->QueueAnswer("getNativeHeapAllocateSize", std::int64_t{20480000});
    EXPECT_FLOAT_EQ(pm().StatTotalMem(), 20.0f);
    EXPECT_FLOAT_EQ(pm().m_total_stat_mem, 20.0f);
    // The host is set globally, so it is taken away again before the other figures are read.
    platform::SetHost(nullptr);

    KnownScene scene;
    std::vector<engine::Vector3> v(6);
    scene.mesh->SetVertices(v);
    // Six indices make two triangles, and the body mesh below has one.
    ASSERT_TRUE(scene.mesh->SetTriangles(std::vector<int>{0, 1, 2, 3, 4, 5}));
    auto* skinned = scene.root->AddComponent<engine::SkinnedMeshRenderer>();
    auto body = std::make_shared<engine::Mesh>("body");
    body->SetVertices(std::vector<engine::Vector3>(3));
    ASSERT_TRUE(body->SetTriangles(std::vector<int>{0, 1, 2}));
    skinned->SetSharedMesh(body);
    pm().StatVerticesAndTriangles();
    // The child is met for itself and for its parent.
    EXPECT_EQ(pm().m_meshCount, 2);
    // The child's six vertices count twice and the skinned body's three once: 15. Triangles are
    // kept apart by kind: 2 x 2 for the plain mesh and 1 for the skinned one, which does not enter
    // m_meshCount either.
    EXPECT_EQ(pm().m_vertices, 6 * 2 + 3);
    EXPECT_EQ(pm().m_meshTriangles, 4);
    EXPECT_EQ(pm().m_skinnedMeshTriangles, 1);
    scene.mesh->UploadMeshData(true);  // no longer readable: counted, but not its vertices
    // A second pass starts from zero instead of adding to the first: the count stays 2, and just
    // the body's 3 vertices are left.
    pm().StatVerticesAndTriangles();
    EXPECT_EQ(pm().m_meshCount, 2);
    EXPECT_EQ(pm().m_vertices, 3);

    EXPECT_EQ(pm().StatSceneNodes(), 2);
    EXPECT_EQ(pm().StatMeshCnt(), 2);
    EXPECT_EQ(pm().StatMaterialCnt(), 1);
    EXPECT_EQ(pm().StatManagedMem(), 8);
    EXPECT_EQ(pm().StatManagedHeapReservedUnusedSize(), 2048000);
    EXPECT_EQ(pm().GetTotalReservedMemory(), 300);
    EXPECT_EQ(pm().GetLuaCount(), 0);  // no Lua host
}

}  // namespace
