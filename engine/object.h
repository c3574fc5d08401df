#pragma once
// Scene objects, components and weak handles.
//
// The current Player owns the scene: root objects, and through them every child and component.
// Everyone else keeps an engine::Ref<T>, which reads as null once the object is destroyed, so a
// late caller gets a null (or a MissingReferenceError from ->) instead of a dangling pointer.
// Raw pointers returned by the functions below are valid until the object is destroyed; memory
// itself is released only at the end of the frame, so a callback that destroys its own object
// can still return safely.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/cached_cast.h"
#include "engine/debug.h"
#include "engine/inline_list.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/task.h"

namespace engine {

class Object;
class SceneObject;

// What a hierarchy walk does after visiting an object.
enum class WalkStep : std::uint8_t { Continue, SkipChildren, Stop };
template <class F>
void WalkHierarchy(SceneObject& start, bool includeInactive, F&& visit);
class Component;
class Collider;
class Player;
class RectTransform;
class CloneMap;

namespace detail {
// Shared by an object and all handles to it; cleared when the object is destroyed.
struct Liveness {
    bool alive = true;
};
struct ComponentEvents;
struct Cloner;
}  // namespace detail

// The per-frame callbacks of a component, in the order a frame calls them.
// LastLateUpdate runs after every LateUpdate of the frame, for work that must see what all late
// steps (scripts' late hooks included) left.
enum class ComponentPhase : std::uint8_t { FixedUpdate, Update, LateUpdate, LastLateUpdate };
inline constexpr int kComponentPhaseCount = 4;

// The axes a turn is given in: the world's, or the object's own.
enum class Space : std::uint8_t { World = 0, Self = 1 };

// Thrown when a destroyed object is used through a handle.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Unique among live objects, stable for the object's life.
    int GetInstanceID() const { return instanceId_; }

    virtual const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

protected:
    explicit Object(std::string name = {});
    // Written over the name's own storage: no allocation once the name fits.
    void AssignNameInPlace(std::string_view name) { name_.assign(name); }
    bool alive() const { return life_->alive; }

private:
    template <class T>
    friend class Ref;
    friend class Player;
    friend void Destroy(Object*);

    std::shared_ptr<detail::Liveness> life_;
    std::string name_;
    int instanceId_;
    bool destroyQueued_ = false;
};

// Weak handle to an engine object.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->life_;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.ptr_), life_(o.life_) {}

    // Null once the object is destroyed.
    T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }

    // The same object as a U, or null when it is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    template <class U>
    friend class Ref;

    T* Checked() const {
        T* p = Get();
        if (!p) throw MissingReferenceError("the object behind this handle has been destroyed");
        return p;
    }

    T* ptr_ = nullptr;
    std::shared_ptr<detail::Liveness> life_;
};

class Component : public Object {
public:
    ~Component() override;

    // The object this component is on.
    SceneObject* sceneObject() const { return owner_; }

    // A component shares its object's name.
    const std::string& name() const override;
    void SetName(std::string name) override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Runs the task's first step now and later steps on later frames. Returns an empty handle
    // (and logs an error) when the object is inactive or the component is being destroyed.
    TaskHandle StartCoroutine(Task task);
    // Stops a task this component started; unknown or finished handles are ignored.
    void StopCoroutine(const TaskHandle& handle);
    void StopAllCoroutines();

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    // A named message (SceneObject::SendMessage). Returns true when the message was handled.
    virtual bool OnMessage(std::string_view /*method*/, std::string_view /*arg*/) { return false; }
    // Trigger contacts of a collider on this object with `other` (engine/physics.h).
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    // A renderer on this object started or stopped being seen by a camera (engine/rendering.h).
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    // A clone of a live object (engine/clone.h) made this component for `original`, a component
    // of the same type: it takes the original's settings here, before it wakes. References to
    // objects and components of the cloned tree go through `map` to their copies. An override
    // calls its base's first.
    virtual void CopyFrom(const Component& /*original*/, const CloneMap& /*map*/) {}

private:
    friend class SceneObject;
    friend class Player;
    friend struct detail::ComponentEvents;
    friend struct detail::Cloner;

