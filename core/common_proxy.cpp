#include "core/common_proxy.h"

#include <cmath>
#include <stdexcept>

#include "core/util.h"
#include "engine/application.h"
#include "foundation/md5.h"

namespace {

// Calls the slot when it is set, else gives the fallback.
template <class R, class F, class... A>
R Call(const F& slot, R fallback, A&&... args) {
    if (!slot) return fallback;
    return slot(std::forward<A>(args)...);
}

template <class F, class... A>
void Run(const F& slot, A&&... args) {
    if (slot) slot(std::forward<A>(args)...);
}

}  // namespace

void CommonProxy::SetDelegate() {
    if (mFillSlots) mFillSlots();
}

void CommonProxy::ClearDelegates() {
    GCCollectFun = {};
    UnloadUnusedAssetsFun = {};
    SetGCWeightThresholdFun = {};
    SetGCDelayTimeFun = {};
    DoUnloadUnusedAssetsFun = {};
    StartCoroutineFuncFun = {};
    StopCoroutineFuncFun = {};
    LoadTextureFun = {};
    LoadSceneObjectFromBundleFun = {};
    LoadTextureFromBundleFun = {};
    LoadMaterialFromBundleFun = {};
    GetFilePathWithVersionFun = {};
    GetAssetPathFun = {};
    GetWritablePathFun = {};
    IsIos512MFun = {};
    GetReadOnlyPathFun = {};
    GetReadOnlyPathForLoadFromFileFun = {};
    GetReadablePathForLoadFromFileFun = {};
    GetHTTPDownloadPathFun = {};
    GetReadablePathFun = {};
    GetDownStreamPathFun = {};
    GetDownWritablePathFun = {};
    GetDownReadOnlyPathFun = {};
    ReadFileWithVersionFun = {};
    readBytesFromAssetsFun = {};
    SetIsFullPackageFun = {};
    SetbSceneResDownloadFun = {};
    SetbPlayResDownloadFun = {};
    getNumberOfCPUCoresFun = {};
    getCPUMaxFreqKHzFun = {};
    AddBatchDownloadFun = {};
    GetMemoryVailFun = {};
    GetUsedMemoryFun = {};
    getDeviceModelFun = {};
    ClearLuaPakFun = {};
    GetLuaPakCountFun = {};
    SetHttpCallBackFun = {};
    SetResLevelFun = {};
    ReadLoadingModuleStringFun = {};
    AddBatchDownload2Fun = {};
    SetObjectAndChildrenLayerFun = {};
    GetChildFun = {};
    getNativeHeapAllocateSizeFun = {};
    GetTotalDownSizeFun = {};
    GetShowDownSizeFun = {};
    GetShowDownSpeedFun = {};
}

