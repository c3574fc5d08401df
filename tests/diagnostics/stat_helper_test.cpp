// The statistics component: its object, the sampler and its texts, the alert window, and the
// error reports over real HTTP on loopback.
#include "diagnostics/stat_helper.h"

#include <gtest/gtest.h>

#include <latch>
#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/client_info.h"
#include "core/effect_switches.h"
#include "core/main_loop_switches.h"
#include "engine/application.h"
#include "engine/gui.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "services/protocal.h"
#include "tests/services/http_test_support.h"

namespace {

using engine::GUI;
using engine::GuiControl;
using testing_support::HttpRoute;

// Builds on the HTTP fixture, so its SetUp runs first and its TearDown last. StatHelper's switches
// are static and outlive the component, which is why TearDown puts each back by hand.
class StatHelperTest : public httptest::HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        // The rectangles and font size expected below hold for this screen size; a width of 480
        // gives a scale of 1.
        engine::Screen::SetSize(480, 854);
        // The sink carries QLog errors to StatHelper; the tests that call QLog::LogError depend on
        // it.
        StatHelper::InstallLogSink();
        ClientInfo::PlatName = "xc_test";
    }
    void TearDown() override {
        StatHelper::mErrorPrint = false;
        StatHelper::m_upload_lua_error = false;
        StatHelper::m_enable_gui = StatHelper::m_enable_gui_detail = StatHelper::m_display_stats_performance = false;
        StatHelper::m_display_stats_mem_only = StatHelper::m_print_stats_spf = true;
        MainLoopSwitches::mLuaMgrUpdate = MainLoopSwitches::mXClientUpdate = true;
        EffectSwitches::m_hide_all_effect = false;
        ClientInfo::PlatName.clear();
        HttpTest::TearDown();
    }

    // Returns the first record of that kind whose text begins with the prefix; an empty prefix
    // matches the first one of the kind. The pointer leads into the GUI's own record, which
    // changes with the frames, so look it up again after a Tick.
    static const engine::GuiRecord* Find(GuiControl control, const std::string& prefix) {
        for (const engine::GuiRecord& r : GUI::record())
            if (r.control == control && r.text.rfind(prefix, 0) == 0) return &r;
        return nullptr;
    }
    // The form fields of the error reports the server got, in the order they arrived.
    std::vector<std::vector<std::pair<std::string, std::string>>> Reports() {
        std::vector<std::vector<std::pair<std::string, std::string>>> out;
        // The path filter keeps other requests to the server out of the counts.
        for (const auto& r : server.Requests())
            if (r.path == "/api/game_error.php") out.push_back(r.params);
        return out;
    }
    // The field names of the first report, in the order they were sent.
    std::vector<std::string> FirstReportFieldOrder() {
        for (const auto& r : server.Requests()) {
            if (r.path != "/api/game_error.php") continue;
            std::vector<std::string> names;
            // Works on the raw body, since the order in which the fields were sent is the point
            // here. The last part has no '&' after it: amp becomes the body's size, and at then
            // passes it and ends the loop.
            std::size_t at = 0;
            while (at <= r.body.size()) {
                const std::size_t amp = std::min(r.body.find('&', at), r.body.size());
                const std::string part = r.body.substr(at, amp - at);
                names.push_back(part.substr(0, part.find('=')));
                at = amp + 1;
            }
            return names;
        }
        return {};
    }
    static std::string Field(const std::vector<std::pair<std::string, std::string>>& form, const std::string& name) {
        for (const auto& [k, v] : form)
            if (k == name) return v;
        // A missing field gives a marker text, so it cannot be taken for a field sent empty.
        return "<none>";
    }
};

