#pragma once
// Native text-input keyboard. This platform has none: the calls do nothing and answer as a
// keyboard that is open, done and empty.

#include <array>
#include <memory>
#include <string>

class QKeyboard {
public:
    using Color = std::array<float, 4>;  // r, g, b, a

    // The one keyboard object, made by the first call; the arguments are not used.
    static QKeyboard* Open(float x, float y, float width, int fontSize, const std::string& placeholder,
                           const std::string& text, int keyboardType, int horizontalAnchor,
                           int verticalAnchor);
    static void SetUIScreenSize() {}

    void SetPosition(float, float) {}

    bool active() const { return true; }
    void set_active(bool) {}
    bool wasCanceled() const { return false; }
    bool done() const { return true; }
    std::string text() const { return std::string(); }
    void set_text(const std::string&) {}
    Color fontColor() const { return mFontColor; }
    void set_fontColor(const Color& c) { mFontColor = c; }

private:
    QKeyboard() = default;
    Color mFontColor{0.f, 0.f, 0.f, 0.f};
};

class IOSUtils {
public:
    IOSUtils() = default;
};