void CommonProxy::DoGCCollect() { Run(GCCollectFun); }
void CommonProxy::UnloadUnusedAssets(int weight) { Run(UnloadUnusedAssetsFun, weight); }
void CommonProxy::SetGCWeightThreshold(int threshold) { Run(SetGCWeightThresholdFun, threshold); }
void CommonProxy::DoUnloadUnusedAssets(bool OnlyDoGcCollect) { Run(DoUnloadUnusedAssetsFun, OnlyDoGcCollect); }
engine::TaskHandle CommonProxy::StartCoroutineFunc(engine::Task func) {
    if (!StartCoroutineFuncFun) return {};
    return StartCoroutineFuncFun(std::move(func));
}
void CommonProxy::StopCoroutineFunc(const engine::TaskHandle& func) { Run(StopCoroutineFuncFun, func); }
CommonProxy::TexturePtr CommonProxy::LoadTexture(const std::string& resName) {
    return Call(LoadTextureFun, TexturePtr{}, resName, true, std::string("textures/default.png"));
}
CommonProxy::TemplatePtr CommonProxy::LoadSceneObjectFromBundle(const std::string& resName) {
    return Call(LoadSceneObjectFromBundleFun, TemplatePtr(), resName);
}
CommonProxy::TexturePtr CommonProxy::LoadTextureFromBundle(const std::string& resName) {
    return Call(LoadTextureFromBundleFun, TexturePtr{}, resName);
}
CommonProxy::MaterialPtr CommonProxy::LoadMaterialFromBundle(const std::string& resFile, bool getCopy) {
    return Call(LoadMaterialFromBundleFun, MaterialPtr{}, resFile, getCopy);
}
CommonProxy::Text CommonProxy::GetFilePathWithVersion(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return Call(GetFilePathWithVersionFun, Text{}, path);
}
CommonProxy::Text CommonProxy::GetAssetPath(const std::string& resName) { return Call(GetAssetPathFun, Text{}, resName); }
CommonProxy::Text CommonProxy::GetWritablePath(const std::string& url) { return Call(GetWritablePathFun, Text{}, url); }
bool CommonProxy::IsIos512M() { return Call(IsIos512MFun, false); }
CommonProxy::Text CommonProxy::GetReadOnlyPath(const std::string& url, bool encrypt) {
    return Call(GetReadOnlyPathFun, Text{}, url, encrypt);
}
CommonProxy::Text CommonProxy::GetReadOnlyPathForLoadFromFile(const std::string& url) {
    return Call(GetReadOnlyPathForLoadFromFileFun, Text{}, url);
}
CommonProxy::Text CommonProxy::GetReadAblePathForLoadFromFile(const std::string& url) {
    return Call(GetReadablePathForLoadFromFileFun, Text{}, url);
}
CommonProxy::Text CommonProxy::GetHTTPDownloadPath(const std::string& url, int version, bool useBakUrl) {
    return Call(GetHTTPDownloadPathFun, Text{}, url, version, useBakUrl);
}
CommonProxy::Text CommonProxy::GetReadablePath(const std::string& url) {
    return Call(GetReadablePathFun, Text{}, url, true);
}
CommonProxy::Text CommonProxy::GetDownStreamPath(const std::string& url) {
    return Call(GetDownStreamPathFun, Text{}, url);
}
CommonProxy::Text CommonProxy::GetDownWritablePath(const std::string& url) {
    return Call(GetDownWritablePathFun, Text{}, url);
}
CommonProxy::Text CommonProxy::GetDownReadOnlyPath(const std::string& url) {
    return Call(GetDownReadOnlyPathFun, Text{}, url);
}
CommonProxy::Bytes CommonProxy::ReadFileWithVersion(const std::string& path) {
    return Call(ReadFileWithVersionFun, Bytes{}, path);
}
CommonProxy::Bytes CommonProxy::readBytesFromAssets(const std::string& path) {
    return Call(readBytesFromAssetsFun, Bytes{}, path);
}
void CommonProxy::SetIsFullPackage(bool flag) { Run(SetIsFullPackageFun, flag); }
void CommonProxy::SetbSceneResDownload(bool flag) { Run(SetbSceneResDownloadFun, flag); }
void CommonProxy::SetbPlayResDownload(bool flag) { Run(SetbPlayResDownloadFun, flag); }
int CommonProxy::getNumberOfCPUCores() { return Call(getNumberOfCPUCoresFun, 1); }
int CommonProxy::getCPUMaxFreqKHz() { return Call(getCPUMaxFreqKHzFun, 1); }
void CommonProxy::AddBatchDownload(const std::vector<std::string>& downloadList, int size, BatchCallback allCallback,
                                   int fileType) {
    Run(AddBatchDownloadFun, downloadList, size, std::move(allCallback), fileType);
}
float CommonProxy::memory_vail() { return Call(GetMemoryVailFun, 0.0f); }
int CommonProxy::GetUsedMemory() { return Call(GetUsedMemoryFun, 0); }
CommonProxy::Text CommonProxy::getDeviceModel() { return Call(getDeviceModelFun, Text{}); }
void CommonProxy::ClearLuaPak() { Run(ClearLuaPakFun); }
int CommonProxy::GetLuaPakCount() { return Call(GetLuaPakCountFun, 0); }
void CommonProxy::SetHttpCallBack(engine::lua::LuaFunction callBack) { Run(SetHttpCallBackFun, std::move(callBack)); }
void CommonProxy::SetResLevel(int num) { Run(SetResLevelFun, num); }
void CommonProxy::ReadLoadingModuleString(const std::string& key, std::string& str) {
    Run(ReadLoadingModuleStringFun, key, str);
}
void CommonProxy::AddBatchDownload(const DiffFileList& downloadList, BatchCallback allCallback, int fileType) {
    Run(AddBatchDownload2Fun, downloadList, std::move(allCallback), fileType);
}
void CommonProxy::SetObjectAndChildrenLayer(engine::SceneObject* gObj, int layer) {
    Run(SetObjectAndChildrenLayerFun, gObj, layer);
}
engine::SceneObject* CommonProxy::GetChild(engine::SceneObject* go, const std::string& name, bool includeSelf) {
    return Call(GetChildFun, static_cast<engine::SceneObject*>(nullptr), go, name, includeSelf);
}
float CommonProxy::getNativeHeapAllocateSize() { return Call(getNativeHeapAllocateSizeFun, 0.0f); }
float CommonProxy::TotalDownSize() { return Call(GetTotalDownSizeFun, 0.0f); }
float CommonProxy::ShowDownSize() { return Call(GetShowDownSizeFun, 0.0f); }
float CommonProxy::ShowDownSpeed() { return Call(GetShowDownSpeedFun, 0.0f); }

void CommonProxy::set_bSceneResDownload(bool v) {
    if (v == _bSceneResDownload) return;
    _bSceneResDownload = v;
    SetbSceneResDownload(v);
}
void CommonProxy::set_bPlayResDownload(bool v) {
    if (v == _bPlayResDownload) return;
    _bPlayResDownload = v;
    SetbPlayResDownload(v);
}
void CommonProxy::set_ResLocalLevel(int v) {
    if (v == _ResLevel) return;
    _ResLevel = v;
    SetResLevel(v);
}
void CommonProxy::set_IsFullPackage(bool v) {
    if (v == _IsFullPackage) return;
    _IsFullPackage = v;
    SetIsFullPackage(v);
}

std::string CommonProxy::NormalizePath(std::string_view path) { return Util::NormalizePath(path); }

std::string CommonProxy::StripFirstSplash(std::string_view path) { return Util::StripFirstSplash(path); }

std::string CommonProxy::Md5file(const std::string& file) {
    auto digest = Md5::OfFile(file);
    if (!digest) throw std::runtime_error("md5file() fail, error:cannot read " + file);
    return *digest;
}

std::string CommonProxy::MD5Buffer(std::span<const std::uint8_t> buffer) { return Md5::OfBuffer(buffer); }
std::string CommonProxy::MD5Buffer(std::string_view buffer) { return Md5::OfText(buffer); }

float CommonProxy::GetDeviceScreenSize() {
    float dpi = engine::Screen::dpi();
    if (dpi == 0.0f) dpi = 100.0f;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    return std::sqrt(w * w + h * h) / dpi;
}
