#pragma once
// The view through which model and effect code handles one instantiated scene object: it binds
// the object, keeps the components that code asks for again and again (skinned and plain mesh
// renderers, the special sub-mesh renderers, the bones, the box collider, the animator), and
// places, parents, finds bones and changes layers. It owns no asset: it makes no object and
// destroys one only when Cast is asked to.
//
// Every look-up is kept until the next bind or unbind and belongs to the object bound when it was
// made. A kept list holds weak handles, so a component destroyed since reads as null in it. Without
// a live bound object every read gives its neutral value (null, empty, false, 0, the zero vector,
// the all-zero quaternion) and every write does nothing.
//
// "Active" in the look-ups below is each object's own flag on the way down from the bound object,
// the bound object's own flag not counted: a pooled copy kept inactive is read as it will be once
// it is shown. Skinned renderers whose object names end in "uv" or "wq" are overlay meshes: never
// the main renderer, and exactly the ones UvRenderers lists. A bone id is an index into Bones;
// kNoBone means none, so ids run from 0 to 254. Main thread only.
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/object.h"
#include "foundation/object_pool.h"

namespace engine {
class Animator;
class BoxCollider;
class MeshFilter;
class MeshRenderer;
class SkinnedMeshRenderer;
}  // namespace engine

class Instance : public Systool::IPooledObjSupporter {
public:
    static constexpr int kNoBone = 255;

    Instance() = default;
    ~Instance() override = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // ---- binding ----
    // Binds `object` (null unbinds). With destroyOldObject, an object bound before is unbound
    // (UnCast) and destroyed first. Every kept look-up is dropped.
    virtual void Cast(engine::SceneObject* object, bool destroyOldObject);
    // Forgets the bound object without destroying it and returns it.
    virtual engine::SceneObject* UnCast();
    // Puts `object` where the bound one is (its parent, local position and scale, and its local
    // rotation unless the new object carries a turn of its own) and binds it; returns the object
    // it replaces, not destroyed, or null when none was bound.
    virtual engine::SceneObject* ReplaceInstanceObject(engine::SceneObject* object);
    engine::SceneObject* InstanceObject() const { return mObject.Get(); }
    // Stores the reference and nothing else: the transform and the kept look-ups stay.
    void SetInstanceObject(engine::SceneObject* object) { mObject = object; }
    // No object bound, or the bound one destroyed.
    bool Empty() const { return mObject.Get() == nullptr; }
    engine::SceneObject* GetTransform() const { return mTransform.Get(); }

    // ---- look-ups ----
    // The component on the bound object itself, active or not (finding it runs nothing on it).
    template <class T>
    T* GetComponent() const {
        engine::SceneObject* o = mObject.Get();
        return o ? o->GetComponent<T>() : nullptr;
    }
    // The main skinned renderer: the one on the object itself, else the last ordinary one of the
    // active objects under it (itself included), else the first of them. A miss is looked up again.
    engine::SkinnedMeshRenderer* Renderer();
    // Every skinned renderer under the object, inactive ones included.
    const std::vector<engine::Ref<engine::SkinnedMeshRenderer>>& AllSkinnedMeshRenders();
    // The overlay skinned renderers under the object, inactive ones included; looked up once per
    // bind, an empty answer included.
    const std::vector<engine::Ref<engine::SkinnedMeshRenderer>>& UvRenderers();
    // The mesh renderer on the object itself, else every one under it, inactive ones included.
    const std::vector<engine::Ref<engine::MeshRenderer>>& MeshRenders();
    // The mesh filter on the object itself; not kept.
    engine::MeshFilter* MeshFilter() const;
    // The object and every active object under it, in hierarchy order.
    const std::vector<engine::Ref<engine::SceneObject>>& Bones();
    // The animator on the object itself, switched to cull its transform updates while unseen;
    // else the first on an active object under it, switched to animate always.
    engine::Animator* ObjAnimation();
    // The box collider on the object itself, or the one stored by the setter.
    engine::BoxCollider* Boxcollider();
    void SetBoxcollider(engine::BoxCollider* collider) { mBoxCollider = collider; }
    // True without a kept main renderer or with a disabled one, else whether a camera sees it.
    // Reads the kept renderer only.
    bool IsVisible() const;

