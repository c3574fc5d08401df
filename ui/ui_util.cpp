#include "ui/ui_util.h"

#include <string>

#include "engine/debug.h"
#include "engine/object.h"

namespace {

void SetTree(engine::SceneObject* o, int layer) {
    o->SetLayer(layer);
    for (int i = 0; i < o->childCount(); ++i) SetTree(o->GetChild(i), layer);
}

}  // namespace

void UIUtil::SetUILayer(engine::SceneObject* object, int layer) {
    if (object == nullptr) return;
    if (layer < 0 || layer > 31) {
        engine::Debug::LogError("UIUtil.SetUILayer: layer " + std::to_string(layer) + " for '" + object->name() +
                                "' is outside 0..31; no layer is changed");
        return;
    }
    SetTree(object, layer);
}
