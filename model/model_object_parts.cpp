// Models that act as one: part models sharing the root's skeleton, a rider on a mount's bone, a
// model or any object hung on another model's bone.
#include "core/common_const.h"
#include "engine/debug.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "model/model_object.h"
#include "model/model_object_manager.h"

// ---- parts ----

void ModelObject::AttachAllPartModel() {
    // Taken out first: releasing a replaced part goes through the registry, which may look here.
    PartModelMap pending = std::move(mNewPartModelMap);
    // Makes the map plainly empty, whatever state the move left it in, so parts queued during the
    // loop wait for the next call.
    mNewPartModelMap.clear();
    for (auto& [type, part] : pending) {
        std::shared_ptr<ModelObject> live = part.Lock();
        // A part that died while waiting is dropped, and the part now worn for that type stays on.
        if (!live) continue;
        if (auto it = mPartModelMap.find(type); it != mPartModelMap.end()) {
            std::shared_ptr<ModelObject> old = it->second.Lock();
            // Erased before the release, so code that looks here during Destroy no longer finds
            // the old part.
            mPartModelMap.erase(it);
            // Queuing the part that is already worn must not destroy it; it is simply attached
            // again.
            if (old && old != live) {
                old->UnAttachModel();
                old->Destroy(true);
            }
        }
        // Recorded whatever AttachModel answers, so RemoveAllPartModel later releases the part
        // even if it could not be attached.
        mPartModelMap[type] = part;
        live->AttachModel(this);
    }
}

// Hangs the part under the root, then points its skin at the root's skeleton so both move with one
// animation. Nothing is changed when it returns false.
bool ModelObject::AttachModel(ModelObject* root) {
    if (root == nullptr || !_IsInstanceObjValid() || root->GetTransform() == nullptr) return false;
    // Must be read before the reparenting, for UnAttachModel. BindMount and BindModel store into
    // this same field, so one attachment should be undone before another is made.
    mOldParent = mInstance.GetTransform()->parent();
    mInstance.ParentReserveRotation(root->GetTransform(), engine::Vector3{});
    if (engine::SceneObject* rootObj = root->GetInstance().InstanceObject())
        mInstance.SetLayerExcludeSpecialLayer(rootObj->layer(), CommonConst::AttachEffectLayer);
    AttachToRoot(root);
    // The body is the part whose size stands for the whole character, so it alone reshapes the
    // root's collider.
    if (mEntityType == EntityType::Body) ChangeRootBoxCollider(root);
    return true;
}

// Swaps each bone of this skin for the root's bone of the same name. On an error the skin is left
// as it was.
void ModelObject::AttachToRoot(ModelObject* character) {
    engine::SkinnedMeshRenderer* skin = mInstance.Renderer();
    if (skin == nullptr) {
        engine::Debug::LogError("Partment does not have a SkinnedMeshRenderer component.");
        return;
    }
    engine::SceneObject* body = character ? character->GetInstance().InstanceObject() : nullptr;
    // The root object's first child is taken as the skeleton's root, so the order of children in
    // the asset matters.
    engine::SceneObject* rootBone = body != nullptr && body->childCount() > 0 ? body->GetChild(0) : nullptr;
    if (rootBone == nullptr) {
        engine::Debug::LogError("Root bone not found on character.");
        return;
    }
    const auto& characterBones = character->GetInstance().Bones();
    std::vector<engine::Ref<engine::SceneObject>> bones;
    bones.reserve(skin->bones().size());
    for (const auto& own : skin->bones()) {
        engine::SceneObject* match = own ? FindBoneByName(own->name(), characterBones) : nullptr;
        // Vertex weights refer to bones by index, so each slot must stay in place. A bone the root
        // lacks keeps the part's own one instead of shifting those after it.
        bones.emplace_back(match != nullptr ? match : own.Get());
    }
    skin->SetBones(std::move(bones));
    skin->SetRootBone(rootBone);
}

void ModelObject::ChangeRootBoxCollider(ModelObject* root) {
    engine::SkinnedMeshRenderer* skin = mInstance.Renderer();
    if (skin == nullptr) {
        engine::Debug::LogError("Partment does not have a SkinnedMeshRenderer component.");
        return;
    }
    engine::BoxCollider* box = root ? root->GetInstance().Boxcollider() : nullptr;
    if (box == nullptr) return;
    // The collider centre sits 1.1 above the centre of the skin's local bounds: (0, 0.2, 0) gives
    // (0, 1.3, 0).
    box->center = skin->localBounds.center + engine::Vector3{0.0f, 1.1f, 0.0f};
    box->size = skin->bounds().size();
}

