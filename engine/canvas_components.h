#pragma once
// The canvas UI's component types by name, for templates and scripts: "RectTransform",
// "Canvas", "CanvasScaler", "GraphicRaycaster", "EventSystem", "StandaloneInputModule".
// Called once by the composition root.
namespace engine {

void RegisterCanvasComponents();

}  // namespace engine
