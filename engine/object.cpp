/*
 * Implements the object tree, the link from components to their Player, and transforms that are
 * computed on demand. Each object is owned by its parent's child list or by the player's root
 * list, and reparenting moves that ownership. Transform setters mark a subtree dirty, and getters
 * resolve dirty ancestors before they read the cached world values. The effective active state is
 * also cached per object and pushed down the tree, after which the player is told which objects
 * changed. Changes to structure, active or enabled state raise a shared hierarchy version.
 */
#include "engine/object.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include <typeindex>

#include "engine/assets/component_registry.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/rect_transform.h"

namespace engine {

namespace {

int NextInstanceId() {
    // Ids are not reused before the counter wraps, far beyond any realistic object count.
    static std::atomic<int> next{1};
    // Relaxed order is enough because only the uniqueness of the number matters; no other data is
    // published through it.
    int id = next.fetch_add(1, std::memory_order_relaxed);
    if (id == INT_MAX) next.store(1, std::memory_order_relaxed);
    return id;
}

// These are plain counters, unlike the atomic id above, so changes to the tree and to transforms
// must stay on one thread.
std::uint64_t gHierarchyVersion = 1;
std::uint64_t gTransformSerial = 0;
std::uint64_t gTransformChanges = 0;

Player* RequirePlayer() {
    Player* p = Player::Current();
    if (!p) throw std::logic_error("engine: no current Player");
    return p;
}

}  // namespace

// ---- Object ----

Object::Object(std::string name)
    : life_(std::make_shared<detail::Liveness>()), name_(std::move(name)), instanceId_(NextInstanceId()) {}

// The liveness record is shared, so whoever else holds it can still read that the object is gone
// after its memory has been freed.
Object::~Object() { life_->alive = false; }

// ---- Component ----

Component::~Component() = default;

// Reached when a class has no FixedUpdate of its own: the component then takes itself out of that
// phase. An override that calls this base version leaves the phase too. The three methods below
// work the same way.
void Component::FixedUpdate() {
    if (owner_) owner_->player_->LeavePhase(this, ComponentPhase::FixedUpdate);
}
void Component::Update() {
    if (owner_) owner_->player_->LeavePhase(this, ComponentPhase::Update);
}
void Component::LateUpdate() {
    if (owner_) owner_->player_->LeavePhase(this, ComponentPhase::LateUpdate);
}
void Component::LastLateUpdate() {
    if (owner_) owner_->player_->LeavePhase(this, ComponentPhase::LastLateUpdate);
}

// An attached component answers with its object's name; its own name counts only while it has no
// owner.
const std::string& Component::name() const { return owner_ ? owner_->name() : Object::name(); }

void Component::SetName(std::string name) {
    if (owner_)
        owner_->SetName(std::move(name));
    else
        Object::SetName(std::move(name));
}

void detail::BumpHierarchy() { ++gHierarchyVersion; }

std::uint64_t SceneObject::hierarchyVersion() { return gHierarchyVersion; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    detail::BumpHierarchy();
    // The flag is stored before the sync, so the player sees the new state. A component under
    // destruction is not synced again.
    if (owner_ && !destroying_) owner_->player_->Sync(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy_ && !destroying_;
}

TaskHandle Component::StartCoroutine(Task task) {
    if (!owner_) {
        Debug::LogError("StartCoroutine: the component is not on an object; the task is not started");
        return {};
    }
    return owner_->player_->StartTask(this, std::move(task));
}

void Component::StopCoroutine(const TaskHandle& handle) {
    if (owner_ && handle) owner_->player_->StopTask(this, handle);
}

void Component::StopAllCoroutines() {
    if (owner_) owner_->player_->StopTasksOf(this);
}

// ---- SceneObject ----

SceneObject::SceneObject(std::string name, Player* player) : Object(std::move(name)), player_(player) {}

SceneObject::~SceneObject() {
    // Descendants go from a list, each before its own children, so a deep tree cannot exhaust
    // the call stack; this object's components go first, as they would as members.
    components_.clear();
    // Taking the children into a local list leaves this object's own list empty, so no nested
    // destructor call follows from it.
    std::vector<std::unique_ptr<SceneObject>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<SceneObject> o = std::move(pending.back());
        pending.pop_back();
        o->components_.clear();
        for (auto& c : o->children_) pending.push_back(std::move(c));
        // The loop above left null pointers behind. They must go before o is deleted, since its
        // destructor would otherwise queue them and dereference null.
        o->children_.clear();
    }
}

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    return RequirePlayer()->CreateObject(std::move(name), parent);
}

