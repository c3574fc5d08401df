#pragma once
// Statistics of the client objects that Lua holds: counts, and dumps "snap{n}.txt" (every
// object Lua references) and "bnap{n}.txt" (those whose engine object is gone) in the writable
// folder, with the name and Lua traceback recorded when each object was handed to Lua.

#include <map>
#include <string>

#include "engine/lua/translator.h"

class LuaObjectStats {
public:
    // The recording is on.
    static inline bool openLuaNilDebug = false;
    // Slot index -> the object's name / the Lua traceback when it was handed to Lua.
    static inline std::map<int, std::string> m_objectNameMap;
    static inline std::map<int, std::string> traceList;

    // Slots in use; of those, the ones whose object is gone. 0 without a translator.
    static int GetObjCnt(const engine::lua::ObjectTranslator* t);
    static int GetNullObjCnt(const engine::lua::ObjectTranslator* t);

    // Starts recording with empty maps.
    static void OpenLuaObjectStatistic();
    // Both write nothing while the recording is off.
    static void PrintLuaObject(engine::lua::ObjectTranslator& t);
    static void PrintNullObjectName(engine::lua::ObjectTranslator& t);

    // Records every hand-over of the translator while the recording is on.
    static void Attach(engine::lua::ObjectTranslator& t);
};
