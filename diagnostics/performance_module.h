#pragma once
// What the client costs: memory by kind of asset, counts of loaded objects, live particles,
// vertices and triangles, CPU time between named marks, and the objects made between two points
// of play. Findings go to the performance log ("game_performance.log") on a timer or on request;
// single figures go to the statistics texts and to Lua.
//
// Every figure walks all loaded objects of a kind: this is a diagnostics tool. The timed print is
// at least time_interval seconds apart, and every CPU mark costs one switch test while
// fame_static_flag is off. Main thread only.
//
// The switches are the class-wide ones the log facade reads (foundation/performance_module.h);
// they are this class's through its base, one set for the whole client.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset_types.h"
#include "foundation/performance_module.h"

namespace engine {
class Texture;
}

namespace StatManager {

// Identifiers of time marks; any other integer may be used as well.
namespace TimeMarkType {
constexpr int TMT_TOTAL_FRAME_TIME = 10000000;
constexpr int TMT_MAINLOOP = 11000000;
constexpr int TMT_SCRIPT = 12000000;
constexpr int TMT_GAMENET = 13000000;
constexpr int TMT_SCENEMODEL_LOAD = 800000000;
// Lua's marks are shifted by this, so that they never meet the client's own.
constexpr int TMT_LUA_MODULE_UPDATE = 90000000;
}  // namespace TimeMarkType

// One folded frame of a mark.
struct FrameRecord {
    std::uint64_t total_time = 0;
    int call_count = 0;
    std::uint64_t max_call_use_time = 0;
};

// One print's summary of a mark.
struct StatInterval {
    float frame_ave = 0;
    float frame_max_time = 0;
    int frame_call_count_ave = 0;
    float frame_call_ave = 0;
    float frame_call_max_time = 0;
};

struct TimeMarkInfo {
    bool is_visit = false;  // nothing reads it
    std::string mark_name;
    std::uint64_t start_time = 0;  // of the outermost open measurement
    int start_count = 0;           // open starts
    std::vector<std::uint64_t> interval_record;  // durations since the last frame fold
    bool in_for_record = false;
    std::uint64_t cur_for_record_time = 0;
    std::vector<FrameRecord> frame_record_list;  // since the last print
    std::vector<StatInterval> sil;               // one per print
};

struct QueueInfo {
    int max_record = 0;
    int min_record = 0;
    int avg_record = 0;
    int now_record = 0;
};

class PerformanceModule : public PerformanceSwitches {
public:
    enum class SmoothLevel { SHigh, SMedium, SLow };

    static constexpr int STAT_SECOND = 10;
    static constexpr int DEFAULT_RECORD_LENGTH = 60;
    static constexpr int PERFRAME_RECORD_LENGTH = 600;
    static constexpr std::uint64_t TIME_ONE_SECOND = 1000000;
    static constexpr std::uint64_t MIN_FRAME_SECOND = 33334;
    static constexpr std::uint64_t TIME_PER_FRAME = 16667;
    // Textures smaller than this are counted in the list's total but get no line.
    static constexpr std::int64_t kListedTextureBytes = 21504;
    // Lines of the object list.
    static constexpr std::size_t kListedObjectTypes = 49;

    // Made on first use; lives for the run. Lua holds it shared, so a script that kept it past
    // DestroyInstance still reaches a whole object.
    static PerformanceModule* Instance();
    static std::shared_ptr<PerformanceModule> SharedInstance();
    // Drops the instance and every mark and queue record (a new run of the client, or a test).
    static void DestroyInstance();

    // ---- single figures (each also kept in its field) ----
    float StatTextureMem();
    float StatMeshMem();
    float StatMaterialMem();
    float StatShaderMem();
    float StatAnimationClipsMem();
    float StatFontMem();
    float StatPSMem();
    std::int64_t StatManagedMem();
    std::int64_t StatManagedHeapReservedUnusedSize();
    std::int64_t StatManagedHeapUsedSize();
    std::int64_t GetSoundMem();
    int GetLuaCount();
    float StatLuaMem();
    float StatLuaScriptMem(float sz);
    float GetLuaBindMem() const { return m_end_bind_lua_mem - m_start_bind_lua_mem; }
    float GetRequireLuaMem() const { return m_end_require_lua - m_start_require_lua; }
    int GetCurrentMem();
    std::int64_t GetTotalReservedMemory();
    std::int64_t GetTotalAllocatedMemory();
    float StatTotalMem();
    int StatTextureCnt();
    int StatMeshCnt();
    int StatMaterialCnt();
    int StatSceneNodes();
    int StatTotalObjects();
    int StatSceneObjects();
    int StatPSCnt();
    void StatVerticesAndTriangles();
    static std::uint64_t getMicroseconds();
    void StatUsedEffect() {}
    void ListPS() {}
    void ListModel() {}
    void PrintEffectLog() {}
    std::string CaculateAEffecMem() { return {}; }

