#include "core/asset_bundle_config.h"

#include "core/common_const.h"

void AssetBundleConfig::Init() {}

std::string AssetBundleConfig::EncryptFunc(std::string_view path) {
    if (nameMap.empty()) return std::string(path);
    std::string& key = CommonConst::StringBuffer;
    key.clear();
    if (path.empty() || path.front() != '/') key.push_back('/');
    key.append(path);
    auto it = nameMap.find(key);
    return it != nameMap.end() ? it->second : std::string(path);
}
