/*
 * Registers CanvasRenderer with a Lua state as a class derived from Component, so that scripts can
 * read its state and switch its rectangle clipping.
 */
#include "engine/canvas_renderer.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"

// Of the properties, clippingSoftness alone gets a setter. The lambda for clipRect returns the
// rectangle by value.
void BindCanvasRendererLua(lua_State* L) {
    using engine::CanvasRenderer;
    engine::lua::ClassBuilder<CanvasRenderer, engine::Component>(L, "CanvasRenderer")
        .Property("vertexCount", &CanvasRenderer::vertexCount)
        .Property("hasRectClipping", &CanvasRenderer::hasRectClipping)
        .Property("clipRect", [](CanvasRenderer& r) { return r.clipRect(); })
        .Property("clippingSoftness", &CanvasRenderer::clippingSoftness, &CanvasRenderer::SetClippingSoftness)
        .Property("cull", &CanvasRenderer::cull)
        .Method("EnableRectClipping", &CanvasRenderer::EnableRectClipping)
        .Method("DisableRectClipping", &CanvasRenderer::DisableRectClipping)
        .Method("Clear", &CanvasRenderer::Clear);
}
