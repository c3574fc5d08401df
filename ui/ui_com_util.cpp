/*
 * Carries out small widget changes behind a common null check. Each setter first passes its widget
 * through Need, which logs the call's name when there is none, and then changes the widget
 * directly or, for alpha alone, through the Alpha helper. FindObject does its own check and is the
 * one call here that throws. Nothing is kept between calls.
 */
#include "ui/ui_com_util.h"

#include <stdexcept>
#include <string>

#include "engine/object.h"
#include "foundation/qlog.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"

namespace UI {

namespace {

// Hands the widget back unchanged, so a caller can test the result in its own condition and name
// itself in the log.
template <class W>
W* Need(W* widget, const char* call) {
    if (widget == nullptr) QLog::LogError("UIComUtil.{0}: no widget; nothing is done", call);
    return widget;
}

// The colour is read, changed and set whole, so a tint given earlier survives a fade: {1, 0, 0, 1}
// with a = 0.5 becomes {1, 0, 0, 0.5}.
void Alpha(engine::Graphic* g, float a) {
    engine::Color c = g->color();
    c.a = a;
    g->SetColor(c);
}

}  // namespace

// The two failures differ: a null component, or one without an object, is logged and gives null,
// while a path that leads nowhere throws with the path and the object's name in the message.
engine::SceneObject* UIComUtil::FindObject(engine::Component* component, std::string_view path) {
    engine::SceneObject* o = component ? component->sceneObject() : nullptr;
    if (o == nullptr) {
        QLog::LogError("UIComUtil.FindObject: no component; nothing is done");
        return nullptr;
    }
    engine::SceneObject* found = o->FindByPath(path);
    if (found == nullptr)
        throw std::runtime_error("UIComUtil.FindObject: nothing at '" + std::string(path) + "' below '" + o->name() + "'");
    return found;
}

void UIComUtil::SetImage(UILib::Image* image, std::shared_ptr<engine::Sprite> sprite) {
    if (!Need(image, "SetImage")) return;
    // The sprite goes in before the resize, because the native size is that of the picture the
    // widget holds at that moment.
    image->SetSprite(std::move(sprite));
    if (image->autoNativeSize) image->SetNativeSize();
}

void UIComUtil::SetRawImage(UILib::RawImage* rawImage, std::shared_ptr<engine::Texture2D> texture) {
    if (!Need(rawImage, "SetRawImage")) return;
    rawImage->SetTexture(std::move(texture));
    if (rawImage->autoNativeSize) rawImage->SetNativeSize();
}

void UIComUtil::SetImageAlpha(UILib::Image* image, float a) {
    if (Need(image, "SetImageAlpha")) Alpha(image, a);
}

void UIComUtil::SetRawImageAlpha(UILib::RawImage* rawImage, float a) {
    if (Need(rawImage, "SetRawImageAlpha")) Alpha(rawImage, a);
}

// Any earlier alpha is lost: an image faded to 0.5 is opaque after this call. Use SetImageColorC4
// to set both together.
void UIComUtil::SetImageColor(UILib::Image* image, float r, float g, float b) {
    if (Need(image, "SetImageColor")) image->SetColor({r, g, b, 1.0f});
}

void UIComUtil::SetRawImageColor(UILib::RawImage* rawImage, float r, float g, float b) {
    if (Need(rawImage, "SetRawImageColor")) rawImage->SetColor({r, g, b, 1.0f});
}

void UIComUtil::SetImageColorC4(UILib::Image* image, float r, float g, float b, float a) {
    if (Need(image, "SetImageColorC4")) image->SetColor({r, g, b, a});
}

void UIComUtil::SetRawImageColorC4(UILib::RawImage* rawImage, float r, float g, float b, float a) {
    if (Need(rawImage, "SetRawImageColorC4")) rawImage->SetColor({r, g, b, a});
}

void UIComUtil::SetText(UILib::Text* text, std::string_view value) {
    if (Need(text, "SetText")) text->SetText(std::string(value));
}

void UIComUtil::SetTextAlpha(UILib::Text* text, float a) {
    if (Need(text, "SetTextAlpha")) Alpha(text, a);
}

void UIComUtil::SetTextColor(UILib::Text* text, float r, float g, float b) {
    if (Need(text, "SetTextColor")) text->SetColor({r, g, b, 1.0f});
}

void UIComUtil::SetTextColorC4(UILib::Text* text, float r, float g, float b, float a) {
    if (Need(text, "SetTextColorC4")) text->SetColor({r, g, b, a});
}

}  // namespace UI