    // Layout components (canvases, graphics) live on objects with a rectangle: attaching one gives
    // the object a RectTransform first when it has none.
    virtual bool RequiresRectTransform() const { return false; }
    // Adds the components the object must carry before this one, when it lacks them (after its
    // RectTransform, before this component is attached).
    virtual void AddRequiredComponents(SceneObject& /*object*/) {}

    // The per-frame callbacks; a component overrides the ones it runs in (protected or public
    // there). The player keeps a list per callback and calls only the components on it. It
    // cannot ask whether a type overrides one, so every component starts on all four lists and
    // these defaults, the first time they run, take it off theirs for good. They are private so
    // that an override cannot call them: reaching one always means the type has no override.
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void LastLateUpdate();

    SceneObject* owner_ = nullptr;
    int registryIndex_ = -1;
    int phaseIndex_[kComponentPhaseCount] = {-1, -1, -1, -1};  // place in the player's lists; -1: off
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableDelivered_ = false;  // OnEnable sent, OnDisable not yet
    bool destroying_ = false;
};

class SceneObject final : public Object {
public:
    // Needs a current Player (throws std::logic_error otherwise).
    static SceneObject* Create(std::string name = "New Object", SceneObject* parent = nullptr);

    // First active object with this name / tag, searching root by root, depth first.
    static SceneObject* Find(std::string_view name);
    static SceneObject* FindWithTag(std::string_view tag);

    ~SceneObject() override;

    // SetName for a name set again and again (a pooled object renamed each use): the old name's
    // storage takes the new one.
    void AssignName(std::string_view name) { AssignNameInPlace(name); }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    int layer() const { return layer_; }
    // 0..31; other values are refused with a logged error.
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    SceneObject* parent() const { return parent_; }
    SceneObject* root();
    // nullptr makes it a root object. Refused (false, logged) for a parent that is this object,
    // one of its descendants, or an object being destroyed. This form keeps the local values, so
    // the object moves with its new parent; the second keeps the world position, rotation and
    // (as far as the new parent's scale allows) scale when worldPositionStays.
    bool SetParent(SceneObject* parent);
    bool SetParent(SceneObject* parent, bool worldPositionStays);
    bool IsChildOf(const SceneObject* ancestor) const;

    // Children in order, inactive ones included.
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject* GetChild(int index) const;
    // The descendant at a "/"-separated path of child names ("panel/button"), each step the
    // first child of that name, inactive ones included; null when nothing lies there.
    SceneObject* FindByPath(std::string_view path) const;

    // Position among its parent's children (or among the root objects).
    int GetSiblingIndex() const;
    // Moves it among its siblings; an index past the end makes it the last one (negative: first).
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // True when the object survives scene changes (see DontDestroyOnLoad).
    bool keptAcrossScenes() const;

