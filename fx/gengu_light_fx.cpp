/*
 * Strings a chain of effects along the bones of a model: each bone found gets a point effect
 * chosen by its state, and each one after the first position also gets a line effect back to its
 * predecessor. SetArg stores the effect names and levels and builds the chain. Line effects report
 * back through a callback, and Update moves the line ends only once no line is still being waited
 * for. LightenByLevel moves the chain forward, and Destroy takes the effects off and empties the
 * state. The model is held through a pooled reference, so it is looked up again at each use and
 * may be gone.
 */
#include "fx/gengu_light_fx.h"

#include "engine/assets/component_registry.h"
#include "foundation/qlog.h"
#include "fx/attached_fx.h"
#include "fx/motion_ghost2.h"
#include "fx/particle_instance.h"
#include "fx/skill_ghost.h"
#include "model/model_object.h"

namespace {
// Empty pieces are kept, so a piece's position in the list is its index in the chain: "a##b" gives
// "a", "" and "b", with "b" at index 2.
std::vector<std::string> SplitBones(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = list.find('#', start);
        parts.push_back(list.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}
}  // namespace

void GenGuLightFx::SetArg(ModelObject* model, const std::string& boneNameStr, const std::string& unactiveFx,
                          const std::string& activeFx, const std::string& prepareFx, const std::string& lightFx,
                          const std::string& lineFx, float lineWidth, int level, int maxLevel) {
    if (model == nullptr) {
        QLog::LogWarning("InitGenGuSystem : The modelData should not be null");
        return;
    }
    modelData = Systool::PooledRef<ModelObject>::Of(model);
    // Level 0 is accepted and means that no bone is active yet and the first one is in the prepare
    // state.
    if (unactiveFx.empty() || activeFx.empty() || prepareFx.empty() || lightFx.empty() || lineFx.empty() ||
        level == -1 || maxLevel == 0) {
        QLog::LogWarning("InitGenGuSystem : some param is null or invalid， please check it");
        return;
    }
    m_unactiveFxName = unactiveFx;
    m_activeFxName = activeFx;
    m_prepareFxname = prepareFx;
    m_lightFxname = lightFx;
    m_lineFx = lineFx;
    m_maxLevel = maxLevel;
    m_currentLevel = level;
    m_lineWidth = lineWidth;
    if (!InitGenGuSystem(boneNameStr)) QLog::LogWarning("InitGenGuSystem : The BoneNameList is empty, Init error");
}

bool GenGuLightFx::InitGenGuSystem(const std::string& boneNameStr) {
    if (boneNameStr.empty()) {
        QLog::LogWarning("The BoneNameList string should not be null or empty");
        return false;
    }
    ModelObject* model = modelData.Peek();
    if (model == nullptr) return false;
    const std::vector<std::string> parts = SplitBones(boneNameStr);
    // The index is compared with the level to pick the state. With five bones and level 2, bones 0
    // and 1 are active, 2 is prepare, 3 and 4 are unactive.
    for (int i = 0; i < static_cast<int>(parts.size()); ++i) {
        engine::SceneObject* bone = model->GetBoneByName(parts[static_cast<std::size_t>(i)], false);
        // A missing bone leaves its index empty; the chain skips it.
        if (bone == nullptr) continue;
        GenguPoint point;
        point.transform = bone;
        point.boneName = bone->name();
        point.state = i < m_currentLevel    ? GenguPointState::active
                      : i == m_currentLevel ? GenguPointState::prepare
                                            : GenguPointState::unactive;
        // The delay grows by 0.1 per index, so bone 3 starts at 0.3 and the points appear one
        // after another along the chain.
        point.fx = Systool::PooledRef<AttachedFX>::Of(InitPointFx(point, static_cast<float>(i) * 0.1f));
        if (i > 0) {
            // The callback receives only the effect, so this map leads from the bone's name back
            // to the index. Index 0 has no line and is not entered.
            BoneIndexDic[point.boneName] = i;
            if (AttachedFX* line = Attach(point.boneName, m_lineFx, static_cast<int>(TAttachedFxType::StaticFx), 0)) {
                // The callback holds an engine reference rather than a bare pointer, because the
                // line may become ready after this component is gone; Get then yields null and
                // nothing is called.
                engine::Ref<GenGuLightFx> self(this);
                line->mSuccCallBack = [self](AttachedFX* fx) {
                    if (GenGuLightFx* chain = self.Get()) chain->InitLineFxSuccessCallback(fx);
                };
                // Only a line that exists can become ready: one that could not be attached is not waited for.
                ++m_unInitLineder;
            }
        }
        GenguDic[i] = std::move(point);
    }
    return !GenguDic.empty();
}

// Returns null when the model is gone, the effect name is empty or the model hands back no
// AttachedFX, so callers must check the result.
AttachedFX* GenGuLightFx::Attach(const std::string& bone, const std::string& fxName, int fxType, float delay) {
    ModelObject* model = modelData.Peek();
    if (model == nullptr || fxName.empty()) return nullptr;
    std::shared_ptr<AttachFxBuildInfo>& info = AttachedFX::mStaticBuildInfo();
    if (!info) info = std::make_shared<AttachFxBuildInfo>();
    // The build info is one shared object reused by every call; without the reset, settings of the
    // previous attachment would carry over into this one.
    info->Reset();
    info->PSName = fxName;
    info->StickMode->Set(FxStickMode::TStickMode::UserBone, bone, engine::Vector3{});
    info->FxType = static_cast<TAttachedFxType>(fxType);
    info->PlayDelay = delay;
    info->ForceCreate = true;
    return dynamic_cast<AttachedFX*>(model->AttachFx(info.get()));
}

AttachedFX* GenGuLightFx::InitPointFx(const GenguPoint& point, float delay) {
    const std::string* name = nullptr;
    switch (point.state) {
        case GenguPointState::unactive:
            name = &m_unactiveFxName;
            break;
        case GenguPointState::prepare:
            name = &m_prepareFxname;
            break;
        case GenguPointState::active:
            name = &m_activeFxName;
            break;
        default:
            QLog::LogWarning("[key-path] GengulihgtFx.InitPointFx : the state is undefined");
            return nullptr;
    }
    return Attach(point.boneName, *name, static_cast<int>(TAttachedFxType::StaticFx), delay);
}

void GenGuLightFx::InitLineFxSuccessCallback(AttachedFX* fx) {
    engine::SceneObject* root = fx != nullptr && fx->FX != nullptr ? fx->FX->InstanceObject() : nullptr;
    engine::LineRenderer* line = root != nullptr ? root->GetComponent<engine::LineRenderer>() : nullptr;
    if (line == nullptr) {
        QLog::LogWarning("InitLineFx ：Can't find LineRender");
        return;
    }
    // Update writes bone positions taken from the scene, so the line must read its two points as
    // world coordinates and not relative to the effect's object.
    line->useWorldSpace = true;
    line->SetPositionCount(2);
    line->SetWidth(m_lineWidth, m_lineWidth);
    // The bone is recognised as the direct parent of the effect's object, and its name must match
    // the one stored when the chain was built.
    engine::SceneObject* bone = root->parent();
    if (bone == nullptr) return;
    auto index = BoneIndexDic.find(bone->name());
    if (index == BoneIndexDic.end()) return;
    auto point = GenguDic.find(index->second);
    if (point == GenguDic.end()) return;
    point->second.lineRender = line;
    --m_unInitLineder;
}

void GenGuLightFx::Update() {
    if (m_unInitLineder > 0) return;
    for (auto it = GenguDic.upper_bound(0); it != GenguDic.end() && it->first <= m_currentLevel; ++it) {
        engine::LineRenderer* line = it->second.lineRender.Get();
        if (line == nullptr) continue;
        auto previous = GenguDic.find(it->first - 1);
        engine::SceneObject* from = it->second.transform.Get();
        engine::SceneObject* to = previous != GenguDic.end() ? previous->second.transform.Get() : nullptr;
        if (from == nullptr || to == nullptr) continue;
        line->SetPosition(0, from->position());
        line->SetPosition(1, to->position());
    }
}

// The level can only rise. Going from 2 to 4 with a maximum of 5 leaves 0 and 1 alone, plays the
// light effect on 2 and 3 and makes them active, then sets 4 to prepare. On reaching the maximum,
// no bone is prepared.
void GenGuLightFx::LightenByLevel(int level) {
    if (level < m_currentLevel) {
        QLog::LogWarning("[KeyPath] GenguLightFx the Lighten level can't less than current level");
        return;
    }
    if (level == m_currentLevel) return;
    for (auto it = GenguDic.begin(); it != GenguDic.end() && it->first < level; ++it) {
        if (it->second.state == GenguPointState::active) continue;
        Attach(it->second.boneName, m_lightFxname, static_cast<int>(TAttachedFxType::PlayOnceFx), 0);
        ChangeFx(it->second, GenguPointState::active);
    }
    if (level < m_maxLevel)
        if (auto next = GenguDic.find(level); next != GenguDic.end()) ChangeFx(next->second, GenguPointState::prepare);
    m_currentLevel = level;
}

void GenGuLightFx::ChangeFx(GenguPoint& point, GenguPointState state) {
    ModelObject* model = modelData.Peek();
    // The model lists the effect: taking it off the list also clears it and gives it back, so the
    // model never steps a record that went back to the pool.
    if (AttachedFX* old = point.fx.Peek(); old != nullptr && model != nullptr) model->RemoveStaticFx(old);
    point.fx = {};
    // The state must be set before the next call, which picks the effect name from it.
    point.state = state;
    point.fx = Systool::PooledRef<AttachedFX>::Of(InitPointFx(point, 0));
}

void GenGuLightFx::Destroy() {
    // This needs the model, so it comes before the reference is dropped. Afterwards the empty map
    // leaves Update with nothing to do.
    if (ModelObject* model = modelData.Peek()) model->RemoveAllAttachedFX();
    modelData = {};
    m_unactiveFxName.clear();
    m_prepareFxname.clear();
    m_activeFxName.clear();
    m_lightFxname.clear();
    m_lineFx.clear();
    m_maxLevel = m_currentLevel = m_unInitLineder = 0;
    BoneIndexDic.clear();
    GenguDic.clear();
}

void RegisterModelCompanionComponents() {
    engine::ComponentRegistry::Register<MotionGhost2>("MotionGhost2");
    engine::ComponentRegistry::Register<SkillGhost>("SkillGhost");
    engine::ComponentRegistry::Register<GenGuLightFx>("GenGuLightFx");
}