    // ---- printing ----
    // Timed (at least time_interval seconds after the last, with print_performance_log on) or
    // forced.
    void PrintLog(bool force_flag);
    // The per-print update: the memory statistics with mem_static_flag on, else the frame fold.
    void Update();
    void ListTexture();
    void ListBehaviour();
    void ListShader();
    void PrintClassCount();

    // ---- time marks (only with fame_static_flag; data_level is not used) ----
    void StartMarkTime(int time_flag, const std::string& mark_name, int data_level = 0);
    void EndMarkTime(int time_flag);
    void BeginForRecord(int time_flag, const std::string& mark_name, int data_level = 0);
    void EndForRecord(int time_flag, const std::string& mark_name = {}, int data_level = 0);
    void StartLuaMarkTime(int time_flag, const std::string& mark_name);
    void EndLuaMarkTime(int time_flag);
    void PushMarkTime(int time_flag, std::uint64_t time);
    // Once a frame: each mark's durations of the frame become one frame record.
    void UpdateFrameMonitor();

    // ---- memory marks (only with mem_static_flag) ----
    void ProccessMemMark(const std::string& mark_name);

    // ---- leak check ----
    void BeginObjectLeakChecks();
    void EndObjectLeakChecks();

    // ---- utilities nothing in the client calls ----
    static int GetBitsPerPixel(engine::TextureFormat format);
    static std::int64_t CalculateTextureSizeBytes(const engine::Texture& texture);
    static void RecordQueue(const std::string& name, int len);
    static void ListQueue();
    void FontPresent(int count) { m_font_present += count; }
    void FontUnPresent(int count) { m_font_unpresent += count; }
    // Once a frame: the frame rate of each second into the history, and every STAT_SECOND
    // seconds the level it decides.
    void UpdateSmoothLevel();
    SmoothLevel GetSmoothLevel() const { return m_client_smooth_level; }

    // ---- state ----
    static inline std::map<int, TimeMarkInfo> m_frame_time;
    static inline std::map<std::string, QueueInfo> QueueInfoMonitorMap;
    static inline std::int64_t m_start_managedheapreservedunused_mem = 0;
    static inline std::int64_t m_start_managedheapused_mem = 0;
    static inline int s_fps_high_medium_divide = 25;
    static inline int s_fps_medium_low_divide = 15;

    float m_texture_mem = 0;
    float m_mesh_mem = 0;
    float m_material_mem = 0;
    float m_shader_mem = 0;
    float m_animationclips_mem = 0;
    float m_font_mem = 0;
    float m_ps_mem = 0;
    std::int64_t m_mono_mem = 0;
    float m_lua_mem = 0;
    float m_lua_script_pack_mem = 0;
    std::int64_t m_managedheap_reservedunsed_mem = 0;
    std::int64_t m_managedheap_used_mem = 0;
    float m_current_mem = 0;
    float m_total_stat_mem = 0;
    int m_texture_cnt = 0;
    int m_mesh_cnt = 0;
    int m_materail_cnt = 0;
    int m_scene_nodes = 0;
    int m_scene_object = 0;
    int m_total_object = 0;
    int m_ps_cnt = 0;
    int m_vertices = 0;
    int m_meshTriangles = 0;
    int m_skinnedMeshTriangles = 0;
    int m_meshCount = 0;
    // Entry name and value of the memory block, in the order they are printed.
    std::vector<std::pair<std::string, double>> m_stat_queue;
    std::vector<engine::AssetType> m_type_array;
    bool m_is_work = true;
    double m_last_print_log_time = 0;
    double m_current_time = 0;
    std::uint64_t stat_frame_start_time = 0;

    // Nothing sets these; the entries made from them print 0.
    float m_start_mem = 0;
    float m_start_bind_lua_mem = 0;
    float m_end_bind_lua_mem = 0;
    float m_start_require_lua = 0;
    float m_end_require_lua = 0;

    int fps_counter = 0;
    float runtime_fps = 0;
    std::vector<int> m_fps_list;
    SmoothLevel m_client_smooth_level = SmoothLevel::SHigh;

    // What a leak check saw when it began: objects by identity, with the name and class they
    // had then, so that one destroyed meanwhile is still named.
    struct SeenObject {
        std::string name;
        std::string type;
    };
    bool m_checking_leaks = false;
    std::map<std::uint64_t, SeenObject> m_sceneobject_record;
    std::map<std::uint64_t, SeenObject> m_object_record;

private:
    PerformanceModule();

    void UpdateMemStatistics();
    void PrintFrameMonitor();
    void PrintMemoryBlock();
    void AddEntry(const std::string& name, double value);
    static std::map<std::uint64_t, SeenObject> TakeSceneObjects();
    static std::map<std::uint64_t, SeenObject> TakeAllObjects();

    int m_font_present = 0;
    int m_font_unpresent = 0;
    double m_smooth_second_start = -1;
    double m_smooth_window_start = -1;
    double m_smooth_level_time = 0;
};

}  // namespace StatManager
