/*
 * Converts between HTML texts and colours through the engine's ColorUtility.
 */
#include "ui/ui_color_util.h"

#include "engine/color_utility.h"

namespace UI {

engine::Color UIColorUtil::GetColor(std::string_view html) {
    // This starting white is what a rejected text returns.
    engine::Color c{1, 1, 1, 1};
    engine::ColorUtility::TryParseHtmlString(html, c);
    return c;
}

std::string UIColorUtil::GetHtmlString(engine::Color color) { return engine::ColorUtility::ToHtmlStringRGBA(color); }

}  // namespace UI
