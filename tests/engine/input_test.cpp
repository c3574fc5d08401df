// Device input per frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/clipboard.h"
#include "engine/input.h"
#include "engine/input_script.h"
#include "engine/player.h"
#include "engine/time.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(Input, TouchPhasesFollowTheFramesAfterTheyAreReported) {
    LogCapture log;
    Player player;
    // The finger id is 3 while the touch is read at index 0: GetTouch takes a position in the
    // list, not an id.
    Input::InjectTouchDown(3, {10, 20});
    EXPECT_EQ(Input::touchCount(), 0);  // seen from the next frame on
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{10, 20}));

    Input::InjectTouchMove(3, {15, 18});
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the previous frame's position: (15, 18) - (10, 20) = (5, -2).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{5, -2}));

    // No event arrived for this frame, yet the finger is still down: the touch stays listed, with
    // its delta back at zero.
    player.Tick(kFrame);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{}));

    // A lifted finger stays in the list for one more frame as Ended, at the position of the lift,
    // and is gone the frame after.
    Input::InjectTouchUp(3, {16, 18});
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{16, 18}));
    player.Tick(kFrame);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch
}

TEST(Input, ATapBetweenTwoFramesIsSeenAsBeganThenEnded) {
    LogCapture log;
    Player player;
    Input::InjectTouchDown(0, {1, 1});
    Input::InjectTouchDown(1, {5, 5});
    // Finger 0 goes down and up before any frame has seen it. The release is held back one frame
    // so that Began is not lost, and it does not delay finger 1, which turns Stationary meanwhile.
    Input::InjectTouchUp(0, {2, 2});
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 1);
    // Once finger 0 has left, finger 1 moves down to index 0, so an index is not stable from frame
    // to frame.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
}

TEST(Input, KeyReleaseIsTrueForExactlyTheFrameAfterIt) {
    LogCapture log;
    Player player;
    Input::InjectKeyDown(KeyCode::Escape);
    player.Tick(kFrame);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    // The down edge lasts one frame; the held state goes on until the release.
    player.Tick(kFrame);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));

    Input::InjectKeyUp(KeyCode::Escape);
    Input::InjectKeyUp(KeyCode::Escape);  // not held any more: no second release
    player.Tick(kFrame);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Return));
    player.Tick(kFrame);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));

    // Pressed and released between two frames: both edges in the one frame.
    Input::InjectKeyDown(KeyCode::Escape);
    // Unlike a touch, a key's release is not put off to the next frame: both edges are reported
    // together and the key already reads as not held.
    Input::InjectKeyUp(KeyCode::Escape);
    player.Tick(kFrame);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::None));
}

TEST(Input, AccelerationIsTheFramesReadingAndANewPlayerStartsClean) {
    LogCapture log;
    {
        // The inner scope destroys this player before the next is made, since two cannot exist at
        // once. It ends with a finger and a key still down, which the new player must not inherit.
        Player player;
        Input::SetAcceleration({0, -1, 0.5f});
        // The reading is taken over at the start of a frame, so it is not visible before the Tick.
        EXPECT_EQ(Input::acceleration(), (Vector3{}));
        player.Tick(kFrame);
        EXPECT_EQ(Input::acceleration(), (Vector3{0, -1, 0.5f}));
        Input::InjectTouchDown(0, {1, 1});
        Input::InjectKeyDown(KeyCode::Escape);
        player.Tick(kFrame);
    }
    Player next;
    next.Tick(kFrame);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), (Vector2{}));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(Input::acceleration(), (Vector3{}));
}

TEST(Input, ThePointerIsTheFirstTouchAndScrollIsPerFrame) {
    LogCapture log;
    Player player;
    Input::InjectTouchDown(2, {30, 40});
    Input::InjectScroll({0, 1});
    // Scroll reports within one frame add up, 1 + 2 = 3, and the sum is back at zero in the next
    // frame.
    Input::InjectScroll({0, 2});
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{}));
    player.Tick(kFrame);
    EXPECT_EQ(Input::mousePosition(), (Vector2{30, 40}));
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 3}));
    // The lift position also moves the pointer, which is why (35, 45) and not (30, 40) remains at
    // the end.
    Input::InjectTouchUp(2, {35, 45});
    player.Tick(kFrame);
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{}));
    player.Tick(kFrame);
    // With no finger down the pointer stays where the last one was.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), (Vector2{35, 45}));
}

}  // namespace

TEST(Input, MovementAxesFollowWSAndDAAndScriptedKeysGoByName) {
    LogCapture log;
    Player player;
    std::string error;
    std::optional<InputScript> script = InputScript::Parse("1 keydown W\n1 keydown LeftShift\n2 keydown S\n"
                                                           "3 keyup W\n3 keydown A\n4 keydown D\n5 keyup S\n",
                                                           error);
    ASSERT_TRUE(script) << error;
    InputScript::Play(std::move(*script));
    // One entry per frame. W alone gives 1; W with S cancels to 0; S with A gives -1 and -1;
    // adding D cancels A; releasing S leaves A and D, hence 0 and 0.
    struct Frame {
        float vertical, horizontal;
    } frames[] = {{1, 0}, {0, 0}, {-1, -1}, {-1, 0}, {0, 0}};
    for (const Frame& f : frames) {
        player.Tick(kFrame);
        EXPECT_EQ(Input::GetAxis("Vertical"), f.vertical) << engine::Time::frameCount();
        EXPECT_EQ(Input::GetAxis("Horizontal"), f.horizontal) << engine::Time::frameCount();
    }
    // The script never releases LeftShift, so it is still held after five frames. An axis name
    // that is not known reads as 0.
    EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
    EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);

    // Scripts refer to keys by name, so each of these names must lead back to the key it came
    // from.
    for (KeyCode k : {KeyCode::BackQuote, KeyCode::W, KeyCode::S, KeyCode::A, KeyCode::D, KeyCode::LeftShift})
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(k)), k);
    EXPECT_EQ(KeyCodeName(KeyCode::BackQuote), "BackQuote");
    EXPECT_FALSE(InputScript::Parse("1 keydown Tilde\n", error));
    EXPECT_NE(error.find("no key is named Tilde"), std::string::npos) << error;

    engine::Clipboard::SetText("BagView");
    EXPECT_EQ(engine::Clipboard::text(), "BagView");
}
