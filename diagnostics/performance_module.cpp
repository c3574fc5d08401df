/*
 * Gathers memory, object and frame-time figures from the engine and writes them to the performance
 * log as blocks of text. Timing data goes from the start and end marks into interval lists, which
 * the frame update folds into one record per mark and the frame printout averages and then clears.
 * Memory figures are measured into a queue just before that queue is printed with percentages. The
 * periodic print drives both blocks, each behind its own flag. Separately, two snapshots of live
 * objects are compared to list what appeared in between, and a frame counter sorts the frame rate
 * into three smoothness levels.
 */
#include "diagnostics/performance_module.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string_view>

#include "core/lua_script_mgr.h"
#include "engine/assets/asset.h"
#include "engine/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/profiler.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "resources/script_loader.h"
#include "services/x_device.h"

namespace StatManager {

namespace {

// The holder is allocated once and never deleted, so it stays usable while other static objects
// are being destroyed at exit. Only the pointer inside it is reset.
std::shared_ptr<PerformanceModule>& TheInstance() {
    static auto* instance = new std::shared_ptr<PerformanceModule>;
    return *instance;
}

void Line(std::string_view text) { QLog::PerformanceLog(text); }

// The log facade makes every line one line, so a line break of its own is an empty line.
void EmptyLine() { Line(""); }

std::string Text(long long v) { return ToText(v); }

// Infinity and NaN print as "0", so a bad figure cannot put odd text into a column.
std::string NoDecimals(double v) { return std::isfinite(v) ? Format("{0:F0}", v) : "0"; }

// part x 100 / whole with two decimals; 0.00 when there is no whole to relate to.
std::string Percent(double part, double whole) {
    // A part of 50 in a whole of 200 gives "25.00". The zero test comes first to avoid the
    // division; the finite test below catches operands that were already infinite or NaN.
    if (whole == 0) return "0.00";
    const double p = part * 100 / whole;
    return std::isfinite(p) ? Format("{0:F2}", p) : "0.00";
}

// Truncating division that yields 0 for a zero divisor: 7 by 2 gives 3, and a mark without calls
// gives an average of 0.
template <class T>
long long IntDiv(long long a, T b) {
    return b == 0 ? 0 : a / static_cast<long long>(b);
}

// Bytes of every live asset of the type.
std::int64_t AssetBytes(engine::AssetType type) {
    std::int64_t total = 0;
    for (engine::Asset* a : engine::LoadedObjects::Assets(type)) total += engine::Profiler::GetRuntimeMemorySizeLong(*a);
    return total;
}

std::int64_t TextureBytes() {
    std::int64_t total = 0;
    for (engine::Texture* t : engine::LoadedObjects::Textures()) total += engine::Profiler::GetRuntimeMemorySizeLong(*t);
    return total;
}

constexpr double kKiloK = 1000.0 * 1024.0;  // 1000 x 1024 bytes
constexpr double kKiloM = 1000.0 * 1000.0;  // 1000 x 1000 bytes

// A name-and-count list that keeps the order names first came in.
struct Counts {
    // The map stores positions, not pointers, because the vector may move its elements when it
    // grows.
    std::vector<std::pair<std::string, long long>> entries;
    std::map<std::string, std::size_t> at;

