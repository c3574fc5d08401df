/*
 * Drives rainy weather through shader keywords and globals, a blend of the main light between its
 * own and its rain values, and thunder flashes that follow a curve on the same light. OnEnable
 * saves the light and OnDisable puts it back. Each Update checks the light, compares the wanted
 * weather in GlobalSettings with wetFlag_, advances the blend and then, in rain, the thunder.
 * Blend and flash both write the light, so the blend holds back its writes while a flash is under
 * way.
 */
#include "screenfx/wet_effect_setting.h"

#include <algorithm>
#include <cmath>

#include "engine/clone.h"
#include "engine/debug.h"
#include "engine/random.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "screenfx/global_settings.h"

using engine::Color;
using engine::Shader;

namespace {

engine::Ref<WetEffectSetting>& TheInstance() {
    static engine::Ref<WetEffectSetting> instance;
    return instance;
}

// Does not clamp s, so the caller must keep it within 0 to 1. With 0.2 and 0.6, an s of 0.5 gives
// 0.4.
Color Lerp(Color a, Color b, float s) {
    return {a.r + (b.r - a.r) * s, a.g + (b.g - a.g) * s, a.b + (b.b - a.b) * s, a.a + (b.a - a.a) * s};
}

}  // namespace

WetEffectSetting* WetEffectSetting::Instance() { return TheInstance().Get(); }

void WetEffectSetting::ResetStartValues() {
    // wetFlag_ is the weather last acted on and _wetEffectEnabled the surface look; they start
    // equal but part while rain fades out.
    wetFlag_ = _wetEffectEnabled = defaultWetEffectEnabled;
    _rippleEffectEnabled = defaultRippleEffectEnabled;
    _currentWeatherState = _targetWeatherState = defaultWetEffectEnabled ? WeatherState::Rainy : WeatherState::Normal;
    _currentRippleEffectIndex = std::clamp(defaultRippleEffectIndex, 0, 1);
}

void WetEffectSetting::Awake() {
    ResetStartValues();
    // The component that woke last becomes the instance, replacing any earlier one.
    TheInstance() = this;
}

void WetEffectSetting::OnEnable() {
    // Has to come first: ReadLight picks its targets by wetFlag_, and the keywords follow the
    // flags set here. Enabling again therefore returns to the default weather, not to the one
    // before disabling.
    ResetStartValues();
    ReadLight();
    ApplyWetEffectKeywords(true);
    UpdateWetEffect();
    OpenThunder();
}

void WetEffectSetting::OnDisable() {
    // Without this the rain's light would stay behind, and the next OnEnable would save it as the
    // original.
    if (engine::Light* light = _mainLight.Get(); light != nullptr && _orgLightIntensity > 0) {
        light->SetIntensity(_orgLightIntensity);
        light->SetColor(_orgLightColor);
    }
    // Switches both keywords off whatever the flags say, and leaves the flags alone.
    ApplyWetEffectKeywords(false);
    CloseThunder();
}

void WetEffectSetting::OnDestroy() {
    // An older component being destroyed must not unregister a newer one that has taken its place.
    if (TheInstance().Get() == this) TheInstance() = nullptr;
}

// Takes whatever the light shows now as its original state, so it must run only while the light
// carries its own values.
void WetEffectSetting::ReadLight() {
    engine::Light* light = _mainLight.Get();
    if (light == nullptr) return;
    _orgLightIntensity = light->intensity();
    _orgLightColor = light->color();
    _currentLightIntensity = _orgLightIntensity;
    _currentLightColor = _orgLightColor;
    if (wetFlag_) {
        _targetLightIntensity = RainIntensity();
        _targetLightColor = lightColor;
    } else {
        _targetLightIntensity = _orgLightIntensity;
        _targetLightColor = _orgLightColor;
    }
}

// ---- keywords and globals ----

void WetEffectSetting::ApplyWetEffectKeywords(bool apply) {
    // Ripples draw their own wet look: the two never show together.
    const bool ripple = apply && _rippleEffectEnabled;
    // With both flags set only RIPPLE_ON is active. The wet flag is kept, so closing the ripples
    // brings WET_ON back.
    const bool wet = apply && _wetEffectEnabled && !_rippleEffectEnabled;
    if (ripple) Shader::EnableKeyword("RIPPLE_ON"); else Shader::DisableKeyword("RIPPLE_ON");
    if (wet) Shader::EnableKeyword("WET_ON"); else Shader::DisableKeyword("WET_ON");
}

