#pragma once
// The widget library's mesh effects by name, for templates: "GraphicColorGradientEffect"
// ("type", "gradientAdjust", "startColor", "endColor"), "GraphicFlipEffect" ("type"),
// "GraphicMirrorEffect" ("mirrorType"), "ImageMirror" ("_direction"), "TextBoldEffect" ("Alpha",
// "Strength"), "TextColorGradientEffect" ("topColor", "bottomColor"), "TextSpaceEffect"
// ("textSpace"), "TextSpaceColorGradientEffect" (all three), "UILib.Outline" (the engine
// outline's "effectColor", "effectDistance", "useGraphicAlpha"), "TextLink" and "TextLink_2"
// ("verticalOffset"), "ToggleViewGovern" ("onView",
// "offView": references to objects of the template). Enumerations take their
// value or their name; colours are [r, g, b, a]. Called once by the composition root.
void RegisterMeshEffectComponents();