    // A new name starts at 0, so ++counts[name] works at once. The reference points into the
    // vector and must not be kept across a lookup that may add another name.
    long long& operator[](const std::string& name) {
        auto [it, added] = at.emplace(name, entries.size());
        if (added) entries.emplace_back(name, 0);
        return entries[it->second].second;
    }
};

// Identities of objects and assets in one key space.
std::uint64_t ObjectKey(const engine::Object& o) { return static_cast<std::uint32_t>(o.GetInstanceID()); }
// Object keys pass through a 32-bit unsigned type, so they stay below 2^32 even for negative ids:
// -1 becomes 4294967295. Asset keys start at 2^40, which keeps the two kinds apart in one map.
std::uint64_t AssetKey(const engine::Asset& a) { return (std::uint64_t{1} << 40) + a.serial(); }

}  // namespace

PerformanceModule::PerformanceModule()
    : m_type_array{engine::AssetType::Mesh, engine::AssetType::Material, engine::AssetType::Texture2D,
                   engine::AssetType::AudioClip, engine::AssetType::AnimationClip},
      m_fps_list(STAT_SECOND, 0) {}

// The raw pointer does not own the module. It must not be kept across DestroyInstance, which may
// release the last owner.
PerformanceModule* PerformanceModule::Instance() { return SharedInstance().get(); }

// Creates the module on first use, and again on the first use after DestroyInstance.
std::shared_ptr<PerformanceModule> PerformanceModule::SharedInstance() {
    std::shared_ptr<PerformanceModule>& i = TheInstance();
    if (!i) i.reset(new PerformanceModule());
    return i;
}

// Drops only the holder's reference; a caller that still has the shared pointer keeps the old
// module alive. The timing marks and queue records are emptied here too, so they do not carry over
// to a new module.
void PerformanceModule::DestroyInstance() {
    TheInstance().reset();
    m_frame_time.clear();
    QueueInfoMonitorMap.clear();
}

// ---- single figures ----

float PerformanceModule::StatTextureMem() { return m_texture_mem = static_cast<float>(TextureBytes() / kKiloK); }
// Walks every live mesh on each call, and stores the figure in the member as well as returning it;
// 2,048,000 bytes give 2.0. Code that reads the member directly sees the value of the last call.
float PerformanceModule::StatMeshMem() {
    return m_mesh_mem = static_cast<float>(AssetBytes(engine::AssetType::Mesh) / kKiloK);
}
float PerformanceModule::StatMaterialMem() {
    return m_material_mem = static_cast<float>(AssetBytes(engine::AssetType::Material) / kKiloK);
}
float PerformanceModule::StatShaderMem() {
    return m_shader_mem = static_cast<float>(AssetBytes(engine::AssetType::Shader) / kKiloK);
}
float PerformanceModule::StatAnimationClipsMem() {
    return m_animationclips_mem = static_cast<float>(AssetBytes(engine::AssetType::AnimationClip) / kKiloK);
}
float PerformanceModule::StatFontMem() {
    return m_font_mem = static_cast<float>(AssetBytes(engine::AssetType::Font) / kKiloM);
}
float PerformanceModule::StatPSMem() {
    std::int64_t total = 0;
    for (engine::ParticleSystem* ps : engine::LoadedObjects::ComponentsOf<engine::ParticleSystem>())
        total += engine::Profiler::GetRuntimeMemorySizeLong(*ps);
    return m_ps_mem = static_cast<float>(total / kKiloM);
}
// Integer division drops the remainder before the value is stored: 5,000,000 bytes give 4.
std::int64_t PerformanceModule::StatManagedMem() { return m_mono_mem = engine::Profiler::GetMonoHeapSizeLong() / 1024000; }
std::int64_t PerformanceModule::StatManagedHeapReservedUnusedSize() {
    // Both sizes come from one reading, so the difference is between figures taken together. It is
    // held at 0 should the used size exceed the heap size.
    const engine::MemoryFigures f = engine::Profiler::Read();
    return m_managedheap_reservedunsed_mem = std::max<std::int64_t>(0, f.monoHeapSize - f.monoUsedSize);
}
std::int64_t PerformanceModule::StatManagedHeapUsedSize() {
    return m_managedheap_used_mem = engine::Profiler::GetMonoUsedSizeLong();
}

// Adds the audio sources themselves to the clips they may play. The result is in whole KiB, which
// is why UpdateMemStatistics multiplies it by 1024 to list bytes.
std::int64_t PerformanceModule::GetSoundMem() {
    std::int64_t total = 0;
    for (engine::AudioSource* s : engine::LoadedObjects::ComponentsOf<engine::AudioSource>())
        total += engine::Profiler::GetRuntimeMemorySizeLong(*s);
    total += AssetBytes(engine::AssetType::AudioClip);
    return total / 1024;
}

// Without a current Lua manager the count is 0, so the printouts also work before scripting is up.
int PerformanceModule::GetLuaCount() {
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    return lua != nullptr ? lua->LuaGCCount() : 0;
}
float PerformanceModule::StatLuaMem() { return m_lua_mem = static_cast<float>(GetLuaCount()) * 1000.0f; }
float PerformanceModule::StatLuaScriptMem(float) {
    return m_lua_script_pack_mem = static_cast<float>(LuaLoader::GetLuaPakCount());
}
int PerformanceModule::GetCurrentMem() { return XDevice::GetInstance()->GetUsedMemory(); }
// The shift gives whole MiB, rounded down: 3,670,016 bytes, which is 3.5 MiB, gives 3.
std::int64_t PerformanceModule::GetTotalReservedMemory() { return engine::Profiler::GetTotalReservedMemoryLong() >> 20; }
std::int64_t PerformanceModule::GetTotalAllocatedMemory() { return engine::Profiler::GetTotalAllocatedMemoryLong() >> 20; }

float PerformanceModule::StatTotalMem() {
    std::int64_t bytes = 0;
    try {
        // If the host call throws, bytes keeps its 0, a warning is logged and the stored total
        // becomes 0. The same member is also written by UpdateMemStatistics with a sum of its own,
        // so its meaning depends on which of the two ran last.
        bytes = platform::HostActivity::AsInt(platform::Host()->Call("getNativeHeapAllocateSize", {}));
    } catch (const std::exception& e) {
        QLog::LogWarning("getNativeHeapAllocateSize is unavailable: {0}", e.what());
    }
    return m_total_stat_mem = static_cast<float>(static_cast<double>(bytes) / 1024.0 / 1000.0);
}

int PerformanceModule::StatTextureCnt() {
    return m_texture_cnt = static_cast<int>(engine::LoadedObjects::Textures().size());
}
int PerformanceModule::StatMeshCnt() {
    return m_mesh_cnt = static_cast<int>(engine::LoadedObjects::Assets(engine::AssetType::Mesh).size());
}
int PerformanceModule::StatMaterialCnt() {
    return m_materail_cnt = static_cast<int>(engine::LoadedObjects::Assets(engine::AssetType::Material).size());
}
int PerformanceModule::StatSceneNodes() {
    return m_scene_nodes = static_cast<int>(engine::LoadedObjects::SceneObjects().size());
}
int PerformanceModule::StatTotalObjects() { return m_total_object = engine::LoadedObjects::TotalCount(); }

// Adds scene nodes, animation components and the asset types in m_type_array. The Texture2D entry
// is counted through Textures(), the same list StatTextureCnt uses. Calling StatSceneNodes
// refreshes m_scene_nodes as a side effect.
int PerformanceModule::StatSceneObjects() {
    int total = StatSceneNodes();
    total += static_cast<int>(engine::LoadedObjects::ComponentsOf<engine::Animation>().size());
    for (engine::AssetType t : m_type_array)
        total += t == engine::AssetType::Texture2D ? static_cast<int>(engine::LoadedObjects::Textures().size())
                                                   : static_cast<int>(engine::LoadedObjects::Assets(t).size());
    return m_scene_object = total;
}

int PerformanceModule::StatPSCnt() {
    int total = 0;
    for (engine::ParticleSystem* ps : engine::LoadedObjects::ComponentsOf<engine::ParticleSystem>())
        total += ps->particleCount();
    return m_ps_cnt = total;
}

void PerformanceModule::StatVerticesAndTriangles() {
    // The four figures are running sums, so they must start from zero on each call.
    m_vertices = m_meshTriangles = m_skinnedMeshTriangles = m_meshCount = 0;
    for (engine::SceneObject* o : engine::LoadedObjects::SceneObjects()) {
        for (engine::MeshFilter* f : o->GetComponentsInChildren<engine::MeshFilter>()) {
            ++m_meshCount;
            const std::shared_ptr<engine::Mesh>& mesh = f->sharedMesh();
            // A mesh filter counts towards m_meshCount even when its mesh is missing or
            // unreadable; only the vertices and triangles are skipped.
            if (!mesh || !mesh->isReadable()) continue;
            m_vertices += mesh->vertexCount();
            // triangles() holds three indices for each triangle, so 36 indices count as 12.
            m_meshTriangles += static_cast<int>(mesh->triangles().size() / 3);
        }
        for (engine::SkinnedMeshRenderer* r : o->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
            const std::shared_ptr<engine::Mesh>& mesh = r->sharedMesh();
            if (!mesh || !mesh->isReadable()) continue;
            m_vertices += mesh->vertexCount();
            m_skinnedMeshTriangles += static_cast<int>(mesh->triangles().size() / 3);
        }
    }
}

std::uint64_t PerformanceModule::getMicroseconds() {
    const double t = engine::Time::realtimeSinceStartup();
    // 1.5 seconds become 1,500,000. A start-up time of zero or less gives 0, because converting a
    // negative double to an unsigned type is undefined.
    return t > 0 ? static_cast<std::uint64_t>(t * 1000000.0) : 0;
}

// ---- printing ----

void PerformanceModule::PrintLog(bool force_flag) {
    // Forcing bypasses the main switch and the interval check, but not the separate flags for the
    // frame and memory blocks further down.
    if (!print_performance_log.load() && !force_flag) return;
    m_current_time = engine::Time::realtimeSinceStartup();
    if (!force_flag && m_current_time - m_last_print_log_time <= time_interval.load()) return;
    // A forced print also restarts the interval, so the next periodic one waits the full time
    // again.
    m_last_print_log_time = m_current_time;

    if (force_flag) {
        Line("Mem|Reserved:" + Text(GetCurrentMem()) + "|" + Text(GetTotalReservedMemory()));
        Line("Orvel|Lua:" + Text(GetTotalAllocatedMemory()) + "|" + Text(GetLuaCount() / 1024));
        PrintClassCount();
    }
    if (fame_static_flag.load()) PrintFrameMonitor();
    if (mem_static_flag.load()) PrintMemoryBlock();
    EmptyLine();
}

// Turns the frame records gathered since the last print into averages and peaks, then clears them.
// Two frames of 300 us in 3 calls and 500 us in 1 call give call_ave 200, frame_ave 400 and
// frame_max_time 500.
void PerformanceModule::PrintFrameMonitor() {
    Line("**********frame_monitor**************" + Text(engine::Time::frameCount()));
    Line(Format("{0, 42} {1, 5}KB  ", {"total_time_per_frame", Text(TIME_PER_FRAME)}));
    for (auto& [id, info] : m_frame_time) {
        const long long n = static_cast<long long>(info.frame_record_list.size());
        unsigned long long total = 0, fmax = 0, cmax = 0;
        long long calls = 0;
        for (const FrameRecord& r : info.frame_record_list) {
            total += r.total_time;
            calls += r.call_count;
            fmax = std::max<unsigned long long>(fmax, r.total_time);
            // The longest single interval in any frame, as opposed to fmax, which is the longest
            // sum over one frame.
            cmax = std::max<unsigned long long>(cmax, r.max_call_use_time);
        }
        StatInterval s;
        // n and calls are both 0 for a mark with no records yet; IntDiv then gives 0 and the mark
        // still gets its line.
        s.frame_call_count_ave = static_cast<int>(IntDiv(calls, n));
        const long long frameAve = IntDiv(static_cast<long long>(total), n);
        const long long callAve = IntDiv(static_cast<long long>(total), calls);
        s.frame_ave = static_cast<float>(frameAve);
        s.frame_call_ave = static_cast<float>(callAve);
        s.frame_max_time = static_cast<float>(fmax);
        s.frame_call_max_time = static_cast<float>(cmax);
        // The oldest summary is removed before the new one is added, which keeps the history from
        // growing with every print.
        if (info.sil.size() > static_cast<std::size_t>(DEFAULT_RECORD_LENGTH)) info.sil.erase(info.sil.begin());
        info.sil.push_back(s);
        // Without this the next print would average the old frames in again. Only the mark's
        // records go; the mark and its name stay.
        info.frame_record_list.clear();
        Line(Format("[CPU] {0, 20}   call_ave{1, 8}us    frame_ave{2, 8}us     frame_max_time{3,8}us     call_max_time{4,8}us",
                    {info.mark_name, Text(callAve), Text(frameAve), ToText(fmax), ToText(cmax)}));
    }
    // The cost runs from the moment UpdateFrameMonitor last stored its start time, and is held at
    // 0 if the clock reads earlier than that.
    const std::uint64_t now = getMicroseconds();
    Line(Format("{0, 8} {1, 8}", {"stat_cost", ToText(static_cast<unsigned long long>(
                                                    now >= stat_frame_start_time ? now - stat_frame_start_time : 0))}));
    EmptyLine();
}

void PerformanceModule::PrintMemoryBlock() {
    // Has to come first: with mem_static_flag on, it rebuilds m_stat_queue and sets m_current_mem
    // and m_total_stat_mem, which the lines below print.
    Update();
    Line("**********memory_monitor**************");
    Line(Format("{0, 30} {1, 20}KB  ", {"current_memory", NoDecimals(m_current_mem)}));
    Line(Format("{0, 30} {1, 20}KB  {2, 14}% ",
                {"total_stat_mem", NoDecimals(m_total_stat_mem), Percent(m_total_stat_mem, m_current_mem)}));
    for (const auto& [name, value] : m_stat_queue) {
        // Queue values are divided by 1000 to match the scale of m_current_mem. An entry of
        // 250,000 prints as 250, which is 25.00 percent when m_current_mem is 1000.
        const long long v = static_cast<long long>(value) / 1000;
        Line(Format("{0, 30} {1, 20}KB  {2, 14}% ", {name, Text(v), Percent(static_cast<double>(v), m_current_mem)}));
    }
    ListTexture();
    ListBehaviour();
}

// Does one of the two jobs per call, and memory goes first: while mem_static_flag is on, no frame
// records are made here.
void PerformanceModule::Update() {
    if (mem_static_flag.load())
        UpdateMemStatistics();
    else
        UpdateFrameMonitor();
}

void PerformanceModule::AddEntry(const std::string& name, double value) { m_stat_queue.emplace_back(name, value); }

void PerformanceModule::UpdateMemStatistics() {
    // The queue is rebuilt from nothing on each run; otherwise entries would be listed again at
    // every print.
    m_stat_queue.clear();
    // Called for its side effect: it refreshes m_lua_script_pack_mem, which is read further down.
    StatLuaScriptMem(0);
    m_current_mem = static_cast<float>(GetCurrentMem()) * 1000.0f;
    double total = 0;
    // A figure in units of 1000 x 1024 bytes: listed in bytes, counted in the total in KiB.
    auto counted = [&](const char* name, double figure) {
        // A figure of 2 is listed as 2,048,000 and adds 2048 to the total. The printout divides
        // listed values by 1000, so both end up on the same scale.
        AddEntry(name, figure * kKiloK);
        total += figure * 1024;
    };
    AddEntry("start_memory", static_cast<double>(m_start_mem) * 1000000.0);
    // A start figure of 200 is listed as 200,000,000 and adds 200,000, the same factor of 1000
    // between list and total.
    total += static_cast<double>(m_start_mem) * 1000.0;
    AddEntry("start_HeapReserved_mem", static_cast<double>(m_start_managedheapreservedunused_mem));
    AddEntry("start_Heapused_mem", static_cast<double>(m_start_managedheapused_mem));
    AddEntry("font", StatFontMem() * kKiloK);
    counted("total_texture", StatTextureMem());
    const double bind = GetLuaBindMem();
    AddEntry("bind_lua_mem ", bind * 1024);
    total += bind * 1024;
    const double require = GetRequireLuaMem();
    AddEntry("require_lua", require * 1024 * 1000);
    total += require * 1024;
    AddEntry("lua_script_pack", m_lua_script_pack_mem);
    total += m_lua_script_pack_mem / 1000.0;
    const double lua = StatLuaMem();
    AddEntry("lua", lua);
    // StatLuaMem multiplies the Lua count by 1000, so this division adds the plain count to the
    // total.
    total += lua / 1000;
    counted("mesh", StatMeshMem());
    counted("mono", static_cast<double>(StatManagedMem()));
    counted("material", StatMaterialMem());
    counted("ParticleSystem", StatPSMem());
    counted("shader", StatShaderMem());
    counted("AnimationClip", StatAnimationClipsMem());
    const double reserved = static_cast<double>(StatManagedHeapReservedUnusedSize());
    AddEntry("HeapReseverdMem", reserved);
    // The list shows the full size, but only the change from the start value enters the total,
    // which goes down if the size has shrunk. With 5,000,000 at the start and 8,000,000 now, 3000
    // is added. The used heap below is treated the same way.
    total += (reserved - static_cast<double>(m_start_managedheapreservedunused_mem)) / 1000;
    const double used = static_cast<double>(StatManagedHeapUsedSize());
    AddEntry("HeapUsedMem", used);
    total += (used - static_cast<double>(m_start_managedheapused_mem)) / 1000;
    // Listed for information only; it is not added to the total.
    AddEntry("SoundMem", static_cast<double>(GetSoundMem()) * 1024);
    m_total_stat_mem = static_cast<float>(total);
}

// Prints the large textures, biggest first, then a total over all of them. The list borrows raw
// pointers to live textures, so nothing in between may destroy one.
void PerformanceModule::ListTexture() {
    Line("**********texture list**************");
    struct Entry {
        engine::Texture* texture;
        std::int64_t bytes;
    };
    std::vector<Entry> list;
    for (engine::Texture* t : engine::LoadedObjects::Textures())
        list.push_back({t, engine::Profiler::GetRuntimeMemorySizeLong(*t)});
    // A stable sort keeps textures of equal size in the order the engine listed them.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.bytes > b.bytes; });
    m_texture_mem = 0;
    long long sum = 0;
    for (const Entry& e : list) {
        const long long k = e.bytes >> 10;
        // Added before the size check, so textures too small for a line still count in the total.
        // Each size is already cut to whole KiB: 1500 bytes add 1.
        sum += k;
        if (e.bytes < kListedTextureBytes) continue;
        // The cast is valid only because the type is checked first. Textures of another type show
        // their type name in place of a pixel format.
        const auto* t2d = e.texture->type() == engine::AssetType::Texture2D ? static_cast<engine::Texture2D*>(e.texture) : nullptr;
        const std::string format =
            t2d != nullptr ? engine::TextureFormatName(t2d->format()) : engine::LoadedObjects::TypeName(*e.texture);
        Line(Format("{0, 30} {1, 20}KB  {2, 20} ", {e.texture->name(), Text(k), format}));
    }
    m_texture_mem = static_cast<float>(sum);
    Line(Format("{0, 30} {1, 20}Mb", {"total_texture", NoDecimals(static_cast<double>(sum) / 1024.0)}));
    EmptyLine();
}

// Counts by type name and, for components, also by their own name. A component is counted again
// for each object whose query returns it, so the total is a sum of all counts and not a number of
// distinct objects.
void PerformanceModule::ListBehaviour() {
    Counts counts;
    const std::vector<engine::SceneObject*> objects = engine::LoadedObjects::SceneObjects();
    const std::vector<engine::Component*> components = engine::LoadedObjects::Components();
    for (engine::SceneObject* o : objects) ++counts[engine::LoadedObjects::TypeName(*o)];
    for (engine::Component* c : components) ++counts[engine::LoadedObjects::TypeName(*c)];
    for (engine::Asset* a : engine::LoadedObjects::Assets()) ++counts[engine::LoadedObjects::TypeName(*a)];
    for (engine::SceneObject* o : objects)
        for (engine::Component* c : o->GetComponentsInChildren<engine::Component>()) ++counts[engine::LoadedObjects::TypeName(*c)];
    // Every component here is a behaviour: each can be switched on and off.
    for (engine::Component* c : components) ++counts[c->name()];

    Line("**********Object monitorr**************");
    std::vector<std::pair<std::string, long long>> sorted = counts.entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    long long total = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Only the first kListedObjectTypes rows are printed, while the total below runs over all
        // of them.
        if (i < kListedObjectTypes) Line(Format("{0, 80} {1, 20}", {sorted[i].first, Text(sorted[i].second)}));
        total += sorted[i].second;
    }
    Line(Format("{0, 80} {1, 20}", {"Object Count Total ", Text(total)}));
    EmptyLine();
}

