/*
 * Changes material values at run time: two dissolve components move an amount down to 0 or up to
 * 1, a third fades a model out under a wave shader, and PropertyManager scatters random values
 * over sibling meshes. The dissolve components take their material in Start, advance it in Update
 * and destroy themselves at the end value. The wave fade is started by SetArg, runs in Update and
 * ends by disabling itself and calling a Lua callback, so it can be started again. The
 * registration at the end makes the components known by name to the component registry.
 */
#include "model/material_property.h"

#include <algorithm>

#include "engine/assets/component_registry.h"
#include "engine/lua/lua.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "model/model_object.h"

namespace {

// The id is looked up on the first call and kept, so per-frame writes need no search by name.
int AmountId() {
    static const int id = engine::Shader::PropertyToID("_Amount");
    return id;
}

int ColorId() {
    static const int id = engine::Shader::PropertyToID("_Color");
    return id;
}

float FrameTime() { return static_cast<float>(engine::Time::deltaTime()); }

// The object's own copy of its first skinned-mesh material; null (and the component switched
// off) when the object has no skinned mesh.
std::shared_ptr<engine::Material> TakeDissolveMaterial(engine::Component& c) {
    auto* r = c.sceneObject()->GetComponentInChildren<engine::SkinnedMeshRenderer>();
    if (r == nullptr) {
        c.SetEnabled(false);
        return nullptr;
    }
    return r->material();
}

}  // namespace

// ---- dissolve ----

void DissolveTime_Birth::Start() {
    m_Mat = TakeDissolveMaterial(*this);
    // Writes the starting amount at once, so the material does not wait for the first Update to
    // show it.
    if (m_Mat) m_Mat->SetFloat(AmountId(), m_fTime);
}

void DissolveTime_Birth::Update() {
    m_fTime -= FrameTime() * m_fDestruktionSpeed * kRate;
    bool done = m_fTime <= 0.0f;
    // A long frame can overshoot, say from 0.02 to -0.01; clamping makes the last value written
    // exactly 0.
    if (done) m_fTime = 0.0f;
    if (m_Mat) m_Mat->SetFloat(AmountId(), m_fTime);
    // Passes the component, not its scene object, so the object outlives the effect.
    if (done) engine::Destroy(this);
}

void DissolveTime_Decease::Start() { m_Mat = TakeDissolveMaterial(*this); }

// The mirror of the birth effect: the amount rises and stops at exactly 1. Start writes nothing
// here, so the first value set already includes one frame's step.
void DissolveTime_Decease::Update() {
    m_fTime += FrameTime() * m_fDestruktionSpeed * kRate;
    bool done = m_fTime >= 1.0f;
    if (done) m_fTime = 1.0f;
    if (m_Mat) m_Mat->SetFloat(AmountId(), m_fTime);
    if (done) engine::Destroy(this);
}

// ---- WaveFadeObject ----

int WaveFadeObject::_WavePowerId() {
    static const int id = engine::Shader::PropertyToID("_WavePower");
    return id;
}

int WaveFadeObject::_WaveFreqId() {
    static const int id = engine::Shader::PropertyToID("_WaveFreq");
    return id;
}

WaveFadeObject::WaveFadeObject() : sh(ShaderManager::Instance()->FindShader(kShaderName, true)) {}

// While a fade is open, a further call restarts the clock and replaces the callback, but leaves
// the shader and wave values as they were set when it opened.
void WaveFadeObject::SetArg(ModelObject* model, float wavePower, float waveFreq,
                            float duration, const engine::lua::LuaFunction& callBack) {
    if (!model) {
        SetEnabled(false);
        return;
    }
    // The callback of a fade that is replaced is released without being called.
    if (mCallBack.IsAlive()) mCallBack.Dispose();
    mModel = Systool::PooledRef<ModelObject>::Of(model);
    mDuration = duration;
    // A duration of 0 makes this infinite, but Update tests mDuration first and ends the fade on
    // its next run without using it.
    mDeltaAlpha = 1.0f / duration;
    mCurAlpha = 1.0f;
    mCurDuration = 0.0f;
    if (!mOpened) {
        SetEnabled(true);
        if (!sh) QLog::LogWarning("WaveFadeObject: shader {0} not found; the model keeps its shaders", kShaderName);
        for (const auto& m : model->GetCopyMaterials()) {
            if (!m) continue;
            if (sh) m->SetShader(sh);
            m->SetFloat(_WavePowerId(), wavePower);
            m->SetFloat(_WaveFreqId(), waveFreq);
        }
    }
    mOpened = true;
    mCallBack = callBack;
}

