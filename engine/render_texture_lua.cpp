#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/render_texture.h"

// What a script can read of a render texture a widget shows.
void BindRenderTextureLua(lua_State* L) {
    using engine::RenderTexture;
    engine::lua::ClassBuilder<RenderTexture, engine::Texture>(L, "RenderTexture")
        .Property("depth", &RenderTexture::depth)
        .Property("isTemporary", &RenderTexture::isTemporary);
}