// Exact match, first hit. Null tells AttachToRoot to keep the part's own bone.
engine::SceneObject* ModelObject::FindBoneByName(const std::string& boneName,
                                                 const std::vector<engine::Ref<engine::SceneObject>>& characterBones) {
    for (const auto& b : characterBones)
        if (b && b->name() == boneName) return b.Get();
    return nullptr;
}

void ModelObject::UnAttachModel() {
    if (!_IsInstanceObjValid()) return;
    // If the old parent has died, Get gives null and the model goes to the top level of the scene.
    mInstance.ParentReserveRotation(mOldParent.Get(), engine::Vector3{});
    // While attached the model was carried by the root, so its stored logical position has to be
    // pushed into the object again.
    SetPosition(mPosition_x, mPosition_y, mPosition_z);
}

void ModelObject::RemoveAllPartModel() {
    // Taken out first: a part's release may come back here through the registry.
    PartModelMap parts = std::move(mPartModelMap);
    PartModelMap pending = std::move(mNewPartModelMap);
    mPartModelMap.clear();
    mNewPartModelMap.clear();
    // Parts still waiting to be attached are released along with the worn ones; otherwise they
    // would outlive the model they were made for.
    for (PartModelMap* map : {&pending, &parts})
        for (auto& [type, part] : *map)
            if (std::shared_ptr<ModelObject> live = part.Lock()) {
                live->UnAttachModel();
                live->Destroy(true);
            }
}

void ModelObject::DestroyAllPartModel() { RemoveAllPartModel(); }

void ModelObject::ChangePartModel(const engine::lua::LuaTable& partSceneKeyTable,
                                  const engine::lua::LuaTable& partETypeTable,
                                  const engine::lua::LuaTable& partResNameTable, const LuaFunction& sucCallBack) {
    ModelObjectManager::Instance()->ChangePartModel(this, partSceneKeyTable, partETypeTable, partResNameTable,
                                                    sucCallBack);
}

void ModelObject::_RemoveBindModel() {
    // Weapons, wings and riders hung on the bind bones are models of their own: they leave the
    // old object before it is destroyed.
    for (const std::string& name : CommonConst::ModelBindBone) {
        // Inactive bones are searched too, since a model hung on a hidden bone would be destroyed
        // with it just the same.
        engine::SceneObject* bone = mInstance.GetBoneByName(name, true);
        if (bone == nullptr) continue;
        // Collected first, moved afterwards: taking a child away while counting through the
        // children would shift the rest and skip some.
        std::vector<engine::SceneObject*> moving;
        for (int i = 0; i < bone->childCount(); ++i) {
            engine::SceneObject* c = bone->GetChild(i);
            // A skinned mesh at or below the child marks it as a model; other children stay on the
            // bone and go with the old object.
            if (c != nullptr && !c->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true).empty()) moving.push_back(c);
        }
        for (engine::SceneObject* c : moving) c->SetParent(nullptr);
    }
}

// ---- mounts ----

ModelObject* ModelObject::GetMountModel() const {
    if (!mBindToMount) return nullptr;
    // The lock ends with this statement, so the pointer does not keep the mount alive: use it at
    // once and do not store it. It is null when the mount has gone, even while the flag is still
    // set.
    return mMountModel.Lock().get();
}

