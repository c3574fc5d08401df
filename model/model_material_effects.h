#pragma once
// Material effects of a model, all working on the model's copied materials (ModelObject's
// material scheme):
//   FlashObject            a colour swing between two colours on the real-time clock;
//   BlinkObject            an "_intensity" rise and fall over a short duration;
//   BlinkObjectRimLight    a rim-light swap whose colour fades in, swings and fades out;
//   BlinkObjectCustomFrame "_intensity" driven by a key-frame list shared by all models;
//   FadeOutObject          an alpha fade with an end callback;
//   DynamicDisslove        dissolve materials installed from a bundle, stepped to an end value.
// The blink and rim-light objects are plain objects stepped by the model's update; the custom-frame
// blink is a component stepped by the model; flash, fade and dissolve are components the engine
// steps while enabled. End callbacks run once, closing calls none. Main thread only.
#include <memory>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "foundation/object_pool.h"

class ModelObject;

class FlashObject : public engine::Component {
public:
    float frequency = 2.0f;
    engine::Color dstColor{1, 0, 0, 1};
    engine::Color srcColor{1, 1, 1, 1};
    engine::Color rawColor{1, 1, 1, 1};
    Systool::PooledRef<ModelObject> modelData;

    void SetArg(ModelObject* model, engine::Color src, engine::Color dst, float freq);
    void SetEnable(bool enable);

protected:
    void Update() override;

private:
    bool _FirstHasColor();
};

class BlinkObject {
public:
    bool enabled = false;
    float duration = 0.3f;
    float accuTime = 0.0f;
    float fromIntensity = 1.0f;
    float toIntensity = 6.0f;
    Systool::PooledRef<ModelObject> modelData;

    void SetArg(ModelObject* model, float dur, float from, float to);
    void SetEnable(bool enable);
    void Update();
    // The step its owning model runs each frame.
    void Update(ModelObject& owner);
    // Disabled and the model forgotten, as the model's reset leaves it.
    void Clear();

private:
    void _Write(float intensity);
    void _Advance();
};

class BlinkObjectRimLight {
public:
    static constexpr const char* kShaderName = "Z9/ModelEffect/RimLight";
    // Looked up once, on first use (the registry's default shader when it is missing).
    static const std::shared_ptr<engine::Shader>& sh();

    bool enabled = false;
    float duration = 0.3f;
    float accuTime = 0.0f;
    float speed = 0.0f;
    float rimPower = 1.0f;
    engine::Color srcColor{0, 0, 0, 1};
    engine::Color dstColor{1, 0.92156863f, 0.015686275f, 1};
    Systool::PooledRef<ModelObject> modelData;

    void SetArg(float dur, ModelObject* model, engine::Color src, engine::Color dst, float power);
    void SetEnable(bool enable);
    void Update();
    void Clear();
    // The colour of the rim at time t into the blink.
    engine::Color ColorAt(float t) const;
};

class BlinkObjectCustomFrame : public engine::Component {
public:
    int curFrame = 0;
    int curIndex = 0;
    int nextFrame = 0;
    float nextIntensity = 0.0f;
    float curDeltaIntensity = 0.0f;
    float curIntensity = 1.0f;
    Systool::PooledRef<ModelObject> modelData;

    // Shared by all models; refused lists leave the previous one.
    static void SetCustomeFrameList(const std::vector<int>* frameList, const std::vector<float>* intensityList);
    static void ClearCustomeFrameList();
    static bool HasFrameList() { return hasInit; }

    void SetArg(ModelObject* model);
    void SetEnable(bool enable);
    // One step; the model calls it once per frame.
    void Step();

private:
    void MoveToNextIndex();
    void _Write(float intensity);

    static inline std::vector<int> frameList;
    static inline std::vector<float> frameToIntensityList;
    static inline int frameCount = 0;
    static inline bool hasInit = false;
};

class FadeOutObject : public engine::Component {
public:
    float mBeginAlpha = 1.0f;
    float mEndAlpha = 1.0f;
    float mDuration = 2.0f;
    engine::lua::LuaFunction mCallBack;
    float mCurAlpha = 1.0f;
    float mCurDuration = 0.0f;
    bool mOpened = false;
    Systool::PooledRef<ModelObject> mModel;

    void SetArg(ModelObject* model, float beginAlpha, float endAlpha, float duration,
                const engine::lua::LuaFunction& callBack);

protected:
    void Update() override;
    void OnDisable() override { Clear(); }
    void OnDestroy() override { Clear(); }

private:
    void Clear();
};

class DynamicDisslove : public engine::Component {
public:
    Systool::PooledRef<ModelObject> modelData;
    engine::lua::LuaFunction luaCallback;
    bool bigEndFlag = false;
    float dissloveSpeed = 0.0f;
    float curDisslove = 0.0f;
    float endDisslove = 0.0f;

    // False (the component disabled) when the dissolve material does not load.
    bool SetArg(ModelObject* model, float speed, float startValue, float endValue, engine::Vector4 zeroPos,
                const std::string& matBundlePath, const engine::lua::LuaFunction& callBack);
    bool IsFinished() const { return bigEndFlag ? curDisslove > endDisslove : curDisslove < endDisslove; }

protected:
    void Update() override;
    void OnDisable() override { Clear(); }
    void OnDestroy() override { Clear(); }

private:
    void Clear();
};

// Calls an end callback once and lets it go, whatever the callback does to the model.
void CallEndCallBack(engine::lua::LuaFunction& callBack, const char* what);

// Lets templates and Lua name the effect components; the composition root calls it at start-up.
void RegisterModelMaterialEffectComponents();
