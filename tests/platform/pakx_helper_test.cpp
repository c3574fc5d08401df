// The host-activity wrappers against the recording host: what each asks, how answers are turned
// into the client's types, what is cached, and the answers made without the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/app_folders.h"

namespace {

using platform::HostValue;
using platform::RecordingHost;

// PakxHelper keeps its answers and hooks in static members, so a value left by one test would be
// served to the next. The fixture therefore clears them both before and after every test, and the
// host is taken away again in TearDown.
class PakxHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        platform::SetHost(host);
    }
    void TearDown() override {
        platform::SetHost(nullptr);
        Reset();
        // The reachability is engine-wide state that the connection test changes, so it is put
        // back to the local network here for whatever runs next.
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    // Forgets the kept answers, the flag for the advertising id and both hooks. Since these are
    // the statics that carry answers from call to call, a test can also use this in mid-run to act
    // as a freshly started process.
    static void Reset() {
        PakxHelper::macAddress.clear();
        PakxHelper::deviceid.clear();
        PakxHelper::deviceModel.clear();
        PakxHelper::oaid.clear();
        PakxHelper::oaidInitialized = false;
        PakxHelper::privacyConfirmed = nullptr;
        PakxHelper::log = nullptr;
    }
    // Counts the calls the current host recorded under one method name. Replacing the host in
    // mid-test therefore starts the count again from zero.
    std::size_t Asked(const char* method) const { return host->CallsTo(method).size(); }

    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    engine_test::LogCapture capture;
};

TEST_F(PakxHelperTest, TheDeviceIdWaitsForThePrivacyConsentThenIsKept) {
    // Reset left privacyConfirmed null, and a null hook has to count as a refusal instead of being
    // called.
    EXPECT_EQ(PakxHelper::getDeviceId(), "") << "no consent source: not accepted";
    bool consent = false;
    // The lambda captures nothing, so it reaches the local flag through this static pointer.
    // Changing consent later in the test then changes what the hook answers.
    static bool* sConsent = nullptr;
    sConsent = &consent;
    PakxHelper::privacyConfirmed = [] { return *sConsent; };
    EXPECT_EQ(PakxHelper::getDeviceId(), "");
    // The refusal comes before the host is involved: two calls without consent have left no
    // request behind.
    EXPECT_EQ(Asked("getOsType"), 0u);

    consent = true;
    host->QueueAnswer("getOsType", std::string("id-1"));
    EXPECT_EQ(PakxHelper::getDeviceId(), "id-1");
    // This second answer is bait. If the wrapper asked the host again, id-2 would come back in
    // place of the kept id-1.
    host->QueueAnswer("getOsType", std::string("id-2"));
    EXPECT_EQ(PakxHelper::getDeviceId(), "id-1");
    consent = false;
    EXPECT_EQ(PakxHelper::getDeviceId(), "id-1") << "a kept id stays";
    EXPECT_EQ(Asked("getOsType"), 1u);
}

TEST_F(PakxHelperTest, TheAdvertisingIdIsAskedOnceWhateverTheAnswerAndWithoutConsent) {
    // A failing host call must not reach the caller as an exception here: the wrapper turns it
    // into an empty id and one warning. No consent hook is set, so this also shows that the id is
    // asked for without one.
    host->Fail("getOAId", "no advertising service");
    EXPECT_EQ(PakxHelper::getOAId(), "");
    // The empty result counts as an answer too. Emptiness alone can't tell "not asked" from "asked
    // in vain", which is why Reset has to clear oaidInitialized as well as the text.
    EXPECT_EQ(PakxHelper::getOAId(), "");
    EXPECT_EQ(Asked("getOAId"), 1u);
    int warnings = 0;
    for (const auto& e : capture.entries)
        if (e.type == engine::LogType::Warning && e.text == "getOAId is unavailable: no advertising service") ++warnings;
    EXPECT_EQ(warnings, 1);

    // The next process, on a phone with the service.
    Reset();
    // A new recorder brings an empty call list, so the count of 1 below belongs to this second run
    // alone. It has to be installed again because SetHost was given the earlier object.
    host = std::make_shared<RecordingHost>();
    platform::SetHost(host);
    host->QueueAnswer("getOAId", std::string("oa-9"));
    EXPECT_EQ(PakxHelper::getOAId(), "oa-9");
    EXPECT_EQ(PakxHelper::getOAId(), "oa-9");
    EXPECT_EQ(Asked("getOAId"), 1u);
}

