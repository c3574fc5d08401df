// The loading panel test's reads of the UI widgets, apart from its test server's TLS headers.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/rect_transform.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"
#include "ui/ui_outline.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widgets.h"
#include "update/ui_load_panel.h"

namespace panel_view {

engine::SceneObject* LayerNode(int layer) { return UI::UIManager::Instance()->GetUILayerParentNode(layer); }

engine::Camera* UICamera() { return UI::UIManager::Instance()->GetUICamera(); }

void InitUI() {
    UI::UIResManager::Instance()->Init();
    UI::UIManager::Instance()->Init();
}

std::string Text(const engine::Ref<UILib::Text>& text) { return text ? text->text() : std::string("<no text>"); }

engine::Color TextColor(const engine::Ref<UILib::Text>& text) { return text ? text->color() : engine::Color{}; }

std::optional<std::pair<engine::Color, engine::Vector2>> OutlineOf(const engine::Ref<UILib::Text>& text) {
    auto* o = text ? text->sceneObject()->GetComponent<UILib::Outline>() : nullptr;
    if (o == nullptr) return std::nullopt;
    return std::make_pair(o->effectColor(), o->effectDistance());
}

std::optional<std::pair<engine::Color, engine::Vector2>> ShadowOf(const engine::Ref<UILib::Text>& text) {
    auto* s = text ? text->sceneObject()->GetComponent<UILib::Shadow>() : nullptr;
    if (s == nullptr) return std::nullopt;
    return std::make_pair(s->effectColor(), s->effectDistance());
}

std::shared_ptr<engine::Texture2D> Background(const UILoadPanel& panel) {
    return panel.bgRImg ? std::dynamic_pointer_cast<engine::Texture2D>(panel.bgRImg->texture()) : nullptr;
}

std::shared_ptr<engine::Texture2D> RawTexture(engine::SceneObject* o) {
    auto* raw = o != nullptr ? o->GetComponent<UILib::RawImage>() : nullptr;
    return raw != nullptr ? std::dynamic_pointer_cast<engine::Texture2D>(raw->texture()) : nullptr;
}

float SliderValue(const UILoadPanel& panel) { return panel.jinduSlid ? panel.jinduSlid->value() : -1.0f; }

bool ButtonShown(const engine::Ref<UILib::Button>& b) { return b && b->sceneObject()->activeSelf(); }

engine::Ref<UILib::Text> TextAt(engine::SceneObject* root, const char* path) {
    engine::SceneObject* o = root != nullptr ? root->FindByPath(path) : nullptr;
    return engine::Ref<UILib::Text>(o != nullptr ? o->GetComponent<UILib::Text>() : nullptr);
}

}  // namespace panel_view
