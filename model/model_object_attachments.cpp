// What hangs on a model or follows it: attached effects in three lists, the circle shadow, the
// weapon trail, the head light, the outline, the after-images, the bone light-up chain, the
// bloom of a carried camera and the logic components scripts add by name.
#include <algorithm>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/effect_switches.h"
#include "core/visibility_reporter.h"
#include "engine/assets/component_registry.h"
#include "engine/attachment_components.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "foundation/qlog.h"
#include "model/model_attachment_types.h"
#include "model/model_bloom.h"
#include "model/model_hierarchy_manager.h"
#include "model/model_object.h"
#include "model/model_object_spawn.h"
#include "model/template_factory.h"
#include "resources/shader_manager.h"

namespace {

constexpr const char* kTrailTexture = "textures/slash01.png";
constexpr const char* kTrailBone = "Bip_Prop1";
constexpr const char* kTrailShader = "Z9/Particles/Additive";
constexpr const char* kHeadLightShader = "Z9/ModelEffect/ProjectorLight";
constexpr const char* kHeadLightFalloff = "model_and_effect/model/auxTexture/commonTexture/CharacterShadowFadeout_png.pakx";
constexpr const char* kHeadLightShadow = "model_and_effect/model/auxTexture/commonTexture/Light_png.pakx";

std::shared_ptr<engine::Shader> FindShader(const std::string& name) {
    return ShaderManager::Instance()->FindShader(name, true);
}

// The component of the object that implements I, else one made by its registered name.
template <class I>
engine::Component* TakeOrAdd(engine::SceneObject& object, const char* typeName) {
    for (int i = 0; i < object.componentCount(); ++i)
        if (engine::Component* c = object.GetComponentAt(i); dynamic_cast<I*>(c) != nullptr) return c;
    engine::Component* made = engine::ComponentRegistry::Create(object, typeName);
    if (made != nullptr && dynamic_cast<I*>(made) == nullptr) {
        QLog::LogWarning("ModelObject: the component type {0} does not take a model's arguments", typeName);
        engine::Destroy(made);
        return nullptr;
    }
    return made;
}

// One null test covers two cases for the callers: the reference holds nothing, or it holds a
// component that does not implement I.
template <class I>
I* As(const engine::Ref<engine::Component>& ref) {
    return dynamic_cast<I*>(ref.Get());
}

}  // namespace

// The list is built on the first call, so code that runs during static initialisation can already
// add to it. Callers receive the list itself, not a copy.
std::vector<std::string>& LuaAddableComponents::Names() {
    static std::vector<std::string> names;
    return names;
}