TEST_F(PakxHelperTest, MacAddressAndModelAreAskedAgainUntilTheHostGivesOne) {
    // An empty answer is not kept. The first call gets "", the second asks again and gets aa:bb,
    // and the third is served from the kept value, which makes two host calls for three reads.
    host->QueueAnswer("getMacAddress", std::string());
    host->QueueAnswer("getMacAddress", std::string("aa:bb"));
    // Just one answer is queued for the model, so the second request falls back to the recording
    // host's own default, the name expected below.
    host->QueueAnswer("getDeviceModel", std::string());
    EXPECT_EQ(PakxHelper::getMacAddress(), "");
    EXPECT_EQ(PakxHelper::getMacAddress(), "aa:bb");
    EXPECT_EQ(PakxHelper::getMacAddress(), "aa:bb");
    EXPECT_EQ(PakxHelper::getDeviceModel(), "");
    EXPECT_EQ(PakxHelper::getDeviceModel(), "XC Phone 7");
    EXPECT_EQ(PakxHelper::getDeviceModel(), "XC Phone 7");
    EXPECT_EQ(Asked("getMacAddress"), 2u);
    EXPECT_EQ(Asked("getDeviceModel"), 2u);
}

TEST_F(PakxHelperTest, MemoryFiguresAreMegabytes) {
    // Pairs the host's method name with the wrapper that should use it. The two can differ, as
    // getVailMemory and memory_vail do.
    struct Case {
        const char* method;
        float (*wrapper)();
    };
    const Case cases[] = {{"getNativeHeapSize", &PakxHelper::getNativeHeapSize},
                          {"getNativeHeapAllocateSize", &PakxHelper::getNativeHeapAllocateSize},
                          {"getNativeHeapFreeSize", &PakxHelper::getNativeHeapFreeSize},
                          {"getVailMemory", &PakxHelper::memory_vail}};
    for (const Case& c : cases) {
        // 1073741824 / 1048576 = 1024, and 1572864 / 1048576 = 1.5, so the fraction must survive
        // the division. Both results are exact in a float, which allows a plain equality check.
        host->QueueAnswer(c.method, std::int64_t{1073741824});
        EXPECT_EQ(c.wrapper(), 1024.0f) << c.method;
        host->QueueAnswer(c.method, std::int64_t{1572864});
        EXPECT_EQ(c.wrapper(), 1.5f) << c.method;
    }
    // Free storage stays in bytes: the update compares it with byte totals.
    host->QueueAnswer("getSDCardAvailaleSize", std::int64_t{5000000000});
    // Five billion does not fit in 32 bits, so this also fails if the value is narrowed on its way
    // through.
    EXPECT_EQ(PakxHelper::getSDCardAvailaleSize(), 5000000000);
}

TEST_F(PakxHelperTest, EachWrapperCallsItsMethodWithItsArguments) {
    PakxHelper::showProgress("wait");
    PakxHelper::copyToClipBoard("clip");
    PakxHelper::popUpdateAlertView("t", "m", "ok", "cancel", "https://x/new.apk");
    PakxHelper::OpenBowser("https://x");
    PakxHelper::UpdateLibrary("photo.png");
    PakxHelper::VibrateShort();
    PakxHelper::VibrateLong();
    PakxHelper::Vibrate(7);
    // The checks below go by position, so the order of the eight calls above matters: an added
    // call shifts each index after it.
    const std::vector<platform::HostCall> calls = host->calls();
    ASSERT_EQ(calls.size(), 8u);
    auto S = [](const char* s) { return HostValue(std::string(s)); };
    EXPECT_EQ(calls[0].method, "showProgress");
    EXPECT_EQ(calls[0].args, std::vector<HostValue>{S("wait")});
    EXPECT_EQ(calls[1].method, "copyToClipBoard");
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments. The one-element lists have no such comma and do without.
    EXPECT_EQ(calls[2].args, (std::vector<HostValue>{S("t"), S("m"), S("ok"), S("cancel"), S("https://x/new.apk")}));
    EXPECT_EQ(calls[3].method, "OpenBowser");
    // UpdateLibrary reaches the host under another name, updatePhoto.
    EXPECT_EQ(calls[4].method, "updatePhoto");
    EXPECT_EQ(calls[4].args, std::vector<HostValue>{S("photo.png")});
    for (int i = 5; i < 8; ++i) EXPECT_EQ(calls[i].method, "vibrate");
    // The three vibration wrappers share one host method and differ in the number sent: 15 for
    // short, 400 for long, and the caller's own value, here 7, for Vibrate.
    EXPECT_EQ(calls[5].args, std::vector<HostValue>{std::int64_t{15}});
    EXPECT_EQ(calls[6].args, std::vector<HostValue>{std::int64_t{400}});
    EXPECT_EQ(calls[7].args, std::vector<HostValue>{std::int64_t{7}});

    // The recording host hands back the text that copyToClipBoard gave it above, so this line
    // depends on that earlier call.
    EXPECT_EQ(PakxHelper::getTextFormClipBoard(), "clip");
    EXPECT_EQ(PakxHelper::getPackageName(), engine::Application::identifier());
    EXPECT_EQ(PakxHelper::getBatteryLevel(), 100);
    EXPECT_TRUE(host->CallsTo("getPkgName").size() == 1u);
}

