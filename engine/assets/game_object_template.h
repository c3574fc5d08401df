#pragma once
// A stored object tree (a template). Instantiate makes real scene objects from it.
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

    // Empty when the nodes are well formed, else why not.
    static std::string Validate(const std::vector<TemplateNode>& nodes);

protected:
    void ReleaseContent() override { nodes_.clear(); }

private:
    std::vector<TemplateNode> nodes_;
};

// Builds the tree under parent (or as a root object). Every component gets its fields before any
// Awake runs; Awake then runs as the tree becomes active, root first. Null (logged) for a null,
// destroyed or malformed template. Components of unknown types are skipped with a warning.
SceneObject* Instantiate(const std::shared_ptr<GameObjectTemplate>& original, SceneObject* parent = nullptr);

}  // namespace engine
