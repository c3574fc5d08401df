#include <string>
#include <utility>

#include "client/client_install.h"
#include "core/xclient_proxy.h"
#include "core/util.h"
#include "resources/res_service.h"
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

// Whether the package brings shaders the registry is still registering. A package without them
// (a bare template check) is shown at once.
bool ShadersStillComing() {
    if (ShaderManager::Instance()->IsAllShadersLoaded()) return false;
    ResService* res = ResService::Instance();
    std::int32_t version = 0;
    std::string md5;
    return res != nullptr && res->TryGetPackagedResInfo(Util::GetAssetPath(ShaderManager::kShaderExRes), version, md5);
}

}  // namespace

void PreviewUIAfterStartUp(std::string bundle, std::string asset) {
    ThePreview() = {std::move(bundle), std::move(asset)};
    ClientSteps& steps = xClientProxy::Steps();
    for (const ClientStep& s : steps.frameEnd)
        if (std::string_view(s.name) == "UIPreview") return;
    // Shown once the shader registry is complete, as views open only after the Lua start: the
    // template's outlines and effect materials look their shaders up when they wake.
    steps.frameEnd.push_back({"UIPreview", [] {
        Preview& p = ThePreview();
        if (p.shown || ShadersStillComing()) return;
        p.shown = true;
        UI::UIPreview::Show(p.bundle, p.asset);
    }});
}

}  // namespace client