namespace {

template <class Pred>
SceneObject* FindActive(SceneObject* o, const Pred& pred) {
    // An inactive start object hides its whole subtree from the search.
    if (!o || !o->activeInHierarchy()) return nullptr;
    SceneObject* hit = nullptr;
    WalkHierarchy(*o, false, [&](SceneObject& s) {
        if (!pred(s)) return WalkStep::Continue;
        hit = &s;
        return WalkStep::Stop;
    });
    return hit;
}

// Tries the roots in order and returns the first hit. With no current player the result is null,
// while Create throws in that case.
template <class Pred>
SceneObject* FindInScene(const Pred& pred) {
    Player* p = Player::Current();
    if (!p) return nullptr;
    for (int i = 0; i < p->rootCount(); ++i)
        if (SceneObject* hit = FindActive(p->GetRoot(i), pred)) return hit;
    return nullptr;
}

}  // namespace

SceneObject* SceneObject::Find(std::string_view name) {
    return FindInScene([name](const SceneObject& o) { return o.name() == name; });
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    return FindInScene([tag](const SceneObject& o) { return o.tag() == tag; });
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Debug::LogError("SetLayer: layer " + std::to_string(layer) + " of '" + name() +
                        "' is outside 0..31; the layer is unchanged");
        return;
    }
    layer_ = layer;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    detail::BumpHierarchy();
    RefreshActiveInHierarchy();
}

void SceneObject::RefreshActiveInHierarchy() {
    InlineList<SceneObject*, 16> changed;
    // Children depend only on their parent's effective flag, so where that flag does not change
    // the walk skips everything below. If a parent is switched on while its child is switched off
    // itself, the child stays false and its subtree is not visited.
    WalkHierarchy(*this, true, [&changed](SceneObject& o) {
        const bool now = o.activeSelf_ && (!o.parent_ || o.parent_->activeInHierarchy_);
        if (now == o.activeInHierarchy_) return WalkStep::SkipChildren;
        o.activeInHierarchy_ = now;
        changed.push_back(&o);
        return WalkStep::Continue;
    });
    // Memory of objects destroyed by these callbacks lives until the end of the frame.
    for (SceneObject* o : changed) player_->SyncObject(o);
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    // The walk starts at this object, so it counts as its own child. SetParent relies on that to
    // refuse an object as its own parent, along with any of its descendants.
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

bool SceneObject::SetParent(SceneObject* parent) {
    if (parent == parent_) return true;
    if (destroying_) {
        Debug::LogError("SetParent: '" + name() + "' is being destroyed");
        return false;
    }
    if (parent && (parent->destroying_ || parent->IsChildOf(this) || parent->player_ != player_)) {
        Debug::LogError("SetParent: '" + parent->name() + "' cannot be the parent of '" + name() + "'");
        return false;
    }
    // Read before detaching, because afterwards root() would no longer lead to the old tree.
    bool keptTree = root()->keep_;
    // From here until one of the push_back calls below, this local pointer is the object's only
    // owner.
    std::unique_ptr<SceneObject> self = player_->DetachObject(this);
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(self));
    } else {
        // A child taken out of a kept tree stays kept, as it stays in that tree's scene.
        keep_ = keptTree;
        player_->roots_.push_back(std::move(self));
    }
    detail::BumpHierarchy();
    // Must follow the change of parent_, since both the world transform and the active state
    // derive from the new parent.
    MarkDirty();
    RefreshActiveInHierarchy();
    return true;
}

