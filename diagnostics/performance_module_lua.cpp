// PerformanceModule in Lua: the instance with its figures, prints, marks and leak check.
#include <cmath>
#include <cstdint>
#include <string>

#include "diagnostics/diagnostics_lua.h"
#include "diagnostics/performance_module.h"
#include "engine/lua/lua.h"

// Member pointers are bound as they stand where their signature suits a script call, and lambdas
// stand in where it needs adapting. The 64-bit figures go out as double, which holds whole numbers
// exactly up to 2^53. The strings are the names scripts call by, so renaming a C++ member must
// leave them as they are, the spelling ProccessMemMark included.
void BindPerformanceModuleLua(lua_State* L) {
    using PM = StatManager::PerformanceModule;
    // Instance goes through a getter instead of being stored once, so a script that reads it again
    // after DestroyInstance gets the new object. The m_ properties at the end of the chain expose
    // plain fields: reading one runs no count, so a script calls StatVerticesAndTriangles first
    // when it wants new figures.
    engine::lua::ClassBuilder<PM>(L, "PerformanceModule")
        .StaticProperty("Instance", [] { return PM::SharedInstance(); })
        .Method("PrintLog", &PM::PrintLog)
        .Method("StatTotalMem", &PM::StatTotalMem)
        .Method("StatManagedMem", [](PM& m) { return static_cast<double>(m.StatManagedMem()); })
        .Method("StatMeshCnt", &PM::StatMeshCnt)
        .Method("StatMeshMem", &PM::StatMeshMem)
        .Method("StatMaterialCnt", &PM::StatMaterialCnt)
        .Method("StatMaterialMem", &PM::StatMaterialMem)
        .Method("StatSceneNodes", &PM::StatSceneNodes)
        .Method("StatSceneObjects", &PM::StatSceneObjects)
        .Method("StatTotalObjects", &PM::StatTotalObjects)
        .Method("StatFontMem", &PM::StatFontMem)
        .Method("StatPSMem", &PM::StatPSMem)
        .Method("StatPSCnt", &PM::StatPSCnt)
        .Method("StatUsedEffect", &PM::StatUsedEffect)
        .Method("ListPS", &PM::ListPS)
        .Method("ListModel", &PM::ListModel)
        .Method("StatLuaMem", &PM::StatLuaMem)
        .Method("GetLuaCount", &PM::GetLuaCount)
        .Method("StatLuaScriptMem", &PM::StatLuaScriptMem)
        .Method("StatShaderMem", &PM::StatShaderMem)
        .Method("StatAnimationClipsMem", &PM::StatAnimationClipsMem)
        .Method("GetCurrentMem", &PM::GetCurrentMem)
        .Method("ProccessMemMark", &PM::ProccessMemMark)
        .Method("GetLuaBindMem", &PM::GetLuaBindMem)
        .Method("GetRequireLuaMem", &PM::GetRequireLuaMem)
        .Method("GetSoundMem", [](PM& m) { return static_cast<double>(m.GetSoundMem()); })
        .Method("StatVerticesAndTriangles", &PM::StatVerticesAndTriangles)
        .Method("BeginForRecord", [](PM& m, int flag, const std::string& name, int level) { m.BeginForRecord(flag, name, level); })
        .Method("EndForRecord", [](PM& m, int flag, const std::string& name, int level) { m.EndForRecord(flag, name, level); })
        .Method("StartMarkTime", [](PM& m, int flag, const std::string& name, int level) { m.StartMarkTime(flag, name, level); })
        .Method("EndMarkTime", &PM::EndMarkTime)
        .Method("StartLuaMarkTime", &PM::StartLuaMarkTime)
        .Method("EndLuaMarkTime", &PM::EndLuaMarkTime)
        // A duration in microseconds; one that is negative or not a number is no duration.
        .Method("PushMarkTime",
                [](PM& m, int flag, double us) {
                    // The test has to come before the cast, because converting NaN, an infinity or
                    // -1 to an unsigned integer is undefined in C++. The cast drops the fraction:
                    // 16667.8 is pushed as 16667. Zero passes and is recorded.
                    if (std::isfinite(us) && us >= 0) m.PushMarkTime(flag, static_cast<std::uint64_t>(us));
                })
        .Method("BeginObjectLeakChecks", &PM::BeginObjectLeakChecks)
        .Method("EndObjectLeakChecks", &PM::EndObjectLeakChecks)
        .Property("m_vertices", &PM::m_vertices)
        .Property("m_meshTriangles", &PM::m_meshTriangles)
        .Property("m_skinnedMeshTriangles", &PM::m_skinnedMeshTriangles)
        .Property("m_meshCount", &PM::m_meshCount);
}