// The whole string must match, case included, so a name with an assembly suffix and the bare name
// are separate entries.
bool LuaAddableComponents::Contains(const std::string& name) {
    const auto& names = Names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Brings a build info back to its defaults for another use. StickMode is reset in place and not
// replaced, so it must already point to an object.
void AttachFxBuildInfo::Reset() {
    PSName.clear();
    StickMode->Reset();
    FxType = TAttachedFxType::None;
    PlayDelay = 0.0f;
    PlayForwardTime = 0.0f;
    BreakTime = 0.0f;
    FxWeight = ::FxWeight::DestroyOnLoad;
    ForceCreate = false;
    IgnoreCount = false;
    HideFxStrategy = engine::EffectHideMode::HideMiddleLevel;
    RepeatTimes = 0;
    IsMainRole = false;
    LayerType = CommonConst::DefaultLayer;
    pri = AssetPRI::DownloadPRI_Common;
}

// ---- attached effects ----

IAttachedFx* ModelObject::AttachFx(const AttachFxBuildInfo* buildInfo) {
    // Missing build info, an empty effect name and the global hide switch all end the call before
    // anything is rented, so there is nothing to give back.
    if (buildInfo == nullptr || buildInfo->PSName.empty() || EffectSwitches::m_hide_all_effect) return nullptr;
    // Rent and GiveBack are hooks that may be unset. Without Rent no effect can be had, and the
    // caller gets null as for any other refusal.
    if (!AttachedFxSlot::Rent) return nullptr;
    IAttachedFx* fx = AttachedFxSlot::Rent();
    if (fx == nullptr) return nullptr;
    // The effect is not in a list yet, so a failed Create has to hand it back here; no later
    // clean-up would find it.
    if (!fx->Create(this, *buildInfo)) {
        _ReleaseAttachedFx(fx);
        return nullptr;
    }
    // The type decides which list holds the effect and so how long it lasts: AnimFx goes when the
    // animation changes, PlayOnceFx when it reports a time-out, and the static list has no expiry
    // of its own in the update step.
    switch (buildInfo->FxType) {
        case TAttachedFxType::AnimFx:
            mAttachedFXListForCurrentAnim.push_back(fx);
            break;
        case TAttachedFxType::StaticFx:
        case TAttachedFxType::None:
            mStaticFx.push_back(fx);
            break;
        case TAttachedFxType::PlayOnceFx:
            mPlayOnceFx.push_back(fx);
            break;
        default:
            // Kept with the lasting ones: an effect nobody lists would never be stepped or given back.
            QLog::LogWarning("Unknown FxType to Attach, fxName={0}", buildInfo->PSName);
            mStaticFx.push_back(fx);
            break;
    }
    return fx;
}

// Clear must come before GiveBack, because after that the effect belongs to the slot again. With
// no GiveBack hook the effect is only cleared. Callers take it out of its list first, so no list
// keeps a pointer to a returned effect.
void ModelObject::_ReleaseAttachedFx(IAttachedFx* fx) {
    fx->Clear();
    if (AttachedFxSlot::GiveBack) AttachedFxSlot::GiveBack(fx);
}

void ModelObject::_ReleaseList(AttachedFxList& list, bool fromEnd) {
    // Taken out first: a release must not see the list it is being removed from.
    AttachedFxList taken;
    // The member list is empty from here on, so an effect attached while the loop runs lands in
    // the member list and is not released by this pass.
    taken.swap(list);
    if (fromEnd)
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) _ReleaseAttachedFx(*it);
    else
        for (IAttachedFx* fx : taken) _ReleaseAttachedFx(fx);
}

bool ModelObject::_RemoveFromList(AttachedFxList& list, IAttachedFx* fx) {
    if (fx == nullptr) return false;
    // Testing before decrementing keeps the unsigned index from wrapping: a list of three visits
    // 2, 1, 0, and an empty list is never entered. Searching from the back finds the newest entry
    // first, and at most one entry is removed.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] != fx) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        _ReleaseAttachedFx(fx);
        return true;
    }
    return false;
}

void ModelObject::RemoveAnimFx() { _ReleaseList(mAttachedFXListForCurrentAnim, true); }

void ModelObject::RemoveAllAttachedFX() {
    _ReleaseList(mAttachedFXListForCurrentAnim, false);
    _ReleaseList(mStaticFx, false);
    _ReleaseList(mPlayOnceFx, false);
}

// Reaches only the effects listed at this moment; nothing is remembered here for effects attached
// later.
void ModelObject::HideAllAttachedFx(bool hide) {
    for (AttachedFxList* list : {&mAttachedFXListForCurrentAnim, &mStaticFx, &mPlayOnceFx})
        for (IAttachedFx* fx : *list) fx->SetHideObject(hide);
}