TEST_F(PakxHelperTest, ClearCacheEmptiesTheWritableFolderFirstThenTheCacheFolder) {
    testing_support::AppFolders folders;
    // Static because the capture-free lambda must reach it. It is cleared first, since a repeated
    // run in the same process would find the old lines.
    static std::vector<std::string> lines;
    lines.clear();
    PakxHelper::log = [](std::string_view line) { lines.emplace_back(line); };
    PakxHelper::ClearCache();
    const auto calls = host->CallsTo("clearCache");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, std::vector<HostValue>{folders.data().string()});
    EXPECT_EQ(calls[1].args, std::vector<HostValue>{folders.cache().string()});
    PakxHelper::RestartApp();
    EXPECT_EQ(Asked("restartApp"), 1u);
    // ClearCache makes two host calls but logs a single line.
    EXPECT_EQ(lines, (std::vector<std::string>{"ClearCache", "RestartApp"}));
}

TEST_F(PakxHelperTest, ARestartThatFailsIsNotLoggedAsDone) {
    static std::vector<std::string> lines;
    lines.clear();
    PakxHelper::log = [](std::string_view line) { lines.emplace_back(line); };
    host->Fail("restartApp", "no activity");
    // Unlike the advertising id, a failed restart is passed on to the caller. The log stays empty
    // because the line is written after the host call has returned.
    EXPECT_THROW(PakxHelper::RestartApp(), platform::HostError);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PakxHelperTest, TheConnectionTypeComesFromTheEngineAndEveryCarrierGenerationCounts) {
    using R = engine::NetworkReachability;
    struct Case {
        R reachability;
        bool wifi, mobile;
    };
    const Case cases[] = {{R::NotReachable, false, false},
                          {R::ReachableViaCarrierDataNetwork, false, true},
                          {R::ReachableViaLocalAreaNetwork, true, false}};
    for (const Case& c : cases) {
        engine::Application::SetInternetReachability(c.reachability);
        EXPECT_EQ(PakxHelper::isWifiConnected(), c.wifi);
        EXPECT_EQ(PakxHelper::isMobileConnected(), c.mobile);
        // The four generation checks can't tell the generations apart: on a carrier network they
        // all answer true, and otherwise all false.
        for (bool g : {PakxHelper::is2GConnected(), PakxHelper::is3GConnected(), PakxHelper::is4GConnected(),
                       PakxHelper::is5GConnected()})
            EXPECT_EQ(g, c.mobile);
    }
    // None of the connection checks above went through the host, even across three different
    // states.
    EXPECT_TRUE(host->calls().empty());
    EXPECT_EQ(PakxHelper::getDeviceSystemInfo(), "android");
    // These two entries throw std::logic_error instead of returning an empty result, so a caller
    // can't mistake them for a failed request.
    EXPECT_THROW(PakxHelper::getIPv6("example.org"), std::logic_error);
    EXPECT_THROW(PakxHelper::DoGetRequest("https://example.org"), std::logic_error);

    EXPECT_EQ(engine::Application::ParseReachability("carrier"), R::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(engine::Application::ParseReachability("none"), R::NotReachable);
    EXPECT_EQ(engine::Application::ParseReachability("lan"), R::ReachableViaLocalAreaNetwork);
    // Unknown text yields no value instead of a default, so the caller has to decide what to do
    // with it.
    EXPECT_FALSE(engine::Application::ParseReachability("wifi"));
}

}  // namespace
