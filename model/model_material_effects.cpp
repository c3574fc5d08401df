/*
 * Animates a model's look by writing shader properties, mostly on its copied materials. An opening
 * call on ModelObject checks the renderers, finds or creates the effect object, passes it the
 * arguments through SetArg and gets it running. Each later step turns elapsed time or a frame
 * count into a value and writes it to the whole material list. Effects hold the model through a
 * pooled reference that can stop resolving, so the steps check it before writing. Effects on one
 * model share its materials, so two that write the same property overwrite each other. The burn
 * goes through a renderer property block instead.
 */
#include "model/model_material_effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "engine/assets/component_registry.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "model/material_property.h"
#include "model/model_object.h"
#include "resources/shader_manager.h"
#include "resources/sync_res_loader.h"

namespace {

// Ids are resolved once here, so the writes made in every frame pass an int instead of looking a
// name up.
const int kColorId = ShaderManager::ColorId;
const int kIntensityId = ShaderManager::IntensityId;
const int kRimColorId = ShaderManager::RimColorId;
const int kRimPowerId = engine::Shader::PropertyToID("_RimPower");
const int kDissloveId = ShaderManager::DissloveId;
const int kZeroPosId = ShaderManager::ZeroPosId;
const int kDissolveThresholdId = engine::Shader::PropertyToID("_DissolveThreshold");

engine::Color Blend(engine::Color a, engine::Color c, float k) {
    return {a.r + (c.r - a.r) * k, a.g + (c.g - a.g) * k, a.b + (c.b - a.b) * k, a.a + (c.a - a.a) * k};
}

// Two clocks are in use. The blink and the rim light step by the unscaled one and keep their pace
// when the time scale changes; the fade and the burn step by the scaled one and slow down with it.
float Unscaled() { return static_cast<float>(engine::Time::unscaledDeltaTime()); }
float Scaled() { return static_cast<float>(engine::Time::deltaTime()); }

// The first material answers for the whole list. An empty list or a null first entry counts as not
// having the property, which keeps the effect from starting.
bool FirstHas(const ModelObject::MaterialList& mats, int id) {
    return !mats.empty() && mats[0] && mats[0]->HasProperty(id);
}

void SetOnAll(const ModelObject::MaterialList& mats, int id, float value) {
    for (const auto& m : mats)
        if (m) m->SetFloat(id, value);
}

// Flashes of one frequency share one angle in a frame, and blinks started together share their
// elapsed time: the last sine is kept so a crowd of them pays for it once.
float FlashPhase(double angle) {
    // NaN compares unequal to everything, itself included, so the first call always computes and
    // no separate "filled" flag is needed.
    static double lastAngle = std::numeric_limits<double>::quiet_NaN();
    static float lastPhase = 0.0f;
    if (angle != lastAngle) {
        lastAngle = angle;
        // Maps the sine's -1..1 onto 0..1: angle 0 gives 0.5, half of pi gives 1. The narrowing to
        // float comes after the sine, because the angle grows with the running time and a float
        // would lose the small steps between frames.
        lastPhase = std::clamp(static_cast<float>(std::sin(angle)) * 0.5f + 0.5f, 0.0f, 1.0f);
    }
    return lastPhase;
}

// The seconds are used as radians and the negative half of the sine is cut to 0. At 0.3 s the
// result is about 0.296, so a blink from 1 to 6 stands near 2.48.
float BlinkRise(float elapsed) {
    static float lastElapsed = std::numeric_limits<float>::quiet_NaN();
    static float lastRise = 0.0f;
    if (elapsed != lastElapsed) {
        lastElapsed = elapsed;
        lastRise = std::clamp(std::sin(elapsed), 0.0f, 1.0f);
    }
    return lastRise;
}

}  // namespace

void CallEndCallBack(engine::lua::LuaFunction& callBack, const char* what) {
    // Taken out first: the callback may start the next effect or release the model.
    engine::lua::LuaFunction f = std::move(callBack);
    // Reset by hand because a move does not promise to leave its source empty, and the caller's
    // field must not offer the same function twice.
    callBack = {};
    if (!f.IsAlive()) return;
    GuardCall([&] { f(); }, "{0} end callback failed: {1}", what);
    f.Dispose();
}

// ---- FlashObject ----

