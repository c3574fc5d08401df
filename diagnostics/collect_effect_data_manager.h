#pragma once
// How long each effect object takes to create, gathered by the effect test run and posted as one
// JSON report to a web endpoint. The records live for the whole run and add up across runs.
//
// The report carries the device's model, so it goes over https only (any other address is
// logged and nothing is sent), and the log lines show the address and the error redacted.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/task.h"
#include "engine/web/web_request.h"

class CollectEffectDataManager : public engine::Component {
public:
    struct ItemInfo {
        std::string name;
        double count = 0;
        double totalTime = 0;
        double maxTime = 0;
        double minTime = 0;
    };
    struct DataJsonStruct {
        std::string machineType;
        std::string time;
        // One entry, "EffectInitInfo": none when nothing was recorded.
        std::map<std::string, std::optional<std::vector<ItemInfo>>> itemDic;
    };

    // The component on its own object "CollectEffectDataManager", kept across scene changes;
    // null without a running player.
    static CollectEffectDataManager* GetInstance();
    static void CollectEffectInitInfo(const std::string& name, double ms);
    // Every record in name order; none when there is none.
    static std::optional<std::vector<ItemInfo>> CalculateEffectInfoCount();
    static void InitEffectInfoCount();

    // The report of everything recorded, as pretty JSON.
    static std::string BuildReport();
    // Posts the report to the URL.
    void CollectEffectInitInfo(const std::string& url);
    // A multipart form: deviceName, time, type and the buffer as "data".
    void StartPostFile(const std::string& buffer, const std::string& type, const std::string& url);

private:
    static engine::Task WaitForAnswer(engine::WebRequest request);
};