// Shaders see a changed field only once this has run again; setting the field alone has no effect
// on them.
void WetEffectSetting::UpdateWetEffect() {
    Shader::SetGlobalTexture("_WetBumpTex", wetBumpTex);
    Shader::SetGlobalVector("_WetBumpTilingOffset1", wetBumpTillingOffset1);
    Shader::SetGlobalVector("_WetBumpTilingOffset2", wetBumpTillingOffset2);
    Shader::SetGlobalFloat("_WetFactor", wetFactor);
    Shader::SetGlobalTexture("_RippleTex", GetCurrentRippleTex());
    Shader::SetGlobalFloat("_RippleSpeed", GetCurrentRippleSpeed());
    Shader::SetGlobalFloat("_RippleStrength", GetCurrentRippleStrength());
    Shader::SetGlobalVector("_RippleTillingOffset", GetCurrentRippleTillingOffset());
    Shader::SetGlobalColor("_SpecColor", specularColor);
}

void WetEffectSetting::SetWetEffectState(bool wetEnabled, bool rippleEnabled, int effectIndex, bool forceUpdate) {
    // Clamped before the comparison, so an index of 5 counts as 1 and causes no update when 1 is
    // already current.
    effectIndex = std::clamp(effectIndex, 0, 1);
    if (!forceUpdate && wetEnabled == _wetEffectEnabled && rippleEnabled == _rippleEffectEnabled &&
        effectIndex == _currentRippleEffectIndex)
        return;
    _wetEffectEnabled = wetEnabled;
    _rippleEffectEnabled = rippleEnabled;
    _currentRippleEffectIndex = effectIndex;
    ApplyWetEffectKeywords(true);
    UpdateWetEffect();
}

void WetEffectSetting::OpenWetEffectState() {
    // The set follows the ripple flag, 1 with ripples and 0 without, and so replaces an index
    // chosen through SetWetEffectIndex.
    SetWetEffectState(true, _rippleEffectEnabled, _rippleEffectEnabled ? 1 : 0, false);
}
void WetEffectSetting::CloseWetEffectState() {
    SetWetEffectState(false, _rippleEffectEnabled, _rippleEffectEnabled ? 1 : 0, false);
}
void WetEffectSetting::OpenRippleEffectState() { SetWetEffectState(_wetEffectEnabled, true, 1, false); }
void WetEffectSetting::CloseRippleEffectState() { SetWetEffectState(_wetEffectEnabled, false, 0, false); }

void WetEffectSetting::SetWetEffectIndex(int effectIndex) {
    effectIndex = std::clamp(effectIndex, 0, 1);
    if (effectIndex == _currentRippleEffectIndex) return;
    _currentRippleEffectIndex = effectIndex;
    // The keywords do not depend on the index, so refreshing the globals is enough.
    UpdateWetEffect();
}

std::shared_ptr<engine::Texture> WetEffectSetting::GetCurrentRippleTex() const {
    const auto& mine = _currentRippleEffectIndex == 0 ? rippleTex : rippleTex2;
    // Falls back to the other set's texture and is null only when both are missing. Speed,
    // strength and tiling still come from the chosen set.
    return mine ? mine : (_currentRippleEffectIndex == 0 ? rippleTex2 : rippleTex);
}
float WetEffectSetting::GetCurrentRippleSpeed() const { return _currentRippleEffectIndex == 0 ? rippleSpeed : rippleSpeed2; }
float WetEffectSetting::GetCurrentRippleStrength() const {
    return _currentRippleEffectIndex == 0 ? rippleStrength : rippleStrength2;
}
engine::Vector4 WetEffectSetting::GetCurrentRippleTillingOffset() const {
    return _currentRippleEffectIndex == 0 ? rippleTillingOffset : rippleTillingOffset2;
}

// ---- weather ----

bool WetEffectSetting::IsRainy() const {
    // Fading out counts as not rainy, although the surfaces stay wet until that fade ends.
    return _currentWeatherState == WeatherState::Rainy || _currentWeatherState == WeatherState::TransitionToRainy;
}

void WetEffectSetting::ForceSetWeatherState(bool isRainy, bool immediate) {
    if (immediate) {
        // Brought in line with the request, so Update sees no difference and starts no blend on
        // top of the immediate change.
        wetFlag_ = isRainy;
        _isTransitioning = false;
        engine::Light* light = _mainLight.Get();
        if (isRainy) {
            OpenWetEffectState();
            _currentWeatherState = _targetWeatherState = WeatherState::Rainy;
            if (light != nullptr) {
                light->SetIntensity(RainIntensity());
                light->SetColor(lightColor);
            }
        } else {
            CloseWetEffectState();
            _currentWeatherState = _targetWeatherState = WeatherState::Normal;
            if (light != nullptr) {
                light->SetIntensity(_orgLightIntensity);
                light->SetColor(_orgLightColor);
            }
        }
        if (light != nullptr) {
            // These are the base for the flashes and have to match what was just set.
            _currentLightIntensity = light->intensity();
            _currentLightColor = light->color();
        }
    }
    // Written in both modes. Without immediate it is the whole request, which Update picks up and
    // blends; with it, an old value here would make Update switch the weather back.
    GlobalSettings::instance().WetSetting = isRainy;
}

