/*
 * Passes location requests to the host activity by method name and turns its replies into floats
 * for Lua. New fixes are not pushed from here: update has to be called repeatedly, asks the host
 * whether one is pending and, if so, hands it to the single stored Lua function. No coordinates
 * are kept, so each getter asks the host anew.
 */
#include "services/location_service.h"

#include "engine/lua/lua.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"

namespace {

double AskDouble(const char* method) { return platform::HostActivity::AsDouble(platform::Host()->Call(method, {})); }

}  // namespace

LocationService* LocationService::GetInstance() {
    QLog::Log(">>>>>>>>>>>>> get LocationService instance!!!");
    return Instance();
}

void LocationService::startUpdatingLocation() {
    QLog::Log(">>>>>>>>>>>>> start update location !!!");
    platform::Host()->Call("startUpdatingLocation", {});
}

void LocationService::stopUpdatingLocation() {
    QLog::Log(">>>>>>>>>>>>> stop update location !!!");
    platform::Host()->Call("stopUpdatingLocation", {});
}

float LocationService::getGPSLatitude() {
    QLog::Log(">>>>>>>>>>>>> get GPS Latitude !!!");
    return static_cast<float>(AskDouble("getLatitude"));
}

// The host's double is narrowed to float: between 128 and 180 degrees neighbouring floats lie
// about 0.000015 degree apart, so finer differences are lost.
float LocationService::getGPSLongitude() {
    QLog::Log(">>>>>>>>>>>>> get GPS longitude !!!");
    return static_cast<float>(AskDouble("getLongitude"));
}

std::tuple<float, float> LocationService::getGPSLocation() {
    QLog::Log(">>>>>>>>>>>>> get GPS Location !!!");
    const float latitude = getGPSLatitude();
    const float longitude = getGPSLongitude();
    return {latitude, longitude};
}

void LocationService::update() {
    if (!platform::HostActivity::AsBool(platform::Host()->Call("isPendingUpdate", {}))) return;
    // Read before the pending mark is cleared below, so the callback gets the fix that the mark
    // announced.
    const float latitude = getGPSLatitude();
    const float longitude = getGPSLongitude();
    if (update_mCallback.IsAlive()) {
        const engine::lua::LuaFunction keep = update_mCallback;  // the callback may unset itself
        GuardCall([&] { keep(latitude, longitude); }, "LocationService update callback failed: {0}");
    }
    // Reached also when no live function is stored: the fix counts as taken, and a function set
    // afterwards waits for the next one.
    platform::Host()->Call("setPendingUpdate", {false});
}

float LocationService::calcGPSDistance(float ax, float ay, float bx, float by) {
    QLog::Log(">>>>>>>>>>>>> calculate the GPS distance !!!");
    return static_cast<float>(platform::HostActivity::AsDouble(platform::Host()->Call(
        "calcGPSDistance", {static_cast<double>(ax), static_cast<double>(ay), static_cast<double>(bx),
                            static_cast<double>(by)})));
}

void LocationService::SetCallBack(engine::lua::LuaFunction callback) {
    QLog::Log(">>>>>>>>>>>>> set callback function !!!");
    update_mCallback = std::move(callback);
}

void LocationService::UnsetCallBack(const engine::lua::LuaFunction&) {
    QLog::Log(">>>>>>>>>>>>> unset callback function !!!");
    update_mCallback = {};
}
