#pragma once
// A full-screen effect built by a script on top of the user interface: a component on the UI
// camera's object that forwards the camera's frame events to Lua functions, and one quad object
// ("ScreenEffectMesh", on the UI layer) that covers the UI camera's view exactly, one unit in
// front of it. The script puts a material of its own on the quad's renderer and drives it from
// its callbacks; each callback gets the script's table as its one argument.
//
// There is one component per UI camera; every Create replaces its table and callbacks (the
// replaced Lua references are released at once) and rebuilds the quad at the current screen size.
#include <memory>

#include "engine/camera.h"
#include "engine/lua/reference.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/rendering.h"

class ScreenEffectBase : public engine::Component, public engine::CameraHooks {
public:
    using LuaFunction = engine::lua::LuaFunction;
    using LuaTable = engine::lua::LuaTable;

    // Null when the UI has no camera object or that object has no camera.
    static ScreenEffectBase* Create(LuaTable table, LuaFunction onPreRender, LuaFunction onEnable,
                                    LuaFunction onDisable, LuaFunction onDestroy, LuaFunction onPostRender,
                                    LuaFunction onUpdate, LuaFunction onLateUpdate);
    // Releases the table and every callback, and forgets them.
    void Clear();

    // The quad's renderer, mesh and object, shared by every user; made by the first Create and
    // kept for the process.
    static engine::MeshRenderer* render() { return render_.Get(); }
    static void SetRender(engine::MeshRenderer* r) { render_ = r; }
    static const std::shared_ptr<engine::Mesh>& mesh() { return mesh_; }
    static void SetMesh(std::shared_ptr<engine::Mesh> m) { mesh_ = std::move(m); }
    static engine::SceneObject* meshObj() { return meshObj_.Get(); }

    LuaTable table;
    LuaFunction onPreRender;
    LuaFunction onEnable;
    LuaFunction onDisable;
    LuaFunction onDestroy;
    LuaFunction onPostRender;
    LuaFunction onUpdate;
    LuaFunction onLateUpdate;
    // Nothing sets it; Clear releases it with the others.
    LuaFunction onRenderImage;

    void OnPreRender() override;
    void OnPostRender() override;

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static void BuildQuad(const engine::Camera& camera);
    void Call(const LuaFunction& f, const char* what) const;

    static inline engine::Ref<engine::SceneObject> meshObj_;
    static inline engine::Ref<engine::MeshRenderer> render_;
    static inline std::shared_ptr<engine::Mesh> mesh_;
};
