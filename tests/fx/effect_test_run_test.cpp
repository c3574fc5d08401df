// The effect test run over the effect manager's real world effects and built-in templates: which
// listed templates it creates, ten timed copies of each, and one post when the last is timed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "core/common_proxy.h"
#include "core/hard_ware_quality.h"
#include "engine/assets/asset.h"
#include "engine/assets/game_object_template.h"
#include "fx/fx_manager.h"
#include "tests/foundation/alert_recorder.h"
#include "tests/model/model_fixture.h"

namespace {

// The report's two functions are replaced by ones that count, so a test sees each timed copy and
// how many had been timed when a post went out. The effect list comes from a string and not from a
// file.
class EffectTestRun : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        AlertRecorder::Install();
        ClientInfo::effectLoadMode = 1;
        FxManager::m_EffectInitCount = 0;
        FxManager::m_EffectInfoReportUrl.clear();
        FxManager::mEffectReport.record = [this](const std::string& name, double ms) {
            EXPECT_GE(ms, 0.0);
            ++timed[name];
            ++total;
        };
        FxManager::mEffectReport.post = [this](const std::string& url) { posts.push_back({url, total}); };
        CommonProxy::ReadFileWithVersionFun = [this](const std::string& path) -> CommonProxy::Bytes {
            requested = path;
            // An empty optional stands for a missing file, which is a different case from a file
            // with empty text.
            if (!list) return std::nullopt;
            return std::vector<std::uint8_t>(list->begin(), list->end());
        };
    }
    void TearDown() override {
        // The manager is destroyed while the hooks and built-ins are still there, in case its end
        // uses them.
        FxManager::DestroyInstance();
        engine::Resources::ClearBuiltins();
        ClientInfo::effectLoadMode = 0;
        // The replaced functions hold this fixture's address, so they must be dropped before the
        // fixture itself goes.
        FxManager::mEffectReport = {};
        FxManager::m_EffectInitCount = 0;
        CommonProxy::ReadFileWithVersionFun = {};
        AlertRecorder::Uninstall();
        ModelFixture::TearDown();
    }

    // A root with one child is enough of a template; the parent index 0 refers to the first node.
    static void Builtin(const std::string& name) {
        std::vector<engine::TemplateNode> nodes(2);
        nodes[0].name = name;
        nodes[1].parent = 0;
        nodes[1].name = "core";
        engine::Resources::AddBuiltin("Effect/" + name, std::make_shared<engine::GameObjectTemplate>(name, nodes));
    }
    void Run(const std::string& url, const std::string& filter) {
        FxManager::Instance()->SendEffectInitMessage(url, filter);
    }
    void Update() { FxManager::Instance()->OnUpdate(0); }

    std::optional<std::string> list;
    std::string requested;
    std::map<std::string, int> timed;
    int total = 0;
    struct Post {
        std::string url;
        // The total at the moment of posting, which shows whether the post waited for the last
        // copy.
        int timedBefore;
    };
    std::vector<Post> posts;
};

TEST_F(EffectTestRun, TheWalkDropsTemplatesListedByLaterOnesUnlessAFilterPicksThem) {
    struct Case {
        // In the first case B comes after A and lists it, so A is dropped. In the second A comes
        // after B and is added again. In the third the filter matches part of a name, so both B
        // and xB run, while B.png is passed over because it is no prefab.
        const char* list;
        const char* filter;
        std::map<std::string, int> timed;
    } cases[] = {
        {R"({"m_info":{"A.prefab":[],"B.prefab":["A.prefab"]}})", "", {{"B", 10}}},
        {R"({"m_info":{"B.prefab":["A.prefab"],"A.prefab":[]}})", "", {{"A", 10}, {"B", 10}}},
        {R"({"m_info":{"A.prefab":[],"B.prefab":["A.prefab"],"xB.prefab":[],"B.png":[]}})", "B",
         {{"B", 10}, {"xB", 10}}},
    };
    for (const Case& c : cases) {
        for (const char* n : {"A", "B", "xB"}) Builtin(n);
        list = c.list;
        timed.clear();
        total = 0;
        posts.clear();
        Run("https://report/a", c.filter);
        Update();
        Update();
        EXPECT_EQ(timed, c.timed) << c.list << " / " << c.filter;
        ASSERT_EQ(posts.size(), 1u) << c.list;
        EXPECT_EQ(FxManager::m_EffectInitCount, 0);
        // A new manager for each case keeps templates and effects of one list out of the next.
        FxManager::DestroyInstance();
    }
    EXPECT_EQ(requested, "/misc/windows/effect.txt");
}