TEST_F(StatHelperTest, OneComponentOnAKeptObjectAndItsSwitchesReachTheirReaders) {
    StatHelper* s = StatHelper::CreateInstance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(StatHelper::Instance(), s);
    EXPECT_EQ(s->sceneObject()->name(), "StatHelper");
    EXPECT_TRUE(s->sceneObject()->keptAcrossScenes());
    EXPECT_FLOAT_EQ(s->m_fScaleWidth, 1.0f);

    // Each setter must move its own switch alone, so the other one is checked as well.
    StatHelper::setXClientUpdate(false);
    EXPECT_FALSE(MainLoopSwitches::mXClientUpdate);
    EXPECT_TRUE(MainLoopSwitches::mLuaMgrUpdate);
    StatHelper::setLuaMgrUpdate(false);
    EXPECT_FALSE(MainLoopSwitches::mLuaMgrUpdate);
    StatHelper::SetHideAllEffect(true);
    EXPECT_TRUE(EffectSwitches::m_hide_all_effect);
    StatHelper::SetOpenLogDebug(true);
    EXPECT_TRUE(QLog::m_open_log_debug.load());
    // TearDown does not reset the log's debug switches, so the test turns them off itself.
    StatHelper::SetOpenLogDebug(false);
    StatHelper::SetOpenLogEffectDebug(true);
    EXPECT_TRUE(Logged("set log debug : True"));
    EXPECT_TRUE(Logged("set effect log debug : True"));
    StatHelper::SetOpenLogEffectDebug(false);
}

// A frame of 0.0625 s is exact in binary, so eight of them make precisely half a second. That is
// one sample: 8 / 0.5 = 16 frames a second, or 62.5 ms a frame, which is above the 30 ms that
// brings the log line.
TEST_F(StatHelperTest, WithTheGuiOnTheSamplerMeasuresEveryHalfSecondAndTheTextsShowIt) {
    StatHelper* s = StatHelper::Instance();
    StatHelper::m_display_stats_performance = true;
    // Off: frames are counted, nothing is measured or drawn.
    for (int i = 0; i < 20; ++i) player.Tick(0.0625);
    EXPECT_EQ(s->GetNowFPS(), 0.0f);
    EXPECT_EQ(Find(GuiControl::Label, "FPS:"), nullptr);
    EXPECT_FALSE(Logged("Now SPF bigger"));

    StatHelper::m_enable_gui = true;
    // This frame closes the sample begun while the GUI was off, so that the next eight are
    // measured alone.
    player.Tick(0.0625);  // the frames counted while off end this sample
    for (int i = 0; i < 8; ++i) player.Tick(0.0625);
    EXPECT_FLOAT_EQ(s->GetNowFPS(), 16.0f);
    EXPECT_TRUE(Logged("Now SPF bigger than 30ms ,  the time is 62.5 ms"));
    const engine::GuiRecord* fps = Find(GuiControl::Label, "FPS:");
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->text, "FPS:16.00");
    EXPECT_EQ(fps->style.fontSize, 15);
    EXPECT_EQ(fps->rect, (engine::Rect{0, 270, 200, 200}));
    const engine::GuiRecord* mem = Find(GuiControl::Label, "Mem:");
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->rect.y, 335);

    // Without the memory switch the memory lines go.
    StatHelper::m_display_stats_mem_only = false;
    StatHelper::m_display_stats_performance = false;
    player.Tick(0.0625);
    EXPECT_EQ(Find(GuiControl::Label, "Mem:"), nullptr);
}

TEST_F(StatHelperTest, TimersLogTheirMillisecondsAndTheDetailListShowsThem) {
    StatHelper::Instance();
    // Ending a timer that was never begun gives 0, but still logs it and enters it in the detail
    // list.
    EXPECT_EQ(StatHelper::EndTimer("never"), 0.0);
    EXPECT_TRUE(Logged("[key_stat] never:0.00ms"));
    StatHelper::BeginTimer("load");
    player.Tick(0.25);
    // The return value is in seconds, while the log and the list show milliseconds.
    EXPECT_DOUBLE_EQ(StatHelper::EndTimer("load"), 0.25);
    EXPECT_TRUE(Logged("[key_stat] load:250.00ms"));

    StatHelper::m_enable_gui_detail = true;
    player.Tick(0.016);
    const engine::GuiRecord* load = Find(GuiControl::Label, "load:");
    const engine::GuiRecord* never = Find(GuiControl::Label, "never:");
    ASSERT_TRUE(load && never);
    EXPECT_EQ(load->text, "load:250.00ms");
    EXPECT_EQ(load->rect, (engine::Rect{0, 115, 500, 200}));
    // One row is 15 high. "load" stands above "never" although "never" was entered first, so the
    // list does not follow the order of entry.
    EXPECT_EQ(never->rect.y, 130);

    // Console stamps go to the engine's log, not to the client log.
    StatHelper::LogTime("stamped");
    StatHelper::LogTimeMS("finely stamped");
    ASSERT_GE(engineLog.entries.size(), 2u);
    // The two stamps are the last two entries: first the one to the second, then the one with a
    // four-digit fraction.
    const auto& entries = engineLog.entries;
    EXPECT_TRUE(std::regex_match(entries[entries.size() - 2].text,
                                 std::regex(R"(\[\[\d{4}/\d\d/\d\d/ \d\d:\d\d:\d\d\]\]: stamped)")));
    EXPECT_TRUE(std::regex_match(entries.back().text,
                                 std::regex(R"(\[\[\d{4}/\d\d/\d\d/ \d\d:\d\d:\d\d:\d{4}\]\]: finely stamped)")));
    EXPECT_FALSE(Logged("stamped"));
}

