#pragma once
// The scene's wet weather: switches the wet and ripple shader keywords, publishes the wet and
// ripple globals, blends the scene's main light between its dry and rain values when the wanted
// weather (GlobalSettings::WetSetting) changes, and flashes that light for thunder while it rains.
// Placed in scenes and templates ("WetEffectSetting"); runs in its own Update.
#include <memory>

#include "engine/animation_curve.h"
#include "engine/assets/asset_types.h"
#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"

class WetEffectSetting : public engine::Component {
public:
    enum class WeatherState { Normal = 0, Rainy = 1, TransitionToRainy = 2, TransitionToNormal = 3 };

    // The component made last, while it lives; null otherwise.
    static WetEffectSetting* Instance();

    std::shared_ptr<engine::Texture> wetBumpTex;
    engine::Vector4 wetBumpTillingOffset1{0.52f, 0.15f, 0.12f, 0.13f};
    engine::Vector4 wetBumpTillingOffset2{0.23f, 0.21f, -0.13f, -0.12f};
    float wetFactor = 0.2f;
    int defaultRippleEffectIndex = 0;
    bool defaultWetEffectEnabled = false;
    bool defaultRippleEffectEnabled = false;
    std::shared_ptr<engine::Texture> rippleTex;
    std::shared_ptr<engine::Texture> rippleTex2;
    engine::Vector4 rippleTillingOffset{40, 40, 0, 0};
    float rippleSpeed = 30;
    float rippleStrength = 0.4f;
    engine::Vector4 rippleTillingOffset2{40, 40, 0, 0};
    float rippleSpeed2 = 30;
    float rippleStrength2 = 0.4f;
    engine::Color specularColor{1, 1, 1, 1};
    float thunderInterval = 8;
    float thunderOffset = 3;
    // The light multiplier over the seconds of one flash; no keys, no thunder.
    engine::AnimationCurve lightCurve;
    float maxThunderMultiplier = 5;
    // The light's ceiling during a flash; twice this counts as a broken light.
    float maxLightIntensity = 30;
    engine::Ref<engine::Light> _mainLight;
    // The light while it rains; an intensity of 0 or less keeps the dry intensity.
    float lightIntensity = 0;
    engine::Color lightColor{0, 0, 0, 0};
    float transitionDuration = 0.8f;
    float switchCooldown = 0.2f;

    // The effect index is clamped to 0..1. Without forceUpdate, values equal to the current ones
    // change nothing; otherwise they are stored, the keywords applied and the globals published.
    void SetWetEffectState(bool wetEnabled, bool rippleEnabled, int effectIndex, bool forceUpdate);
    void OpenWetEffectState();
    void CloseWetEffectState();
    void OpenRippleEffectState();
    void CloseRippleEffectState();
    void OpenWetEffect() { OpenWetEffectState(); }
    void CloseWeteffect() { CloseWetEffectState(); }
    void SetWetEffectIndex(int effectIndex);
    // At once (immediate) or, through the wanted weather, by an ordinary transition next frame.
    void ForceSetWeatherState(bool isRainy, bool immediate);
    bool IsRainy() const;
    bool IsTransitioning() const { return _isTransitioning; }
    void OpenThunder();
    void CloseThunder();

    std::shared_ptr<engine::Texture> GetCurrentRippleTex() const;
    float GetCurrentRippleSpeed() const;
    float GetCurrentRippleStrength() const;
    engine::Vector4 GetCurrentRippleTillingOffset() const;

    WeatherState currentWeatherState() const { return _currentWeatherState; }
    WeatherState targetWeatherState() const { return _targetWeatherState; }
    bool wetFlag() const { return wetFlag_; }
    bool wetEffectEnabled() const { return _wetEffectEnabled; }
    bool rippleEffectEnabled() const { return _rippleEffectEnabled; }
    int currentRippleEffectIndex() const { return _currentRippleEffectIndex; }
    bool thunderOn() const { return _thunderFlag; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    void ResetStartValues();
    void ReadLight();
    void ApplyWetEffectKeywords(bool apply);
    void UpdateWetEffect();
    void CheckLight();
    void ResetToSafeState(float badIntensity);
    void StartTransition(bool toRain);
    void StepTransition();
    void StepThunder();
    float SafeBaseIntensity() const;
    bool FlashUnderWay(double now) const;
    float RainIntensity() const { return lightIntensity > 0 ? lightIntensity : _orgLightIntensity; }

    float _orgLightIntensity = 0;
    engine::Color _orgLightColor{};
    float _currentLightIntensity = 0;
    engine::Color _currentLightColor{};
    float _targetLightIntensity = 0;
    engine::Color _targetLightColor{};
    bool _thunderFlag = false;
    float _thunderTime = 0;
    double _thunderNextTime = 0;
    double _thunderStartTime = 0;
    float _baseThunderIntensity = 0;
    bool wetFlag_ = false;
    bool _isTransitioning = false;
    float _transitionTimer = 0;
    // So that the first switch of a run is never held back by the cooldown.
    double _lastSwitchTime = -1e30;
    int _currentRippleEffectIndex = 0;
    bool _wetEffectEnabled = false;
    bool _rippleEffectEnabled = false;
    WeatherState _currentWeatherState = WeatherState::Normal;
    WeatherState _targetWeatherState = WeatherState::Normal;
};
