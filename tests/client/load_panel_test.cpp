// The loading panel as the client's start-up and update flow drive it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/player_loop.h"
#include "update/ui_load_panel.h"

namespace {

using Kind = UILoadPanel::ConfirmKind;

// Every question answers once, from the button pressed, and the panel is hidden before the answer
// so that the answer can open the next question.
TEST(LoadPanelQuestions, EachQuestionAnswersOnceFromItsButton) {
    testing_support::PlayerLoop loop;
    UILoadPanel* panel = UILoadPanel::Instance();
    struct Case {
        Kind kind;
        bool confirm;
    };
    for (const Case c : {Case{Kind::Update, true}, Case{Kind::Update, false}, Case{Kind::Restart, true},
                         Case{Kind::Restart, false}, Case{Kind::ClearCache, true}, Case{Kind::ClearCache, false}}) {
        std::vector<bool> answers;
        std::optional<bool> shownInAnswer;
        auto callback = [&](bool sure) {
            answers.push_back(sure);
            shownInAnswer = panel->IsConfirmPanelShown();
        };
        if (c.kind == Kind::Update) panel->ShowConfirmUpdateButton(true, 1024, callback);
        if (c.kind == Kind::Restart) panel->ShowConfirmRestartButton(true, callback);
        if (c.kind == Kind::ClearCache) panel->ShowConfirmClearCacheButton(true, callback);
        ASSERT_TRUE(panel->IsConfirmPanelShown());
        EXPECT_EQ(panel->ShownConfirmKind(), c.kind);
        c.confirm ? panel->OnConfirmClicked() : panel->OnCancelClicked();
        c.confirm ? panel->OnConfirmClicked() : panel->OnCancelClicked();
        EXPECT_EQ(answers, std::vector<bool>{c.confirm}) << static_cast<int>(c.kind);
        EXPECT_EQ(shownInAnswer, false);
        EXPECT_EQ(panel->ShownConfirmKind(), Kind::None);
    }
}

TEST(LoadPanelQuestions, HidingAQuestionDropsItsAnswer) {
    testing_support::PlayerLoop loop;
    UILoadPanel* panel = UILoadPanel::Instance();
    int answered = 0;
    panel->ShowConfirmRestartButton(true, [&](bool) { ++answered; });
    panel->ShowConfirmRestartButton(false, nullptr);
    EXPECT_FALSE(panel->IsConfirmPanelShown());
    panel->OnConfirmClicked();
    panel->OnCancelClicked();
    EXPECT_EQ(answered, 0);
}

}  // namespace
