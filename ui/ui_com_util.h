#pragma once
// Short calls on widgets for Lua and framework code: finding below a widget, setting pictures
// (with the native size when the widget asks for it) and colours. A null widget changes nothing
// and is logged. Main thread only.
#include <memory>
#include <string_view>

namespace engine {
class Component;
class SceneObject;
class Sprite;
class Texture2D;
}  // namespace engine

namespace UILib {
class Image;
class RawImage;
class Text;
}  // namespace UILib

namespace UI {

class UIComUtil {
public:
    // The descendant at the path below the component's object; throws std::runtime_error when
    // nothing lies there (an error of the calling script).
    static engine::SceneObject* FindObject(engine::Component* component, std::string_view path);

    static void SetImage(UILib::Image* image, std::shared_ptr<engine::Sprite> sprite);
    static void SetRawImage(UILib::RawImage* rawImage, std::shared_ptr<engine::Texture2D> texture);

    // Red, green and blue kept, alpha set.
    static void SetImageAlpha(UILib::Image* image, float a);
    static void SetRawImageAlpha(UILib::RawImage* rawImage, float a);
    // Alpha 1.
    static void SetImageColor(UILib::Image* image, float r, float g, float b);
    static void SetRawImageColor(UILib::RawImage* rawImage, float r, float g, float b);
    static void SetImageColorC4(UILib::Image* image, float r, float g, float b, float a);
    static void SetRawImageColorC4(UILib::RawImage* rawImage, float r, float g, float b, float a);

    static void SetText(UILib::Text* text, std::string_view value);
    static void SetTextAlpha(UILib::Text* text, float a);
    static void SetTextColor(UILib::Text* text, float r, float g, float b);
    static void SetTextColorC4(UILib::Text* text, float r, float g, float b, float a);
};

}  // namespace UI