void WaveFadeObject::Update() {
    std::shared_ptr<ModelObject> model = mModel.Lock();
    if (!model) {
        // With the model gone the fade stops without calling the callback; clearing mOpened lets
        // the next SetArg set up materials again.
        SetEnabled(false);
        mOpened = false;
        return;
    }
    float t = mCurDuration + FrameTime();
    mCurDuration = t;
    // Example with a duration of 2: t = 0.5 gives alpha 0.75, while t = 2.01 skips the fading and
    // goes on to the finish below.
    if (mDuration > 0.0f && t <= mDuration) {
        // The max covers rounding, as t times the reciprocal can come out slightly above 1 when t
        // equals the duration.
        float alpha = std::max(0.0f, 1.0f - t * mDeltaAlpha);
        mCurAlpha = alpha;
        for (const auto& m : model->GetCopyMaterials()) {
            if (!m) continue;
            // The colour is read back each time so that only alpha changes and the material keeps
            // its own red, green and blue.
            engine::Color c = m->GetColor(ColorId());
            c.a = alpha;
            m->SetColor(ColorId(), c);
        }
        return;
    }
    model->SetNormalEffect();
    // Finished before the callback runs, so a callback that starts the next fade keeps it, and a
    // callback that fails is not called again next frame.
    engine::lua::LuaFunction callBack = std::move(mCallBack);
    // A move need not leave its source empty, so the member is emptied explicitly.
    mCallBack = {};
    SetEnabled(false);
    mOpened = false;
    if (!callBack.IsAlive()) return;
    // Disposes the callback when the scope ends, even if the call throws.
    struct Release {
        engine::lua::LuaFunction& f;
        ~Release() { f.Dispose(); }
    } release{callBack};
    callBack();
}

// Drops the callback uncalled and leaves the component enabled; the next Update then finds no
// model and switches it off.
void WaveFadeObject::Clear() {
    mOpened = false;
    mModel = {};
    if (mCallBack.IsAlive()) mCallBack.Dispose();
    mCallBack = {};
}

// ---- PropertyManager ----

PropertyManager::PropertyManager() : mRandom(std::random_device{}()) {}

// Looks at direct children only, and changes those whose mesh renderer has exactly one material,
// of the given name.
void PropertyManager::RandomProperty(const std::string& parent_node, const std::string& material_name,
                                     const std::string& property_name, float random_range_min,
                                     float random_range_max) {
    engine::SceneObject* parent = engine::SceneObject::Find(parent_node);
    if (parent == nullptr) return;
    engine::MaterialPropertyBlock mRawMatPropertyBlock;
    const int id = engine::Shader::PropertyToID(property_name);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < parent->childCount(); ++i) {
        engine::SceneObject* child = parent->GetChild(i);
        auto* r = child->GetComponent<engine::MeshRenderer>();
        if (r == nullptr) continue;
        const auto& mats = r->sharedMaterials();
        if (mats.size() != 1 || !mats[0] || mats[0]->name() != material_name) continue;
        // Refills the shared block from this renderer, which keeps its other overrides and
        // discards what the previous child left there. Writing to the block leaves the shared
        // material untouched.
        r->GetPropertyBlock(mRawMatPropertyBlock);
        // Example: a range of 2 to 6 and a draw of 0.25 give 3.
        float v = random_range_min + (random_range_max - random_range_min) * unit(mRandom);
        mRawMatPropertyBlock.SetFloat(id, v);
        r->SetPropertyBlock(mRawMatPropertyBlock);
    }
}

// Templates carry the dissolve components with their saved speed.
void RegisterMaterialPropertyComponents() {
    engine::ComponentRegistry::Register<DissolveTime_Birth>(
        "DissolveTime_Birth", [](DissolveTime_Birth& d, const nlohmann::json& f) {
            // A missing field keeps the component's default speed; a string in its place makes the
            // JSON library throw.
            d.m_fDestruktionSpeed = f.value("m_fDestruktionSpeed", d.m_fDestruktionSpeed);
        });
    engine::ComponentRegistry::DeclareFields("DissolveTime_Birth", {"m_fDestruktionSpeed"});
    engine::ComponentRegistry::Register<DissolveTime_Decease>(
        "DissolveTime_Decease", [](DissolveTime_Decease& d, const nlohmann::json& f) {
            d.m_fDestruktionSpeed = f.value("m_fDestruktionSpeed", d.m_fDestruktionSpeed);
        });
    engine::ComponentRegistry::DeclareFields("DissolveTime_Decease", {"m_fDestruktionSpeed"});
    // Has no saved fields, since SetArg supplies its settings at run time.
    engine::ComponentRegistry::Register<WaveFadeObject>("WaveFadeObject");
}
