#pragma once
// The component types of models and their parts by name, for templates and scripts:
// "MeshFilter", "MeshRenderer", "SkinnedMeshRenderer", "BoxCollider", "Rigidbody", "Animator" and
// "Animation", with the template fields docs/bundle-format.md lists. Called once by the
// composition root.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Renderer;

void RegisterModelComponents();

// The template fields every renderer takes ("materials", "shadowCastingMode", "receiveShadows");
// the readers of the other renderer types start with it.
void ApplyRendererFields(Renderer& r, const nlohmann::json& f);
// Those names and `more`, for ComponentRegistry::DeclareFields.
std::vector<std::string> RendererFieldNames(std::vector<std::string> more = {});

}  // namespace engine
