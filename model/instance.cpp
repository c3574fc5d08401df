/*
 * Wraps one scene object and remembers what was found beneath it: meshes, bones, animator and
 * collider. Cast binds an object and UnCast hands it back; both drop the remembered finds, which
 * are searched again on first use. Placement and parenting go through mTransform, while look-ups,
 * layers and activity go through Live(). With nothing bound, setters do nothing and getters return
 * a default.
 */
#include "model/instance.h"

#include <cmath>

#include "core/common_const.h"
#include "core/object_common.h"
#include "engine/animator.h"
#include "engine/mesh.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::SkinnedMeshRenderer;

// Renderer avoids meshes with these endings when it looks for the body, and UvRenderers collects
// exactly them, so both must share one test.
bool IsOverlayName(std::string_view name) {
    return StringUtil::CustomEndsWith(name, "uv") || StringUtil::CustomEndsWith(name, "wq");
}

// Cached lists keep handles instead of raw pointers; users call Get and test for null.
template <class T>
std::vector<Ref<T>> Handles(const std::vector<T*>& raw) {
    return std::vector<Ref<T>>(raw.begin(), raw.end());
}

template <class T>
const std::vector<Ref<T>>& None() {
    // Static because callers receive a reference; a local list would be gone by the time they read
    // it.
    static const std::vector<Ref<T>> empty;
    return empty;
}

}  // namespace

// ---- binding ----

void Instance::DropLookups() {
    // Has to run on every change of object, or look-ups would go on answering for the previous
    // one.
    mRender.Reset();
    mAllSkinnedMeshRenders.clear();
    // Each list has its own flag because an empty list is a valid result. Without it, an object
    // with no such parts would be searched on every call.
    mAllSkinnedLooked = false;
    mUvRenders.clear();
    mUvRendersCheck = false;
    mMeshRenders.clear();
    mMeshRendersLooked = false;
    mBoxCollider.Reset();
    mAnimation.Reset();
    mBones.clear();
    mBonesLooked = false;
}

void Instance::Cast(SceneObject* object, bool destroyOldObject) {
    // With destroyOldObject set, the object passed in must not be the one already bound, as that
    // one is destroyed before the binding. Without it, the old object is let go but stays alive.
    if (destroyOldObject && Live() != nullptr) {
        if (SceneObject* old = UnCast()) engine::Destroy(old);
    }
    mObject = object;
    mTransform = object;
    DropLookups();
}

SceneObject* Instance::UnCast() {
    SceneObject* o = mObject.Get();
    mObject.Reset();
    mTransform.Reset();
    DropLookups();
    // The object is not destroyed; from here on it is the caller's to keep or destroy.
    return o;
}

// Puts a new object in the place of the bound one, as when a loaded model takes over from a
// placeholder. The old object is returned alive for the caller to deal with. A null argument
// leaves the wrapper empty and still returns the old object.
SceneObject* Instance::ReplaceInstanceObject(SceneObject* object) {
    SceneObject* old = Live();
    if (old == nullptr) {
        Cast(object, false);
        return nullptr;
    }
    // The placement is read while the old object is still bound.
    SceneObject* parent = old->parent();
    const engine::Vector3 localPos = old->localPosition();
    const engine::Quaternion localRot = old->localRotation();
    const engine::Vector3 localScale = old->localScale();
    SceneObject* previous = UnCast();
    Cast(object, false);
    if (object != nullptr) {
        // A loaded object that comes turned keeps its turn; one without takes the placeholder's.
        const engine::Vector3 own = object->localEulerAngles();
        // The parent comes first, because the local values below are relative to it.
        object->SetParent(parent, true);
        object->SetLocalPosition(localPos);
        // An object at (0, 90, 0) keeps its turn; one at (0, 0, 0) takes the old rotation.
        // Position and scale are taken over in either case.
        if (own.x < 0.001f && own.y < 0.001f && own.z < 0.001f) object->SetLocalRotation(localRot);
        object->SetLocalScale(localScale);
    }
    return previous;
}

// ---- look-ups ----

