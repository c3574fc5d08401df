/*
 * Exposes LocationService to Lua, with GetInstance as the way to the instance and the stored
 * callback readable and writable as a property. Writing update_mCallback has the effect of
 * SetCallBack without its log line.
 */
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "services/location_service.h"
#include "services/services_lua.h"

template <>
struct LuaSingletonHandle<LocationService> : std::true_type {};

void BindLocationServiceLua(lua_State* L) {
    using S = LocationService;
    using engine::lua::LuaFunction;
    // "update" and "_update" are two Lua names for one method, so calling both in a frame polls
    // the host twice. UnsetCallBack goes through a lambda that takes its function by value and
    // passes it on by reference.
    engine::lua::ClassBuilder<S>(L, "LocationService")
        .StaticFunction("GetInstance", [] { return S::GetInstance(); })
        .Method("isLocatingPermitted", &S::isLocatingPermitted)
        .Method("isLocatingDenied", &S::isLocatingDenied)
        .Method("startUpdatingLocation", &S::startUpdatingLocation)
        .Method("stopUpdatingLocation", &S::stopUpdatingLocation)
        .Method("getGPSLatitude", &S::getGPSLatitude)
        .Method("getGPSLongitude", &S::getGPSLongitude)
        .Method("getGPSLocation", &S::getGPSLocation)
        .Method("update", &S::update)
        .Method("_update", &S::update)
        .Method("calcGPSDistance", &S::calcGPSDistance)
        .Method("SetCallBack", &S::SetCallBack)
        .Method("UnsetCallBack", [](S& s, LuaFunction f) { s.UnsetCallBack(f); })
        .Property("update_mCallback", [](S& s) { return s.update_mCallback; },
                  [](S& s, LuaFunction f) { s.update_mCallback = std::move(f); });
}