// Unlike ListBehaviour, this counts each listed component once under its type and sets a few
// object and asset groups from the size of their lists. Rows come out in the order the names were
// first added. PrintLog calls it for forced prints only.
void PerformanceModule::PrintClassCount() {
    Counts counts;
    for (engine::Component* c : engine::LoadedObjects::Components()) ++counts[engine::LoadedObjects::TypeName(*c)];
    counts["SceneObject"] = static_cast<long long>(engine::LoadedObjects::SceneObjects().size());
    counts["Material"] = static_cast<long long>(engine::LoadedObjects::Assets(engine::AssetType::Material).size());
    counts["Mesh"] = static_cast<long long>(engine::LoadedObjects::Assets(engine::AssetType::Mesh).size());
    counts["Texture"] = static_cast<long long>(engine::LoadedObjects::Textures().size());
    counts["Shader"] = static_cast<long long>(engine::LoadedObjects::Assets(engine::AssetType::Shader).size());
    long long sum = 0;
    for (const auto& [name, n] : counts.entries) sum += n;
    Line("PrintOrvelClassCount_begin");
    // The number of different names, not of objects; the sum follows on the next line.
    Line("obj count :  " + Text(static_cast<long long>(counts.entries.size())));
    Line("all obj count sum:  " + Text(sum));
    for (const auto& [name, n] : counts.entries) Line("ObjectsTypeCount  " + name + " : " + Text(n));
    Line("PrintOrvelClassCount_end");
}

