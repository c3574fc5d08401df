// The login figure's replay: made by name as a scene carries it, it plays the object's default
// clip at once and every 20 seconds after, until the object goes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/player.h"
#include "world/login_long.h"

namespace {

TEST(LoginLong, ReplaysTheDefaultClipEveryTwentySecondsUntilItsObjectGoes) {
    engine::Player player;
    RegisterWorldComponents();
    engine::SceneObject* figure = engine::SceneObject::Create("login_figure");
    auto* animation = figure->AddComponent<engine::Animation>();
    animation->playAutomatically = false;
    animation->wrapMode = engine::WrapMode::Once;
    animation->SetClip(std::make_shared<engine::AnimationClip>("stand", 1.0f));
    animation->AddClip(std::make_shared<engine::AnimationClip>("wave", 5.0f), "wave");
    ASSERT_NE(engine::ComponentRegistry::AddByName(*figure, "LoginLong", nlohmann::json::object()), nullptr);
    ASSERT_NE(figure->GetComponent<LoginLong>(), nullptr);

    // Each start of the default clip, in seconds of game time.
    std::vector<double> starts;
    bool was = false;
    double now = 0;
    auto step = [&](double until) {
        while (now < until) {
            player.Tick(0.25);
            now += 0.25;
            const bool playing = animation->IsPlaying("stand");
            if (playing && !was) starts.push_back(now);
            was = playing;
        }
    };
    step(18);
    // The replay stops the other clips of the layer: the wave would run to 23 s.
    animation->Play("wave");
    EXPECT_FALSE(animation->IsPlaying("stand"));
    step(21);
    EXPECT_FALSE(animation->IsPlaying("wave"));
    step(45);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_LE(starts[0], 0.25);
    EXPECT_NEAR(starts[1], 20.25, 0.26);
    EXPECT_NEAR(starts[2], 40.25, 0.26);

    const engine::Ref<engine::Animation> alive = animation;
    engine::Destroy(figure);
    player.Tick(0.25);
    EXPECT_EQ(alive.Get(), nullptr);
    // Nothing of it runs on past the next replay time.
    for (int i = 0; i < 100; ++i) player.Tick(0.25);
    EXPECT_EQ(player.rootCount(), 0);
    player.Shutdown();
    engine::ComponentRegistry::Unregister("LoginLong");
}

}  // namespace