bool FlashObject::_FirstHasColor() {
    std::shared_ptr<ModelObject> model = modelData.Lock();
    return model && FirstHas(model->GetCopyMaterials(), kColorId);
}

// Must run before SetEnable(true), which relies on modelData. The colour read from the first
// copied material becomes rawColor, and closing the flash writes that one colour to all the
// copies.
void FlashObject::SetArg(ModelObject* model, engine::Color src, engine::Color dst, float freq) {
    modelData = Systool::PooledRef<ModelObject>::Of(model);
    srcColor = src;
    dstColor = dst;
    frequency = std::max(0.0f, freq);
    std::shared_ptr<ModelObject> live = modelData.Lock();
    // Gives the reference below an empty list to bind to when the model is gone, so that case
    // takes the same warning path as a missing colour property.
    static const ModelObject::MaterialList kNone;
    const ModelObject::MaterialList& mats = live ? live->GetCopyMaterials() : kNone;
    if (FirstHas(mats, kColorId)) {
        rawColor = mats[0]->GetColor(kColorId);
        return;
    }
    QLog::LogWarning("Material doesn't have _Color property, can't use flashobject component!");
    SetEnabled(false);
}

// Enabling repeats the colour check, so the call that follows a refused SetArg leaves the
// component off. Disabling writes rawColor back while modelData still resolves and only then drops
// the reference; a second close finds no model and writes nothing.
void FlashObject::SetEnable(bool enable) {
    if (enable) {
        SetEnabled(_FirstHasColor());
        return;
    }
    if (std::shared_ptr<ModelObject> model = modelData.Lock()) {
        const ModelObject::MaterialList& mats = model->GetCopyMaterials();
        if (FirstHas(mats, kColorId))
            for (const auto& m : mats)
                if (m) m->SetColor(kColorId, rawColor);
    }
    SetEnabled(false);
    modelData = {};
}

void FlashObject::Update() {
    ModelObject* model = modelData.Peek();
    if (model == nullptr) {
        SetEnabled(false);
        return;
    }
    // A full swing takes 2 / frequency seconds, as the angle must advance by two pi: a frequency
    // of 2 gives one swing per second. Frequency 0 holds the angle at 0 and the colour halfway
    // between the two.
    const double angle = engine::Time::realtimeSinceStartup() * frequency * std::numbers::pi;
    const engine::Color c = Blend(srcColor, dstColor, FlashPhase(angle));
    for (const auto& m : model->GetCopyMaterials())
        if (m) m->SetColor(kColorId, c);
}

// ---- BlinkObject ----

void BlinkObject::SetArg(ModelObject* model, float dur, float from, float to) {
    modelData = Systool::PooledRef<ModelObject>::Of(model);
    duration = dur;
    fromIntensity = from;
    toIntensity = to;
    enabled = false;
}

void BlinkObject::_Write(float intensity) {
    if (ModelObject* model = modelData.Peek()) SetOnAll(model->GetCopyMaterials(), kIntensityId, intensity);
}

void BlinkObject::SetEnable(bool enable) {
    if (!enable) {
        enabled = false;
        // 1 is the resting intensity: stopping writes it whatever fromIntensity was, and also when
        // the blink had already ended.
        _Write(1.0f);
        return;
    }
    std::shared_ptr<ModelObject> model = modelData.Lock();
    if (!model || !FirstHas(model->GetCopyMaterials(), kIntensityId)) return;
    // The flag has to be set before Update, which returns at once without it. That direct call
    // writes fromIntensity now instead of waiting for the model's next step, and with a duration
    // of 0 it also ends the blink in the same call.
    enabled = true;
    accuTime = 0.0f;
    Update();
}

void BlinkObject::Update() {
    if (!enabled) return;
    // The elapsed seconds are the sine's angle: a quick rise and a fall back within ~0.3 s.
    _Write(fromIntensity + (toIntensity - fromIntensity) * BlinkRise(accuTime));
    _Advance();
}

void BlinkObject::Update(ModelObject& owner) {
    if (!enabled) return;
    // The owner stepping its own blink is alive: only its rent needs checking.
    if (!modelData.Names(owner)) return Update();
    SetOnAll(owner.GetCopyMaterials(), kIntensityId, fromIntensity + (toIntensity - fromIntensity) * BlinkRise(accuTime));
    _Advance();
}