void PerformanceModule::ListShader() {
    Line("**********shader monitorr**************");
    std::vector<std::pair<std::string, std::int64_t>> list;
    for (engine::Asset* a : engine::LoadedObjects::Assets(engine::AssetType::Shader))
        list.emplace_back(a->name(), engine::Profiler::GetRuntimeMemorySizeLong(*a));
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::int64_t total = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Only the 19 largest shaders get a line. Each is cut to whole thousands on its own,
        // whereas the total adds raw bytes and is divided once, so it can exceed the sum of the
        // printed rows.
        if (i < 19) Line(Format("{0, 80} {1, 20}kb", {list[i].first, Text(list[i].second / 1000)}));
        total += list[i].second;
    }
    Line(Format("{0, 80} {1, 20}kb", {"Shader Total ", Text(total / 1000)}));
}

// ---- time marks ----

void PerformanceModule::StartMarkTime(int time_flag, const std::string& mark_name, int) {
    // With the flag off a mark costs one atomic load and creates no entry, so the other mark
    // functions must cope with a missing one.
    if (!fame_static_flag.load(std::memory_order_relaxed)) return;
    auto [it, added] = m_frame_time.try_emplace(time_flag);
    TimeMarkInfo& info = it->second;
    if (added) {
        // The name is taken from the call that creates the entry; later calls with the same flag
        // cannot rename it.
        info.mark_name = mark_name;
        info.is_visit = time_flag == TimeMarkType::TMT_MAINLOOP;
    }
    // Starts may nest, and only the outermost one reads the clock. With starts at 100 and 150 us
    // and ends at 170 and 400 us, a single interval of 300 us is recorded.
    if (++info.start_count == 1) info.start_time = getMicroseconds();
}

