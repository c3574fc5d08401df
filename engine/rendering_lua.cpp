/*
 * Gives scripts a renderer's enabled switch and first material, and read access to a mesh's
 * arrays.
 */
#include "engine/assets/asset_types.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "engine/mesh.h"
#include "engine/rendering.h"

void BindRenderingLua(lua_State* L) {
    using engine::Material;
    using engine::Renderer;
    // Both setters end in SetSharedMaterial; only the getters differ. Reading "material" makes
    // this renderer's private copies, while reading "sharedMaterial" copies nothing. A material
    // assigned through either name counts as shared, so the next read of "material" copies it
    // again.
    engine::lua::ClassBuilder<Renderer, engine::Component>(L, "Renderer")
        .Property("enabled", [](Renderer& r) { return r.enabled(); }, [](Renderer& r, bool on) { r.SetEnabled(on); })
        .Property("sharedMaterial", [](Renderer& r) { return r.sharedMaterial(); },
                  [](Renderer& r, std::shared_ptr<Material> m) { r.SetSharedMaterial(std::move(m)); })
        .Property("material", [](Renderer& r) { return r.material(); },
                  [](Renderer& r, std::shared_ptr<Material> m) { r.SetSharedMaterial(std::move(m)); });
    engine::lua::ClassBuilder<engine::MeshRenderer, Renderer>(L, "MeshRenderer");
    engine::lua::ClassBuilder<engine::SkinnedMeshRenderer, Renderer>(L, "SkinnedMeshRenderer");
    // No property here has a setter, so a script cannot assign a mesh's arrays.
    engine::lua::ClassBuilder<engine::Mesh, engine::Asset>(L, "Mesh")
        .Property("vertexCount", [](engine::Mesh& m) { return m.vertexCount(); })
        .Property("vertices", [](engine::Mesh& m) { return m.vertices(); })
        .Property("uv", [](engine::Mesh& m) { return m.uv(); })
        .Property("triangles", [](engine::Mesh& m) { return m.triangles(); });
}
