#pragma once
// Snowfall on request of the Lua game: sheets drawn by a camera Lua makes first, patches of lying
// snow that change now and then, and gusts. A component on "GlobaSnowManagerObject", kept across
// scenes, stepping in its own Update.
//
//   SnowManager* s = SnowManager::GetInstance();
//   s->CreateSnowCamera(30, 5, 60, 0, 30, 0, 0);  // without it the snow ends as soon as it is set up
//   s->OpenSnow();
//
// Main thread only.
#include "world/weather_base.h"

enum class eSnowRunState : int { None = 0, Load = 2, Update = 3, Release = 4 };

struct SnowInfo : WeatherSheets {
    SnowInfo() {
        speed = 10;
        startHeight = 15;
        hideHeight = -20;
    }
};
struct GroundSnowInfo : WeatherPatches {
    float intervalChangeMesh = 10;
};

class SnowManager : public WeatherBase {
public:
    static constexpr const char* kObjectName = "GlobaSnowManagerObject";
    static constexpr engine::Vector3 SNOW_CAMERA_POS{-4000, 0, 0};
    static constexpr float SNOW_MESH_HEIGHT = 15;
    static constexpr float SNOW_OFFSET = 35;

    SnowManager();
    static SnowManager* GetInstance();
    static engine::SceneObject* GlobaSnowManagerObject() { return sObject.Get(); }

    void OpenSnow();
    void CloseSnow();
    static void ForceCloseSnow();
    void SetSnowArg(int groupChildCount, float speed);
    void SetGroundSnowArg(bool open, int groundSnowCount);
    void SetWindArg(bool open, float maxSpeed, float intervalTime, float totalExistTime);
    void CreateSnowCamera(float fieldOfView, float nearClipPlane, float farClipPlane, float height, float rotationX,
                          float rotationY, float rotationZ);

    eSnowRunState runState() const { return static_cast<eSnowRunState>(m_state); }
    const SnowInfo& snow() const { return m_snow; }
    const GroundSnowInfo& groundSnow() const { return m_groundSnow; }

    void OnDestroy() override;

protected:
    void Build(WWWLoader& loader) override;
    void DestroyAll() override { DestroySheetsAndPatches(m_snow, m_groundSnow); }
    void RunSetUp() override;
    void RunUpdate(float dt) override;
    void RunRelease(float dt) override;

private:
    float Slant() const;

    SnowInfo m_snow;
    GroundSnowInfo m_groundSnow;
    static inline engine::Ref<engine::SceneObject> sObject;
};