void PerformanceModule::EndMarkTime(int time_flag) {
    if (!fame_static_flag.load(std::memory_order_relaxed)) return;
    auto it = m_frame_time.find(time_flag);
    // An end without a matching start is ignored, which keeps the nesting count from going below
    // zero.
    if (it == m_frame_time.end() || it->second.start_count <= 0) return;
    TimeMarkInfo& info = it->second;
    if (--info.start_count != 0) return;
    const std::uint64_t now = getMicroseconds();
    const std::uint64_t d = now >= info.start_time ? now - info.start_time : 0;
    // Intervals longer than 1000 us are logged at once, besides being recorded for the averages.
    if (d > 1000 && print_performance_log.load(std::memory_order_relaxed))
        Line(Format("[CPU_frame]{0,20} {1, 20} {2,10}us",
                    {Text(engine::Time::frameCount()), info.mark_name, ToText(static_cast<unsigned long long>(d))}));
    // In record mode the time is added up instead of becoming an interval of its own; EndForRecord
    // then stores the sum.
    if (info.in_for_record)
        info.cur_for_record_time += d;
    else
        info.interval_record.push_back(d);
}

// Starts the mark and resets the sum, so that several runs are reported as one: three runs of 200
// us become one record of 600 us with a call count of 1.
void PerformanceModule::BeginForRecord(int time_flag, const std::string& mark_name, int data_level) {
    StartMarkTime(time_flag, mark_name, data_level);
    auto it = m_frame_time.find(time_flag);
    // StartMarkTime makes no entry while frame statistics are off, so the lookup may find nothing.
    if (it == m_frame_time.end()) return;
    it->second.in_for_record = true;
    it->second.cur_for_record_time = 0;
}

