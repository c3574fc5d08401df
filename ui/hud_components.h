#pragma once
// The world-anchored texts, the follow target and the orientation adapter by name, for
// templates: "UIMeshText", "HUDText", "HUDTextControl", "UIFollowTarget" (no fields: scripts
// set them up) and "OrientationAdaptBehaviour" ("rectTransformAdapters": a list of {"target": a
// reference to a rectangle of the template, "landscapeConfig" and "portraitConfig": {
// "localScale": [x, y, z], "anchoredPosition": [x, y, z], "localRotation": [x, y, z, w],
// "pivot", "anchorMin", "anchorMax", "sizeDelta": [x, y]}}). Called once by the composition root.
void RegisterHudComponents();
