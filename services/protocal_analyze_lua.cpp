/*
 * Gives scripts the registration and Init functions of ProtocalAnalyze; the network callbacks
 * themselves are not bound.
 */
#include "engine/lua/lua.h"
#include "services/protocal_analyze.h"
#include "services/services_lua.h"

void BindProtocalAnalyzeLua(lua_State* L) {
    engine::lua::ClassBuilder<ProtocalAnalyze>(L, "ProtocalAnalyze")
        .StaticFunction("RegisterRecvCallback", &ProtocalAnalyze::RegisterRecvCallback)
        .StaticFunction("Init", &ProtocalAnalyze::Init);
}