    // Placement relative to the parent, or to the world for a root object. On an object with a
    // RectTransform the local x and y follow from its anchors in the parent's rectangle.
    Vector3 localPosition() const;
    void SetLocalPosition(Vector3 p);
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    // Degrees, each 0..360 when read.
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees.x, degrees.y, degrees.z)); }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);

    // World placement.
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees.x, degrees.y, degrees.z)); }
    // Turns by Euler angles (z, then x, then y), or by `angle` degrees about `axis`, given in
    // the object's own axes or in the world's.
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo = Space::Self) {
        Rotate(Vector3{xAngle, yAngle, zAngle}, relativeTo);
    }
    void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
    // Turns the forward axis to the point (or the object), the up axis leaning to worldUp. A
    // point at the object's own position leaves the rotation as it is.
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
    void LookAt(const SceneObject& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }
    // The scale of the world placement along the object's own axes (exact without rotated
    // non-uniform parents).
    Vector3 lossyScale() const;
    const Matrix4x4& localToWorldMatrix() const {
        Resolve();
        return world_;
    }
    const Matrix4x4& worldToLocalMatrix() const;

    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint3x4(world); }
    // Directions: rotation only. Vectors: rotation and scale.
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return rotation().Inverse() * d; }
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const { return worldToLocalMatrix().MultiplyVector(v); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    // Its RectTransform, or null.
    RectTransform* rectTransform() const { return rect_; }

    // A number that changes whenever the world placement of this object has been worked out
    // anew, so a cache of something derived from it knows when to look again.
    std::uint64_t transformVersion() const {
        Resolve();
        return worldVersion_;
    }
    // Set by every change of this object's placement or of a parent's, and cleared only by a
    // caller (a new object starts changed); the engine never clears it.
    bool hasChanged() const {
        Resolve();
        return written_ || worldVersion_ != changedSeen_;
    }
    void SetHasChanged(bool changed) {
        Resolve();
        changedSeen_ = changed ? 0 : worldVersion_;
        written_ = changed;
    }
    // A number that changes with every change of the scene's shape: objects made, destroyed,
    // moved in the hierarchy or (de)activated, components added, removed, enabled or disabled.
    static std::uint64_t hierarchyVersion();
    // A number that changes whenever the placement of any object is changed, so a cache of many
    // objects' placements can tell at once that none of them moved.
    static std::uint64_t transformChangeCount();

    // Awake (and OnEnable) run inside the call when the object is active. Returns null (logged)
    // when the object is being destroyed.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        return Attach(std::move(c)) ? raw : nullptr;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (T* t = CachedCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (T* t = CachedCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // The first component of exactly class T (not of a class derived from it).
    template <class T>
    T* GetExactComponent() const {
        for (const auto& c : components_) {
            const Component& component = *c;
            if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
        }
        return nullptr;
    }
    template <class T>
    T* GetOrAddExactComponent() {
        T* t = GetExactComponent<T>();
        return t != nullptr ? t : AddComponent<T>();
    }
    // Destroys now every component that is a Base (their callbacks run before the call returns).
    // Answers how many went.
    template <class Base>
    int DestroyComponentsOf();
    // This object first, then its descendants depth first; inactive objects are skipped
    // unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        T* found = nullptr;
        WalkHierarchy(const_cast<SceneObject&>(*this), includeInactive, [&found](SceneObject& o) {
            found = o.GetComponent<T>();
            return found ? WalkStep::Stop : WalkStep::Continue;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(includeInactive, out);
        return out;
    }

    int componentCount() const { return static_cast<int>(components_.size()); }
    Component* GetComponentAt(int index) const;

    // Calls OnMessage on every component of an active object. True when one handled it.
    bool SendMessage(std::string_view method, std::string_view arg = {});

private:
    friend class Player;
    friend class Component;
    friend struct detail::ComponentEvents;
    friend void DontDestroyOnLoad(Object*);

    SceneObject(std::string name, Player* player);

    template <class T>
    void CollectInChildren(bool includeInactive, std::vector<T*>& out) const {
        if (!includeInactive && !activeInHierarchy_) return;
        WalkHierarchy(const_cast<SceneObject&>(*this), includeInactive, [&out](SceneObject& o) {
            for (const auto& c : o.components_)
                if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        });
    }

    bool Attach(std::unique_ptr<Component> c);
    void RefreshActiveInHierarchy();
    // Marks the placement of this object and every descendant as needing work. A dirty object
    // has only dirty descendants, so the walk stops at one already dirty.
    void MarkDirty();
    // Works out the rectangle, local and world placement of a dirty object (parents first).
    void Resolve() const {
        if (dirty_) ResolveNow();
    }
    void ResolveNow() const;
    void ResolveSelf() const;  // the parent is resolved
    friend class RectTransform;

    // Placement first, in the order a layout pass reads it (a few cache lines per object).
    mutable bool dirty_ = true;
    RectTransform* rect_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    // Derived placement, worked out on demand.
    mutable Matrix4x4 world_;
    mutable Quaternion worldRotation_;
    mutable Vector3 lossyScale_ = Vector3::one();
    mutable std::uint64_t worldVersion_ = 0;
    mutable std::uint64_t inverseVersion_ = 0;
    std::uint64_t changedSeen_ = 0;
    bool written_ = false;  // a write that changed nothing still counts for hasChanged
    mutable Matrix4x4 worldInverse_;
    Player* player_;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool keep_ = false;  // meaningful on root objects
    bool destroying_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}


// Visits `start` and its descendants depth first, each object before its children and children
// in order, from an explicit stack, so a deep tree cannot exhaust the call stack. Without
// includeInactive an object whose own active flag is off is left out with everything under it.
// The start's own flag is not looked at: an object kept inactive (a pooled copy, a template being
// dressed) is walked as it will be once it is shown. `visit(SceneObject&)` returns a WalkStep, or
// nothing to go on. The stack lives in the frame until it outgrows it: walks run on every
// transform change, and most trees are shallow and narrow.
template <class F>
void WalkHierarchy(SceneObject& start, bool includeInactive, F&& visit) {
    InlineList<SceneObject*, 64> stack;
    stack.push_back(&start);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if constexpr (std::is_void_v<std::invoke_result_t<F&, SceneObject&>>) {
            visit(*o);
        } else {
            const WalkStep step = visit(*o);
            if (step == WalkStep::Stop) return;
            if (step == WalkStep::SkipChildren) continue;
        }
        for (int i = o->childCount() - 1; i >= 0; --i) {
            SceneObject* c = o->GetChild(i);
            if (includeInactive || c->activeSelf()) stack.push_back(c);
        }
    }
}

