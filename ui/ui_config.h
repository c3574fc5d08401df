#pragma once
// Constants of the widget library: every sprite it builds has 100 pixels per unit; atlases and
// textures are not stored as WebP.
struct UIConfig {
    static constexpr float PixelsPerUnit = 100.0f;
    static constexpr bool IsWebpAtlas = false;
    static constexpr bool IsWebpTexture = false;
};
