// Views that follow a toggle: on shows onView and hides offView, off the other way round.
#include <gtest/gtest.h>

#include "engine/clone.h"
#include "tests/ui/ui_test_support.h"
#include "ui/mesh_effect_components.h"
#include "ui/toggle_view_govern.h"
#include "ui/ui_components.h"
#include "ui/ui_widgets.h"

namespace {

TEST_F(UIScene, ToggleViewsFollowEveryChangeFromWakeToDestruction) {
    auto* toggle = Widget<UILib::Toggle>("toggle", 0, 0, 40, 40);
    toggle->SetIsOn(false);
    engine::SceneObject* on = engine::SceneObject::Create("on", canvas->sceneObject());
    engine::SceneObject* off = engine::SceneObject::Create("off", canvas->sceneObject());
    auto* govern = toggle->sceneObject()->AddComponent<ToggleViewGovern>();
    EXPECT_EQ(govern->toggle.Get(), toggle);
    govern->onView = on;
    govern->offView = off;
    struct Step {
        bool isOn, wantOn, wantOff;
        bool enabled;
    };
    const Step steps[] = {{true, true, false, true}, {false, false, true, true}, {true, true, false, false}};
    for (const Step& s : steps) {
        govern->SetEnabled(s.enabled);  // disabled, it still follows
        toggle->SetIsOn(s.isOn);
        EXPECT_EQ(on->activeSelf(), s.wantOn) << s.isOn;
        EXPECT_EQ(off->activeSelf(), s.wantOff) << s.isOn;
    }
    // With offView empty only onView changes.
    govern->offView = nullptr;
    off->SetActive(true);
    toggle->SetIsOn(false);
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    // Destroyed, it lets go of the toggle.
    engine::DestroyImmediate(govern);
    toggle->SetIsOn(true);
    EXPECT_FALSE(on->activeSelf());
    EXPECT_EQ(toggle->onValueChanged.GetListenerCount(), 0);
}

TEST_F(UIScene, ToggleViewsAreSetAtWakeAndNeedTheirObjectsToggle) {
    auto* toggle = Widget<UILib::Toggle>("toggle", 0, 0, 40, 40);
    engine::SceneObject* on = engine::SceneObject::Create("on", canvas->sceneObject());
    on->SetActive(false);
    // Fields set before the first wake (as a template sets them): the state applies at once.
    toggle->sceneObject()->SetActive(false);
    auto* govern = toggle->sceneObject()->AddComponent<ToggleViewGovern>();
    govern->onView = on;
    toggle->sceneObject()->SetActive(true);
    EXPECT_TRUE(on->activeSelf());

    // No toggle on its own object: nothing happens, whatever the field says.
    engine::SceneObject* bare = engine::SceneObject::Create("bare", canvas->sceneObject());
    bare->SetActive(false);
    auto* lone = bare->AddComponent<ToggleViewGovern>();
    lone->toggle = toggle;
    lone->onView = on;
    bare->SetActive(true);
    EXPECT_EQ(lone->toggle.Get(), nullptr);
    toggle->SetIsOn(false);
    EXPECT_FALSE(on->activeSelf());  // only the first govern followed
    EXPECT_EQ(toggle->onValueChanged.GetListenerCount(), 1);
}

}  // namespace

namespace {

TEST_F(UIScene, AClonedGovernFollowsTheClonesToggleAndViews) {
    // A clone makes only the component types the registry knows.
    RegisterUIComponents();
    RegisterMeshEffectComponents();
    auto* toggle = Widget<UILib::Toggle>("toggle", 0, 0, 40, 40);
    engine::SceneObject* on = engine::SceneObject::Create("on", toggle->sceneObject());
    auto* govern = toggle->sceneObject()->AddComponent<ToggleViewGovern>();
    govern->onView = on;
    engine::SceneObject* copy = engine::Instantiate(toggle->sceneObject(), canvas->sceneObject());
    ASSERT_NE(copy, nullptr);
    auto* copyToggle = copy->GetComponent<UILib::Toggle>();
    auto* copyGovern = copy->GetComponent<ToggleViewGovern>();
    ASSERT_NE(copyGovern, nullptr);
    EXPECT_EQ(copyGovern->toggle.Get(), copyToggle);
    ASSERT_NE(copyGovern->onView.Get(), on);
    copyToggle->SetIsOn(false);
    EXPECT_FALSE(copyGovern->onView->activeSelf());
    EXPECT_TRUE(on->activeSelf());
}

}  // namespace