// Runs after the write, so each value shown belongs to the time before this frame's delta. Ending
// goes through SetEnable(false), which puts the intensity back to 1.
void BlinkObject::_Advance() {
    accuTime += Unscaled();
    if (accuTime >= duration) SetEnable(false);
}

// Unlike SetEnable(false), writes nothing to the materials; it only stops the blink and lets the
// model go.
void BlinkObject::Clear() {
    enabled = false;
    modelData = {};
}

// ---- BlinkObjectRimLight ----

const std::shared_ptr<engine::Shader>& BlinkObjectRimLight::sh() {
    static const std::shared_ptr<engine::Shader> shader = ShaderManager::Instance()->FindShader(kShaderName, true);
    return shader;
}

void BlinkObjectRimLight::SetArg(float dur, ModelObject* model, engine::Color src, engine::Color dst, float power) {
    duration = dur;
    modelData = Systool::PooledRef<ModelObject>::Of(model);
    srcColor = src;
    dstColor = dst;
    rimPower = power;
    // One full sine period spans the duration, which ColorAt relies on to place its segments. A
    // duration of zero or less gets speed 0 and avoids the division.
    speed = duration > 0.0f ? 2.0f * std::numbers::pi_v<float> / duration : 0.0f;
    enabled = false;
}

// The segments meet at the quarter points of the sine. With a duration of 0.4 the colour climbs
// from black to srcColor at 0.1, where the sine is 1, swings to dstColor at 0.3, where it is -1,
// and sinks back to black at 0.4. Changing speed or one of the limits alone would make the colour
// jump.
engine::Color BlinkObjectRimLight::ColorAt(float t) const {
    const engine::Color black{0, 0, 0, 1};
    const float s = std::sin(t * speed);
    if (t * 4.0f < duration) return Blend(black, srcColor, std::clamp(s, 0.0f, 1.0f));
    if (t * 4.0f < duration * 3.0f) return Blend(dstColor, srcColor, std::clamp(s * 0.5f + 0.5f, 0.0f, 1.0f));
    return Blend(black, dstColor, std::clamp(-s, 0.0f, 1.0f));
}

// No property check is needed before starting, as the shader itself is replaced. The swap comes
// first so that the rim power and the colour are written to materials already using the rim
// shader. SetNormalEffect undoes the swap on the way out.
void BlinkObjectRimLight::SetEnable(bool enable) {
    std::shared_ptr<ModelObject> model = modelData.Lock();
    if (!enable) {
        enabled = false;
        if (model) model->SetNormalEffect();
        return;
    }
    if (!model) return;
    model->ChangeMaterialShader(sh());
    model->ChangeMaterialFloat(kRimPowerId, rimPower);
    enabled = true;
    accuTime = 0.0f;
    Update();
}

void BlinkObjectRimLight::Update() {
    if (!enabled) return;
    std::shared_ptr<ModelObject> model = modelData.Lock();
    if (!model) {
        enabled = false;
        return;
    }
    const engine::Color c = ColorAt(accuTime);
    for (const auto& m : model->GetCopyMaterials())
        if (m) m->SetColor(kRimColorId, c);
    // The colour is written before the time advances, so the first call from SetEnable shows time
    // 0, which is black.
    accuTime += Unscaled();
    if (accuTime >= duration) SetEnable(false);
}

void BlinkObjectRimLight::Clear() {
    enabled = false;
    modelData = {};
}

// ---- BlinkObjectCustomFrame ----

void BlinkObjectCustomFrame::SetCustomeFrameList(const std::vector<int>* frames, const std::vector<float>* intensities) {
    if (frames == nullptr || intensities == nullptr) return;
    if (frames->size() != intensities->size()) {
        QLog::LogWarning(
            "SetCustomeFrameList: frameList count must equal intensityList count, frameList count = {0}, intensityList count = {1} !!!",
            frames->size(), intensities->size());
        return;
    }
    for (std::size_t i = 0; i < frames->size(); ++i) {
        if ((*frames)[i] < 0 || (i > 0 && (*frames)[i] < (*frames)[i - 1])) {
            QLog::LogWarning(
                "SetCustomeFrameList: frameList must increase progressively and all element must big or equal than zero!!!");
            return;
        }
    }
    for (float v : *intensities) {
        if (v < 0.0f) {
            QLog::LogWarning("SetCustomeFrameList: intensityList element must big or equal than zero!!!");
            return;
        }
    }
    frameList = *frames;
    frameToIntensityList = *intensities;
    frameCount = static_cast<int>(frames->size());
    hasInit = true;
}