void WetEffectSetting::Update() {
    CheckLight();
    const double now = engine::Time::time();
    const bool wanted = GlobalSettings::instance().WetSetting;
    // A change during the cooldown is delayed, not lost, as the comparison repeats each frame.
    // With a cooldown of 2 and a switch at 10, a change at 11 starts with the first frame at 12 or
    // later; if it is taken back before then, nothing happens.
    if (wanted != wetFlag_ && now - _lastSwitchTime >= switchCooldown) {
        _lastSwitchTime = now;
        StartTransition(wanted);
        wetFlag_ = wanted;
    }
    StepTransition();
    // After StepTransition, so that a flash builds on this frame's blended intensity and has the
    // last word on the light.
    if (wetFlag_) StepThunder();
}

void WetEffectSetting::StartTransition(bool toRain) {
    engine::Light* light = _mainLight.Get();
    if (light == nullptr) return;
    if (!_isTransitioning) {
        _currentLightIntensity = light->intensity();
        _currentLightColor = light->color();
    }
    if (toRain) {
        _targetWeatherState = WeatherState::TransitionToRainy;
        _targetLightIntensity = RainIntensity();
        _targetLightColor = lightColor;
        // Surfaces turn wet as the rain begins, but dry only when the opposite blend has finished,
        // in StepTransition.
        OpenWetEffectState();
    } else {
        _targetWeatherState = WeatherState::TransitionToNormal;
        _targetLightIntensity = _orgLightIntensity;
        _targetLightColor = _orgLightColor;
    }
    _transitionTimer = 0;
    _isTransitioning = true;
    _currentWeatherState = _targetWeatherState;
}

bool WetEffectSetting::FlashUnderWay(double now) const {
    // A next time of 0 means no flash has been scheduled yet. The end is exclusive: a start of 20
    // and a length of 1.5 cover 20 up to just below 21.5.
    return _thunderFlag && _thunderNextTime != 0 && now >= _thunderStartTime && now < _thunderStartTime + _thunderTime;
}

void WetEffectSetting::StepTransition() {
    engine::Light* light = _mainLight.Get();
    if (!_isTransitioning || light == nullptr) return;
    _transitionTimer += static_cast<float>(engine::Time::deltaTime());
    // A duration of 0 or less finishes in a single step and avoids the division.
    float t = transitionDuration > 0 ? _transitionTimer / transitionDuration : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    // Smoothstep, slow at both ends: t = 0.25 gives 0.0625 * 2.5 = 0.15625, so a blend from 1.0 to
    // 0.6 stands at 0.9375.
    const float s = std::clamp(t * t * (3.0f - 2.0f * t), 0.0f, 1.0f);
    const float intensity = _currentLightIntensity + (_targetLightIntensity - _currentLightIntensity) * s;
    const Color color = Lerp(_currentLightColor, _targetLightColor, s);
    if (!FlashUnderWay(engine::Time::time())) {
        light->SetIntensity(intensity);
        light->SetColor(color);
    }
    // Stored even when the light was not written, so a flash during the blend scales the intensity
    // the light would have without it.
    _baseThunderIntensity = intensity;
    if (t >= 1.0f) {
        _isTransitioning = false;
        _currentLightIntensity = _targetLightIntensity;
        _currentLightColor = _targetLightColor;
        if (_currentWeatherState == WeatherState::TransitionToNormal) {
            _currentWeatherState = WeatherState::Normal;
            CloseWetEffectState();
        } else if (_currentWeatherState == WeatherState::TransitionToRainy) {
            _currentWeatherState = WeatherState::Rainy;
        }
    }
}

// ---- thunder ----

void WetEffectSetting::OpenThunder() {
    _thunderFlag = lightCurve.length() > 0;
    // The last key's time is the length of a flash. A curve without keys turns thunder off, and
    // back() must not be called on it.
    _thunderTime = _thunderFlag ? lightCurve.keys().back().time : 0.0f;
}

void WetEffectSetting::CloseThunder() {
    _thunderFlag = false;
    // Zero makes the first StepThunder after reopening flash at once.
    _thunderNextTime = 0;
    _thunderStartTime = 0;
}

