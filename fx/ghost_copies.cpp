/*
 * Hands out copies of a model for after-images and takes them back for reuse. Get picks the
 * cheapest source it can: a parked copy, then a clone of the oldest live one, then a fresh copy of
 * the model. The caller dresses what it gets and passes it to MakeLive, which appends, so the
 * front of the live list is the oldest. Parking turns the renderers off and moves entries to the
 * back of the parked list, from whose front Get takes them.
 */
#include "fx/ghost_copies.h"

#include <algorithm>
#include <exception>

#include "core/common_const.h"
#include "engine/clone.h"
#include "foundation/qlog.h"
#include "fx/attached_fx.h"
#include "fx/particle_instance.h"
#include "model/model_hierarchy_manager.h"
#include "model/model_object.h"

namespace ghost {
namespace {

// Depth first, the object itself first, inactive objects included.
engine::SceneObject* FindFirstNamed(engine::SceneObject& root, const std::string& name) {
    if (root.name() == name) return &root;
    for (int i = 0; i < root.childCount(); ++i)
        if (engine::SceneObject* found = FindFirstNamed(*root.GetChild(i), name)) return found;
    return nullptr;
}

bool OnTheModelsBody(FxStickMode::TStickMode mode) {
    using M = FxStickMode::TStickMode;
    switch (mode) {
        case M::UserBone:
        case M::UserBoneNoRotation:
        case M::UserBoneFixedZeroRotation:
        case M::Follow:
        case M::PartFollow:
        case M::BoxColiderTop:
        case M::UserBoneNoFixedLocalScale:
        case M::FollowFixedLocalScale:
            return true;
        default:
            return false;
    }
}

// Effects are matched by name alone, one object for each list entry. Since a found object is
// destroyed at once, a second effect of the same name finds the next match. The copy's own root is
// spared even if it bears the name.
void StripEffects(engine::SceneObject& copy, const ModelObject::AttachedFxList& list) {
    for (IAttachedFx* face : list) {
        auto* fx = dynamic_cast<AttachedFX*>(face);
        if (fx == nullptr || fx->FX == nullptr || !OnTheModelsBody(fx->StickMode.Mode)) continue;
        const std::string& name = fx->FX->PSName();
        if (name.empty()) continue;
        if (engine::SceneObject* found = FindFirstNamed(copy, name); found != nullptr && found != &copy)
            engine::DestroyImmediate(found);
    }
}

Copy Wrap(engine::SceneObject* object) {
    Copy c;
    c.object = object;
    for (engine::SkinnedMeshRenderer* r : object->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
        c.renderers.emplace_back(r);
    return c;
}

}  // namespace

CopySet::CopySet(std::size_t capacity) {
    live_.reserve(capacity);
    parked_.reserve(capacity);
}

CopySet::~CopySet() = default;

int ColorId() {
    // The id is looked up on the first call and reused, as the fade asks for it for every
    // material.
    static const int id = engine::Shader::PropertyToID("_Color");
    return id;
}

// The try block sits inside the loop, so a renderer that throws loses the rest of its own
// materials for this call but not the fade of the others. One material at the limit is enough for
// true: alpha 1 with a delta of 0.25 gives 0.75, 0.5, 0.25 and 0, so the fourth call reports it.
bool LowerAlpha(const std::vector<engine::Ref<engine::SkinnedMeshRenderer>>& renderers, float delta,
                const char* warning) {
    bool faded = false;
    for (const auto& entry : renderers) {
        try {
            engine::SkinnedMeshRenderer* renderer = entry.Get();
            if (renderer == nullptr) continue;
            for (const auto& material : renderer->materials()) {
                if (!material) continue;
                engine::Color c = material->GetColor(ColorId());
                c.a -= delta;
                material->SetColor(ColorId(), c);
                if (c.a <= 0.01f) faded = true;
            }
        } catch (const std::exception& e) {
            QLog::LogWarning(warning, e.what());
        }
    }
    return faded;
}

void SetRenderersOn(const Copy& copy, bool on) {
    for (const auto& r : copy.renderers)
        if (engine::SkinnedMeshRenderer* renderer = r.Get()) renderer->SetEnabled(on);
}

void Strip(engine::SceneObject& copy, const ModelObject& model) {
    for (const std::string& bone : CommonConst::ModelBindBone)
        if (engine::SceneObject* found = FindFirstNamed(copy, bone); found != nullptr && found != &copy)
            engine::DestroyImmediate(found);
    StripEffects(copy, model.GetCurrentAnimList());
    StripEffects(copy, model.GetStaticFxList());
    StripEffects(copy, model.GetPlayOnceFxList());
}

CopyKind CopySet::Get(ModelObject& model, engine::Vector3 position, engine::Quaternion rotation, float freshScale,
                      Copy& out) {
    if (!parked_.empty()) {
        // The entry leaves the parked list before its object is checked, so one whose object is
        // gone is dropped and the next call gets the one behind it. Its renderers are still off
        // here; the caller switches them on.
        out = std::move(parked_.front());
        parked_.erase(parked_.begin());
        engine::SceneObject* object = out.object.Get();
        if (object == nullptr) return CopyKind::None;
        object->SetPosition(position);
        object->SetRotation(rotation);
        return CopyKind::Parked;
    }
    // The source came through Get itself, so neither stripping nor freshScale is applied again.
    // Wrap starts with dressed at None, so the clone will be dressed in full.
    if (!live_.empty() && live_.front().object.Get() != nullptr) {
        engine::SceneObject* clone = engine::Instantiate(live_.front().object.Get());
        if (clone == nullptr) return CopyKind::None;
        clone->SetPosition(position);
        clone->SetRotation(rotation);
        ModelHierarchyManager::Instance()->AddtoTempSceneObjectRoot(clone);
        out = Wrap(clone);
        return CopyKind::Clone;
    }
    bool clean = false;
    engine::SceneObject* fresh = model.GetRawSceneObjectCopy(clean);
    if (fresh == nullptr) return CopyKind::None;
    fresh->SetPosition(position);
    fresh->SetRotation(rotation);
    if (freshScale != 1.0f) fresh->SetLocalScale({freshScale, freshScale, freshScale});
    if (!clean) Strip(*fresh, model);
    ModelHierarchyManager::Instance()->AddtoTempSceneObjectRoot(fresh);
    out = Wrap(fresh);
    return clean ? CopyKind::FreshClean : CopyKind::FreshSwapped;
}

// The copy is moved from, so the caller must erase its entry from the live list afterwards.
void CopySet::Park(Copy& copy, const engine::Vector3* parkAt) {
    SetRenderersOn(copy, false);
    if (parkAt != nullptr)
        if (engine::SceneObject* object = copy.object.Get()) object->SetLocalPosition(*parkAt);
    parked_.push_back(std::move(copy));
}

void CopySet::ParkAll(const engine::Vector3* parkAt) { ParkOldest(live_.size(), parkAt); }

void CopySet::ParkOldest(std::size_t n, const engine::Vector3* parkAt) {
    // Asking for more than there are parks them all. The entries are erased in one go after the
    // loop, which keeps the indices valid while Park empties them.
    n = std::min(n, live_.size());
    for (std::size_t i = 0; i < n; ++i) Park(live_[i], parkAt);
    live_.erase(live_.begin(), live_.begin() + static_cast<std::ptrdiff_t>(n));
}

void CopySet::DestroyAll() {
    for (auto* list : {&live_, &parked_}) {
        for (Copy& c : *list)
            if (engine::SceneObject* object = c.object.Get()) engine::Destroy(object);
        list->clear();
    }
}

}  // namespace ghost
