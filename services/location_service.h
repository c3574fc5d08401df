#pragma once
// The device's satellite location through the host activity: start and stop locating, read the
// last fix, poll for a new one (update) and measure distances the host's way.
#include <tuple>

#include "engine/lua/reference.h"
#include "foundation/singleton.h"

class LocationService : public Singleton<LocationService> {
public:
    // Lua function receiving (latitude, longitude) when a poll finds a new fix.
    engine::lua::LuaFunction update_mCallback;

    // Logs every call.
    static LocationService* GetInstance();

    bool isLocatingPermitted() const { return true; }
    bool isLocatingDenied() const { return true; }
    void startUpdatingLocation();
    void stopUpdatingLocation();
    float getGPSLatitude();
    float getGPSLongitude();
    std::tuple<float, float> getGPSLocation();
    // With a new fix pending on the host: the callback gets (latitude, longitude) and the host
    // is told the fix was taken. Without one: nothing.
    void update();
    float calcGPSDistance(float ax, float ay, float bx, float by);
    void SetCallBack(engine::lua::LuaFunction callback);
    // The function given is not compared: whatever is stored goes.
    void UnsetCallBack(const engine::lua::LuaFunction& callback);
};
