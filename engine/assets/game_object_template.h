#pragma once
// A stored object tree (a template). Instantiate makes real scene objects from it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/object.h"

namespace engine {

struct TemplateComponent {
    std::string type;                                       // a ComponentRegistry name
    nlohmann::json fields = nlohmann::json::object();       // serialized fields
};

struct TemplateNode {
    int parent = -1;  // index of an earlier node; -1 only for node 0, the root
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    std::vector<TemplateComponent> components;
};

class GameObjectTemplate : public Asset {
public:
    static constexpr AssetType kType = AssetType::GameObjectTemplate;
    // Nodes in depth-first order, root first (see TemplateNode::parent).
    GameObjectTemplate(std::string name, std::vector<TemplateNode> nodes)
        : Asset(kType, std::move(name)), nodes_(std::move(nodes)) {}

    const std::vector<TemplateNode>& nodes() const { return nodes_; }

    // The deepest an object may sit below the root: what the bundle writer makes and the reader
    // takes, so no hierarchy walk meets a tree deeper than this from a bundle.
    static constexpr int kMaxDepth = 128;
    // Empty when the nodes are well formed, else why not.
    static std::string Validate(const std::vector<TemplateNode>& nodes);

    // How asset names in its components' fields are found (the bundle reader sets it: the
    // template's bundle, then that bundle's loaded dependencies). Null without one.
    using AssetLookup = std::function<std::shared_ptr<Asset>(const std::string& name, AssetType type)>;
    void SetAssetLookup(AssetLookup lookup) { lookup_ = std::move(lookup); }
    bool hasAssetLookup() const { return static_cast<bool>(lookup_); }
    std::shared_ptr<Asset> FindAsset(const std::string& name, AssetType type) const {
        return lookup_ ? lookup_(name, type) : nullptr;
    }

protected:
    GameObjectTemplate(AssetType type, std::string name, std::vector<TemplateNode> nodes)
        : Asset(type, std::move(name)), nodes_(std::move(nodes)) {}
    void ReleaseContent() override {
        nodes_.clear();
        lookup_ = nullptr;
    }

private:
    std::vector<TemplateNode> nodes_;
    AssetLookup lookup_;
};

// A stored scene: node 0 stands for the scene itself, and each of its children is one root object
// of the scene when it is loaded (engine/scene_manager.h).
class SceneAsset : public GameObjectTemplate {
public:
    static constexpr AssetType kType = AssetType::Scene;
    SceneAsset(std::string name, std::vector<TemplateNode> nodes) : GameObjectTemplate(kType, std::move(name), std::move(nodes)) {}
};

// The assets a template's component fields name, for the field functions of the component
// registry: while Instantiate applies the fields of a template, Find looks names up where that
// template's assets are.
class TemplateAssets {
public:
    // The asset of that name and type; null, with a logged warning naming the template, when
    // it cannot be found (or no template is being instantiated).
    static std::shared_ptr<Asset> Find(const std::string& name, AssetType type);
    template <class T>
    static std::shared_ptr<T> Find(const std::string& name) {
        return std::static_pointer_cast<T>(Find(name, T::kType));
    }
};

// Fields that name another object of the same template, or a component of it, for the field
// functions of the component registry: {"ref": PATH} or {"ref": PATH, "component": TYPE}, PATH the
// "/"-separated names from the template's root ("" the root itself), TYPE a registry name. While
// Instantiate applies a template's fields, every object and component of the new instance exists
// already, so a reference finds its target in that instance, whichever comes first.
class TemplateRefs {
public:
    // True for a value of the reference form.
    static bool IsRef(const nlohmann::json& v);
    // The object of the instance at the path; null (logged) when there is none.
    static SceneObject* FindObject(const nlohmann::json& v);
    // The component: of the named type when the value names one, else the first of type T.
    template <class T>
    static T* Find(const nlohmann::json& v) {
        SceneObject* o = FindObject(v);
        if (o == nullptr) return nullptr;
        Component* c = nullptr;
        if (auto it = v.find("component"); it != v.end() && it->is_string())
            c = NamedComponent(*o, it->get<std::string>());
        else
            c = o->GetComponent<T>();
        T* t = dynamic_cast<T*>(c);
        if (t == nullptr) Missing(v);
        return t;
    }

private:
    static Component* NamedComponent(const SceneObject& o, const std::string& type);
    static void Missing(const nlohmann::json& v);
};

// Builds the tree under parent (or as a root object). Every component gets its fields before any
// Awake runs; Awake then runs as the tree becomes active, root first. Null (logged) for a null,
// destroyed or malformed template. Components of unknown types are skipped with a warning.
SceneObject* Instantiate(const std::shared_ptr<GameObjectTemplate>& original, SceneObject* parent = nullptr);

}  // namespace engine