float WetEffectSetting::SafeBaseIntensity() const {
    float v = _isTransitioning ? _baseThunderIntensity : _currentLightIntensity;
    // Written as a negation so that NaN fails it too; infinity is caught by the second test.
    if (!(v > 0) || !std::isfinite(v)) v = _orgLightIntensity > 0 ? _orgLightIntensity : 1.0f;
    // The cap of half the maximum leaves room for the flash: a maximum of 8 allows 0.1 to 4. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow.
    return std::clamp(v, 0.1f, std::max(0.1f, maxLightIntensity * 0.5f));
}

void WetEffectSetting::StepThunder() {
    engine::Light* light = _mainLight.Get();
    if (!_thunderFlag || light == nullptr) return;
    const float base = SafeBaseIntensity();
    const double now = engine::Time::time();
    if (_thunderNextTime == 0) _thunderNextTime = now;
    if (now < _thunderNextTime) return;
    // Happens once per flash, on its first frame, and takes the planned time instead of the
    // current one. Planned for 30 and reached at 30.02, the curve is read at 0.02.
    if (_thunderNextTime > _thunderStartTime) _thunderStartTime = _thunderNextTime;
    const double elapsed = now - _thunderStartTime;
    if (elapsed <= _thunderTime) {
        const float m = std::clamp(lightCurve.Evaluate(static_cast<float>(elapsed)), 0.0f, maxThunderMultiplier);
        light->SetIntensity(std::clamp(base * m, 0.0f, maxLightIntensity));
        return;
    }
    // During a blend StepTransition writes the light itself, so it is restored here only when none
    // is running.
    if (!_isTransitioning) {
        light->SetIntensity(base);
        light->SetColor(_currentLightColor);
    }
    // Counted from the frame that ends the flash: an interval of 10 and an offset of 5 give a
    // pause of 10 to 15 seconds.
    _thunderNextTime = now + thunderInterval + engine::Random::Range(0.0f, thunderOffset);
}

// ---- the light check ----

void WetEffectSetting::CheckLight() {
    engine::Light* light = _mainLight.Get();
    if (light == nullptr) return;
    const float v = light->intensity();
    // Flashes are capped at the maximum, so they stay well below this limit: with a maximum of 8,
    // only values above 16 or non-finite ones cause a reset.
    if (!std::isfinite(v) || v > 2 * maxLightIntensity) ResetToSafeState(v);
}

void WetEffectSetting::ResetToSafeState(float badIntensity) {
    engine::Debug::LogWarning(Format("检测到光照异常值: {0}，正在重置到安全状态", badIntensity));
    _isTransitioning = false;
    CloseThunder();
    engine::Light* light = _mainLight.Get();
    // Uses the light without a null test, relying on CheckLight having found one. The saved values
    // must be written before ReadLight runs, or it would save the bad intensity as the original.
    light->SetIntensity(_orgLightIntensity);
    light->SetColor(_orgLightColor);
    _currentLightIntensity = _orgLightIntensity;
    _currentLightColor = _orgLightColor;
    ReadLight();
    if (wetFlag_) OpenThunder();
}

// Copies the settings only; flags, timers and saved light values are set up by the clone's own
// Awake and OnEnable. A new setting has to be added here, or clones will keep its default.
void WetEffectSetting::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const WetEffectSetting&>(original);
    wetBumpTex = o.wetBumpTex;
    wetBumpTillingOffset1 = o.wetBumpTillingOffset1;
    wetBumpTillingOffset2 = o.wetBumpTillingOffset2;
    wetFactor = o.wetFactor;
    defaultRippleEffectIndex = o.defaultRippleEffectIndex;
    defaultWetEffectEnabled = o.defaultWetEffectEnabled;
    defaultRippleEffectEnabled = o.defaultRippleEffectEnabled;
    rippleTex = o.rippleTex;
    rippleTex2 = o.rippleTex2;
    rippleTillingOffset = o.rippleTillingOffset;
    rippleSpeed = o.rippleSpeed;
    rippleStrength = o.rippleStrength;
    rippleTillingOffset2 = o.rippleTillingOffset2;
    rippleSpeed2 = o.rippleSpeed2;
    rippleStrength2 = o.rippleStrength2;
    specularColor = o.specularColor;
    thunderInterval = o.thunderInterval;
    thunderOffset = o.thunderOffset;
    lightCurve = o.lightCurve;
    maxThunderMultiplier = o.maxThunderMultiplier;
    maxLightIntensity = o.maxLightIntensity;
    // Goes through the clone map, so that a light cloned together with this component is replaced
    // by its own copy.
    _mainLight = map.Map(o._mainLight.Get());
    lightIntensity = o.lightIntensity;
    lightColor = o.lightColor;
    transitionDuration = o.transitionDuration;
    switchCooldown = o.switchCooldown;
}
