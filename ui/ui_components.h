#pragma once
// The widget library's component types by name, for templates and scripts: "UILib.Image",
// "UILib.RawImage", "UILib.EmptyGraphic", "ColorGraphic", "PolygonGraphic", "UISequenceFrame",
// "RawImageBorder", "UILib.Mask", "UILib.RectMask2D", "UILib.PositionAsUV1", "UILib.Text", "UILib.Shadow"; and atlases made as
// UIAtlasHolder. Called once by the composition root. Their fields are the engine widgets' (see
// engine/canvas_components.h) and their own.
void RegisterUIComponents();
