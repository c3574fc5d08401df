// The effect-creation report: what the records add up to, the JSON it builds, and the form it
// posts over real HTTPS on loopback, with its two answer lines; a plain address sends nothing.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common_proxy.h"
#include "diagnostics/collect_effect_data_manager.h"
#include "tests/services/http_test_support.h"

namespace {

using testing_support::HttpRoute;
using testing_support::HttpServer;

class EffectReport : public httptest::HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        engine::web::Settings::SetCaFile(secure.caFile());
        CommonProxy::getDeviceModelFun = [] { return std::string("Pixel 9"); };
        CollectEffectDataManager::InitEffectInfoCount();
    }
    void TearDown() override {
        CollectEffectDataManager::InitEffectInfoCount();
        HttpTest::TearDown();
    }
    std::map<std::string, testing_support::RecordedRequest::Part> PostedParts() {
        std::map<std::string, testing_support::RecordedRequest::Part> parts;
        const std::vector<testing_support::RecordedRequest> requests = secure.Requests();
        for (const auto& p : requests.at(0).parts) parts[p.field] = p;
        return parts;
    }

    HttpServer secure{HttpServer::Mode::Https};
};

TEST_F(EffectReport, RecordsAddUpPerNameAndAnEmptyReportCarriesNull) {
    nlohmann::json empty = nlohmann::json::parse(CollectEffectDataManager::BuildReport());
    EXPECT_TRUE(empty["itemDic"]["EffectInitInfo"].is_null());
    EXPECT_EQ(empty["machineType"], "Pixel 9");

    for (double ms : {4.0, 2.0, 6.0}) CollectEffectDataManager::CollectEffectInitInfo("fx_a", ms);
    CollectEffectDataManager::CollectEffectInitInfo("fx_0", 1.5);
    const nlohmann::json report = nlohmann::json::parse(CollectEffectDataManager::BuildReport());
    EXPECT_TRUE(std::regex_match(report["time"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
    const nlohmann::json& items = report["itemDic"]["EffectInitInfo"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (nlohmann::json{{"name", "fx_0"}, {"count", 1.0}, {"totalTime", 1.5}, {"maxTime", 1.5},
                                        {"minTime", 1.5}}));
    EXPECT_EQ(items[1], (nlohmann::json{{"name", "fx_a"}, {"count", 3.0}, {"totalTime", 12.0}, {"maxTime", 6.0},
                                        {"minTime", 2.0}}));
}

TEST_F(EffectReport, TheFormGoesOverHttpsWithTheDeviceTheTimeTheTypeAndThePrettyReport) {
    secure.Route("/api/effect_report.php", HttpRoute::Body("ok"));
    CollectEffectDataManager::CollectEffectInitInfo("fx_a", 3);
    CollectEffectDataManager* m = CollectEffectDataManager::GetInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sceneObject()->name(), "CollectEffectDataManager");
    m->CollectEffectInitInfo(secure.Url("/api/effect_report.php?key=") + httptest::kSecret);
    ASSERT_TRUE(FrameUntil([&] { return Logged("[keyPath] EffectInitInfo upload profier data success"); }));

    auto parts = PostedParts();
    EXPECT_EQ(parts["deviceName"].content, "Pixel 9");
    EXPECT_EQ(parts["type"].content, "EffectInfoReport");
    EXPECT_TRUE(std::regex_match(parts["time"].content, std::regex(R"(\d{8}T\d{6})"))) << parts["time"].content;
    const std::string& data = parts["data"].content;
    EXPECT_NE(data.find('\n'), std::string::npos);  // pretty-printed
    const nlohmann::json report = nlohmann::json::parse(data);
    EXPECT_EQ(report["machineType"], "Pixel 9");
    EXPECT_EQ(report["itemDic"]["EffectInitInfo"][0]["name"], "fx_a");
}

TEST_F(EffectReport, AFailingServerIsLoggedOnceAndAPlainAddressSendsNothing) {
    secure.Route("/api/effect_report.php", HttpRoute::Body("no").WithStatus(500));
    CollectEffectDataManager* m = CollectEffectDataManager::GetInstance();
    m->CollectEffectInitInfo(secure.Url("/api/effect_report.php"));
    ASSERT_TRUE(FrameUntil([&] { return Logged("[keyPath] EffectInitInfo upload profier data failed : "); }));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(secure.RequestCount(), 1u);  // no retry

    HttpServer plain;
    plain.Route("/api/effect_report.php", HttpRoute::Body("ok"));
    m->CollectEffectInitInfo(plain.Url("/api/effect_report.php?key=") + httptest::kSecret);
    EXPECT_TRUE(Logged("[keyPath] EffectInitInfo upload refused"));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(plain.RequestCount(), 0u);
}

}  // namespace
