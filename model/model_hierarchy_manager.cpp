/*
 * Sorts model objects under five named root objects, which Root finds or creates on demand. Live
 * and temporary objects are just reparented, while pooled copies and templates go through Park,
 * which also deactivates them and moves them away. The dump methods list the direct children of a
 * root in the debug log.
 */
#include "model/model_hierarchy_manager.h"

#include "engine/animation.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "foundation/format.h"
#include "foundation/qlog.h"

namespace {

// Indexed by Slot, so the order must match the enum: entry 2, for example, is kBoneTemplatePool. A
// new slot needs its name at the same position.
constexpr const char* kRootNames[] = {"ModelInstanceRoot", "ModelInstancePool", "BoneTemplatePool",
                                      "ModelTemplatePool", "TempSceneObjectRoot"};
const engine::Vector3 kParked{-10000.0f, -10000.0f, -10000.0f};

}  // namespace

ModelHierarchyManager::ModelHierarchyManager() {
    // Makes the roots up front when a player is running; otherwise these calls return null and
    // each root is made when first asked for.
    for (int i = 0; i < kSlotCount; ++i) Root(static_cast<Slot>(i));
}

// Returns null when there is no current player, and callers pass that null on to SetParent. A root
// that has been destroyed reads as null from its Ref and is replaced by a new one.
engine::SceneObject* ModelHierarchyManager::Root(Slot slot) {
    if (engine::SceneObject* root = mRoots[slot].Get()) return root;
    if (engine::Player::Current() == nullptr) return nullptr;
    engine::SceneObject* root = engine::SceneObject::Create(kRootNames[slot]);
    // Keeps the root, and the objects under it, through scene loads.
    engine::DontDestroyOnLoad(root);
    mRoots[slot] = root;
    return root;
}

void ModelHierarchyManager::AddToInstanceRoot(engine::SceneObject* object) {
    if (object != nullptr) object->SetParent(Root(kInstanceRoot), true);
}

void ModelHierarchyManager::AddtoTempSceneObjectRoot(engine::SceneObject* object) {
    if (object != nullptr) object->SetParent(Root(kTempSceneObjectRoot), true);
}

void ModelHierarchyManager::Park(engine::SceneObject* object, Slot slot) {
    if (object == nullptr) return;
    // Deactivated first, so the object is already inactive when it changes parent and jumps away.
    object->SetActive(false);
    object->SetParent(Root(slot), true);
    // Has to follow SetParent, which keeps the world placement and would recompute a local
    // position set earlier.
    object->SetLocalPosition(kParked);
}

void ModelHierarchyManager::AddToInstancePoolRoot(engine::SceneObject* object) { Park(object, kInstancePool); }
void ModelHierarchyManager::AddToObjectTemplateRoot(engine::SceneObject* object) { Park(object, kTemplatePool); }
void ModelHierarchyManager::AddToBoneTemplateRoot(engine::SceneObject* object) { Park(object, kBoneTemplatePool); }

void ModelHierarchyManager::GetModelRootNodeAllInfo() {
    GetModelRootAllInfo(Root(kInstanceRoot), "---------------ModelRootNode All Info ----------------");
}

void ModelHierarchyManager::GetModelTemplatePoolNodeAllInfo() {
    GetModelRootAllInfo(Root(kTemplatePool), "-----------ModelTemplatePoolNode All Info ------------");
}

// Prints one row per direct child, looking only at components on the child itself, not on objects
// deeper down. A null root gives the heading and no rows.
void ModelHierarchyManager::GetModelRootAllInfo(engine::SceneObject* root, const char* title) {
    static constexpr const char* kRule = "------------------------------------------------------";
    QLog::LogDebug(kRule, {});
    QLog::LogDebug(title, {});
    QLog::LogDebug(kRule, {});
    QLog::LogDebug("modelName    meshRenderExist    skinnedMeshRenderExist    matExist    animationExits", {});
    if (root == nullptr) return;
    for (int i = 0; i < root->childCount(); ++i) {
        engine::SceneObject* child = root->GetChild(i);
        auto* mesh = child->GetComponent<engine::MeshRenderer>();
        auto* skinned = child->GetComponent<engine::SkinnedMeshRenderer>();
        // True as soon as either kind of renderer has a shared material.
        const bool mat = (mesh != nullptr && mesh->sharedMaterial() != nullptr) ||
                         (skinned != nullptr && skinned->sharedMaterial() != nullptr);
        QLog::LogDebug("{0, 20}  {1,8}    {2,8}  {3,8}   {4,8}",
                       {child->name(), ToText(mesh != nullptr), ToText(skinned != nullptr), ToText(mat),
                        ToText(child->GetComponent<engine::Animation>() != nullptr)});
    }
}