bool SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (!worldPositionStays) return SetParent(parent);
    // The world values are taken before the move, as the getters would answer relative to the new
    // parent afterwards.
    const Vector3 p = position();
    const Quaternion r = rotation();
    const Vector3 s = lossyScale();
    if (!SetParent(parent)) return false;
    SetRotation(r);
    SetPosition(p);
    const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // lossyScale is a product per axis, so dividing by the parent's undoes it: a world scale of 6
    // under a parent of 2 becomes a local 3. On an axis where the parent's scale is zero, the
    // world value is used unchanged.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
    SetLocalScale({div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)});
    return true;
}

int SceneObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : player_->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

void SceneObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : player_->roots_;
    const int from = GetSiblingIndex();
    const int last = static_cast<int>(list.size()) - 1;
    // An index out of range is clamped to the first or last place.
    const int to = index < 0 ? 0 : (index > last ? last : index);
    if (from == to || list.empty()) return;
    auto f = list.begin() + from, t = list.begin() + to;
    // Rotating moves one entry and keeps the others in order. In A B C D, moving 0 to 2 gives B C
    // A D, and moving 3 to 1 gives A D B C.
    if (from < to)
        std::rotate(f, f + 1, t + 1);
    else
        std::rotate(t, f, f + 1);
    detail::BumpHierarchy();
}

void SceneObject::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : player_->roots_;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

SceneObject* SceneObject::FindByPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    const SceneObject* at = this;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        const SceneObject* next = nullptr;
        // Only direct children are compared, inactive ones too, and the first match is final. For
        // "a/b" with two children named a, the second is not tried when the first has no b.
        for (const auto& c : at->children_)
            if (c->name() == step) {
                next = c.get();
                break;
            }
        if (next == nullptr) return nullptr;
        at = next;
        if (slash == std::string_view::npos) return const_cast<SceneObject*>(at);
        path.remove_prefix(slash + 1);
    }
}

// ---- placement ----

void SceneObject::MarkDirty() {
    WalkHierarchy(*this, true, [](SceneObject& o) {
        // A dirty object has only dirty descendants, because resolving always clears ancestors
        // first. The walk can therefore stop here, and repeated writes to the same object cost
        // little.
        if (o.dirty_) return WalkStep::SkipChildren;
        o.dirty_ = true;
        ++gTransformChanges;
        return WalkStep::Continue;
    });
}

std::uint64_t SceneObject::transformChangeCount() { return gTransformChanges; }

void SceneObject::ResolveNow() const {
    if (parent_ && parent_->dirty_) {
        // Dirty ancestors first, outermost first, without a call per level.
        std::vector<const SceneObject*> chain;
        // The climb ends at the first clean ancestor, as everything above a clean object is clean
        // too.
        for (const SceneObject* p = parent_; p && p->dirty_; p = p->parent_) chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if ((*it)->dirty_) (*it)->ResolveSelf();
    }
    if (dirty_) ResolveSelf();
}