SkinnedMeshRenderer* Instance::Renderer() {
    if (SkinnedMeshRenderer* kept = mRender.Get()) return kept;
    SceneObject* o = Live();
    if (o == nullptr) return nullptr;
    // A mesh on the object itself wins. Otherwise, for meshes named body, head and body_uv in that
    // order, head is picked.
    SkinnedMeshRenderer* pick = o->GetComponent<SkinnedMeshRenderer>();
    if (pick == nullptr) {
        const std::vector<SkinnedMeshRenderer*> all = engine::ComponentsInHierarchy<SkinnedMeshRenderer>(*o, false);
        // Several ordinary meshes: the last in hierarchy order is the body.
        for (SkinnedMeshRenderer* r : all)
            if (!IsOverlayName(r->name())) pick = r;
        // With nothing but overlays, the first one serves, so the result is null only if no mesh
        // was found.
        if (pick == nullptr && !all.empty()) pick = all.front();
    }
    mRender = pick;
    return pick;
}

const std::vector<Ref<SkinnedMeshRenderer>>& Instance::AllSkinnedMeshRenders() {
    SceneObject* o = Live();
    if (o == nullptr) return None<SkinnedMeshRenderer>();
    // Searched once per binding, so meshes added later do not appear until the object is bound
    // again.
    if (!mAllSkinnedLooked) {
        mAllSkinnedMeshRenders = Handles(engine::ComponentsInHierarchy<SkinnedMeshRenderer>(*o, true));
        mAllSkinnedLooked = true;
    }
    return mAllSkinnedMeshRenders;
}

const std::vector<Ref<SkinnedMeshRenderer>>& Instance::UvRenderers() {
    SceneObject* o = Live();
    if (o == nullptr) return None<SkinnedMeshRenderer>();
    if (!mUvRendersCheck) {
        mUvRenders.clear();
        for (SkinnedMeshRenderer* r : engine::ComponentsInHierarchy<SkinnedMeshRenderer>(*o, true))
            if (IsOverlayName(r->name())) mUvRenders.emplace_back(r);
        mUvRendersCheck = true;
    }
    return mUvRenders;
}

const std::vector<Ref<engine::MeshRenderer>>& Instance::MeshRenders() {
    SceneObject* o = Live();
    if (o == nullptr) return None<engine::MeshRenderer>();
    if (!mMeshRendersLooked) {
        // A renderer on the object itself is listed alone; those beneath it are searched only when
        // it has none.
        if (auto* own = o->GetComponent<engine::MeshRenderer>())
            mMeshRenders = {Ref<engine::MeshRenderer>(own)};
        else
            mMeshRenders = Handles(engine::ComponentsInHierarchy<engine::MeshRenderer>(*o, true));
        mMeshRendersLooked = true;
    }
    return mMeshRenders;
}

engine::MeshFilter* Instance::MeshFilter() const { return GetComponent<engine::MeshFilter>(); }

const std::vector<Ref<SceneObject>>& Instance::Bones() {
    SceneObject* o = Live();
    if (o == nullptr) return None<SceneObject>();
    if (!mBonesLooked) {
        mBones.clear();
        // The index in this list is the bone id, so ids hold only until the look-ups are dropped.
        engine::WalkHierarchy(*o, false, [this](SceneObject& b) { mBones.emplace_back(&b); });
        mBonesLooked = true;
    }
    return mBones;
}

engine::Animator* Instance::ObjAnimation() {
    if (engine::Animator* kept = mAnimation.Get()) return kept;
    SceneObject* o = Live();
    if (o == nullptr) return nullptr;
    engine::Animator* a = o->GetComponent<engine::Animator>();
    if (a != nullptr) {
        // The culling mode depends on where the animator sits: its own may skip transform updates
        // while unseen, one further down keeps animating. It is set only on the search, so a mode
        // changed later stays while the handle is kept.
        a->SetCullingMode(engine::AnimatorCullingMode::CullUpdateTransforms);
    } else {
        const std::vector<engine::Animator*> under = engine::ComponentsInHierarchy<engine::Animator>(*o, false);
        if (!under.empty()) {
            a = under.front();
            a->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
        }
    }
    mAnimation = a;
    return a;
}

engine::BoxCollider* Instance::Boxcollider() {
    if (engine::BoxCollider* kept = mBoxCollider.Get()) return kept;
    SceneObject* o = Live();
    if (o == nullptr) return nullptr;
    mBoxCollider = o->GetComponent<engine::BoxCollider>();
    return mBoxCollider.Get();
}

