/*
 * Measures the preferred size of a UI text for callers that may have none: a null text is logged
 * and counts as 0.
 */
#include "foundation/qlog.h"
#include "ui/ui_text.h"
#include "ui/ui_util.h"

namespace UI {

float UIUtil::GetTextWidth(const UILib::Text* text) {
    if (text == nullptr) {
        QLog::LogError("UIUtil.GetTextWidth: no text; 0 is answered");
        return 0;
    }
    return text->preferredWidth();
}

float UIUtil::GetTextHeight(const UILib::Text* text) {
    if (text == nullptr) {
        QLog::LogError("UIUtil.GetTextHeight: no text; 0 is answered");
        return 0;
    }
    return text->preferredHeight();
}

}  // namespace UI
