// The game project's own layers, in the slots its project settings give them.
#include "client/client_install.h"
#include "engine/canvas.h"
#include "engine/layer_mask.h"

namespace client {

void ApplyProjectLayers() {
    const char* names[] = {"UILowest",     "UIBottom",    "UITop",        "UIFullScreen",  "UIHighest",
                           "UIPopup",      "UILoading",   "UITips",       "Terrain",       "User",
                           "Player",       "Monster",     "NPC",          "ItemObject",    "Avatar",
                           "Effect",       "AttachEffect", "SceneEffect", "SceneObjHuge",  "UI_3D",
                           "SceneObjSmall", "SceneObjLarge", "FightingHideEffect"};
    int layer = 8;
    for (const char* n : names) engine::LayerMask::SetLayerName(layer++, n);
    // The UI's sorting layers, lowest first.
    engine::SortingLayer::SetLayers({"UILowest", "UIBottom", "UINormal", "UITop", "UIFullScreen", "UIPopup",
                                     "UIHighest", "UILoading", "UITips", "UISystem", "Default"});
}

}  // namespace client