bool Instance::IsVisible() const {
    // Reads the remembered renderer without searching. Until Renderer() has found one, or while it
    // is disabled, the answer is true.
    const SkinnedMeshRenderer* r = mRender.Get();
    if (r == nullptr || !r->enabled()) return true;
    return r->isVisible();
}

// ---- placement ----

engine::Vector3 Instance::Pos() const {
    const SceneObject* t = mTransform.Get();
    return t ? t->position() : engine::Vector3{};
}

void Instance::SetPos(engine::Vector3 p) {
    if (SceneObject* t = mTransform.Get()) t->SetPosition(p);
}

engine::Vector3 Instance::LocalPos() const {
    const SceneObject* t = mTransform.Get();
    return t ? t->localPosition() : engine::Vector3{};
}

void Instance::SetLocalPos(engine::Vector3 p) {
    if (SceneObject* t = mTransform.Get()) t->SetLocalPosition(p);
}

engine::Vector3 Instance::Scale() const {
    const SceneObject* t = mTransform.Get();
    return t ? t->localScale() : engine::Vector3{};
}

void Instance::SetScale(engine::Vector3 s) {
    if (SceneObject* t = mTransform.Get()) t->SetLocalScale(s);
}

engine::Quaternion Instance::Rotate() const {
    const SceneObject* t = mTransform.Get();
    // Four zeros are not a rotation and differ from identity, so a caller can recognise the
    // unbound case.
    return t ? t->rotation() : engine::Quaternion{0, 0, 0, 0};
}

void Instance::SetRotate(engine::Quaternion q) {
    if (SceneObject* t = mTransform.Get()) t->SetRotation(q);
}

engine::Quaternion Instance::LocalRotate() const {
    const SceneObject* t = mTransform.Get();
    return t ? t->localRotation() : engine::Quaternion{0, 0, 0, 0};
}

void Instance::SetLocalRotate(engine::Quaternion q) {
    if (SceneObject* t = mTransform.Get()) t->SetLocalRotation(q);
}

void Instance::SetMatrix(const engine::Matrix4x4& m) {
    SceneObject* t = mTransform.Get();
    if (t == nullptr) return;
    // Position comes from the last column and scale from the diagonal, which equals the scale only
    // in a matrix without rotation: a 90 degree turn about y makes m(0, 0) and m(2, 2) zero. The
    // object's own rotation is not changed.
    t->SetPosition({m(0, 3), m(1, 3), m(2, 3)});
    t->SetLocalScale({m(0, 0), m(1, 1), m(2, 2)});
}

// ---- parenting ----

bool Instance::Reparent(SceneObject* parent) {
    SceneObject* t = mTransform.Get();
    // The result tells the Parent variants whether the move happened; they write local values only
    // then.
    return t != nullptr && t->SetParent(parent, true);
}

void Instance::Parent(SceneObject* parent) { Parent(parent, engine::Vector3{}); }

// Resets the local rotation but leaves the scale alone. ParentReserveRotation sets only the
// offset, and ParentFixedScale also resets the scale to one.
void Instance::Parent(SceneObject* parent, engine::Vector3 offset) {
    if (!Reparent(parent)) return;
    mTransform->SetLocalPosition(offset);
    mTransform->SetLocalRotation(engine::Quaternion::identity());
}

void Instance::ParentReserveRotation(SceneObject* parent, engine::Vector3 offset) {
    if (!Reparent(parent)) return;
    mTransform->SetLocalPosition(offset);
}

void Instance::ParentFixedScale(SceneObject* parent, engine::Vector3 offset) {
    if (!Reparent(parent)) return;
    mTransform->SetLocalPosition(offset);
    mTransform->SetLocalRotation(engine::Quaternion::identity());
    mTransform->SetLocalScale(engine::Vector3::one());
}

void Instance::UnParent() { Reparent(nullptr); }

// ---- bones ----

