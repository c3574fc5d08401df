/*
 * Exposes the camera to Lua as the class "Camera" on top of Component, by handing member functions
 * of engine::Camera to a ClassBuilder. Scripts therefore go through the same getters and setters
 * as C++ code, including the settings version that a changed lens value bumps.
 */
#include "engine/camera.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/render_texture.h"

void BindCameraLua(lua_State* L) {
    using engine::Camera;
    using engine::Vector3;
    // main, pixelWidth and pixelHeight are given a getter only, as they are derived. The
    // targetTexture getter is a lambda that returns the shared_ptr by value, so its result shares
    // ownership instead of referring into the camera.
    engine::lua::ClassBuilder<Camera, engine::Component>(L, "Camera")
        .StaticProperty("main", [] { return Camera::main(); })
        .Property("orthographic", &Camera::orthographic, &Camera::SetOrthographic)
        .Property("orthographicSize", &Camera::orthographicSize, &Camera::SetOrthographicSize)
        .Property("fieldOfView", &Camera::fieldOfView, &Camera::SetFieldOfView)
        .Property("nearClipPlane", &Camera::nearClipPlane, &Camera::SetNearClipPlane)
        .Property("farClipPlane", &Camera::farClipPlane, &Camera::SetFarClipPlane)
        .Property("depth", &Camera::depth, &Camera::SetDepth)
        .Property("rect", &Camera::rect, &Camera::SetRect)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("cullingMask", &Camera::cullingMask, &Camera::SetCullingMask)
        .Property("targetTexture", [](Camera& c) { return c.targetTexture(); },
                  [](Camera& c, std::shared_ptr<engine::RenderTexture> t) { c.SetTargetTexture(std::move(t)); })
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint);
}
