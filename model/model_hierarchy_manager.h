#pragma once
// The kept roots under which model objects live: live models, parked pooled copies, cached bone
// objects, factory templates and the after-images' temporary objects. Parked objects sit inactive
// far away from the scene, so nothing draws, hits or animates them. Main thread only.
#include <array>

#include "engine/object.h"
#include "foundation/singleton.h"

class ModelHierarchyManager : public Singleton<ModelHierarchyManager> {
public:
    ModelHierarchyManager();

    // Set the parent, keeping the world placement; null is ignored.
    void AddToInstanceRoot(engine::SceneObject* object);
    void AddtoTempSceneObjectRoot(engine::SceneObject* object);
    // Deactivate, set the parent and park at (-10000, -10000, -10000); null is ignored.
    void AddToInstancePoolRoot(engine::SceneObject* object);
    void AddToObjectTemplateRoot(engine::SceneObject* object);
    void AddToBoneTemplateRoot(engine::SceneObject* object);

    engine::SceneObject* GetModelInstanceRoot() { return Root(kInstanceRoot); }
    engine::SceneObject* GetModelInstancePoolRoot() { return Root(kInstancePool); }
    engine::SceneObject* GetBoneTemplateRoot() { return Root(kBoneTemplatePool); }
    engine::SceneObject* GetModelTemplateRoot() { return Root(kTemplatePool); }
    engine::SceneObject* GetTempSceneObjectRoot() { return Root(kTempSceneObjectRoot); }

    // Debug-level dumps of the live models' and the templates' renderers, materials and animations.
    void GetModelRootNodeAllInfo();
    void GetModelTemplatePoolNodeAllInfo();

private:
    enum Slot { kInstanceRoot, kInstancePool, kBoneTemplatePool, kTemplatePool, kTempSceneObjectRoot, kSlotCount };
    // The root of the slot, made again when a restarted player took the old one with it.
    engine::SceneObject* Root(Slot slot);
    void Park(engine::SceneObject* object, Slot slot);
    static void GetModelRootAllInfo(engine::SceneObject* root, const char* title);

    std::array<engine::Ref<engine::SceneObject>, kSlotCount> mRoots;
};