TEST_F(EffectTestRun, ThreeEffectsPostOnceAfterTheThirtiethCopyAndASecondRunSharesTheLaterUrl) {
    for (const char* n : {"fx_a", "fx_b", "fx_c"}) Builtin(n);
    list = R"({"m_info":{"fx_a.prefab":[],"fx_b.prefab":["t.png"],"fx_c.prefab":[]}})";
    Run("https://first/api", "");
    Run("https://second/api", "fx_b");  // before the first has ended: one counter, one URL
    // Three templates with ten copies each make 30, and the second run adds ten more of fx_b to
    // the same counter.
    EXPECT_EQ(FxManager::m_EffectInitCount, 40);
    for (int i = 0; i < 4; ++i) Update();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].url, "https://second/api");
    // The post waits for all 40 copies, and the URL of the second run has replaced that of the
    // first.
    EXPECT_EQ(posts[0].timedBefore, 40);
    EXPECT_EQ(timed["fx_b"], 20);
    EXPECT_EQ(FxManager::m_EffectInitCount, 0);
    EXPECT_EQ(FxManager::Instance()->GetTotalEffectCount(), 0);  // each world effect went after its copies
    const std::string log = Log();
    EXPECT_NE(log.find("Effect Performance Completed!"), std::string::npos);
    // The first and the last place of the text are the same, so it was logged exactly once.
    EXPECT_EQ(log.find("Effect Performance Completed!"), log.rfind("Effect Performance Completed!"));
}

TEST_F(EffectTestRun, AnEffectThatGetsNoObjectCountsOffAtOnceAndABadListStartsNothing) {
    // A name the effect manager refuses never gets an object: its ten come off without a copy.
    Builtin("fx_a");
    list = R"({"m_info":{"../x.prefab":[],"fx_a.prefab":[]}})";
    Run("https://r/api", "");
    // The list asks for 20 copies, and the ten of the refused name have come off before Run
    // returns. If they stayed in the counter it would not reach 0 and nothing would be posted.
    EXPECT_EQ(FxManager::m_EffectInitCount, 10);
    EXPECT_TRUE(posts.empty());
    Update();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(total, 10);

    posts.clear();
    // Each text fails at a later step than a plain parse error would: no text, no JSON, no object,
    // no m_info, m_info of the wrong type, and a dependency that is not a name. The counter must
    // stay at 0 each time.
    for (const char* bad : {"", "not json", "[1]", R"({"x":{}})", R"({"m_info":[]})", R"({"m_info":{"a.prefab":[1]}})"}) {
        list = bad;
        Run("https://r/api", "");
        EXPECT_EQ(FxManager::m_EffectInitCount, 0) << bad;
    }
    // Now there is no file at all, which has a log line of its own.
    list.reset();
    Run("https://r/api", "");
    Update();
    EXPECT_TRUE(posts.empty());
    const std::string log = Log();
    EXPECT_NE(log.find("FxManager SendEffectInitMessage: no effect list /misc/windows/effect.txt"), std::string::npos);
    EXPECT_NE(log.find("the effect list /misc/windows/effect.txt is not an object with m_info"), std::string::npos);
    EXPECT_NE(log.find("the dependencies of a.prefab in /misc/windows/effect.txt are not a list of names"),
              std::string::npos);
}

}  // namespace