// Stores the sum but does not end the mark. The start made by BeginForRecord needs its own
// EndMarkTime before this call, or its time is missing from the sum.
void PerformanceModule::EndForRecord(int time_flag, const std::string&, int) {
    auto it = m_frame_time.find(time_flag);
    if (it != m_frame_time.end()) it->second.interval_record.push_back(it->second.cur_for_record_time);
}

// Lua flags are shifted by TMT_LUA_MODULE_UPDATE, so Lua flag 3 is stored under that value plus 3.
// EndLuaMarkTime must apply the same shift to find the entry.
void PerformanceModule::StartLuaMarkTime(int time_flag, const std::string& mark_name) {
    StartMarkTime(time_flag + TimeMarkType::TMT_LUA_MODULE_UPDATE, mark_name);
}

void PerformanceModule::EndLuaMarkTime(int time_flag) { EndMarkTime(time_flag + TimeMarkType::TMT_LUA_MODULE_UPDATE); }

// Takes a duration measured elsewhere. It does not create marks: a time for a flag that was never
// started is dropped.
void PerformanceModule::PushMarkTime(int time_flag, std::uint64_t time) {
    if (!m_is_work) return;
    auto it = m_frame_time.find(time_flag);
    if (it != m_frame_time.end()) it->second.interval_record.push_back(time);
}

