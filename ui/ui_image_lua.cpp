/*
 * Registers UIConfig, UILib.Image and UILib.RawImage for Lua. Settings and shared default pictures
 * are static properties, the widgets' own fields are bound by member pointer, and the remaining
 * calls are methods.
 */
#include "engine/camera.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/empty_graphic.h"
#include "ui/ui_config.h"
#include "ui/ui_image.h"
#include "ui/ui_lua.h"

void BindUIImageLua(lua_State* L) {
    using UILib::Image;
    using UILib::RawImage;
    engine::lua::ClassBuilder<UIConfig>(L, "UIConfig")
        .StaticProperty("PixelsPerUnit", [] { return UIConfig::PixelsPerUnit; })
        .StaticProperty("IsWebpAtlas", [] { return UIConfig::IsWebpAtlas; })
        .StaticProperty("IsWebpTexture", [] { return UIConfig::IsWebpTexture; });
    // curSpriteIndex crosses unchanged and counts from 0, unlike a Lua table: 1 means the second
    // name. Reading a Default property runs its getter, so a script that reads it again after the
    // engine destroyed the picture gets a new one.
    engine::lua::ClassBuilder<Image, engine::Image>(L, "UILib.Image")
        .Property("autoNativeSize", &Image::autoNativeSize)
        .Property("atlas", &Image::atlas)
        .Property("spriteList", &Image::spriteList)
        .Property("curSpriteIndex", &Image::curSpriteIndex)
        .Method("GetNextFrameSpriteName", &Image::GetNextFrameSpriteName)
        .Method("ToNextSpriteIndex", &Image::ToNextSpriteIndex)
        .StaticProperty("DefaultClearTexture", &Image::DefaultClearTexture)
        .StaticProperty("DefaultWhiteSprite", &Image::DefaultWhiteSprite)
        .StaticProperty("DefaultTransparentSprite", &Image::DefaultTransparentSprite)
        .Method("SetDefaultWhiteSprite", &Image::SetDefaultWhiteSprite);
    // eventSize can be reached whole as a vector or set through SetEventSize from two numbers;
    // both reach the same field, which IsRaycastLocationValid reads on each call.
    engine::lua::ClassBuilder<RawImage, engine::RawImage>(L, "UILib.RawImage")
        .Property("autoNativeSize", &RawImage::autoNativeSize)
        .Property("eventSize", &RawImage::eventSize)
        .StaticProperty("DefaultTransparentTexture", &RawImage::DefaultTransparentTexture)
        .Method("SetEventSize", &RawImage::SetEventSize)
        .Method("IsRaycastLocationValid", [](RawImage& r, engine::Vector2 screenPoint, engine::Camera* eventCamera) {
            return r.IsRaycastLocationValid(screenPoint, eventCamera);
        });
}