void ModelObject::_UpdateAttachedFx() {
    // A success callback may release this model or change its lists: each step looks again.
    const std::uint32_t serial = RentSerial();
    // The model counts as gone if its record is idle, has been rented again under another serial,
    // or has lost its created flag. Without the serial, a record given back and rented again
    // within one callback would look unchanged, and the loop would go on stepping the new model's
    // effects.
    auto alive = [&] { return !IsIdle() && RentSerial() == serial && mCreateSucced; };
    for (AttachedFxList* list : {&mAttachedFXListForCurrentAnim, &mStaticFx}) {
        for (std::size_t i = list->size(); i-- > 0;) {
            // A callback may have shortened the list. If five entries are cut to two while index 4
            // is stepped, indexes 3 and 2 are skipped and stepping resumes at 1.
            if (i >= list->size()) continue;
            (*list)[i]->Update(this);
            if (!alive()) return;
        }
    }
    for (std::size_t i = mPlayOnceFx.size(); i-- > 0;) {
        if (i >= mPlayOnceFx.size()) continue;
        IAttachedFx* fx = mPlayOnceFx[i];
        fx->Update(this);
        if (!alive()) return;
        // Update may have removed this effect or shifted another into its place, so index and
        // pointer are compared before fx is touched again. Asking IsTimeOut first could reach an
        // effect that was already given back.
        if (i < mPlayOnceFx.size() && mPlayOnceFx[i] == fx && fx->IsTimeOut()) {
            mPlayOnceFx.erase(mPlayOnceFx.begin() + static_cast<std::ptrdiff_t>(i));
            _ReleaseAttachedFx(fx);
        }
    }
    // Reached only if the model outlived every effect step, since each early return above skips
    // the ghosts as well.
    _UpdateAttachmentComponents();
}

// ---- circle shadow ----

void ModelObject::_PlaceCircleShadow() {
    engine::SceneObject* shadow = mCircleShadow.Get();
    if (shadow == nullptr) return;
    // The height is a local offset under the model. Below scale 2 it is 0.1; from 2 up it is
    // divided by the scale, so scale 4 gives 0.025 and the product of the two stays 0.1. The
    // threshold also keeps a zero scale out of the division.
    shadow->SetLocalPosition({0.0f, mDynScale >= 2.0f ? 0.1f / mDynScale : 0.1f, 0.0f});
}

// Two references are kept: mCircleShadowObject holds the copy for as long as the model has one,
// while mCircleShadow is set only while the shadow is open and is the one _PlaceCircleShadow
// moves. The result says whether the instance object was there, not whether a shadow could be
// obtained.
bool ModelObject::OpenCircleShadow(bool flag) {
    engine::SceneObject* object = mInstance.InstanceObject();
    if (object == nullptr) {
        QLog::LogWarning("OpenCircleShadow: Invalid InstanceObj, sceneKey = {0}, {1}", mSceneKey, mResName);
        return false;
    }
    const std::string& key = ModelObjectSpawn::CircleShadowResPath;
    if (flag && mCircleShadowObject.Get() == nullptr) {
        TemplateFactoryManager* factories = TemplateFactoryManager::GetInstance();
        // The cheapest source comes first: a pooled copy, then a new one from a factory that
        // already has its template, and only then a load from the bundle, which also sets up the
        // factory for later models.
        engine::SceneObject* copy = factories->GetInstaceFromPool(key);
        if (copy == nullptr && factories->GetTemplateSceneObject(key) != nullptr) copy = factories->ProduceFromFactory(key);
        if (copy == nullptr) {
            if (auto tpl = CommonProxy::LoadSceneObjectFromBundle(key)) {
                engine::SceneObject* instance = engine::Instantiate(tpl);
                TemplateFactory* factory = instance != nullptr ? factories->CreateTemplateFactory(key) : nullptr;
                if (factory != nullptr && factory->SetTemplateSceneObject(instance)) {
                    // Id 0 is no model's: the shadow's factory stays however models come and go.
                    factory->AddRefCount(0);
                    copy = factories->ProduceFromFactory(key);
                } else if (instance != nullptr) {
                    // No factory accepted the instance as its template, so nothing else holds it
                    // and it has to be destroyed here.
                    engine::Destroy(instance);
                }
            }
        }
        if (copy != nullptr) {
            copy->SetName("circleShadow_" + std::to_string(mSceneKey));
            copy->SetLayer(mInstance.GetLayer());
            ModelHierarchyManager::Instance()->AddToInstanceRoot(copy);
            copy->SetParent(mInstance.GetTransform(), false);
            // Only x is read and used for all three axes, so a copy with x = 1.5 is remembered as
            // (1.5, 1.5, 1.5). HideCircleShadowByScale(false) goes back to this value.
            const float shown = copy->localScale().x;
            mCircleShadowScale = {shown, shown, shown};
            mCircleShadowObject = copy;
            mCircleShadow = copy;
            _PlaceCircleShadow();
            if (mEntityType == EntityType::OtherRole || mEntityType == EntityType::Monster) {
                // A copy from the pool may still carry the reporter of an earlier model, so an
                // existing one is switched on and reused. The scene key is set in both cases, so
                // that it reports for this model.
                VisibilityReporter* reporter = copy->GetComponent<VisibilityReporter>();
                if (reporter != nullptr)
                    reporter->ChangeState(true);
                else
                    reporter = copy->AddComponent<VisibilityReporter>();
                if (reporter != nullptr) reporter->SetSceneKey(mSceneKey);
            }
        }
    } else if (flag) {
        engine::SceneObject* shadow = mCircleShadowObject.Get();
        shadow->SetActive(true);
        mCircleShadow = shadow;
        // Placed again because the scale may have changed while the shadow was closed and
        // _PlaceCircleShadow had nothing to move.
        _PlaceCircleShadow();
    } else if (mIsOpenCircleShadow && mCircleShadowObject.Get() != nullptr) {
        // Closing only deactivates the copy. mCircleShadowObject keeps it, so the next opening
        // takes the branch above without asking the pool or the factory.
        mCircleShadowObject->SetActive(false);
        // Forgotten, so placement no longer moves a hidden shadow.
        mCircleShadow = nullptr;
    }
    mIsOpenCircleShadow = flag;
    return true;
}

