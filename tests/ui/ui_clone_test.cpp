// Templates whose fields name other objects of the template (or their components), and clones of
// live objects: references land in each instance and in each clone, never in the original.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas_components.h"
#include "engine/clone.h"
#include "engine/image.h"
#include "engine/widget_components.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui_components.h"
#include "ui/ui_layout.h"
#include "ui/ui_widgets.h"

namespace {

using engine::SceneObject;
using nlohmann::json;

// Builds one template with references between its nodes, then checks both ways of copying it:
// making instances from the template and cloning a live object. In both cases a reference to
// something inside the tree must lead to the counterpart in the new tree, while a reference to
// something outside it stays as it is.
class Clones : public UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        // Instantiate creates only component types that are registered by name, so canvas, widget
        // and library components must all be known before a test uses the template.
        engine::RegisterCanvasComponents();
        engine::RegisterWidgetComponents();
        RegisterUIComponents();
    }
    // The parent is an index into the node list, with -1 for the root. In Template() both "Check"
    // and "Fill" give 1 and so hang under "Box", the second entry.
    static engine::TemplateNode Node(int parent, const char* name, std::vector<engine::TemplateComponent> components) {
        engine::TemplateNode n;
        n.parent = parent;
        n.name = name;
        n.components = std::move(components);
        return n;
    }
    // A toggle whose check mark and slider fill lie further down, named before they are made.
    std::shared_ptr<engine::GameObjectTemplate> Template() {
        // The toggle's reference gives only a path, and the component is found by what the field
        // needs, a Graphic. The slider's names its component as well, since "Fill" carries both a
        // RectTransform and an image. "Bad" points at a path that does not exist, on purpose.
        return std::make_shared<engine::GameObjectTemplate>(
            "Row", std::vector<engine::TemplateNode>{
                       Node(-1, "Row",
                            {{"RectTransform", {{"sizeDelta", {300, 40}}}},
                             {"UILib.Toggle", {{"isOn", false}, {"graphic", {{"ref", "Box/Check"}}}}},
                             {"UILib.Slider", {{"fillRect", {{"ref", "Box/Fill", }, {"component", "RectTransform"}}}, {"value", 0.5}}},
                             {"UILib.HorizontalLayoutGroup", {{"padding", {4, 4, 2, 2}}, {"spacing", 6}}}}),
                       Node(0, "Box", {{"RectTransform", json::object()}}),
                       Node(1, "Check", {{"UILib.Image", {{"color", {1, 0, 0, 1}}}}}),
                       Node(1, "Fill", {{"RectTransform", json::object()}, {"UILib.Image", json::object()}}),
                       Node(0, "Bad", {{"UILib.Toggle", {{"graphic", {{"ref", "Nowhere"}}}}}}),
                   });
    }
};

TEST_F(Clones, TemplateReferencesResolveInsideEachInstance) {
    // Both instances come from the same template object, so a reference resolved once and then
    // shared would show up as one row pointing into the other.
    auto tmpl = Template();
    SceneObject* a = engine::Instantiate(tmpl, canvas->sceneObject());
    SceneObject* b = engine::Instantiate(tmpl, canvas->sceneObject());
    ASSERT_TRUE(a && b);
    for (SceneObject* row : {a, b}) {
        auto* toggle = row->GetComponent<UILib::Toggle>();
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->graphic(), row->FindByPath("Box/Check")->GetComponent<engine::Graphic>());
        EXPECT_FALSE(toggle->graphic()->enabled());  // off: the mark is hidden
        auto* slider = row->GetComponent<UILib::Slider>();
        EXPECT_EQ(slider->fillRect(), row->FindByPath("Box/Fill")->rectTransform());
        // The slider's value of 0.5 reaches the fill as its right anchor, which shows that the
        // reference was resolved and also used.
        EXPECT_FLOAT_EQ(slider->fillRect()->anchorMax().x, 0.5f);
    }
    // A path that leads nowhere costs only that one field: the instance is still made, the field
    // is null and a warning names the path.
    EXPECT_EQ(b->FindByPath("Bad")->GetComponent<UILib::Toggle>()->graphic(), nullptr);
    EXPECT_TRUE(capture.Has(engine::LogType::Warning, "no object at 'Nowhere'"));
}

TEST_F(Clones, ACloneCopiesEveryComponentAndPointsItsReferencesIntoItself) {
    SceneObject* original = engine::Instantiate(Template(), canvas->sceneObject());
    ASSERT_TRUE(original);
    auto* outside = engine::SceneObject::Create("group")->AddComponent<UILib::ToggleGroup>();
    auto* toggle = original->GetComponent<UILib::Toggle>();
    // Everything changed from here on differs from the template, for example 0.25 against 0.5 for
    // the slider, so the clone can pass only by copying the live state.
    toggle->SetGroup(outside);
    toggle->SetIsOn(true);
    original->GetComponent<UILib::Slider>()->SetValue(0.25f);
    original->rectTransform()->SetAnchoredPosition({12, -7});
    original->FindByPath("Box/Check")->SetActive(false);
    original->GetComponent<UILib::HorizontalLayoutGroup>()->SetEnabled(false);
    Frame();

    SceneObject* copy = engine::Instantiate(original, canvas->sceneObject());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Row");
    EXPECT_EQ(copy->componentCount(), original->componentCount());
    EXPECT_EQ(copy->rectTransform()->anchoredPosition(), (engine::Vector2{12, -7}));
    EXPECT_EQ(copy->rectTransform()->sizeDelta(), (engine::Vector2{300, 40}));
    SceneObject* check = copy->FindByPath("Box/Check");
    ASSERT_NE(check, nullptr);
    // The inactive flag of a child is copied too, and an inactive object can still be found by its
    // path.
    EXPECT_FALSE(check->activeSelf());
    EXPECT_EQ(check->GetComponent<engine::Image>()->color(), (engine::Color{1, 0, 0, 1}));

    auto* copied = copy->GetComponent<UILib::Toggle>();
    EXPECT_TRUE(copied->isOn());
    EXPECT_EQ(copied->graphic(), check->GetComponent<engine::Graphic>());
    EXPECT_NE(copied->graphic(), toggle->graphic());
    EXPECT_EQ(copied->group(), outside);  // outside the cloned tree: the same one
    auto* slider = copy->GetComponent<UILib::Slider>();
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_EQ(slider->fillRect(), copy->FindByPath("Box/Fill")->rectTransform());
    auto* row = copy->GetComponent<UILib::HorizontalLayoutGroup>();
    EXPECT_FALSE(row->enabled());
    // A disabled component keeps its settings in the clone, not just its disabled state.
    EXPECT_EQ(row->padding(), (engine::RectOffset{4, 4, 2, 2}));
    EXPECT_FLOAT_EQ(row->spacing(), 6);

    // The two live apart.
    copied->SetIsOn(false);
    EXPECT_TRUE(toggle->isOn());
    // With the original gone, the clone's graphic must still be its own check mark, so nothing in
    // the clone leans on the original's objects.
    engine::DestroyImmediate(original);
    EXPECT_EQ(copied->graphic(), check->GetComponent<engine::Graphic>());
    // The cast selects the overload that clones scene objects; a null original gives null back.
    EXPECT_EQ(engine::Instantiate(static_cast<const SceneObject*>(nullptr)), nullptr);
}

}  // namespace
