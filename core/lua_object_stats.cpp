#include "core/lua_object_stats.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/atomic_file.h"
#include "foundation/qlog.h"

namespace {

std::string CurrentTraceback() {
    LuaScriptMgr* m = LuaScriptMgr::Current();
    if (m == nullptr || !m->lua || m->lua->disposed()) return {};
    try {
        auto r = m->lua->CallGlobal("traceback", std::initializer_list<LuaScriptMgr::LuaValue>{LuaScriptMgr::LuaValue("")});
        if (r && !r->empty() && r->front().AsStringPtr() != nullptr) return *r->front().AsStringPtr();
    } catch (const std::exception&) {
    }
    return {};
}

// Lets Lua drop what it no longer holds and releases those slots, so the dump shows what is
// really still referenced.
void CollectFirst() {
    LuaScriptMgr* m = LuaScriptMgr::Current();
    if (m == nullptr || !m->lua || m->lua->disposed()) return;
    try {
        m->DoString("collectgarbage(\"collect\")");
        m->lua->Collect();
    } catch (const std::exception&) {
    }
}

// Replaces the file with text. A dump is a debugging aid and is not synced.
void WriteDump(const std::string& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(path, text, {engine::Durability::kRename});
    if (r.step == engine::AtomicWriteResult::Step::kRename)
        QLog::LogError("Lua object dump: cannot write {0} {1}", path, r.Message());
    else if (!r)
        QLog::LogError("Lua object dump: cannot write {0}", r.tempPath);
}

std::string NextDumpPath(engine::lua::ObjectTranslator& t, const char* prefix) {
    std::string path = Util::GetWritablePath(prefix + std::to_string(t.counter) + ".txt");
    ++t.counter;
    return path;
}

}  // namespace

int LuaObjectStats::GetObjCnt(const engine::lua::ObjectTranslator* t) { return t != nullptr ? t->GetObjCnt() : 0; }

int LuaObjectStats::GetNullObjCnt(const engine::lua::ObjectTranslator* t) {
    return t != nullptr ? t->GetNullObjCnt() : 0;
}

void LuaObjectStats::OpenLuaObjectStatistic() {
    m_objectNameMap = {};
    traceList = {};
    openLuaNilDebug = true;
}

void LuaObjectStats::Attach(engine::lua::ObjectTranslator& t) {
    t.on_handover = [](int slot, const std::string& name) {
        if (!openLuaNilDebug) return;
        m_objectNameMap[slot] = name;
        traceList[slot] = CurrentTraceback();
    };
}

void LuaObjectStats::PrintLuaObject(engine::lua::ObjectTranslator& t) {
    if (!openLuaNilDebug) return;
    QLog::Log("ObjectTranslator.PrintLuaObject objects.count[{0}]\tobjectsBackMap.Count[{1}]", t.SlotCount(),
              t.BackMapCount());
    CollectFirst();
    std::string path = NextDumpPath(t, "snap");
    std::string text;
    for (std::size_t i = 0; i < t.SlotCount(); ++i) {
        if (!t.GetSlot(i).used) continue;
        auto name = m_objectNameMap.find(static_cast<int>(i));
        if (name == m_objectNameMap.end()) continue;
        std::string trace = traceList[static_cast<int>(i)];
        for (char& c : trace)
            if (c == '\n') c = '|';
        text += "id[" + std::to_string(i) + "]\tcurrent_name[" + t.SlotText(i) + "]\tadd_name[" + name->second +
                "]\ttrace[" + trace + "]\n";
    }
    WriteDump(path, text);
}

void LuaObjectStats::PrintNullObjectName(engine::lua::ObjectTranslator& t) {
    if (!openLuaNilDebug) return;
    std::string path = NextDumpPath(t, "bnap");
    QLog::Log("PrintNullObjectName");
    CollectFirst();
    const auto& idle = t.IdleSlots();
    std::unordered_set<int> idle_set(idle.begin(), idle.end());
    std::string text;
    for (std::size_t i = 0; i < t.SlotCount(); ++i) {
        const auto& slot = t.GetSlot(i);
        int key = static_cast<int>(i);
        if (!slot.used || t.SlotAlive(i) || idle_set.count(key) != 0) continue;
        auto name = m_objectNameMap.find(key);
        if (name == m_objectNameMap.end()) continue;
        text += "lua_null_object   key[" + std::to_string(i) + "]   name[ " + name->second + " ]  trace : " +
                traceList[key];
    }
    WriteDump(path, text);
}
