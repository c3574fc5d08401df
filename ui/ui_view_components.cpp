/*
 * Teaches the component registry to read the view components from template JSON, and later
 * publishes a view's bound objects to its Lua table. The readers resolve references through
 * TemplateRefs and leave a member as it was when its field is absent or of the wrong kind. Binding
 * is a separate step: InitUIViewBinder walks the binders that the UIViewer reader collected and
 * writes their entries under names built from the objects' names.
 */
#include "ui/ui_view_components.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/debug.h"
#include "engine/lua/lua.h"
#include "engine/rect_transform.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"

namespace {

using nlohmann::json;

// A missing field returns the fallback silently, a field of another kind with a warning. The
// readers below pass the member's current value as fallback, so in both cases it stays unchanged.
std::string TextOf(const json& f, const char* key, const std::string& fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (!it->is_string()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs a text; ignored");
        return fallback;
    }
    return it->get<std::string>();
}

// The widget a reference names, or without the field the one on the component's own object.
template <class W, class C>
engine::Ref<W> WidgetField(C& owner, const json& f, const char* key) {
    // Missing and null differ: without the key the widget is looked up on the component's own
    // object, while an explicit null leaves the reference empty.
    auto it = f.find(key);
    if (it == f.end()) return owner.sceneObject()->template GetComponent<W>();
    if (it->is_null()) return nullptr;
    return engine::TemplateRefs::Find<W>(*it);
}

// A bound entry: an object, or a component when the reference names one; null stays null (the
// binder reports it when it binds).
engine::Ref<engine::Object> BindTarget(const json& v) {
    if (v.is_null()) return nullptr;
    engine::SceneObject* o = engine::TemplateRefs::FindObject(v);
    if (o == nullptr) return nullptr;
    // The object must be found before the "component" key is looked at. If the component isn't
    // found the result is empty, even though the object exists.
    if (v.contains("component")) return engine::TemplateRefs::Find<engine::Component>(v);
    return static_cast<engine::Object*>(o);
}

}  // namespace

void RegisterUIViewComponents() {
    using engine::ComponentRegistry;
    using namespace UILib;
    ComponentRegistry::Register<SpriteReference>("UILib.SpriteReference", [](SpriteReference& r, const json& f) {
        r.image = WidgetField<Image>(r, f, "image");
        r.atlasName = TextOf(f, "atlasName", r.atlasName);
        r.spriteName = TextOf(f, "spriteName", r.spriteName);
    });
    ComponentRegistry::Register<TextureReference>("UILib.TextureReference", [](TextureReference& r, const json& f) {
        r.rawImage = WidgetField<RawImage>(r, f, "rawImage");
        r.dirName = TextOf(f, "dirName", r.dirName);
        r.textureName = TextOf(f, "textureName", r.textureName);
    });
    ComponentRegistry::Register<StaticFontReference>("UILib.StaticFontReference", [](StaticFontReference& r, const json& f) {
        r.text = WidgetField<Text>(r, f, "text");
        r.fontName = TextOf(f, "fontName", r.fontName);
    });
    ComponentRegistry::Register<DynamicFontReference>("UILib.DynamicFontReference",
                                                       [](DynamicFontReference& r, const json& f) {
                                                           r.text = WidgetField<Text>(r, f, "text");
                                                           r.fontName = TextOf(f, "fontName", r.fontName);
                                                       });
    // Registered without a reader, as this component has no fields to fill.
    ComponentRegistry::Register<UIPrefab>("UILib.UIPrefab");
    // The declared names are the keys the readers look up, so a key added to a reader belongs in
    // its list as well.
    ComponentRegistry::DeclareFields("UILib.SpriteReference", {"image", "atlasName", "spriteName"});
    ComponentRegistry::DeclareFields("UILib.TextureReference", {"rawImage", "dirName", "textureName"});
    ComponentRegistry::DeclareFields("UILib.StaticFontReference", {"text", "fontName"});
    ComponentRegistry::DeclareFields("UILib.DynamicFontReference", {"text", "fontName"});
    ComponentRegistry::Register<UIViewBinder>("UILib.UIViewBinder", [](UIViewBinder& b, const json& f) {
        auto it = f.find("fields");
        if (it == f.end()) return;
        if (!it->is_array()) {
            engine::Debug::LogWarning("Template field \"fields\" needs a list of references; ignored");
            return;
        }
        // A list replaces the earlier entries as a whole. Unresolved references keep their place:
        // a list of three with a null in the middle gives three entries, and the empty one is
        // reported at binding.
        b.fields.clear();
        for (const json& v : *it) b.fields.push_back({BindTarget(v)});
    });
    ComponentRegistry::Register<UIViewer>("UILib.UIViewer", [](UIViewer& v, const json& f) {
        auto it = f.find("binders");
        if (it == f.end()) return;
        if (!it->is_array()) {
            engine::Debug::LogWarning("Template field \"binders\" needs a list of references; ignored");
            return;
        }
        // Here an unresolved reference is left out without a message, unlike in the "fields" list:
        // three references of which one isn't found give two binders.
        v.binders.clear();
        for (const json& r : *it)
            if (auto* b = engine::TemplateRefs::Find<UIViewBinder>(r)) v.binders.emplace_back(b);
    });
    ComponentRegistry::DeclareFields("UILib.UIViewBinder", {"fields"});
    ComponentRegistry::DeclareFields("UILib.UIViewer", {"binders"});
}

// ---- binding ----

namespace UILib {

// A binder on an object named "ui" or after the view binds without prefix; any other binder
// prefixes its keys with its object's name, so two panels of one view do not collide.
void UIViewer::InitUIViewBinder(engine::SceneObject* uiGo, const engine::lua::LuaTable& luaData) {
    if (uiGo == nullptr || !luaData.IsAlive()) return;
    auto* viewer = uiGo->GetComponent<UIViewer>();
    if (viewer == nullptr) return;
    using engine::lua::LuaValue;
    // This is the scene object's name, which need not equal the uiName of the UIView.
    const std::string& viewName = uiGo->name();
    for (const auto& ref : viewer->binders) {
        UIViewBinder* binder = ref.Get();
        if (binder == nullptr) continue;
        engine::SceneObject* bo = binder->sceneObject();
        const std::string& name = bo->name();
        // In a view object named "Shop", a binder on "Panel" with an entry "Buy" writes
        // "Panel_go", "Panel_rtf" and "Panel_Buy"; a binder on "Shop" itself writes "go", "rtf"
        // and "Buy".
        const std::string prefix = (name == "ui" || name == viewName) ? std::string() : name + "_";
        luaData.Set(prefix + "go", LuaValue::Object(bo));
        if (auto* rtf = bo->GetComponent<engine::RectTransform>())
            luaData.Set(prefix + "rtf", LuaValue::Object(rtf));
        else
            luaData.Set(prefix + "rtf", LuaValue());
        // Entries are written after "go" and "rtf", so an entry whose object is named "go"
        // replaces the binder's own object in the table.
        for (const auto& field : binder->fields) {
            engine::Object* obj = field.obj.Get();
            if (obj == nullptr) {
                engine::Debug::LogError("[UIView]Error: " + name + " UIView Binder Has Null Field!");
                continue;
            }
            // The key comes from the name alone, so two components of one object listed in the
            // same binder share a key and the later one stays.
            if (auto* o = dynamic_cast<engine::SceneObject*>(obj))
                luaData.Set(prefix + o->name(), LuaValue::Object(o));
            else if (auto* c = dynamic_cast<engine::Component*>(obj))
                luaData.Set(prefix + c->name(), LuaValue::Object(c));
        }
    }
}

}  // namespace UILib
