#pragma once
// The outline, the clipper and the effect materials by name, for templates: "UI.TextOutline"
// ("OutlineColor" [r, g, b, a], "OutlineWidth"), "UI.UIClipper", "UI.PostUIBlurMaterial"
// ("IsFastBlur", "blurFactor", "luminance"), "UI.PostUIDiscolorMaterial" ("scale"),
// "UI.PostUIDissolveMaterial", "UI.PostUIFrostedGlassMaterial" ("scale"), "UI.PostUIGrayMaterial"
// ("luminance"), "UI.PostUILinearDodgeMaterial" ("color", "weight") and
// "UI.PostUILuminanceMaterial" ("luminance"). Called once by the composition root.
void RegisterUIMaterialComponents();