    // ---- placement ----
    engine::Vector3 Pos() const;
    void SetPos(engine::Vector3 p);
    engine::Vector3 LocalPos() const;
    void SetLocalPos(engine::Vector3 p);
    // Local scale.
    engine::Vector3 Scale() const;
    void SetScale(engine::Vector3 s);
    // World rotation; all four components 0 without a transform.
    engine::Quaternion Rotate() const;
    void SetRotate(engine::Quaternion q);
    engine::Quaternion LocalRotate() const;
    void SetLocalRotate(engine::Quaternion q);
    // World position from the translation column, local scale from the diagonal.
    void SetMatrix(const engine::Matrix4x4& matrix);

    // ---- parenting: each keeps the world placement while parenting, then writes its locals ----
    // Local position zero (or the offset), local rotation identity.
    void Parent(engine::SceneObject* parent);
    void Parent(engine::SceneObject* parent, engine::Vector3 offset);
    // Local position the offset; the world rotation kept.
    void ParentReserveRotation(engine::SceneObject* parent, engine::Vector3 offset);
    // Local position the offset, local rotation identity, local scale one.
    void ParentFixedScale(engine::SceneObject* parent, engine::Vector3 offset);
    // To the scene root, keeping the world placement.
    void UnParent();

    // ---- bones ----
    // The index in Bones of the first object of that name; kNoBone when there is none.
    int GetBoneIDByName(std::string_view name);
    // Null for an id that is not an index of Bones, kNoBone and negative ids included.
    engine::SceneObject* GetBoneByID(int id);
    // Null for an empty name. With includeInactive every object under the bound one is searched,
    // in hierarchy order; a match at position kNoBone or later counts as none.
    engine::SceneObject* GetBoneByName(std::string_view name, bool includeInactive);

    // ---- layers ----
    // The object and the objects under it take `layer`, except that an object already on it, or
    // on the "UI" or "FightingHideEffect" layer, keeps its layer and so does everything under it.
    virtual void SetLayer(int layer);
    // The same, and objects on specLayer keep theirs with everything under them.
    virtual void SetLayerExcludeSpecialLayer(int layer, int specLayer);
    // SetLayer, leaving out children named with "_tempFxObj" or "modeleffect/zq" (placeholder and
    // built-in effects) together with what is under them.
    virtual void SetLayerNoContainEffect(int layer);
    int GetLayer() const;
    // The object's own flag.
    bool IsActive() const;
    void SetActive(bool active);

    // ---- pool and disposal ----
    // Forgets the object, the transform and every kept look-up, destroying nothing.
    void Reset() override;
    // Subclasses release what they own.
    virtual void Dispose() {}

private:
    enum class LayerRule { All, ExcludeSpecial, NoEffects };

    // The bound object when it is alive.
    engine::SceneObject* Live() const { return mObject.Get(); }
    void DropLookups();
    void ChangeLayers(int layer, LayerRule rule, int specLayer);
    // Parents the transform keeping its world placement; false (nothing to write) without one
    // or when the engine refuses the parent.
    bool Reparent(engine::SceneObject* parent);

    // First and together: the renderer look-up of every frame's material effects reads both.
    engine::Ref<engine::SceneObject> mObject;
    engine::Ref<engine::SkinnedMeshRenderer> mRender;
    engine::Ref<engine::SceneObject> mTransform;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> mAllSkinnedMeshRenders;
    bool mAllSkinnedLooked = false;
    std::vector<engine::Ref<engine::MeshRenderer>> mMeshRenders;
    bool mMeshRendersLooked = false;
    engine::Ref<engine::BoxCollider> mBoxCollider;
    engine::Ref<engine::Animator> mAnimation;
    std::vector<engine::Ref<engine::SceneObject>> mBones;
    bool mBonesLooked = false;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> mUvRenders;
    bool mUvRendersCheck = false;
};
