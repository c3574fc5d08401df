#pragma once
// Registry of live models by id, as the main loop, the Lua start and the template factories see it.
#include <memory>
#include <unordered_map>

#include "foundation/singleton.h"
#include "model/model_object.h"

class ModelObjectManager : public Singleton<ModelObjectManager> {
public:
    using ModelMap = std::unordered_map<int, std::shared_ptr<ModelObject>>;

    void OnUpdate() {}
    void OnLateUpdate() {}
    void ReadModelManifest() {}
    bool CheckDependencyLoadComplete() const { return true; }
    void InitCircleShadowTemplate() {}

    // The registered model of the id, or null.
    ModelObject* GetModelObject(int id) const {
        auto it = mModelMap.find(id);
        return it != mModelMap.end() ? it->second.get() : nullptr;
    }
    int GetModelObjectCount() const { return static_cast<int>(mModelMap.size()); }
    ModelMap& GetModelMap() { return mModelMap; }

private:
    ModelMap mModelMap;
};
