// The character attachments of the engine: a projector from a stored template, a weapon trail
// sampling its blade only while active, and an outline swinging between its colours and taking
// itself off its object.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/assets/game_object_template.h"
#include "engine/attachment_components.h"
#include "engine/player.h"

using namespace engine;

namespace {

TEST(AttachmentComponents, AProjectorTemplateKeepsItsBoxAndLeavesOutItsIgnoredLayers) {
    Player player;
    // Comes before Instantiate, which has to find the component type behind the name "Projector"
    // in the template.
    RegisterAttachmentComponents();
    std::vector<TemplateNode> nodes(1);
    nodes[0].name = "light";
    // The layers to ignore are stored as a bit mask, one bit per layer number: bits 4 and 9 give
    // 16 + 512 = 528. Reaches has to answer false for exactly such layers.
    nodes[0].components = {{"Projector",
                            {{"farClipPlane", 25.0}, {"orthographic", true}, {"orthographicSize", 3.0},
                             {"aspectRatio", 1.5}, {"ignoreLayers", (1 << 4) | (1 << 9)}}}};
    SceneObject* o = Instantiate(std::make_shared<GameObjectTemplate>("light", nodes));
    ASSERT_NE(o, nullptr);
    auto* p = o->GetComponent<Projector>();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->farClipPlane, 25.0f);
    // Not in the template, so the component's own default has to survive.
    EXPECT_FLOAT_EQ(p->nearClipPlane, 0.1f);
    EXPECT_TRUE(p->orthographic);
    EXPECT_FLOAT_EQ(p->orthographicSize, 3.0f);
    EXPECT_FLOAT_EQ(p->aspectRatio, 1.5f);
    EXPECT_FALSE(p->Reaches(4));
    EXPECT_FALSE(p->Reaches(9));
    EXPECT_TRUE(p->Reaches(5));
}

TEST(AttachmentComponents, ATrailSamplesItsBladeWhileActiveAndStartsAfreshWhenOpenedAgain) {
    Player player(ClockKind::Manual);
    SceneObject* hero = SceneObject::Create("hero");
    SceneObject* start = SceneObject::Create("startP", hero);
    SceneObject* end = SceneObject::Create("endP", hero);
    // Both points are children of the hero, so moving the hero moves the whole blade and the end
    // stays 1.2 along z from the start.
    end->SetLocalPosition({0, 0, 1.2f});
    auto* trail = hero->AddComponent<WeaponTrail>();
    trail->SetPoints(start, end);
    trail->Init();
    player.Tick(0.1);
    // An initialised trail records nothing until it is switched on.
    EXPECT_TRUE(trail->Samples().empty());
    trail->SetActive(true);
    // More ticks than the trail keeps samples, so the oldest ones have to make room.
    for (int i = 0; i < 40; ++i) {
        hero->SetPosition({static_cast<float>(i), 0, 0});
        player.Tick(0.1);
    }
    // Stops the test on a wrong size, since back() on an empty list is undefined.
    ASSERT_EQ(trail->Samples().size(), WeaponTrail::kMaxSamples);
    // The newest sample is at the back and holds the position of the last round, x = 39.
    EXPECT_EQ(trail->Samples().back().first, (Vector3{39, 0, 0}));
    EXPECT_EQ(trail->Samples().back().second, (Vector3{39, 0, 1.2f}));
    // Switching off keeps the recorded samples; they go when the trail is switched on again.
    trail->SetActive(false);
    player.Tick(0.1);
    EXPECT_EQ(trail->Samples().back().first, (Vector3{39, 0, 0}));
    trail->SetActive(true);
    EXPECT_TRUE(trail->Samples().empty());
}

TEST(AttachmentComponents, AFlashingOutlineSwingsBetweenItsColoursAndRemovesItself) {
    Player player(ClockKind::Manual);
    SceneObject* hero = SceneObject::Create("hero");
    auto* outline = hero->AddComponent<OutlineHighlight>();
    EXPECT_EQ(outline->CurrentColor(), Color{});
    outline->FlashingOn({1, 0, 0, 1}, {0, 0, 1, 1}, 1.0f);
    // The swing starts on the first colour, before any time has passed.
    EXPECT_EQ(outline->CurrentColor(), (Color{1, 0, 0, 1}));
    // Half a period at one swing a second: the second colour.
    for (int i = 0; i < 5; ++i) player.Tick(0.1);
    EXPECT_NEAR(outline->CurrentColor().b, 1.0f, 1e-4f);
    EXPECT_NEAR(outline->CurrentColor().r, 0.0f, 1e-4f);
    outline->FlashingOff();
    outline->ConstantOn({0, 1, 0, 1});
    EXPECT_EQ(outline->CurrentColor(), (Color{0, 1, 0, 1}));
    // The component is gone after the next tick, so outline must not be used beyond it.
    outline->Die();
    player.Tick(0.1);
    EXPECT_EQ(hero->GetComponent<OutlineHighlight>(), nullptr);
}

}  // namespace