// A blink already running keeps its current ramp. At its next key it finds curIndex not below the
// zero frameCount and ends without reading the emptied lists.
void BlinkObjectCustomFrame::ClearCustomeFrameList() {
    frameList.clear();
    frameToIntensityList.clear();
    frameCount = 0;
    hasInit = false;
}

// Rewinds to the start and loads the first key, so it has to run before SetEnable(true), which
// leaves the counters alone.
void BlinkObjectCustomFrame::SetArg(ModelObject* model) {
    modelData = Systool::PooledRef<ModelObject>::Of(model);
    curFrame = curIndex = nextFrame = 0;
    curIntensity = 1.0f;
    // The first segment ramps from 1, where the set-up put the intensity.
    nextIntensity = 1.0f;
    if (hasInit && frameCount > 0) MoveToNextIndex();
}

// Takes the key at curIndex, which the callers have checked against frameCount. Keys at frames 3
// and 5 with intensities 4 and 1 give a delta of (4 - 1) / 3 = 1, so the steps write 2, 3 and 4;
// the second ramp has a delta of -1.5 and writes 2.5, then 1.
void BlinkObjectCustomFrame::MoveToNextIndex() {
    curIntensity = nextIntensity;
    const int previous = nextFrame;
    nextFrame = frameList[curIndex];
    nextIntensity = frameToIntensityList[curIndex];
    const int frames = nextFrame - previous;
    // Two keys on one frame jump at once.
    curDeltaIntensity = frames > 0 ? (nextIntensity - curIntensity) / static_cast<float>(frames) : 0.0f;
}

void BlinkObjectCustomFrame::_Write(float intensity) {
    if (std::shared_ptr<ModelObject> model = modelData.Lock()) SetOnAll(model->GetCopyMaterials(), kIntensityId, intensity);
}

void BlinkObjectCustomFrame::SetEnable(bool enable) {
    if (!enable) {
        curFrame = curIndex = 0;
        SetEnabled(false);
        _Write(1.0f);
        return;
    }
    if (!hasInit) {
        QLog::LogWarning("Set custom frame list before use BlinkObjectCustomFrame effect !!!");
        SetEnabled(false);
        return;
    }
    std::shared_ptr<ModelObject> model = modelData.Lock();
    SetEnabled(model && FirstHas(model->GetCopyMaterials(), kIntensityId));
}

void BlinkObjectCustomFrame::Step() {
    if (!enabled()) return;
    std::shared_ptr<ModelObject> model = modelData.Lock();
    // With no model or no materials the effect ends here, before the counters move.
    if (!model || model->GetCopyMaterials().empty()) return SetEnable(false);
    const ModelObject::MaterialList& mats = model->GetCopyMaterials();
    ++curFrame;
    if (curFrame < nextFrame) {
        curIntensity += curDeltaIntensity;
        SetOnAll(mats, kIntensityId, curIntensity);
        return;
    }
    // On the key's frame the listed intensity is written rather than the running sum, so rounding
    // in the added deltas does not carry over into the next ramp. After the last key
    // SetEnable(false) returns the intensity to 1 within the same step.
    SetOnAll(mats, kIntensityId, nextIntensity);
    ++curIndex;
    if (curIndex < frameCount)
        MoveToNextIndex();
    else
        SetEnable(false);
}

// ---- FadeOutObject ----

void FadeOutObject::SetArg(ModelObject* model, float beginAlpha, float endAlpha, float duration,
                           const engine::lua::LuaFunction& callBack) {
    // A fade replaced before its end loses its callback without a call; it is disposed here so the
    // reference is not left behind.
    if (mCallBack.IsAlive()) mCallBack.Dispose();
    mCallBack = {};
    mModel = Systool::PooledRef<ModelObject>::Of(model);
    mBeginAlpha = beginAlpha;
    mEndAlpha = endAlpha;
    mDuration = duration;
    mCurAlpha = beginAlpha;
    mCurDuration = 0.0f;
    if (!mOpened) SetEnabled(true);
    mOpened = true;
    // Kept only when the component really is enabled, as otherwise no Update would come to call
    // it.
    if (enabled()) mCallBack = callBack;
}