// The components of type T on `start` and the objects under it, in the walk's order and by its
// rule for inactive objects.
template <class T>
std::vector<T*> ComponentsInHierarchy(SceneObject& start, bool includeInactive) {
    std::vector<T*> out;
    WalkHierarchy(start, includeInactive, [&out](SceneObject& o) {
        for (int i = 0; i < o.componentCount(); ++i)
            if (T* t = dynamic_cast<T*>(o.GetComponentAt(i))) out.push_back(t);
    });
    return out;
}

namespace detail {

struct ComponentEvents {
    // Engine events of an object (trigger contacts, visibility) reach every woken component that
    // is not being destroyed, enabled or not, while the object is active, so a component can
    // switch itself on in answer. An exception from one component is logged and the others still
    // get the event. Components added by a receiver get the next event, not this one.
    template <class F>
    static void Send(SceneObject& o, F&& f) {
        if (!o.activeInHierarchy() || o.destroying_) return;
        const std::size_t n = o.components_.size();
        for (std::size_t i = 0; i < n && i < o.components_.size(); ++i) {
            Component* c = o.components_[i].get();
            if (!c->awoken_ || c->destroying_) continue;
            try {
                f(*c);
            } catch (const std::exception& e) {
                Debug::LogException(e);
            } catch (...) {
                Debug::Write(LogType::Exception, "unknown exception");
            }
        }
    }
    static void TriggerEnter(SceneObject& o, Collider& other) {
        Send(o, [&](Component& c) { c.OnTriggerEnter(other); });
    }
    static void TriggerStay(SceneObject& o, Collider& other) {
        Send(o, [&](Component& c) { c.OnTriggerStay(other); });
    }
    static void TriggerExit(SceneObject& o, Collider& other) {
        Send(o, [&](Component& c) { c.OnTriggerExit(other); });
    }
    static void BecameVisible(SceneObject& o) {
        Send(o, [](Component& c) { c.OnBecameVisible(); });
    }
    static void BecameInvisible(SceneObject& o) {
        Send(o, [](Component& c) { c.OnBecameInvisible(); });
    }
};

}  // namespace detail

namespace detail {
// Called on every change of the scene's shape (see SceneObject::hierarchyVersion).
void BumpHierarchy();
}  // namespace detail

// Destroys at the end of the current frame (a scene object with its children and components).
void Destroy(Object* obj);
// Destroys now: callbacks run and handles read as null before the call returns.
void DestroyImmediate(Object* obj);

template <class Base>
int SceneObject::DestroyComponentsOf() {
    // Held by handle: one component's tear-down may take another with it.
    std::vector<Ref<Base>> found;
    for (Base* c : GetComponents<Base>()) found.emplace_back(c);
    int destroyed = 0;
    for (const Ref<Base>& c : found) {
        if (!c) continue;
        DestroyImmediate(static_cast<Object*>(c.Get()));
        ++destroyed;
    }
    return destroyed;
}
// Keeps a root scene object (or the object of a component) across scene changes.
void DontDestroyOnLoad(Object* obj);

template <class T>
void Destroy(const Ref<T>& r) {
    Destroy(static_cast<Object*>(r.Get()));
}
template <class T>
void DestroyImmediate(const Ref<T>& r) {
    DestroyImmediate(static_cast<Object*>(r.Get()));
}

}  // namespace engine
