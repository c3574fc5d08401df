#pragma once
// The effect manager. Until the effect subsystem's pools and template loads are in, it keeps no
// pool and counts nothing: a release leaves the instance as it is, a pool asked for an object
// has none, and templates are only those registered with AddTemplate.
#include <map>
#include <string>
#include <string_view>

#include "engine/clone.h"
#include "engine/object.h"
#include "foundation/singleton.h"

class ParticleInstance;

class FxManager : public Singleton<FxManager> {
public:
    // Names of the effect parts trimmed by quality: "gj" exactly marks a high-detail part, names
    // ending in "_zj" middle-detail parts and names ending in "_spcl" the UI-special parts.
    static constexpr std::string_view HighLevelEffectPostFixName = "gj";
    static constexpr std::string_view MiddleLevelEffectPostFixName = "_zj";
    static constexpr std::string_view UISpecialEffectPostFixName = "_spcl";

    void OnUpdate(float /*deltaTime*/) {}

    void DestroyParticleInstance(ParticleInstance* /*instance*/) {}
    engine::SceneObject* GetObjectFromPool(const std::string& /*poolName*/) { return nullptr; }
    // The placeholder an instance gives back once its real object is in.
    void AddFakeObjectToPool(engine::SceneObject* placeholder) {
        if (placeholder != nullptr) engine::Destroy(placeholder);
    }
    void AddActiveParticleCount(const std::string& /*name*/, ParticleInstance* /*instance*/) {}

    // A loaded effect template under its name; clones of it start inactive.
    void AddTemplate(const std::string& name, engine::SceneObject* templateObject) {
        mFxTemplateMap[name] = templateObject;
    }
    // A new inactive copy of the template, or null when there is none under that name.
    engine::SceneObject* CloneFromTemplate(const std::string& name) {
        auto it = mFxTemplateMap.find(name);
        engine::SceneObject* t = it == mFxTemplateMap.end() ? nullptr : it->second.Get();
        if (t == nullptr) return nullptr;
        engine::SceneObject* copy = engine::Instantiate(t, nullptr);
        if (copy != nullptr) copy->SetActive(false);
        return copy;
    }

private:
    std::map<std::string, engine::Ref<engine::SceneObject>> mFxTemplateMap;
};