TEST_F(StatHelperTest, OneErrorRaisedOftenWaitsSixTimesIsReportedOnceAndCloseDropsTheOldest) {
    StatHelper::Instance();
    StatHelper::mErrorPrint = true;
    StatHelper::m_upload_lua_error = true;
    // The same text fills the list up to its limit of 6, yet starts just one report, since a text
    // already reported is not sent again.
    for (int i = 0; i < 100; ++i) QLog::LogError("the same failure");
    EXPECT_EQ(StatHelper::GetErrorList().size(), 6u);
    EXPECT_EQ(LogCount("start upload c# error"), 1u);
    // Without an address the report goes nowhere, and is not tried again.
    EXPECT_EQ(LogCount("Have not get the ClientInfo.error_url, can't send wwwform"), 1u);

    QLog::LogError("another failure");  // a seventh text is not kept
    player.Tick(0.016);
    const engine::GuiRecord* window = Find(GuiControl::Window, "");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowId, 0);
    EXPECT_EQ(window->text, "请截图和把client.log,last_client.log发到群里");
    EXPECT_EQ(window->rect, (engine::Rect{140, 352, 300, 528}));
    const engine::GuiRecord* label = Find(GuiControl::Label, "");
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->text.find("the same failure"), std::string::npos);
    // The label starts 20 below the top of the window, at 352 + 20 = 372.
    EXPECT_EQ(label->rect, (engine::Rect{140, 372, 300, 528}));
    const engine::GuiRecord* close = Find(GuiControl::Button, "close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->rect, (engine::Rect{366, 772, 38, 35}));

    // Each press removes one entry, and the frame after it is what acts on the press, so six
    // rounds empty the list. One more frame then draws no window.
    for (int i = 0; i < 6; ++i) {
        GUI::PressButton("close", 0);
        player.Tick(0.016);
    }
    EXPECT_TRUE(StatHelper::GetErrorList().empty());
    player.Tick(0.016);
    EXPECT_EQ(Find(GuiControl::Window, ""), nullptr);
}