// Needs the parent's world values to be current, which ResolveNow ensures. It is const because it
// fills caches only.
void SceneObject::ResolveSelf() const {
    Vector3 local = localPosition_;
    if (rect_) {
        const RectTransform* pr = parent_ ? parent_->rect_ : nullptr;
        // With a RectTransform, layout decides x and y and only z comes from localPosition_. A
        // parent that has no RectTransform counts as an empty rect.
        rect_->Layout(pr ? pr->rect_ : Rect{});
        local.x = rect_->localXY_.x;
        local.y = rect_->localXY_.y;
    }
    if (!parent_) {
        world_ = Matrix4x4::TRS(local, localRotation_, localScale_);
        worldRotation_ = localRotation_;
        lossyScale_ = localScale_;
    } else if (localRotation_ == Quaternion::identity()) {
        // Most UI objects are not turned: the parent's axes scaled, and the local point moved
        // through the parent, without a full product.
        const Matrix4x4& p = parent_->world_;
        const Vector3 s = localScale_;
        for (int r = 0; r < 3; ++r) {
            world_(r, 0) = p(r, 0) * s.x;
            world_(r, 1) = p(r, 1) * s.y;
            world_(r, 2) = p(r, 2) * s.z;
            // For a parent scaled by 2 at x = 10 and not turned, a local x of 3 lands at 2 * 3 +
            // 10 = 16.
            world_(r, 3) = p(r, 0) * local.x + p(r, 1) * local.y + p(r, 2) * local.z + p(r, 3);
        }
        world_(3, 0) = world_(3, 1) = world_(3, 2) = 0.0f;
        world_(3, 3) = 1.0f;
        worldRotation_ = parent_->worldRotation_;
        lossyScale_ = Vector3::Scale(parent_->lossyScale_, localScale_);
    } else {
        world_ = Matrix4x4::AffineProduct(parent_->world_, Matrix4x4::TRS(local, localRotation_, localScale_));
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        lossyScale_ = Vector3::Scale(parent_->lossyScale_, localScale_);
    }
    // A new number at each resolve lets worldToLocalMatrix tell whether its cached inverse still
    // fits.
    worldVersion_ = ++gTransformSerial;
    dirty_ = false;
}

Vector3 SceneObject::localPosition() const {
    if (!rect_) return localPosition_;
    // Layout has to run first, since it is what produces localXY_.
    Resolve();
    return {rect_->localXY_.x, rect_->localXY_.y, localPosition_.z};
}

void SceneObject::SetLocalPosition(Vector3 p) {
    written_ = true;
    // Setting what is already there marks nothing: placement of a canvas runs every frame.
    if (rect_) {
        // A rect stores its offset from the anchor point, so the requested local position is
        // converted by subtracting that reference.
        const Vector2 anchored = p.xy() - rect_->AnchorReference(rect_->ParentRect());
        if (anchored == rect_->anchoredPosition_ && p.z == localPosition_.z) return;
        rect_->anchoredPosition_ = anchored;
    } else if (p == localPosition_) {
        return;
    }
    localPosition_ = p;
    MarkDirty();
}

void SceneObject::SetLocalRotation(Quaternion q) {
    written_ = true;
    if (q == localRotation_) return;
    localRotation_ = q;
    MarkDirty();
}

void SceneObject::SetLocalScale(Vector3 s) {
    written_ = true;
    if (localScale_ == s) return;
    localScale_ = s;
    MarkDirty();
}

const Matrix4x4& SceneObject::worldToLocalMatrix() const {
    // Resolving may raise worldVersion_, so it has to come before the comparison.
    Resolve();
    if (inverseVersion_ != worldVersion_) {
        worldInverse_ = world_.inverse();
        inverseVersion_ = worldVersion_;
    }
    return worldInverse_;
}

Vector3 SceneObject::position() const {
    Resolve();
    return {world_(0, 3), world_(1, 3), world_(2, 3)};
}

void SceneObject::SetPosition(Vector3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion SceneObject::rotation() const {
    Resolve();
    return worldRotation_;
}

void SceneObject::SetRotation(Quaternion q) {
    // World rotation is parent times local, so the inverse of the parent's on the left leaves the
    // local part.
    SetLocalRotation(parent_ ? parent_->rotation().Inverse() * q : q);
}

void SceneObject::Rotate(Vector3 eulers, Space relativeTo) {
    const Quaternion turn = Quaternion::Euler(eulers.x, eulers.y, eulers.z);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * turn);
    else
        SetRotation(turn * rotation());
}

void SceneObject::Rotate(Vector3 axis, float angle, Space relativeTo) {
    const Quaternion turn = Quaternion::AngleAxis(angle, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * turn);
    else
        SetRotation(turn * rotation());
}

