#pragma once
// The widget library's component types by name ("UILib.Image", "UILib.RawImage",
// "UILib.EmptyGraphic"), for templates and scripts, and atlases made as UIAtlasHolder. Called
// once by the composition root.
void RegisterUIComponents();
