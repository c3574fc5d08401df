#pragma once
// Components that templates carry for views. The reference components name a widget's sprite,
// texture or font instead of holding it, so a template's bundle does not pull in every atlas and
// font; the view restores them through the UI asset service when it loads. The binder components
// list the objects of a view that scripts get as named fields. Binders are data only and switch
// themselves off when they wake.
#include <string>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/object.h"

namespace UILib {

class Image;
class RawImage;
class Text;

class SpriteReference : public engine::Component {
public:
    engine::Ref<Image> image;
    std::string atlasName;
    std::string spriteName;
};

class TextureReference : public engine::Component {
public:
    engine::Ref<RawImage> rawImage;
    std::string dirName;
    std::string textureName;
};

class StaticFontReference : public engine::Component {
public:
    engine::Ref<Text> text;
    std::string fontName;
};

class DynamicFontReference : public engine::Component {
public:
    engine::Ref<Text> text;
    std::string fontName;
};

// Marks the root of a view template.
class UIPrefab : public engine::Component {};

class UIViewBinder : public engine::Component {
public:
    struct UIBindField {
        // A scene object or a component; named in Lua by its object's name.
        engine::Ref<engine::Object> obj;
    };
    std::vector<UIBindField> fields;

protected:
    void Awake() override { SetEnabled(false); }
};

class UIViewer : public engine::Component {
public:
    std::vector<engine::Ref<UIViewBinder>> binders;

    // Writes each binder's object ("go"), its rectangle transform ("rtf") and its entries (by
    // their objects' names) into luaData; an entry without an object is logged and skipped, and
    // a later binder overwrites what an earlier one wrote.
    static void InitUIViewBinder(engine::SceneObject* uiGo, const engine::lua::LuaTable& luaData);

protected:
    void Awake() override { SetEnabled(false); }
};

}  // namespace UILib

// The component types above by name ("UILib.SpriteReference", "UILib.TextureReference",
// "UILib.StaticFontReference", "UILib.DynamicFontReference", "UILib.UIPrefab", "UILib.UIViewer",
// "UILib.UIViewBinder"), for templates; called once by the composition root.
void RegisterUIViewComponents();
