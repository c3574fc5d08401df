/*
 * Adds up creation times per effect name in a process-wide map and uploads them as a JSON report.
 * The static recording call fills the map without needing the component; the component exists to
 * run the upload as a coroutine. An upload takes a copy of the records, turns it into JSON, checks
 * the address, posts the form and logs the outcome. Neither building nor sending a report clears
 * the map, so a later report repeats the earlier records unless InitEffectInfoCount is called in
 * between.
 */
#include "diagnostics/collect_effect_data_manager.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/common_proxy.h"
#include "engine/player.h"
#include "foundation/json_helper.h"
#include "foundation/log_redact.h"
#include "foundation/qlog.h"

// The JSON library finds both to_json functions by argument-dependent lookup, so they have to stay
// in the namespace that encloses the class, outside the anonymous one below.
void to_json(nlohmann::json& j, const CollectEffectDataManager::ItemInfo& i) {
    j = nlohmann::json{{"name", i.name},
                       {"count", i.count},
                       {"totalTime", i.totalTime},
                       {"maxTime", i.maxTime},
                       {"minTime", i.minTime}};
}

void to_json(nlohmann::json& j, const CollectEffectDataManager::DataJsonStruct& d) {
    // Starts as an explicit object, because a default json value is null and an empty dictionary
    // would be written as null instead of {}. A key whose list is missing is kept, with null as
    // its value.
    nlohmann::json items = nlohmann::json::object();
    for (const auto& [key, list] : d.itemDic) items[key] = list ? nlohmann::json(*list) : nlohmann::json(nullptr);
    j = nlohmann::json{{"machineType", d.machineType}, {"time", d.time}, {"itemDic", std::move(items)}};
}

namespace {

// Returns a reference to the pointer itself, so the recording call can create the map on first
// use. It is null until then, which the readers check. The map is not deleted, so no static
// destructor can take it away from a late caller at exit.
std::map<std::string, CollectEffectDataManager::ItemInfo>*& Records() {
    static std::map<std::string, CollectEffectDataManager::ItemInfo>* records = nullptr;
    return records;
}

// Allocated once and kept until the process ends, so the reference is not destroyed during static
// teardown.
engine::Ref<CollectEffectDataManager>& TheInstance() {
    static auto* instance = new engine::Ref<CollectEffectDataManager>();
    return *instance;
}

std::string LocalTime(const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    // strftime returns the number of characters written, or 0 when the result does not fit, which
    // gives an empty string. The longer of the two formats in use needs 19 characters, well within
    // the 32.
    return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

std::string DeviceModel() { return CommonProxy::getDeviceModel().value_or(""); }

bool IsHttps(const std::string& url) {
    constexpr std::string_view kScheme = "https://";
    // Refuses a bare scheme with no host after it, and keeps the comparison below from reading
    // past the end of a short string.
    if (url.size() <= kScheme.size()) return false;
    return std::equal(kScheme.begin(), kScheme.end(), url.begin(),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b); });
}

}  // namespace

CollectEffectDataManager* CollectEffectDataManager::GetInstance() {
    if (CollectEffectDataManager* m = TheInstance().Get()) return m;
    if (engine::Player::Current() == nullptr) return nullptr;
    // An object of this name already in the scene is reused, and the component is added only if it
    // lacks one. Only an object created here is marked to survive scene changes.
    engine::SceneObject* go = engine::SceneObject::Find("CollectEffectDataManager");
    if (go == nullptr) {
        go = engine::SceneObject::Create("CollectEffectDataManager");
        engine::DontDestroyOnLoad(go);
    }
    CollectEffectDataManager* m = go->GetComponent<CollectEffectDataManager>();
    if (m == nullptr) m = go->AddComponent<CollectEffectDataManager>();
    TheInstance() = m;
    return m;
}

void CollectEffectDataManager::CollectEffectInitInfo(const std::string& name, double ms) {
    if (Records() == nullptr) Records() = new std::map<std::string, ItemInfo>();
    // The first sample sets total, maximum and minimum alike; a minimum starting at 0 would stay
    // there. Samples of 4 and 10 ms give count 2, total 14, maximum 10 and minimum 4.
    auto [it, added] = Records()->try_emplace(name, ItemInfo{name, 1, ms, ms, ms});
    if (added) return;
    ItemInfo& item = it->second;
    item.count += 1;
    item.totalTime += ms;
    item.maxTime = std::max(item.maxTime, ms);
    item.minTime = std::min(item.minTime, ms);
}

std::optional<std::vector<CollectEffectDataManager::ItemInfo>> CollectEffectDataManager::CalculateEffectInfoCount() {
    if (Records() == nullptr || Records()->empty()) return std::nullopt;
    std::vector<ItemInfo> out;
    out.reserve(Records()->size());
    for (const auto& [name, item] : *Records()) out.push_back(item);
    return out;
}

void CollectEffectDataManager::InitEffectInfoCount() {
    // Empties the map but keeps it allocated; CalculateEffectInfoCount treats an empty map and a
    // missing one the same.
    if (Records() != nullptr) Records()->clear();
}

std::string CollectEffectDataManager::BuildReport() {
    DataJsonStruct report;
    report.machineType = DeviceModel();
    report.time = LocalTime("%Y-%m-%dT%H:%M:%S");
    report.itemDic["EffectInitInfo"] = CalculateEffectInfoCount();
    return JsonHelper::ToJson(nlohmann::json(report));
}

// Shares its name with the recording call: one string uploads, a name with a duration records.
void CollectEffectDataManager::CollectEffectInitInfo(const std::string& url) {
    StartPostFile(BuildReport(), "EffectInfoReport", url);
}

void CollectEffectDataManager::StartPostFile(const std::string& buffer, const std::string& type,
                                             const std::string& url) {
    // Checked before the form is built, so a refused address costs one log line and no request.
    if (!IsHttps(url)) {
        QLog::LogWarning("[keyPath] EffectInitInfo upload refused {0}: the report goes over https only", RedactUrl(url));
        return;
    }
    const engine::WebFormFields fields = {
        {"deviceName", DeviceModel()}, {"time", LocalTime("%Y%m%dT%H%M%S")}, {"type", type}};
    std::vector<engine::WebFormFile> files;
    files.push_back({"data", "data", "", buffer});
    engine::WebRequest request = engine::WebRequest::PostMultipart(url, fields, std::move(files));
    request.SetHttpsOnly(true);
    // The request is moved into the coroutine, which takes it by value: this function returns
    // while the transfer is still running, and a reference to the local would dangle.
    StartCoroutine(WaitForAnswer(std::move(request)));
}

engine::Task CollectEffectDataManager::WaitForAnswer(engine::WebRequest request) {
    co_await *request.SendWebRequest();
    // The outcome is only logged. There is no retry, but the records are still there for another
    // upload.
    if (request.result() != engine::WebResult::Success)
        QLog::Log("[keyPath] EffectInitInfo upload profier data failed : {0}", RedactText(request.error()));
    else
        QLog::Log("[keyPath] EffectInitInfo upload profier data success");
}
