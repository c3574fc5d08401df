#include <string>
#include <utility>

#include "client/client_install.h"
#include "core/xclient_proxy.h"
#include "ui/ui_preview.h"

namespace client {

namespace {

struct Preview {
    std::string bundle, asset;
};

Preview& ThePreview() {
    static auto* p = new Preview;
    return *p;
}

}  // namespace

void PreviewUIAfterStartUp(std::string bundle, std::string asset) {
    ThePreview() = {std::move(bundle), std::move(asset)};
    ClientSteps& steps = xClientProxy::Steps();
    for (const ClientStep& s : steps.init)
        if (std::string_view(s.name) == "UIPreview") return;
    steps.init.push_back({"UIPreview", [] { UI::UIPreview::Show(ThePreview().bundle, ThePreview().asset); }});
}

}  // namespace client