int Instance::GetBoneIDByName(std::string_view name) {
    const auto& bones = Bones();
    // kNoBone is both the answer for "not found" and the limit for ids, so an object at that index
    // or beyond cannot be reported. The first match in walk order wins.
    const std::size_t n = bones.size() < static_cast<std::size_t>(kNoBone) ? bones.size() : static_cast<std::size_t>(kNoBone);
    for (std::size_t i = 0; i < n; ++i) {
        const SceneObject* b = bones[i].Get();
        if (b != nullptr && b->name() == name) return static_cast<int>(i);
    }
    return kNoBone;
}

SceneObject* Instance::GetBoneByID(int id) {
    const auto& bones = Bones();
    // Accepts kNoBone and returns null, which lets GetBoneByName pass on a failed search without a
    // test.
    if (id < 0 || id >= kNoBone || static_cast<std::size_t>(id) >= bones.size()) return nullptr;
    return bones[static_cast<std::size_t>(id)].Get();
}

SceneObject* Instance::GetBoneByName(std::string_view name, bool includeInactive) {
    if (name.empty()) return nullptr;
    if (!includeInactive) return GetBoneByID(GetBoneIDByName(name));
    SceneObject* o = Live();
    if (o == nullptr) return nullptr;
    SceneObject* found = nullptr;
    int position = 0;
    // Walks the hierarchy afresh, because the cached bones leave out inactive objects. The counter
    // applies the same kNoBone limit as the cached path.
    engine::WalkHierarchy(*o, true, [&](SceneObject& b) {
        if (position >= kNoBone) return engine::WalkStep::Stop;
        if (b.name() == name) {
            found = &b;
            return engine::WalkStep::Stop;
        }
        ++position;
        return engine::WalkStep::Continue;
    });
    return found;
}

// ---- layers ----

void Instance::ChangeLayers(int layer, LayerRule rule, int specLayer) {
    SceneObject* start = Live();
    if (start == nullptr) return;
    // Layers are numbered 0 to 31; anything else is refused before the first object is touched.
    if (layer < 0 || layer > 31) {
        QLog::LogWarning("Instance: layer {0} is outside 0..31; the layers of {1} are unchanged", layer, start->name());
        return;
    }
    engine::WalkHierarchy(*start, true, [&](SceneObject& o) {
        // Effects hung on a model carry their own layers.
        if (rule == LayerRule::NoEffects && &o != start &&
            (o.name().find("_tempFxObj") != std::string::npos || o.name().find("modeleffect/zq") != std::string::npos))
            return engine::WalkStep::SkipChildren;
        const int current = o.layer();
        // An object already on the target layer ends the descent, so its children keep whatever
        // layers they have. If the root is already there, nothing changes at all.
        if (current == layer) return engine::WalkStep::SkipChildren;
        // Objects on these two layers keep them, together with everything beneath them.
        if (current == CommonConst::UINormalLayer || current == CommonConst::FightingHideEffectLayer)
            return engine::WalkStep::SkipChildren;
        if (rule == LayerRule::ExcludeSpecial && current == specLayer) return engine::WalkStep::SkipChildren;
        o.SetLayer(layer);
        return engine::WalkStep::Continue;
    });
}

// The -1 is a filler: specLayer is compared only under ExcludeSpecial.
void Instance::SetLayer(int layer) { ChangeLayers(layer, LayerRule::All, -1); }

void Instance::SetLayerExcludeSpecialLayer(int layer, int specLayer) {
    ChangeLayers(layer, LayerRule::ExcludeSpecial, specLayer);
}

void Instance::SetLayerNoContainEffect(int layer) { ChangeLayers(layer, LayerRule::NoEffects, -1); }

int Instance::GetLayer() const {
    const SceneObject* o = Live();
    // An unbound wrapper reports 0, which is also a valid layer.
    return o ? o->layer() : 0;
}

bool Instance::IsActive() const {
    const SceneObject* o = Live();
    // Tests the object's own switch, so it can be true under an inactive parent.
    return o != nullptr && o->activeSelf();
}

void Instance::SetActive(bool active) {
    if (SceneObject* o = Live()) o->SetActive(active);
}

// ---- pool ----

void Instance::Reset() {
    // Unlike UnCast, this does not hand the object back, and it is not destroyed either. Call
    // UnCast first if the object is still needed.
    mObject.Reset();
    mTransform.Reset();
    DropLookups();
}
