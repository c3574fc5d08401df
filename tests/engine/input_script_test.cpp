// Scripted input for headless runs: the lines, their errors, and the frames that see them.
#include <gtest/gtest.h>

#include <string>

#include "engine/application.h"
#include "engine/input.h"
#include "engine/input_script.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;

namespace {

// The resize for frame 2 is written after a line for frame 3 and still comes out first. Six lines
// give four events, because the comment and the blank line produce none, and the \r before a line
// end is ignored.
TEST(InputScript, LinesBecomeEventsInFrameOrder) {
    std::string error;
    auto s = InputScript::Parse(
        "# a tap and a drag\n"
        "3 down 100 200\n"
        "\n"
        "2 resize 2400 1080\r\n"
        "3 move 110.5 200 1\n"
        "5 up 120 200 0\n",
        error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->events().size(), 4u);
    EXPECT_EQ(s->events()[0].kind, InputScript::Kind::Resize);
    EXPECT_EQ(s->events()[0].width, 2400);
    EXPECT_EQ(s->events()[1].kind, InputScript::Kind::Down);  // lines of one frame keep their order
    EXPECT_EQ(s->events()[2].kind, InputScript::Kind::Move);
    EXPECT_EQ(s->events()[2].x, 110.5f);
    EXPECT_EQ(s->events()[2].finger, 1);
    EXPECT_EQ(s->events()[3].frame, 5);
}

TEST(InputScript, ABadLineIsNamedWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each error is a fragment looked for inside the full message. The first case puts a good line
    // ahead of the bad one to show that lines are counted from 1 and that one bad line fails the
    // whole script.
    const Case cases[] = {
        {"1 down 1 2\nx down 1 2\n", "line 2: 'x down 1 2': the frame must be"},
        {"0 down 1 2", "line 1: '0 down 1 2': the frame must be"},
        {"1 tap 1 2", "unknown event"},
        {"1 down 1", "down takes X Y [FINGER]"},
        {"1 down 1 2 3 4", "down takes X Y [FINGER]"},
        {"1 up a 2", "the position must be two numbers"},
        {"1 move 1 nan", "the position must be two numbers"},
        {"1 down 1 2 -1", "the finger must be"},
        {"1 resize 100", "resize takes W H"},
        {"1 resize 0 100", "the size must be"},
        {"7", "expected FRAME and an event"},
        {"1 text", "text takes STRING"},
        {"1 text ", "text takes STRING"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(InputScript, EachFrameSeesItsOwnEvents) {
    engine_test::LogCapture capture;
    std::string error;
    auto s = InputScript::Parse("2 down 10 20\n3 move 15 20\n4 up 15 20\n4 resize 800 600\n", error);
    ASSERT_TRUE(s) << error;
    Player player;
    InputScript::Play(*s);
    // Frame 1 has no line in the script, so nothing may show yet.
    player.Tick(0.016);
    EXPECT_EQ(Input::touchCount(), 0);
    player.Tick(0.016);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    player.Tick(0.016);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The resize belongs to frame 4, so the width is still the earlier one here.
    EXPECT_EQ(Screen::width(), 1280);
    player.Tick(0.016);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_EQ(Screen::height(), 600);
    // The script and the screen size are set through static calls, not through this player, so
    // both are put back before another test runs.
    InputScript::Play({});
    Screen::SetSize(1280, 720);
    player.Shutdown();
}

TEST(InputScript, AScriptPlayedFromNowCountsItsFramesFromTheCall) {
    engine_test::LogCapture capture;
    std::string error;
    auto s = InputScript::Parse("1 down 10 20\n3 up 10 20\n", error);
    ASSERT_TRUE(s) << error;
    Player player;
    // Five frames have already gone by. Counted from the call, the script's frame 1 is the
    // player's sixth and its frame 3 the eighth; counted from the start, both would lie in the
    // past.
    for (int i = 0; i < 5; ++i) player.Tick(0.016);
    InputScript::Play(*s, /*fromNow=*/true);
    // Play alone delivers nothing; events arrive with the next Tick.
    EXPECT_EQ(Input::touchCount(), 0);
    player.Tick(0.016);  // its frame 1
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    player.Tick(0.016);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    player.Tick(0.016);  // its frame 3
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    InputScript::Play({});
    player.Shutdown();
}

}  // namespace

namespace {

TEST(InputScript, TypedTextKeepsTheRestOfItsLineAndReachesItsFrame) {
    engine_test::LogCapture capture;
    std::string error;
    // Only the single space after the word "text" is a separator. A second leading space, the
    // inner ones and the trailing one belong to the string, while the \r is dropped and a # inside
    // the text does not start a comment.
    auto s = InputScript::Parse("2 text  two  spaces \n2 text é\r\n3 text # not a comment\n", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->events().size(), 3u);
    EXPECT_EQ(s->events()[0].kind, InputScript::Kind::Text);
    EXPECT_EQ(s->events()[0].text, " two  spaces ");
    Player player;
    InputScript::Play(*s);
    player.Tick(0.016);
    EXPECT_EQ(Input::inputString(), "");
    player.Tick(0.016);
    EXPECT_EQ(Input::inputString(), " two  spaces é");  // one frame's lines add up
    player.Tick(0.016);
    EXPECT_EQ(Input::inputString(), "# not a comment");
    // Typed text lasts for one frame; a frame without text lines reads as empty.
    player.Tick(0.016);
    EXPECT_EQ(Input::inputString(), "");
    InputScript::Play({});
}

}  // namespace
