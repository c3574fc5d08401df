#pragma once
// The widget library's mesh effects by name, for templates: "GraphicColorGradientEffect"
// ("type", "gradientAdjust", "startColor", "endColor"), "GraphicFlipEffect" ("type"),
// "GraphicMirrorEffect" ("mirrorType"), "ImageMirror" ("_direction"), "UILib.Outline" (the engine
// outline's "effectColor", "effectDistance", "useGraphicAlpha"), "ToggleViewGovern" ("onView",
// "offView": references to objects of the template). Enumerations take their
// value or their name; colours are [r, g, b, a]. Called once by the composition root.
void RegisterMeshEffectComponents();