// Folds the intervals since the last call into one record per mark. Intervals of 200 and 700 us
// give a total of 900, a longest call of 700 and a call count of 2.
void PerformanceModule::UpdateFrameMonitor() {
    if (!m_is_work || !fame_static_flag.load(std::memory_order_relaxed)) return;
    stat_frame_start_time = getMicroseconds();
    for (auto& [id, info] : m_frame_time) {
        FrameRecord r;
        for (std::uint64_t d : info.interval_record) {
            r.total_time += d;
            r.max_call_use_time = std::max(r.max_call_use_time, d);
        }
        r.call_count = static_cast<int>(info.interval_record.size());
        // A mark with no intervals still gets a record of zeros, so idle frames lower its frame
        // average. The records pile up until PrintFrameMonitor clears them.
        info.frame_record_list.push_back(r);
        info.interval_record.clear();
    }
}

// ---- memory marks ----

void PerformanceModule::ProccessMemMark(const std::string& mark_name) {
    if (!mem_static_flag.load()) return;
    Line("[sMemMark] " + mark_name + "  " + Text(GetCurrentMem()) + " M");
}

// ---- leak check ----

std::map<std::uint64_t, PerformanceModule::SeenObject> PerformanceModule::TakeSceneObjects() {
    // Keeps a name and a type under each key, not a pointer, so a snapshot can be compared after
    // its objects are gone.
    std::map<std::uint64_t, SeenObject> out;
    for (engine::SceneObject* o : engine::LoadedObjects::SceneObjects())
        out.emplace(ObjectKey(*o), SeenObject{o->name(), engine::LoadedObjects::TypeName(*o)});
    return out;
}

std::map<std::uint64_t, PerformanceModule::SeenObject> PerformanceModule::TakeAllObjects() {
    // Starts from the scene objects and adds components and assets. An emplace on a key that is
    // already there changes nothing, so the first entry wins.
    std::map<std::uint64_t, SeenObject> out = TakeSceneObjects();
    for (engine::Component* c : engine::LoadedObjects::Components())
        out.emplace(ObjectKey(*c), SeenObject{c->name(), engine::LoadedObjects::TypeName(*c)});
    for (engine::Asset* a : engine::LoadedObjects::Assets())
        out.emplace(AssetKey(*a), SeenObject{a->name(), engine::LoadedObjects::TypeName(*a)});
    return out;
}

void PerformanceModule::BeginObjectLeakChecks() {
    // A second call during a check is ignored and leaves the first baseline in place.
    if (m_checking_leaks) return;
    m_checking_leaks = true;
    // Unused assets and garbage are released before the baseline is taken, so that leftovers do
    // not count as existing objects. EndObjectLeakChecks does no such clean-up, so whatever is
    // still loaded then appears in its list.
    engine::Resources::UnloadUnusedAssets();
    engine::GC::Collect();
    m_sceneobject_record = TakeSceneObjects();
    m_object_record = TakeAllObjects();
}

