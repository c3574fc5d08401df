#include "engine/assets/game_object_template.h"

#include <exception>

#include "engine/assets/component_registry.h"
#include "engine/debug.h"
#include "engine/player.h"

namespace engine {

std::string GameObjectTemplate::Validate(const std::vector<TemplateNode>& nodes) {
    if (nodes.empty()) return "no root object";
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TemplateNode& n = nodes[i];
        if (i == 0 ? n.parent != -1 : (n.parent < 0 || static_cast<std::size_t>(n.parent) >= i))
            return "object " + std::to_string(i) + " has a bad parent index " + std::to_string(n.parent);
        if (n.layer < 0 || n.layer > 31) return "object " + std::to_string(i) + " has a layer outside 0..31";
        for (const auto& c : n.components)
            if (c.type.empty() || !c.fields.is_object())
                return "object " + std::to_string(i) + " has a component without a type or fields";
    }
    return {};
}

SceneObject* Instantiate(const std::shared_ptr<GameObjectTemplate>& original, SceneObject* parent) {
    if (!IsAlive(original)) {
        Debug::LogError("Instantiate: the template is null or destroyed");
        return nullptr;
    }
    if (!Player::Current()) {
        Debug::LogError("Instantiate: no current Player");
        return nullptr;
    }
    const auto& nodes = original->nodes();
    if (std::string why = GameObjectTemplate::Validate(nodes); !why.empty()) {
        Debug::LogError("Instantiate: template '" + original->name() + "' is malformed: " + why);
        return nullptr;
    }
    SceneObject* root = nullptr;
    try {
        // Built inactive so that every component has its fields before the first Awake.
        root = SceneObject::Create(nodes[0].name, parent);
        root->SetActive(false);
        std::vector<SceneObject*> made;
        made.reserve(nodes.size());
        made.push_back(root);
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            SceneObject* o = SceneObject::Create(nodes[i].name, made[static_cast<std::size_t>(nodes[i].parent)]);
            o->SetActive(nodes[i].active);
            made.push_back(o);
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            made[i]->SetTag(nodes[i].tag);
            made[i]->SetLayer(nodes[i].layer);
            for (const auto& c : nodes[i].components) ComponentRegistry::AddByName(*made[i], c.type, c.fields);
        }
        root->SetActive(nodes[0].active);
    } catch (const std::exception& e) {
        Debug::LogError("Instantiate: template '" + original->name() + "' failed: " + e.what());
        if (root) DestroyImmediate(root);
        return nullptr;
    }
    return root;
}

}  // namespace engine
