#pragma once
// A template of the package shown under UI layer 2, for looking at it before any view uses it:
// the bundle is loaded through SyncResLoader (by resource name, "ui/probe"), the template is made
// under the layer node, and a bundle of its own is unloaded two frames later, its assets kept.
// Messages go to the engine's log.
#include <string>

namespace engine {
class SceneObject;
}

namespace UI {

class UIPreview {
public:
    // The object made, or null (logged) without the UI root, the bundle or the template.
    static engine::SceneObject* Show(const std::string& bundle, const std::string& asset);
};

}  // namespace UI