void PerformanceModule::EndObjectLeakChecks() {
    // Without a matching begin there is no baseline, and every live object would be printed as
    // new.
    if (!m_checking_leaks) return;
    m_checking_leaks = false;
    const std::map<std::uint64_t, SeenObject> scene = TakeSceneObjects();
    const std::map<std::uint64_t, SeenObject> all = TakeAllObjects();
    const std::string dashes = "------------------------------------------------------------------------------------";
    Line(dashes);
    Line("-----------------------------delta SceneObject ------------------------------------");
    Line("-----------------------------before count : " + Text(static_cast<long long>(m_sceneobject_record.size())));
    Line("-----------------------------after count : " + Text(static_cast<long long>(scene.size())));
    // Only new keys are printed; objects that went away show in the counts alone. With A and B
    // before, and B and C after, both counts are 2 and just C is listed.
    for (const auto& [key, seen] : scene)
        if (m_sceneobject_record.count(key) == 0) Line("name:" + seen.name);
    Line("-----------------------------delta Object ------------------------------------");
    Line("-----------------------------before count : " + Text(static_cast<long long>(m_object_record.size())));
    Line("-----------------------------after count : " + Text(static_cast<long long>(all.size())));
    for (const auto& [key, seen] : all)
        if (m_object_record.count(key) == 0) Line("name:" + seen.name + "  type:" + seen.type);
    Line(dashes);
    // The baselines are emptied to give back their memory; the next begin takes fresh ones.
    m_sceneobject_record.clear();
    m_object_record.clear();
}

// ---- utilities ----

int PerformanceModule::GetBitsPerPixel(engine::TextureFormat format) { return engine::BytesPerPixel(format) * 8; }

// Works the size out from dimensions and format instead of asking the profiler for it. Texture
// types other than the two handled here give 0.
std::int64_t PerformanceModule::CalculateTextureSizeBytes(const engine::Texture& texture) {
    if (texture.type() == engine::AssetType::Texture2D) {
        const auto& t = static_cast<const engine::Texture2D&>(texture);
        return engine::Profiler::PixelBytes(t.width(), t.height(), GetBitsPerPixel(t.format()), t.mipChain());
    }
    // A cube map's faces are 32-bit here.
    if (texture.type() == engine::AssetType::Cubemap) return engine::Profiler::PixelBytes(texture.width(), texture.height(), 32, false) * 6;
    return 0;
}

void PerformanceModule::RecordQueue(const std::string& name, int len) {
    // The first length seen for a name sets all four figures, so the minimum and maximum never
    // start from an artificial 0.
    auto [it, added] = QueueInfoMonitorMap.try_emplace(name, QueueInfo{len, len, len, len});
    if (added) return;
    QueueInfo& q = it->second;
    q.max_record = std::max(q.max_record, len);
    q.min_record = std::min(q.min_record, len);
    // A running average that halves the weight of the past each time, not a true mean: lengths 10,
    // 20 and 5 give 10, then 15, then 10.
    q.avg_record = (len + q.avg_record) / 2;
    q.now_record = len;
}

void PerformanceModule::ListQueue() {
    Line("**********queue monitorr**************");
    for (const auto& [name, q] : QueueInfoMonitorMap) Line(name + " " + Text(q.avg_record));
}

void PerformanceModule::UpdateSmoothLevel() {
    const double now = engine::Time::realtimeSinceStartup();
    // A negative start means that no call has been made yet; both the one-second timer and the
    // long window then begin now.
    if (m_smooth_second_start < 0) m_smooth_second_start = m_smooth_window_start = now;
    // Counts calls, so this must run exactly once per frame for the rate to be right.
    ++fps_counter;
    if (now - m_smooth_second_start < 1.0) return;
    // Divides by the time that really passed, as a slow frame can stretch the second: 90 frames in
    // 1.5 s give 60. The list below takes the raw count of 90.
    runtime_fps = static_cast<float>(fps_counter / (now - m_smooth_second_start));
    // Moves the oldest count to the end, where the next line overwrites it. The list so keeps its
    // STAT_SECOND entries.
    std::rotate(m_fps_list.begin(), m_fps_list.begin() + 1, m_fps_list.end());
    m_fps_list.back() = fps_counter;
    fps_counter = 0;
    m_smooth_second_start = now;
    if (now - m_smooth_window_start < STAT_SECOND) return;
    m_smooth_window_start = now;
    // The divisor equals the length of the list set in the constructor, so the two must change
    // together. The division is integral, and the limits below are exclusive: an average equal to
    // a limit falls into the lower level.
    const int average = std::accumulate(m_fps_list.begin(), m_fps_list.end(), 0) / STAT_SECOND;
    const SmoothLevel level = average > s_fps_high_medium_divide  ? SmoothLevel::SHigh
                              : average > s_fps_medium_low_divide ? SmoothLevel::SMedium
                                                                  : SmoothLevel::SLow;
    // The time is also renewed after 120 seconds without a change, so m_smooth_level_time is not
    // always the moment the level last changed.
    if (level != m_client_smooth_level || now - m_smooth_level_time > 120) {
        m_client_smooth_level = level;
        m_smooth_level_time = now;
    }
}

}  // namespace StatManager