bool ModelObject::BindMount(ModelObject* mount, engine::Vector3 offset, const std::string& boneName) {
    if (!_IsInstanceObjValid()) {
        QLog::LogWarning("BindMount failed: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return false;
    }
    if (mount == nullptr) {
        QLog::LogWarning("BindMount failed: mount is null");
        return false;
    }
    // Leaves any earlier mount first, so the parent saved below is the real one and not the old
    // mount's bone. It also means a failed bone search leaves the rider dismounted.
    UnBindMount();
    engine::SceneObject* bone = mount->GetBoneByName(boneName, false);
    if (bone == nullptr) {
        QLog::LogWarning("BindMount : Can't Find bone socket, sceneKey = {0}, boneName = {1}, {2}", mSceneKey, boneName,
                         mResName);
        return false;
    }
    engine::SceneObject* self = mInstance.GetTransform();
    mOldParent = self->parent();
    // Set before SetPosition below, which asks GetMountModel and then moves the mount instead of
    // the rider.
    mBindToMount = true;
    mMountModel = Systool::PooledRef<ModelObject>::Of(mount);
    // The mount takes over the rider's facing now, while the rider's angles are still its own;
    // once hung on the bone they would depend on the mount.
    if (engine::SceneObject* mt = mount->GetTransform()) mt->SetEulerAngles(self->eulerAngles());
    mInstance.Parent(bone, offset);
    // A fixed pose relative to the bone, replacing whatever rotation the rider had.
    self->SetLocalEulerAngles({0.0f, -90.0f, -90.0f});
    SetPosition(mPosition_x, mPosition_y, mPosition_z);
    mount->SetLayerNoContainEffect(mInstance.GetLayer());
    // The shadow goes under the mount, 0.1 above its origin, and UnBindMount brings it back.
    if (engine::SceneObject* shadow = mCircleShadow.Get()) {
        shadow->SetParent(mount->GetTransform());
        shadow->SetLocalPosition({0.0f, 0.1f, 0.0f});
    }
    return true;
}

void ModelObject::UnBindMount() {
    // Does nothing when not riding, so BindMount can call it every time.
    if (!mBindToMount || !_IsInstanceObjValid()) return;
    // Cleared before SetPosition below, so that call moves this model again and not the mount.
    mBindToMount = false;
    mMountModel = {};
    engine::SceneObject* parent = mOldParent.Get();
    if (parent == nullptr) {
        QLog::LogWarning("UnBindMount failed: mOldParent is null");
        return;
    }
    mInstance.Parent(parent);
    // Drops the riding pose and stands the model upright, with the yaw from mOrg.
    mInstance.GetTransform()->SetEulerAngles({0.0f, mOrg, 0.0f});
    SetPosition(mPosition_x, mPosition_y, mPosition_z);
    if (engine::SceneObject* shadow = mCircleShadow.Get()) {
        shadow->SetParent(mInstance.GetTransform());
        shadow->SetLocalPosition({0.0f, 0.1f, 0.0f});
    }
}

// ---- bones ----

bool ModelObject::BindModel(const FxStickMode* mode, ModelObject* model) {
    if (mode == nullptr || model == nullptr || !_IsInstanceObjValid()) return false;
    engine::SceneObject* bone = model->GetBoneByName(mode->BoneName, false);
    if (bone == nullptr) {
        QLog::LogWarning("BindModel : Can't Find bone socket, sceneKey = {0}, boneName = {1}, {2}", mSceneKey,
                         mode->BoneName, mResName);
        return false;
    }
    // Just the old parent is remembered, not the other model: unlike a rider, this model keeps its
    // own SetPosition and turning.
    mOldParent = mInstance.GetTransform()->parent();
    mInstance.ParentReserveRotation(bone, mode->Offset);
    if (engine::SceneObject* o = model->GetInstance().InstanceObject())
        mInstance.SetLayerExcludeSpecialLayer(o->layer(), CommonConst::AttachEffectLayer);
    return true;
}

void ModelObject::UnBindModel() {
    if (!_IsInstanceObjValid()) return;
    mInstance.ParentReserveRotation(mOldParent.Get(), engine::Vector3{});
    SetPosition(mPosition_x, mPosition_y, mPosition_z);
}

// The reverse of BindModel: the bone is this model's and the guest can be any scene object. Its
// former parent is not stored, so taking it off again is up to the caller.
bool ModelObject::AttachObject(const FxStickMode* mode, engine::SceneObject* object) {
    if (mode == nullptr || object == nullptr) return false;
    engine::SceneObject* bone = GetBoneByName(mode->BoneName, false);
    if (bone == nullptr) {
        QLog::LogWarning("AttachObject : Can't Find bone socket, sceneKey = {0}, boneName = {1}, {2}", mSceneKey,
                         mode->BoneName, mResName);
        return false;
    }
    object->SetParent(bone);
    // Set after the parenting, so the offset is measured from the bone.
    object->SetLocalPosition(mode->Offset);
    return true;
}
