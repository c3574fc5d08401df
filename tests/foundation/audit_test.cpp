/*
 * Pins the fixed answers of three process-wide objects: the audit manager, the keyboard and the
 * resource helper. Each test checks that repeated access gives the same object, so whatever a test
 * changes there outlasts it.
 */
#include "foundation/audit_manager.h"

#include <gtest/gtest.h>

#include "foundation/qkeyboard.h"
#include "foundation/res_common.h"

namespace {

TEST(AuditManager, StartsUnsureAndNeverSilencesLogging) {
    AuditManager* a = AuditManager::Instance();
    EXPECT_EQ(a, AuditManager::Instance());
    EXPECT_EQ(a->GetAuditState(), AuditState::NotSure);
    EXPECT_EQ(static_cast<int>(a->GetAuditState()), -1);
    EXPECT_FALSE(a->PreCheckAppleAuduit());
    EXPECT_EQ(a->PrintClintIp(), "");

    a->SetAuditState(AuditState::AuditMethod5);
    a->SetPackTime(1);
    EXPECT_EQ(a->GetAuditState(), AuditState::AuditMethod5);
    EXPECT_EQ(a->_packtime, 1);
    EXPECT_FALSE(a->PreCheckAppleAuduit());
    // Puts the shared instance back to its starting values, which the checks at the top depend on.
    a->SetAuditState(AuditState::NotSure);
    a->SetPackTime(0);
}

TEST(PlatformShims, KeyboardIsOneObjectWithFixedAnswers) {
    QKeyboard* k = QKeyboard::Open(0, 0, 100, 12, "hint", "initial", 0, 0, 0);
    EXPECT_EQ(k, QKeyboard::Open(1, 2, 3, 4, "", "", 1, 1, 1));
    // Writes to the text and the active flag have no effect; the font colour below is the one that
    // is kept.
    k->set_text("typed");
    k->set_active(false);
    EXPECT_EQ(k->text(), "");
    EXPECT_TRUE(k->active());
    EXPECT_TRUE(k->done());
    EXPECT_FALSE(k->wasCanceled());
    k->set_fontColor({1.f, 0.5f, 0.25f, 1.f});
    EXPECT_EQ(k->fontColor(), (QKeyboard::Color{1.f, 0.5f, 0.25f, 1.f}));
}

TEST(PlatformShims, ResCommonAnswersAndroidAndHoldsTheShaderHook) {
    ResCommon* r = ResCommon::instance();
    EXPECT_EQ(r, ResCommon::instance());
    EXPECT_EQ(r->GetOsType(), "android");
    EXPECT_FALSE(r->findShader);
    std::string asked;
    r->findShader = [&](const std::string& name) {
        asked = name;
        return std::shared_ptr<engine::Shader>();
    };
    EXPECT_EQ(r->findShader("Z9/UI"), nullptr);
    EXPECT_EQ(asked, "Z9/UI");
    // The hook captures a local by reference, so it must be cleared before that local goes away.
    r->findShader = nullptr;
}

}  // namespace