void FadeOutObject::Update() {
    std::shared_ptr<ModelObject> model = mModel.Lock();
    if (!model) {
        SetEnabled(false);
        return;
    }
    mCurDuration += Scaled();
    // From the elapsed time, not a step fixed at the start: frame-time jitter does not move the
    // end, and the end alpha itself is written.
    const float k = mDuration > 0.0f ? std::min(mCurDuration / mDuration, 1.0f) : 1.0f;
    mCurAlpha = mBeginAlpha + (mEndAlpha - mBeginAlpha) * k;
    model->ChangeMaterialAlpha2(mCurAlpha);
    if (k < 1.0f) return;
    // The order matters: OnDisable runs Clear, which disposes whatever mCallBack still holds.
    // Moving the function to a local first lets it outlive the disabling, and calling it last lets
    // it start a new fade on this component.
    engine::lua::LuaFunction callBack = std::move(mCallBack);
    mCallBack = {};
    SetEnabled(false);
    CallEndCallBack(callBack, "FadeOutObject");
}

void FadeOutObject::Clear() {
    mOpened = false;
    mModel = {};
    if (mCallBack.IsAlive()) mCallBack.Dispose();
    mCallBack = {};
}

// ---- DynamicDisslove ----

bool DynamicDisslove::SetArg(ModelObject* model, float speed, float startValue, float endValue,
                             engine::Vector4 zeroPos, const std::string& matBundlePath,
                             const engine::lua::LuaFunction& callBack) {
    Clear();
    dissloveSpeed = speed;
    curDisslove = startValue;
    endDisslove = endValue;
    modelData = Systool::PooledRef<ModelObject>::Of(model);
    luaCallback = callBack;
    // The sign of the speed tells IsFinished on which side of the end value the run is over.
    bigEndFlag = speed > 0.0f;
    ModelObject::MaterialPtr dissolve = SyncResLoader::LoadMaterialFromBundle(matBundlePath, false);
    if (!dissolve || model == nullptr) {
        SetEnabled(false);
        // Releases the callback and the model reference taken above, even if the component was
        // already disabled; the callback is not called.
        Clear();
        return false;
    }
    ModelObject::MaterialList mats;
    for (const auto& copy : model->GetCopyMaterials()) {
        // Each copied material gets its own instance of the dissolve material and keeps its main
        // texture, so the list length and the order of the slots stay the same.
        auto m = std::make_shared<engine::Material>(*dissolve);
        if (copy) m->SetMainTexture(copy->mainTexture());
        m->SetFloat(kDissloveId, startValue);
        m->SetVector(kZeroPosId, zeroPos);
        mats.push_back(std::move(m));
    }
    model->_ReplaceCurrentMaterials(std::move(mats));
    SetEnabled(true);
    return true;
}

void DynamicDisslove::Update() {
    std::shared_ptr<ModelObject> model = modelData.Lock();
    if (!model) {
        SetEnabled(false);
        return;
    }
    // Per frame, not per second.
    curDisslove += dissloveSpeed;
    // The end test is strict and comes before the write. From 0 to 1 with speed 0.25 the updates
    // write 0.25, 0.5, 0.75 and 1; the fifth reaches 1.25, writes nothing and calls back.
    if (IsFinished()) {
        engine::lua::LuaFunction callBack = std::move(luaCallback);
        luaCallback = {};
        SetEnabled(false);
        CallEndCallBack(callBack, "DynamicDisslove");
        return;
    }
    // Goes to the current materials, because SetArg installed the dissolve instances there.
    SetOnAll(model->GetCurrentMaterials(), kDissloveId, curDisslove);
}

void DynamicDisslove::Clear() {
    modelData = {};
    if (luaCallback.IsAlive()) luaCallback.Dispose();
    luaCallback = {};
}

// ---- ModelObject: the effects ----

