#pragma once
// The component types of models and their parts by name, for templates and scripts:
// "MeshFilter", "MeshRenderer", "SkinnedMeshRenderer", "BoxCollider", "Rigidbody", "Animator" and
// "Animation", with the template fields docs/bundle-format.md lists. Called once by the
// composition root.
namespace engine {

void RegisterModelComponents();

}  // namespace engine
