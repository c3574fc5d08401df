#pragma once
// Rain on request of the Lua game: sheets drawn by a camera of their own, splashes, gusts, an
// optional lightning flash with its sound, and registered floor materials that turn wet. A
// component on "GlobaRainManagerObject", kept across scenes, stepping in its own Update.
//
//   RainManager* r = RainManager::GetInstance();
//   r->OpenRain();     // the bundle "map/weather/weather_rain" loads; the rain starts when it arrives
//   r->CloseRain();    // the sheets fall out of view, then everything goes
//
// Main thread only.
#include <map>
#include <string>

#include "world/weather_base.h"

namespace engine {
class Material;
class Shader;
}  // namespace engine

enum class eRainRunState : int { None = 0, Load = 2, Update = 3, Release = 4 };

struct RainInfo : WeatherSheets {
    float curAngle = 0;
    RainInfo() {
        speed = 40;
        startHeight = 30;
        hideHeight = -15;
    }
};
struct SplashInfo : WeatherPatches {};
struct LightInfo {
    bool open = false;
    float intervalTime = 20;
    float passTime = 0;
    float existTotalTime = 1;
    float intensity = 2;
    engine::Ref<engine::SceneObject> lightTsf;
    int lightSpriteFrame = 4;
    void reset() { passTime = 0; }
};
struct TileMapInfo {
    bool open = true;
    bool mapChange = false;
    float maxWaterStrength = 0.15f;
    float curWaterStrength = 0;
    float colorIntensity = 0.9f;
    std::map<std::string, std::shared_ptr<engine::Material>> matDic;
    std::map<std::string, std::shared_ptr<engine::Shader>> shaderRecordDic;
    std::shared_ptr<engine::Texture> normal;
    void reset() { curWaterStrength = 0; }
};

class RainManager : public WeatherBase {
public:
    static constexpr const char* kObjectName = "GlobaRainManagerObject";
    static constexpr engine::Vector3 RAIN_CAMERA_POS{-3000, 0, 0};
    static constexpr float RAIN_MESH_HEIGHT = 15;
    static constexpr float RAIN_OFFSET = 24;

    RainManager();
    static RainManager* GetInstance();
    static engine::SceneObject* GlobaRainManagerObject() { return sObject.Get(); }

    void OpenRain();
    void CloseRain();
    static void ForceCloseRain();
    static void ChangeSceneToClear();
    void SetRainArg(int groupChildCount, float speed);
    void SetLightScreenArg(bool open, float intervalTime, float intensity, float existTotalTime);
    void SetSplashArg(bool open, int splashCount);
    void SetWindArg(bool open, float beginSpeed, float maxSpeed, float intervalTime, float totalExistTime);
    void SetFloorWaterStrengthArg(bool open, float maxWaterStrength, float colorIntensity);
    void RegisterLightSoundFunc(engine::lua::LuaFunction f) { m_playLightSound = std::move(f); }
    void CreateRainCamera(float fieldOfView, float nearClipPlane, float farClipPlane, float height, float rotationX,
                          float rotationY, float rotationZ);
    void AddTileMapMat(const std::string& texName, std::shared_ptr<engine::Material> material);
    void RemoveTileMapMat(const std::string& texName);

    eRainRunState runState() const { return static_cast<eRainRunState>(m_state); }
    const RainInfo& rain() const { return m_rain; }
    const SplashInfo& splash() const { return m_splash; }
    const TileMapInfo& tileMap() const { return m_tileMap; }
    const LightInfo& light() const { return m_light; }

    void OnDestroy() override;

protected:
    void Build(WWWLoader& loader) override;
    void DestroyAll() override;
    void RunSetUp() override;
    void RunUpdate(float dt) override;
    void RunRelease(float dt) override;

private:
    void RestoreFloorShaders();
    void SetStrengthOnAll();
    void WetFloor();
    void Lightning(float dt);

    RainInfo m_rain;
    SplashInfo m_splash;
    LightInfo m_light;
    TileMapInfo m_tileMap;
    engine::lua::LuaFunction m_playLightSound;
    static inline engine::Ref<engine::SceneObject> sObject;
};