namespace {
void NoSkin(const char* effect) {
    QLog::LogWarning(std::string("Null object or no SkinMeshRender, not support ") + effect + "!!!");
}
void NoBlink() { QLog::LogWarning("Null object or multi meshrender, not support BlinkEffect!!!"); }

template <class T>
T* ComponentOf(engine::Ref<T>& held, engine::SceneObject* object) {
    // A held component counts only while it sits on the object now in use; after a change of
    // object the lookup runs again and the reference is renewed.
    if (T* c = held.Get(); c != nullptr && c->sceneObject() == object) return c;
    T* c = object->GetOrAddExactComponent<T>();
    held = c;
    return c;
}
}  // namespace

void ModelObject::_ReplaceCurrentMaterials(MaterialList mats) {
    // The replaced ones are the model's own (copies or an effect's): they go, the shared ones stay.
    MaterialList replaced = std::move(mCurrentMats);
    // The new list is installed before the old materials are destroyed. The caller must pass
    // materials that are not in the old list, since those would be destroyed below.
    SetCurrentMaterials(std::move(mats));
    for (const MaterialPtr& m : replaced) {
        bool raw = false;
        for (const MaterialPtr& r : mRawMats) raw = raw || r == m;
        if (m && !raw) engine::DestroyAsset(m.get());
    }
}

// A model without a valid skin renderer can still blink if its instance has exactly one mesh
// renderer.
bool ModelObject::_CanBlink() {
    return _IsSkinRenderValid() || (_IsInstanceObjValid() && mInstance.MeshRenders().size() == 1);
}

void ModelObject::OpenFlashEffect(engine::Color srcClr, engine::Color dstClr, float frequency) {
    if (!_IsSkinRenderValid()) return NoSkin("FlashEffect");
    FlashObject* flash = ComponentOf(mFlashComponent, mInstance.InstanceObject());
    flash->SetArg(this, srcClr, dstClr, frequency);
    flash->SetEnable(true);
}

void ModelObject::CloseFlashEffect() {
    if (!_IsSkinRenderValid()) return NoSkin("FlashEffect");
    if (FlashObject* flash = mFlashComponent.Get()) flash->SetEnable(false);
}

void ModelObject::SetBlinkEffect(float duration, float fromIntensity, float toIntensity) {
    if (!_CanBlink()) return NoBlink();
    if (!mBlinkComponent) mBlinkComponent = std::make_unique<BlinkObject>();
    mBlinkComponent->SetArg(this, duration, fromIntensity, toIntensity);
    mBlinkComponent->SetEnable(true);
}

void ModelObject::StopBlinkEffect() {
    if (_CanBlink() && mBlinkComponent) mBlinkComponent->SetEnable(false);
}

void ModelObject::SetBlinkEffectUseCustomFrame() {
    if (!_CanBlink()) return NoBlink();
    BlinkObjectCustomFrame* blink = ComponentOf(mBlinkComponentCustomFrame, mInstance.InstanceObject());
    blink->SetArg(this);
    blink->SetEnable(true);
}

void ModelObject::SetBlinkEffectRimLight(float duration, float rimPower, engine::Color srcColor,
                                         engine::Color dstColor) {
    if (!_CanBlink()) return NoBlink();
    if (!mBlinkRimLightComponent) mBlinkRimLightComponent = std::make_unique<BlinkObjectRimLight>();
    mBlinkRimLightComponent->SetArg(duration, this, srcColor, dstColor, rimPower);
    mBlinkRimLightComponent->SetEnable(true);
}

void ModelObject::StopBlinkEffectRimLight() {
    if (_CanBlink() && mBlinkRimLightComponent) mBlinkRimLightComponent->SetEnable(false);
}

void ModelObject::SetFadeOutEffect(float beginAlpha, float endAlpha, float duration, const LuaFunction& callBack) {
    if (!_IsSkinRenderValid()) return NoSkin("FadeOutEffect");
    mInstance.InstanceObject()->GetOrAddExactComponent<FadeOutObject>()->SetArg(this, beginAlpha, endAlpha, duration,
                                                                                callBack);
}

void ModelObject::SetWaveFadeEffect(float wavePower, float waveFreq, float duration, const LuaFunction& callBack) {
    if (!_IsSkinRenderValid()) return NoSkin("WaveFadeEffect");
    mInstance.InstanceObject()->GetOrAddExactComponent<WaveFadeObject>()->SetArg(this, wavePower, waveFreq, duration,
                                                                                 callBack);
}