TEST_F(StatHelperTest, TheReportFormIsScrubbedCappedAndAnsweredInTheLog) {
    server.Route("/api/game_error.php", HttpRoute::Body("ok"));
    ClientInfo::error_url = server.Url("/api/game_error.php");
    StatHelper::Instance();
    StatHelper::m_upload_lua_error = true;
    // The message type current at the time of the error is written to the log as the NetId. It is
    // set back at once, so that the second report does not carry it.
    Protocal::g_read_msg_type = 1201;
    StatHelper::AlertWindow("lua", "GET https://h/a?token=abc&uid=1 failed\nAuthorization: Bearer x", true);
    Protocal::g_read_msg_type = 0;
    const std::string huge(10000, 'e');
    StatHelper::AlertWindow("c#", huge, true);
    // Waits for both replies as well as both requests, because the log lines checked at the end
    // are written when the answers arrive.
    ASSERT_TRUE(FrameUntil([&] { return Reports().size() == 2 && Idle(); }));

    auto reports = Reports();
    // The two reports may arrive in either order, so they are sorted by their code type before the
    // fields are compared.
    if (Field(reports[0], "code_type") != "lua") std::swap(reports[0], reports[1]);
    EXPECT_EQ(FirstReportFieldOrder(), (std::vector<std::string>{"sys_type", "res_ver", "code_type", "error_id", "msg", "cur_time",
                                               "code_ver", "plat_name"}));
    EXPECT_EQ(Field(reports[0], "res_ver"), "55184|" + ToText(ClientInfo::localResVersion()) + "|" +
                                                ToText(ClientInfo::ResLocalLevel()));
    EXPECT_EQ(Field(reports[0], "code_type"), "lua");
    const std::string msg = Field(reports[0], "msg");
    // Parameter names stay and their values become "*", while the Authorization header loses all
    // that follows its name.
    EXPECT_EQ(msg, "GET https://h/a?token=*&uid=* failed\nAuthorization: *");
    // The id is taken from the scrubbed text, so errors that differ just in a hidden value share
    // one id.
    EXPECT_EQ(Field(reports[0], "error_id"), Md5::OfText(msg));
    EXPECT_TRUE(std::regex_match(Field(reports[0], "cur_time"), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")));
    EXPECT_EQ(Field(reports[0], "code_ver"), "0000");
    EXPECT_EQ(Field(reports[0], "plat_name"), "xc_test");
    // The 10000 characters are cut to exactly the limit.
    EXPECT_EQ(Field(reports[1], "msg").size(), StatHelper::kMaxReportBytes);
    EXPECT_TRUE(Logged("upload error NetId = 1201"));
    EXPECT_EQ(LogCount("Http Status Code :OK"), 2u);
    EXPECT_EQ(LogCount("upload success"), 2u);
}

// Calls upLoadError directly, which works without the upload switch. The first two texts are 250
// long and differ only after character 199, so they share an id. At 200 characters the whole text
// counts; at 201 the last two are left out.
TEST_F(StatHelperTest, TheIdIsTheWholeTextUpTo200CharactersElseTheFirst199) {
    server.Route("/api/game_error.php", HttpRoute::Body("ok"));
    ClientInfo::error_url = server.Url("/api/game_error.php");
    StatHelper::Instance();
    const std::string shared(199, 's');
    StatHelper::upLoadError("c#", shared + std::string(51, 'a'));
    StatHelper::upLoadError("c#", shared + std::string(51, 'b'));  // same id: not sent
    const std::string exactly200 = std::string(199, 'x') + "y";
    const std::string of201 = std::string(199, 'z') + "zz";
    StatHelper::upLoadError("c#", exactly200);
    StatHelper::upLoadError("c#", of201);
    ASSERT_TRUE(FrameUntil([&] { return Reports().size() == 3 && Idle(); }));
    // A few more frames give a wrongly sent fourth report time to arrive before the final count.
    for (int i = 0; i < 5; ++i) Frame();
    std::set<std::string> ids;
    for (const auto& form : Reports()) ids.insert(Field(form, "error_id"));
    EXPECT_EQ(ids, (std::set<std::string>{Md5::OfText(shared), Md5::OfText(exactly200), Md5::OfText(of201.substr(0, 199))}));
    EXPECT_EQ(Reports().size(), 3u);
}

TEST_F(StatHelperTest, AFailingServerIsTriedFourTimesAndLoggedOnce) {
    // The first case is a complete answer with an error status; the second has a good status, but
    // its body breaks off early.
    struct Case {
        const char* name;
        HttpRoute route;
    } cases[] = {
        {"500", HttpRoute::Body("broken").WithStatus(500)},
        {"closed early", HttpRoute::Body(std::string(100, 'x')).WithCloseAfter(10)},
    };
    ClientInfo::error_url = server.Url("/api/game_error.php");
    StatHelper::Instance();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Route("/api/game_error.php", c.route);
        // The server keeps the requests of the earlier case, so the count is taken as a
        // difference.
        const std::size_t before = Reports().size();
        // Each case has its own text, as a repeated one would be held back as already reported.
        StatHelper::upLoadError("c#", std::string("failure ") + c.name);
        ASSERT_TRUE(FrameUntil([&] { return LogCount("upload error fail") == static_cast<std::size_t>(n + 1); }));
        ++n;
        for (int i = 0; i < 5; ++i) Frame();
        // One first attempt and three retries. The extra frames before this would let a fifth
        // attempt show itself.
        EXPECT_EQ(Reports().size() - before, 4u);  // three retries, then no more
        EXPECT_EQ(LogCount("upload error fail"), static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(Logged("Http Status Code :InternalServerError"));
    EXPECT_FALSE(Logged("upload success"));  // cut short after its status line
    EXPECT_EQ(LogCount("start upload c# error"), 2u);  // the failures raised no report of their own
}

// Counts the lines that mark the start of an upload, not requests at the server. Every text is
// different, so it is the limits that hold a report back and not the check for repeats.
TEST_F(StatHelperTest, ReportsAreCappedPerMinuteAndPerRun) {
    StatHelper::Instance();
    for (int i = 0; i < 25; ++i) StatHelper::upLoadError("c#", "error number " + std::to_string(i));
    // Of the 25 errors, 20 go out and the last 5, "error number 24" among them, are dropped.
    EXPECT_EQ(LogCount("start upload c# error"), 20u);
    EXPECT_TRUE(Logged("upload c# error dropped: 20 reports in the last minute, 20 in this run"));
    // A dropped error is not marked reported: it goes once the minute has passed.
    player.Tick(60);
    StatHelper::upLoadError("c#", "error number 24");
    EXPECT_EQ(LogCount("start upload c# error"), 21u);
    // The 12 rounds offer 240 more errors. After eight of them 21 + 160 = 181 have been sent; the
    // ninth adds 19 and reaches the limit of 200 for the run, and the rest are dropped.
    for (int minute = 0; minute < 12; ++minute) {
        player.Tick(60);
        for (int i = 0; i < 20; ++i) StatHelper::upLoadError("c#", "m" + std::to_string(minute) + " e" + std::to_string(i));
    }
    EXPECT_EQ(LogCount("start upload c# error"), 200u);
}

TEST_F(StatHelperTest, AnErrorRaisedWhileAReportIsMadeStartsNoReport) {
    // Without a main-loop component the request is refused with an error line, inside the report.
    CommonProxy::StartCoroutineFuncFun = nullptr;
    ClientInfo::error_url = server.Url("/api/game_error.php");
    StatHelper::Instance();
    StatHelper::mErrorPrint = true;
    StatHelper::m_upload_lua_error = true;
    QLog::LogError("first failure");
    EXPECT_TRUE(Logged("HttpRequest: no main-loop component"));
    EXPECT_EQ(LogCount("start upload c# error"), 1u);
    // The inner error is kept out of the reports but not out of the window's list.
    EXPECT_EQ(StatHelper::GetErrorList().size(), 2u);  // both are shown
}

TEST_F(StatHelperTest, ErrorsOfWorkerThreadsAreReportedOnTheMainThread) {
    StatHelper::Instance();
    StatHelper::mErrorPrint = true;
    StatHelper::m_upload_lua_error = true;
    constexpr int kThreads = 8;
    // The latch lets all eight threads go at once, so that their calls really overlap.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 20; ++i) StatHelper::AlertWindow("c#", "worker " + std::to_string(t), true);
        });
    // Joined before the list is read, so the checks below see the finished result of the workers.
    for (std::thread& t : threads) t.join();
    // The workers raise 160 alerts with 8 different texts, and the list still stops at 6.
    EXPECT_EQ(StatHelper::GetErrorList().size(), 6u);
    EXPECT_EQ(LogCount("start upload c# error"), 0u);  // nothing sent from the workers
    // This frame on the main thread sends what the workers left waiting: one report for each text,
    // including those that found no room in the window's list.
    player.Tick(0.016);
    EXPECT_EQ(LogCount("start upload c# error"), 8u);
    // The queue is empty afterwards, so a later frame has nothing left to send twice.
    EXPECT_TRUE(StatHelper::TakePendingUploads().empty());
}

TEST_F(StatHelperTest, NothingIsReportedWithTheUploadSwitchOff) {
    StatHelper::Instance();
    // The call asks for an upload, but the switch is off; the frame after it shows that nothing
    // was left waiting either.
    StatHelper::AlertWindow("lua", "an error", true);
    player.Tick(0.016);
    EXPECT_EQ(LogCount("start upload"), 0u);
}

}  // namespace
