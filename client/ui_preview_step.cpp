#include <string>
#include <utility>

#include "client/client_install.h"
#include "core/xclient_proxy.h"
#include "resources/shader_manager.h"
#include "ui/ui_preview.h"

namespace client {

namespace {

struct Preview {
    std::string bundle, asset;
    bool shown = false;
};

Preview& ThePreview() {
    static auto* p = new Preview;
    return *p;
}

}  // namespace

void PreviewUIAfterStartUp(std::string bundle, std::string asset) {
    ThePreview() = {std::move(bundle), std::move(asset)};
    ClientSteps& steps = xClientProxy::Steps();
    for (const ClientStep& s : steps.frameEnd)
        if (std::string_view(s.name) == "UIPreview") return;
    // Shown once the shader registry is complete, as views open only after the Lua start: the
    // template's material effects find their shaders when they wake.
    steps.frameEnd.push_back({"UIPreview", [] {
        Preview& p = ThePreview();
        if (p.shown || !ShaderManager::Instance()->IsAllShadersLoaded()) return;
        p.shown = true;
        UI::UIPreview::Show(p.bundle, p.asset);
    }});
}

}  // namespace client
