// The effect test run: every effect of the shipped list created once as a world effect and, once
// its object is there, copied ten times with each copy timed. The figures go to the report slot,
// which posts them when the last copy of the last effect has been timed.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common_proxy.h"
#include "engine/clone.h"
#include "engine/object.h"
#include "foundation/qlog.h"
#include "fx/fx_manager.h"
#include "fx/particle_instance.h"
#include "fx/scene_fx.h"

namespace {

constexpr int kCopiesPerEffect = 10;

std::string WithoutPrefab(std::string name) {
    constexpr std::string_view kPrefab = ".prefab";
    for (std::size_t at = name.find(kPrefab); at != std::string::npos; at = name.find(kPrefab, at))
        name.erase(at, kPrefab.size());
    return name;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& s : list)
        if (s == item) return true;
    return false;
}

}  // namespace

std::optional<FxManager::EffectDependInfo> FxManager::ReadEffectDependInfo() {
    const std::string path = "/misc/" + CommonProxy::GetOsType() + "/effect.txt";
    CommonProxy::Bytes bytes = CommonProxy::ReadFileWithVersion(path);
    if (!bytes) {
        QLog::LogError("FxManager SendEffectInitMessage: no effect list {0}", path);
        return std::nullopt;
    }
    // Ordered: the dependency rule depends on which template the walk meets first.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(bytes->begin(), bytes->end(), nullptr, false);
    const auto info = doc.is_object() ? doc.find("m_info") : doc.end();
    if (doc.is_discarded() || info == doc.end() || !info->is_object()) {
        QLog::LogError("FxManager SendEffectInitMessage: the effect list {0} is not an object with m_info", path);
        return std::nullopt;
    }
    EffectDependInfo out;
    for (auto it = info->begin(); it != info->end(); ++it) {
        std::vector<std::string> deps;
        bool ok = it.value().is_array();
        if (ok)
            for (const auto& d : it.value()) {
                if (!d.is_string()) {
                    ok = false;
                    break;
                }
                deps.push_back(d.get<std::string>());
            }
        if (!ok) {
            QLog::LogError("FxManager SendEffectInitMessage: the dependencies of {0} in {1} are not a list of names",
                           it.key(), path);
            return std::nullopt;
        }
        out.m_info.emplace_back(it.key(), std::move(deps));
    }
    return out;
}

void FxManager::SendEffectInitMessage(const std::string& url, const std::string& filter) {
    m_EffectInfoReportUrl = url;
    std::optional<EffectDependInfo> list = ReadEffectDependInfo();
    if (!list) return;
    std::vector<std::string> candidates;
    candidates.reserve(100);
    for (const auto& [key, deps] : list->m_info) {
        if (key.find("prefab") == std::string::npos) continue;
        if (!Contains(candidates, key)) candidates.push_back(key);
        if (!filter.empty()) continue;
        for (const std::string& dep : deps) {
            if (dep.find(".prefab") == std::string::npos) continue;
            std::erase(candidates, dep);
        }
    }
    const std::string wanted = filter + ".prefab";
    // A refused name never gets an object, so it would never call back and hold the run open. It
    // is counted off once every effect of the run is counted in, so it cannot end the run early.
    std::vector<SceneFx*> refused;
    for (const std::string& key : candidates) {
        if (!filter.empty() && key.find(wanted) == std::string::npos) continue;
        m_EffectInitCount += kCopiesPerEffect;
        const std::string name = WithoutPrefab(key);
        SceneFx* fx = CSceneFxManager::Instance()->CreateSceneFx();
        if (fx == nullptr) {
            refused.push_back(nullptr);
            continue;
        }
        std::shared_ptr<SceneFx::BuildInfo>& info = SceneFx::mSceneBuildInfo();
        info->Reset();
        info->fxName = name;
        info->mSuccessCallBack = &FxManager::CreateSuccess;
        fx->m_effectName = name;
        fx->Create(*info);
        if (fx->FX == nullptr) refused.push_back(fx);
    }
    for (SceneFx* fx : refused) CreateSuccess(fx);
}

void FxManager::CreateSuccess(SceneFx* fx) {
    engine::SceneObject* obj = fx != nullptr ? fx->GetFxObject() : nullptr;
    const std::string name = fx != nullptr ? fx->m_effectName : std::string();
    for (int i = 0; i < kCopiesPerEffect; ++i) {
        if (obj == nullptr) {
            m_EffectInitCount -= kCopiesPerEffect;
            break;
        }
        obj->SetActive(true);
        const auto start = std::chrono::steady_clock::now();
        engine::SceneObject* copy = engine::Instantiate(obj);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (mEffectReport.record) mEffectReport.record(name, ms);
        --m_EffectInitCount;
        engine::DestroyImmediate(copy);
    }
    if (fx != nullptr) fx->Destroy();
    if (m_EffectInitCount > 0) return;
    if (mEffectReport.post) mEffectReport.post(m_EffectInfoReportUrl);
    QLog::Log("Effect Performance Completed!");
}