void ModelObject::SetDynamicDissloveEffect(float speed, float startValue, float endValue, engine::Vector4 zeroPos,
                                           const std::string& matBundlePath, const LuaFunction& callBack) {
    if (!_IsSkinRenderValid()) return NoSkin("DynamicDissloveEffect");
    // The sign of speed has to match the direction from startValue to endValue.
    mInstance.InstanceObject()->GetOrAddExactComponent<DynamicDisslove>()->SetArg(this, speed, startValue, endValue,
                                                                                  zeroPos, matBundlePath, callBack);
}

void ModelObject::ShowModelBurn(float burn_time) {
    if (burn_time <= 0.0f) {
        mBurnTime = 0.0f;
        ChangeModelBurn(0.0f);
        return;
    }
    // Only arms the timer: a positive mBurnTime is what marks a burn as running, and the first
    // value is written by _UpdateBurn.
    mBurnChangeTime = 0.0f;
    mBurnTime = burn_time;
}

void ModelObject::_UpdateBurn() {
    if (mBurnTime <= 0.0f) return;
    mBurnChangeTime += Scaled();
    if (mBurnChangeTime > mBurnTime) {
        // The ratio would pass 1 here, so exactly 1 is written and the zeroed time ends the burn.
        // Before that, 0.5 s into a burn of 2 s writes 0.25.
        mBurnTime = 0.0f;
        ChangeModelBurn(1.0f);
        return;
    }
    ChangeModelBurn(mBurnChangeTime / mBurnTime);
}

void ModelObject::ChangeModelBurn(float value) {
    if (!IsMonster()) return;
    if (!_IsSkinRenderValid()) {
        QLog::LogWarning("Null OIbject or no SkinMeshRender, sceneKey = {0}, {1}", mSceneKey, mResName);
        return;
    }
    engine::Renderer* r = GetSingleRender();
    if (r == nullptr || r->sharedMaterials().size() != 1) return;
    const MaterialPtr& m = r->sharedMaterials()[0];
    if (!m || !m->shader() || m->shader()->name().find("ModelBurn") == std::string::npos) return;
    if (!mRawMatPropertyBlock) mRawMatPropertyBlock.emplace();
    // The block is read back before the one value is set, so other overrides on the renderer
    // survive. The shared material itself is not touched, and other renderers using it keep their
    // own threshold.
    r->GetPropertyBlock(*mRawMatPropertyBlock);
    mRawMatPropertyBlock->SetFloat(kDissolveThresholdId, value);
    r->SetPropertyBlock(*mRawMatPropertyBlock);
}

// Step is called here because the custom-frame component has no Update of its own; a second call
// in a frame would make it run at double pace.
void ModelObject::_UpdateMaterialEffects() {
    if (mBlinkComponent) mBlinkComponent->Update(*this);
    if (mBlinkRimLightComponent) mBlinkRimLightComponent->Update();
    if (BlinkObjectCustomFrame* blink = mBlinkComponentCustomFrame.Get()) blink->Step();
}

// The references point at components of the old object.
void ModelObject::_ForgetObjectComponents() {
    mFlashComponent = nullptr;
    mBlinkComponentCustomFrame = nullptr;
}

void ModelObject::_ResetMaterialEffects() {
    // The components are destroyed before the references are cleared, since the references are the
    // way to reach them. The two plain blink objects are only cleared and stay allocated for
    // reuse.
    if (FlashObject* flash = mFlashComponent.Get()) engine::Destroy(flash);
    if (BlinkObjectCustomFrame* blink = mBlinkComponentCustomFrame.Get()) engine::Destroy(blink);
    _ForgetObjectComponents();
    if (mBlinkComponent) mBlinkComponent->Clear();
    if (mBlinkRimLightComponent) mBlinkRimLightComponent->Clear();
    // A burn running at release would otherwise burn the record's next monster.
    mBurnTime = 0.0f;
    mBurnChangeTime = 0.0f;
}

// The plain blink and rim-light objects are not components, so they have no entry here.
void RegisterModelMaterialEffectComponents() {
    engine::ComponentRegistry::Register<FlashObject>("FlashObject");
    engine::ComponentRegistry::Register<BlinkObjectCustomFrame>("BlinkObjectCustomFrame");
    engine::ComponentRegistry::Register<FadeOutObject>("FadeOutObject");
    engine::ComponentRegistry::Register<DynamicDisslove>("DynamicDisslove");
}