void ModelObject::SetCircleShadowScale(float s) {
    engine::SceneObject* shadow = mCircleShadowObject.Get();
    // Zero is accepted and makes the shadow vanish; a negative size is ignored.
    if (s >= 0.0f && shadow != nullptr) shadow->SetLocalScale({s, s, s});
}

void ModelObject::HideCircleShadowByScale(bool hide) {
    engine::SceneObject* shadow = mCircleShadowObject.Get();
    if (shadow == nullptr) return;
    // Hiding by scale leaves the active flag and the open state alone, so it does not interfere
    // with OpenCircleShadow.
    shadow->SetLocalScale(hide ? engine::Vector3::zero() : mCircleShadowScale);
}

// Only ever hides: when the model is not hidden, the scale is left as it is.
void ModelObject::HideCircleShadowByScale() {
    if (mIsHided) HideCircleShadowByScale(true);
}

// ---- weapon trail ----

engine::WeaponTrail* ModelObject::GetWeaponTrail() const { return mTrail.Get(); }

void ModelObject::OpenWeaponTrail() {
    engine::SceneObject* object = GetInstanceObj();
    if (object == nullptr) {
        QLog::LogWarning("OpenWeaponTrail: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return;
    }
    // The trail is built on the first opening only; later calls go straight to SetActive.
    if (mTrail.Get() == nullptr) {
        auto texture = CommonProxy::LoadTexture(kTrailTexture);
        engine::SceneObject* bone = GetBoneByName(kTrailBone, false);
        // Texture and bone are both checked before anything is created, so a failed opening leaves
        // no stray points under the bone and can be tried again.
        if (texture == nullptr || bone == nullptr) {
            QLog::LogWarning("OpenWeaponTrail: invalid texture {0} or bone name {1}, sceneKey = {2}", kTrailTexture,
                             kTrailBone, mSceneKey);
            return;
        }
        engine::SceneObject* start = engine::SceneObject::Create("startP", bone);
        start->SetLocalPosition({0.0f, 0.0f, 0.0f});
        engine::SceneObject* end = engine::SceneObject::Create("endP", bone);
        // The two points span the trail's edge: from the bone's origin to 1.2 units along its
        // local z axis. As children of the bone they follow its movement.
        end->SetLocalPosition({0.0f, 0.0f, 1.2f});
        auto* trail = object->AddComponent<engine::WeaponTrail>();
        if (trail == nullptr) return;
        trail->SetPoints(start, end);
        auto material = std::make_shared<engine::Material>("WeaponTrail", FindShader(kTrailShader));
        material->SetTexture("_MainTex", texture);
        trail->material = std::move(material);
        // Init runs once points and material are in place. mTrail is stored after it, so the
        // reference never names a trail that has not been set up.
        trail->Init();
        mTrail = trail;
    }
    mTrail->SetActive(true);
}

void ModelObject::CloseWeaponTrail() {
    if (engine::WeaponTrail* trail = mTrail.Get()) trail->SetActive(false);
}

// ---- head light ----

void ModelObject::OpenHeadLight(float size, float intensity, float farClip, int ignoreLayers, engine::Color color,
                                float aspect, engine::Vector3 offset) {
    if (GetInstanceObj() == nullptr) {
        QLog::LogWarning("OpenHeadLight: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return;
    }
    // With the 2D head light chosen no projector is built, and one that already exists is left
    // untouched.
    if (CommonConst::Use2DHeadLight) return;
    // An existing light is switched on again and its far plane, aspect, intensity, colour and
    // offset are updated in place, so reopening creates no second object or material.
    if (engine::SceneObject* light = mHeadLight.Get()) {
        light->SetActive(true);
        auto* projector = light->GetComponent<engine::Projector>();
        if (projector != nullptr && projector->material) {
            projector->farClipPlane = farClip;
            projector->aspectRatio = aspect;
            projector->material->SetFloat("_intensity", intensity);
            projector->material->SetColor("_Color", color);
            mHeadLightOffset = offset;
        }
        return;
    }
    engine::SceneObject* light = engine::SceneObject::Create("HeadLight3D");
    auto material = std::make_shared<engine::Material>("HeadLight3D", FindShader(kHeadLightShader));
    for (auto [property, bundle] : {std::pair{"_FalloffTex", kHeadLightFalloff}, std::pair{"_ShadowTex", kHeadLightShadow}}) {
        // A texture that fails to load is left out and the light is still built. Clamping
        // stretches the edge pixels outwards instead of repeating the picture beside itself.
        if (auto texture = CommonProxy::LoadTextureFromBundle(bundle)) {
            texture->SetWrapMode(engine::TextureWrapMode::Clamp);
            material->SetTexture(property, texture);
        }
    }
    material->SetFloat("_intensity", intensity);
    material->SetColor("_Color", color);
    auto* projector = light->AddComponent<engine::Projector>();
    projector->nearClipPlane = 0.1f;
    projector->farClipPlane = farClip;
    // An orthographic projection keeps the lit patch the same size at any distance, so it does not
    // grow as the model gets further from the light.
    projector->orthographic = true;
    projector->orthographicSize = size;
    projector->aspectRatio = aspect;
    projector->material = std::move(material);
    projector->ignoreLayers = ignoreLayers;
    SetHeadLight(light, offset);
    // The light is created without a parent, so it starts at the model's position plus the offset:
    // a model at (10, 0, 5) with offset (0, 3, 0) puts it at (10, 3, 5).
    light->SetPosition(GetPosition() + offset);
    light->SetEulerAngles({90.0f, 0.0f, 0.0f});
}

// The object and its material are kept, so the next OpenHeadLight takes its reuse path.
void ModelObject::CloseHeadLight() {
    if (engine::SceneObject* light = mHeadLight.Get()) light->SetActive(false);
}

// ---- outline ----

engine::OutlineHighlight* ModelObject::GetHighlight() const { return mHighlightgo.Get(); }

engine::OutlineHighlight* ModelObject::_LazyAddHightLightComponent() {
    engine::SceneObject* object = GetInstanceObj();
    if (object == nullptr) {
        QLog::LogWarning("LazyAddHightLightComponent: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return nullptr;
    }
    if (engine::OutlineHighlight* h = mHighlightgo.Get()) {
        // The two off methods disable the component but keep it, so it has to be enabled again
        // before it is handed out.
        h->SetEnabled(true);
        return h;
    }
    engine::OutlineHighlight* h = object->AddComponent<engine::OutlineHighlight>();
    mHighlightgo = h;
    return h;
}

void ModelObject::ConstantHighLightOn(engine::Color clr) {
    if (engine::OutlineHighlight* h = _LazyAddHightLightComponent()) h->ConstantOn(clr);
}

void ModelObject::ConstantHighLightOff() {
    // Reads the reference directly instead of going through _LazyAddHightLightComponent, so
    // switching off never adds an outline to a model that had none.
    if (engine::OutlineHighlight* h = mHighlightgo.Get()) {
        h->ConstantOff();
        h->SetEnabled(false);
    }
}

void ModelObject::FlashHighLightOn(engine::Color clr1, engine::Color clr2, float freq) {
    if (engine::OutlineHighlight* h = _LazyAddHightLightComponent()) h->FlashingOn(clr1, clr2, freq);
}

void ModelObject::FlashHighLightOff() {
    if (engine::OutlineHighlight* h = mHighlightgo.Get()) {
        h->FlashingOff();
        h->SetEnabled(false);
    }
}

// ---- after-images and the bone light-up chain ----

void ModelObject::OpenMotionGhost(bool useSoulModel, engine::Color color, float sampleTime, float maxCount,
                                  float closeDelay) {
    engine::SceneObject* object = GetInstanceObj();
    if (object == nullptr) {
        QLog::LogWarning("OpenMotionGhost: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return;
    }
    // The held component is used first, then one already on the object, and a new one is made
    // last. Repeated openings therefore do not stack up ghosts.
    if (As<IMotionGhost>(mGhostComponent) == nullptr) mGhostComponent = TakeOrAdd<IMotionGhost>(*object, "MotionGhost2");
    if (IMotionGhost* ghost = As<IMotionGhost>(mGhostComponent)) {
        // Arguments are set on each call before Open, so reopening with another colour or sample
        // time takes effect.
        ghost->SetArg(this, useSoulModel, color, sampleTime, maxCount, closeDelay);
        ghost->Open();
    }
}

void ModelObject::CloseMotionGhost() {
    if (IMotionGhost* ghost = As<IMotionGhost>(mGhostComponent)) ghost->Close();
}

void ModelObject::OpenSkillGhost(float alpha, int maxCount, float lifeTime, float fadeOutTime, float intervalTime,
                                 float intervalDis) {
    engine::SceneObject* object = GetInstanceObj();
    if (object == nullptr) {
        QLog::LogWarning("OpenSkillGhost: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return;
    }
    if (As<ISkillGhost>(mSkillGhostComonent) == nullptr)
        mSkillGhostComonent = TakeOrAdd<ISkillGhost>(*object, "SkillGhost");
    if (ISkillGhost* ghost = As<ISkillGhost>(mSkillGhostComonent)) {
        ghost->SetArg(this, alpha, maxCount, lifeTime, fadeOutTime, intervalTime, intervalDis);
        ghost->Open();
    }
}

void ModelObject::OpenGenGuSystem(const std::string& boneNameStr, const std::string& unactiveFx,
                                  const std::string& activeFx, const std::string& prepareFx, const std::string& lightFx,
                                  const std::string& lineFx, float lineWidth, int level, int maxLevel) {
    engine::SceneObject* object = GetInstanceObj();
    if (object == nullptr) {
        QLog::LogWarning("OpenGenGuSystem: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return;
    }
    if (As<IGenGuLightFx>(mGenGuComponent) == nullptr)
        mGenGuComponent = TakeOrAdd<IGenGuLightFx>(*object, "GenGuLightFx");
    // This only configures the chain; later level changes go through LightenByLevel, which does
    // nothing until a chain exists.
    if (IGenGuLightFx* chain = As<IGenGuLightFx>(mGenGuComponent))
        chain->SetArg(this, boneNameStr, unactiveFx, activeFx, prepareFx, lightFx, lineFx, lineWidth, level, maxLevel);
}

void ModelObject::LightenByLevel(int level) {
    if (IGenGuLightFx* chain = As<IGenGuLightFx>(mGenGuComponent)) chain->LightenByLevel(level);
}

void ModelObject::CloseGenGuSystem() {
    // Unlike the motion ghost, which is closed and kept, the chain is destroyed, so it must be
    // configured again through OpenGenGuSystem.
    if (engine::Component* c = mGenGuComponent.Get()) engine::Destroy(c);
    mGenGuComponent = nullptr;
}

void ModelObject::_UpdateAttachmentComponents() {
    // A closed ghost is still stepped, because closing does not drop the reference; stepping ends
    // when the reference is cleared.
    if (IMotionGhost* ghost = As<IMotionGhost>(mGhostComponent)) ghost->ModelUpdate();
    if (ISkillGhost* ghost = As<ISkillGhost>(mSkillGhostComonent)) ghost->ModelUpdate();
}

// ---- bloom and logic components ----

bool ModelObject::AddBloom(float threshold) {
    engine::SceneObject* object = GetInstanceObj();
    return object != nullptr && model_bloom::AddBloom(*object, threshold);
}

engine::Component* ModelObject::AddComponent(const std::string& name, bool removeOld) {
    engine::SceneObject* object = GetInstanceObj();
    if (object == nullptr) {
        QLog::LogWarning("AddComponent: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return nullptr;
    }
    std::optional<engine::ComponentType> type;
    // The bare name is tried before the two suffixed forms. For "Foo" the second try is
    // "Foo,vyrLogic_exe". A candidate must be both on the list and in the registry; one that is
    // listed but not registered moves the search on to the next form.
    for (const std::string& candidate : {name, name + ",vyrLogic_exe", name + ",vyrLogic_base"}) {
        if (!LuaAddableComponents::Contains(candidate)) continue;
        type = engine::ComponentRegistry::Find(candidate);
        if (type) break;
    }
    if (!type) return nullptr;
    for (int i = 0; i < object->componentCount(); ++i) {
        engine::Component* c = object->GetComponentAt(i);
        // typeid compares the exact runtime type, so a component of a derived class does not count
        // as a match. The null test must come first, because typeid on a dereferenced null pointer
        // throws.
        if (c == nullptr || std::type_index(typeid(*c)) != type->type) continue;
        if (!removeOld) {
            c->SetEnabled(true);
            return c;
        }
        engine::Destroy(c);
        // Stops after the first match, so the loop does not go on walking a component list that
        // Destroy may have changed. One old component at most is replaced.
        break;
    }
    return type->create(*object);
}

// ---- object swap and reset ----

void ModelObject::_ForgetAttachmentComponents() {
    // These lines drop references and destroy nothing, so a caller that wants the components gone
    // must destroy them first, as _ResetAttachments does. Afterwards the opening methods look for
    // a component or build one again.
    mHighlightgo = nullptr;
    mTrail = nullptr;
    mGhostComponent = nullptr;
    mSkillGhostComonent = nullptr;
}

void ModelObject::_ResetAttachments() {
    // A record given back without its release must not hand its effects to its next model.
    RemoveAllAttachedFX();
    // The destroy calls need the references, so they come before _ForgetAttachmentComponents
    // clears them.
    if (engine::WeaponTrail* trail = mTrail.Get()) engine::Destroy(trail);
    if (engine::SceneObject* light = mHeadLight.Get()) engine::Destroy(light);
    for (engine::Ref<engine::Component>* c : {&mGhostComponent, &mSkillGhostComonent, &mGenGuComponent})
        if (engine::Component* live = c->Get()) engine::Destroy(live);
    if (engine::SceneObject* shadow = mCircleShadowObject.Get()) {
        // The shadow goes back to the pool, not to Destroy, and its scale must be restored first.
        // OpenCircleShadow reads a copy's scale as the size to show, so one returned while hidden
        // at zero would stay invisible for its next model.
        shadow->SetLocalScale(engine::Vector3::one());
        TemplateFactoryManager::GetInstance()->AddInstaceToPool(ModelObjectSpawn::CircleShadowResPath, shadow);
    }
    if (engine::OutlineHighlight* h = mHighlightgo.Get()) {
        h->SetEnabled(false);
        h->Die();
    }
    _ForgetAttachmentComponents();
    mGenGuComponent = nullptr;
    mCircleShadowObject = nullptr;
    mIsOpenCircleShadow = false;
}