void SceneObject::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    const Vector3 d = worldPosition - position();
    // The limit is on the squared length, so a target closer than about 1e-6 units gives no usable
    // direction and the rotation stays.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

Vector3 SceneObject::lossyScale() const {
    Resolve();
    return lossyScale_;
}

SceneObject* SceneObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

bool SceneObject::keptAcrossScenes() const {
    // Only the root's flag counts, so a child answers for the tree it stands in.
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->keep_;
}

Component* SceneObject::GetComponentAt(int index) const {
    if (index < 0 || index >= componentCount()) return nullptr;
    return components_[static_cast<std::size_t>(index)].get();
}

bool SceneObject::Attach(std::unique_ptr<Component> c) {
    if (destroying_ || !alive()) {
        Debug::LogError("AddComponent: '" + name() + "' is being destroyed; the component is not added");
        return false;
    }
    Component* raw = c.get();
    auto* rect = dynamic_cast<RectTransform*>(raw);
    if (rect && rect_) {
        Debug::LogError("AddComponent: '" + name() + "' already has a RectTransform");
        return false;
    }
    // Adds the RectTransform ahead of the component that needs it. The first test keeps a
    // RectTransform from requesting another.
    if (!rect && raw->RequiresRectTransform() && !rect_ && !AddComponent<RectTransform>()) return false;
    raw->AddRequiredComponents(*this);
    // Adding the required components can run other code that destroys this object, so its state is
    // checked again. Returning false here drops the new component along with its unique_ptr.
    if (destroying_ || !alive()) return false;
    raw->owner_ = this;
    if (rect) {
        // The object stays where it is: its anchored position takes the current local position.
        rect->owner_ = this;
        rect->anchoredPosition_ = localPosition_.xy() - rect->AnchorReference(rect->ParentRect());
        rect_ = rect;
        MarkDirty();
    }
    components_.push_back(std::move(c));
    detail::BumpHierarchy();
    // Comes after push_back, so code run by the player already finds the component on its object.
    player_->Register(raw);
    player_->Sync(raw);
    return true;
}

bool SceneObject::SendMessage(std::string_view method, std::string_view arg) {
    if (!activeInHierarchy_ || destroying_) return false;
    std::vector<Component*> targets;
    targets.reserve(components_.size());
    // Handlers may add or remove components, which would invalidate an iteration over components_
    // itself, so the pointers are copied first.
    for (auto& c : components_) targets.push_back(c.get());
    bool handled = false;
    for (Component* c : targets) {
        // An earlier handler may have destroyed this one in the meantime.
        if (c->destroying_) continue;
        // OnMessage stands on the left of the "or" so that it still runs once something has
        // handled the message.
        player_->Guard([&] { handled = c->OnMessage(method, arg) || handled; });
    }
    return handled;
}

// ---- free functions ----

void Destroy(Object* obj) {
    if (!obj || !obj->life_->alive) return;
    if (Player* p = Player::Current()) {
        p->QueueDestroy(obj);
    } else {
        // With no player to queue it, the object is only marked dead; its memory stays with its
        // owner.
        obj->life_->alive = false;
    }
}

void DestroyImmediate(Object* obj) {
    if (!obj) return;
    if (Player* p = Player::Current()) {
        p->DestroyNow(obj);
    } else {
        Destroy(obj);
    }
}

void DontDestroyOnLoad(Object* obj) {
    // A component stands for its object. If it has none, the cast below gives null and nothing
    // happens.
    if (auto* c = dynamic_cast<Component*>(obj)) obj = c->sceneObject();
    auto* o = dynamic_cast<SceneObject*>(obj);
    if (!o) return;
    // The flag is read from roots only, so setting it on a child would have no effect.
    if (o->parent_) {
        Debug::LogWarning("DontDestroyOnLoad: '" + o->name() + "' is not a root object; it is not kept");
        return;
    }
    o->keep_ = true;
}

}  // namespace engine
