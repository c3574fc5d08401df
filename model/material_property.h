#pragma once
// Shader property animation on scene objects:
//   DissolveTime_Birth / DissolveTime_Decease drive "_Amount" of the object's skinned-mesh
//     material from 1 down to 0 (birth) or from 0 up to 1 (decease), then remove themselves;
//   WaveFadeObject puts a model on the wave shader and fades its colour alpha out over a
//     duration, then restores the model's normal materials and calls back once;
//   PropertyManager gives matching children of a named object their own random shader value.
// Main thread only.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "foundation/singleton.h"

class ModelObject;

class DissolveTime_Birth : public engine::Component {
public:
    static constexpr float kRate = 0.5f;  // per second at speed 1: two seconds from 1 to 0

    float m_fDestruktionSpeed = 1.0f;
    std::shared_ptr<engine::Material> m_Mat;
    float m_fTime = 1.0f;

protected:
    void Start() override;
    void Update() override;
};

class DissolveTime_Decease : public engine::Component {
public:
    static constexpr float kRate = 0.75f;  // per second at speed 1: 4/3 seconds from 0 to 1

    float m_fDestruktionSpeed = 1.0f;
    std::shared_ptr<engine::Material> m_Mat;
    float m_fTime = 0.0f;

protected:
    void Start() override;
    void Update() override;
};

class WaveFadeObject : public engine::Component {
public:
    static constexpr const char* kShaderName = "Z9/ModelEffect/ModelWave";
    static int _WavePowerId();
    static int _WaveFreqId();

    WaveFadeObject();

    // Starts (or restarts) the fade. A restart begins again at alpha 1 with the new duration and
    // callback, releasing the old callback uncalled; the wave values of the first start stay.
    // The component holds the model weakly, with its rent serial: a model that is released (its
    // record perhaps rented again by another entity) ends the fade.
    void SetArg(ModelObject* model, float wavePower, float waveFreq, float duration,
                const engine::lua::LuaFunction& callBack);

    engine::lua::LuaFunction mCallBack;
    float mDuration = 2.0f;
    float mDeltaAlpha = 0.5f;
    float mCurAlpha = 1.0f;
    float mCurDuration = 0.0f;
    bool mOpened = false;
    Systool::PooledRef<ModelObject> mModel;
    std::shared_ptr<engine::Shader> sh;

protected:
    void Update() override;
    void OnDisable() override { Clear(); }
    void OnDestroy() override { Clear(); }

private:
    void Clear();
};

class PropertyManager : public Singleton<PropertyManager> {
public:
    PropertyManager();

    // Each direct child of the first active object named parent_node whose mesh renderer has
    // exactly one shared material, named material_name, gets its own value of property_name,
    // drawn from random_range_min to random_range_max, in its renderer's property block.
    void RandomProperty(const std::string& parent_node, const std::string& material_name,
                        const std::string& property_name, float random_range_min, float random_range_max);

    // For repeatable runs.
    void Seed(std::uint32_t seed) { mRandom.seed(seed); }

private:
    std::mt19937 mRandom;
};

// Lets templates name the dissolve and fade components; the composition root calls it at start-up.
void RegisterMaterialPropertyComponents();
