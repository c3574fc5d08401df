/*
 * Keeps one program-wide set of replaceable functions behind a static class, so low layers can ask
 * for paths, resources, downloads and device figures with no link to whoever provides them. A call
 * goes from a static wrapper to the function its slot holds. No object is needed: the slots, the
 * download flags, the resource level and the platform name are shared static state. The filler has
 * to be installed before SetDelegate runs, and the slots have to be filled before a wrapper can
 * give more than its fixed answer.
 */
#pragma once
// The service delegate bridge: class-wide replaceable functions that code below the main loop
// calls instead of the services themselves. The main loop fills the slots at start-up
// (SetDelegate); a wrapper whose slot is empty gives a fixed answer instead of failing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/task.h"

namespace engine {
// Forward declarations are enough because these types appear below just as raw pointers,
// shared_ptr arguments and references. A file that looks inside one of them has to include its
// full header.
class SceneObject;
class Texture2D;
class Material;
class GameObjectTemplate;
}  // namespace engine
class DiffFileList;

// The static inline members have one definition for the whole program, so a slot filled in one
// source file is seen by the others. std::function has no locking of its own: assigning a slot
// while another thread calls it is a data race, so fill and clear while no other thread is
// calling.
class CommonProxy {
public:
    using Text = std::optional<std::string>;  // none where a path service is missing
    using Bytes = std::optional<std::vector<std::uint8_t>>;
    using TexturePtr = std::shared_ptr<engine::Texture2D>;
    using MaterialPtr = std::shared_ptr<engine::Material>;
    using TemplatePtr = std::shared_ptr<engine::GameObjectTemplate>;
    using BatchCallback = std::function<void(bool success)>;

    // Slots, in declaration order.
    static inline std::function<void()> GCCollectFun;                                    // 1
    static inline std::function<void(int)> UnloadUnusedAssetsFun;                        // 2
    static inline std::function<void(int)> SetGCWeightThresholdFun;                      // 3
    // None of the wrappers declared below carries this name, so a caller that uses the slot
    // directly must test it first: calling an empty std::function throws std::bad_function_call.
    static inline std::function<void(double)> SetGCDelayTimeFun;                         // 4
    static inline std::function<void(bool)> DoUnloadUnusedAssetsFun;                     // 5
    // The task is taken by value, so the slot's function gets a task object of its own. The handle
    // it returns is what StopCoroutineFuncFun expects, so a caller that may need to stop the task
    // has to keep it.
    static inline std::function<engine::TaskHandle(engine::Task)> StartCoroutineFuncFun;  // 6
    static inline std::function<void(const engine::TaskHandle&)> StopCoroutineFuncFun;    // 7
    // Takes a bool and a second string besides the name, while the LoadTexture wrapper accepts the
    // name alone; callers of the wrapper therefore have no say in those two values.
    static inline std::function<TexturePtr(const std::string&, bool, const std::string&)> LoadTextureFun;  // 8
    // The template (stored object tree) the bundle holds; Instantiate makes scene objects of it.
    static inline std::function<TemplatePtr(const std::string&)> LoadSceneObjectFromBundleFun;             // 9
    static inline std::function<TexturePtr(const std::string&)> LoadTextureFromBundleFun;                 // 10
    static inline std::function<MaterialPtr(const std::string&, bool)> LoadMaterialFromBundleFun;         // 11
    // The path slots return Text, which can tell "no path" (nullopt) from an empty path. Test the
    // result before reading it; dereferencing an empty optional is undefined.
    static inline std::function<Text(const std::string&)> GetFilePathWithVersionFun;                      // 12
    static inline std::function<Text(const std::string&)> GetAssetPathFun;                                // 13
    static inline std::function<Text(const std::string&)> GetWritablePathFun;                             // 14
    static inline std::function<bool()> IsIos512MFun;                                                     // 15
    static inline std::function<Text(const std::string&, bool)> GetReadOnlyPathFun;                       // 16
    static inline std::function<Text(const std::string&)> GetReadOnlyPathForLoadFromFileFun;              // 17
    static inline std::function<Text(const std::string&)> GetReadablePathForLoadFromFileFun;              // 18
    static inline std::function<Text(const std::string&, int, bool)> GetHTTPDownloadPathFun;              // 19
    // The bool has no counterpart in the GetReadablePath wrapper, which takes just the url.
    // GetReadOnlyPath, by contrast, does pass its second argument, encrypt, on to its callers'
    // choice.
    static inline std::function<Text(const std::string&, bool)> GetReadablePathFun;                       // 20
    static inline std::function<Text(const std::string&)> GetDownStreamPathFun;                           // 21
    static inline std::function<Text(const std::string&)> GetDownWritablePathFun;                         // 22
    static inline std::function<Text(const std::string&)> GetDownReadOnlyPathFun;                         // 23
    // Bytes can tell a file of zero length (an engaged optional with an empty vector) from no
    // result at all (nullopt), so test the optional and not the size.
    static inline std::function<Bytes(const std::string&)> ReadFileWithVersionFun;                        // 24
    static inline std::function<Bytes(const std::string&)> readBytesFromAssetsFun;                        // 25
    static inline std::function<void(bool)> SetIsFullPackageFun;                                         // 26
    static inline std::function<void(bool)> SetbSceneResDownloadFun;                                     // 27
    static inline std::function<void(bool)> SetbPlayResDownloadFun;                                      // 28
    static inline std::function<int()> getNumberOfCPUCoresFun;                                           // 29
    static inline std::function<int()> getCPUMaxFreqKHzFun;                                              // 30
    // Argument order is list, size, callback, file type, as in the wrapper. The list is a const
    // reference: a function that queues the work for later must copy it, since the caller's vector
    // may be gone by then.
    static inline std::function<void(const std::vector<std::string>&, int, BatchCallback, int)> AddBatchDownloadFun;  // 31
    static inline std::function<float()> GetMemoryVailFun;                                               // 32
    static inline std::function<int()> GetUsedMemoryFun;                                                 // 33
    static inline std::function<Text()> getDeviceModelFun;                                               // 34
    static inline std::function<void()> ClearLuaPakFun;                                                  // 35
    static inline std::function<int()> GetLuaPakCountFun;                                                // 36
    static inline std::function<void(engine::lua::LuaFunction)> SetHttpCallBackFun;                      // 37
    static inline std::function<void(int)> SetResLevelFun;                                               // 38
    // The second string is the output. Nothing is returned, so the caller sees the outcome just as
    // the contents of that string.
    static inline std::function<void(const std::string&, std::string&)> ReadLoadingModuleStringFun;      // 39
    // One std::function holds one signature, so the DiffFileList form needs a slot of its own; on
    // the wrapper side both forms share the name AddBatchDownload and the argument types choose
    // between them.
    static inline std::function<void(const DiffFileList&, BatchCallback, int)> AddBatchDownload2Fun;     // 40
    static inline std::function<void(engine::SceneObject*, int)> SetObjectAndChildrenLayerFun;           // 41
    static inline std::function<engine::SceneObject*(engine::SceneObject*, const std::string&, bool)> GetChildFun;  // 42
    static inline std::function<float()> getNativeHeapAllocateSizeFun;                                   // 43
    static inline std::function<float()> GetTotalDownSizeFun;                                            // 44
    static inline std::function<float()> GetShowDownSizeFun;                                             // 45
    static inline std::function<float()> GetShowDownSpeedFun;                                            // 46

    // Fills the slots with the running services (the main loop's creation step), through the
    // filler the composition root installs: the services are all above this layer.
    static void SetDelegate();
    // A plain function pointer: it accepts a free function or a lambda without captures, not a
    // capturing one. It is null until something is installed.
    static inline void (*mFillSlots)() = nullptr;
    // Empties every slot (tests, and a restart of the client in one process).
    static void ClearDelegates();

    // Wrappers.
    static void DoGCCollect();
    static void UnloadUnusedAssets(int weight);
    static void SetGCWeightThreshold(int threshold);
    static void DoUnloadUnusedAssets(bool OnlyDoGcCollect);
    static engine::TaskHandle StartCoroutineFunc(engine::Task func);
    static void StopCoroutineFunc(const engine::TaskHandle& func);
    static TexturePtr LoadTexture(const std::string& resName);
    static TemplatePtr LoadSceneObjectFromBundle(const std::string& resName);
    static TexturePtr LoadTextureFromBundle(const std::string& resName);
    static MaterialPtr LoadMaterialFromBundle(const std::string& resFile, bool getCopy);
    static Text GetFilePathWithVersion(const std::string& path);
    static Text GetAssetPath(const std::string& resName);
    static Text GetWritablePath(const std::string& url);
    static bool IsIos512M();
    static Text GetReadOnlyPath(const std::string& url, bool encrypt);
    static Text GetReadOnlyPathForLoadFromFile(const std::string& url);
    static Text GetReadAblePathForLoadFromFile(const std::string& url);
    static Text GetHTTPDownloadPath(const std::string& url, int version, bool useBakUrl);
    static Text GetReadablePath(const std::string& url);
    static Text GetDownStreamPath(const std::string& url);
    static Text GetDownWritablePath(const std::string& url);
    static Text GetDownReadOnlyPath(const std::string& url);
    static Bytes ReadFileWithVersion(const std::string& path);
    static Bytes readBytesFromAssets(const std::string& path);
    static void SetIsFullPackage(bool flag);
    static void SetbSceneResDownload(bool flag);
    static void SetbPlayResDownload(bool flag);
    static int getNumberOfCPUCores();
    static int getCPUMaxFreqKHz();
    static void AddBatchDownload(const std::vector<std::string>& downloadList, int size, BatchCallback allCallback,
                                 int fileType);
    static float memory_vail();
    static int GetUsedMemory();
    static Text getDeviceModel();
    static void ClearLuaPak();
    static int GetLuaPakCount();
    static void SetHttpCallBack(engine::lua::LuaFunction callBack);
    static void SetResLevel(int num);
    static void ReadLoadingModuleString(const std::string& key, std::string& str);
    static void AddBatchDownload(const DiffFileList& downloadList, BatchCallback allCallback, int fileType);
    static void SetObjectAndChildrenLayer(engine::SceneObject* gObj, int layer);
    static engine::SceneObject* GetChild(engine::SceneObject* go, const std::string& name, bool includeSelf);
    static float getNativeHeapAllocateSize();
    static float TotalDownSize();
    static float ShowDownSize();
    static float ShowDownSpeed();

    // Properties with change notice.
    static bool bSceneResDownload() { return _bSceneResDownload; }
    // Change these two flags and the level through their setters. The backing fields are public,
    // and a direct write to a field changes the value without giving notice.
    static void set_bSceneResDownload(bool v);
    static bool bPlayResDownload() { return _bPlayResDownload; }
    static void set_bPlayResDownload(bool v);
    static int ResLocalLevel() { return _ResLevel; }
    static void set_ResLocalLevel(int v);
    // Derived from the resource level and not stored apart: 9999 gives true, while 9998 or the
    // starting value 0 gives false. A write to _ResLevel therefore also changes this answer.
    static bool IsFullPackage() { return _ResLevel == 9999; }
    static void set_IsFullPackage(bool v);

    static inline bool _bSceneResDownload = false;
    static inline bool _bPlayResDownload = false;
    static inline bool _IsFullPackage = false;
    static inline int _ResLevel = 0;
    // Empty means that no platform was set; GetPlatForm then answers "windows", so its callers do
    // not get an empty name.
    static inline std::string m_Platform;

    static std::string GetOsType() { return GetPlatForm(); }
    static std::string GetPlatForm() { return m_Platform.empty() ? "windows" : m_Platform; }
    static std::string NormalizePath(std::string_view path);
    static std::string StripFirstSplash(std::string_view path);

    // MD5 digests as 32 lower-case hex digits; a failure throws an error whose message starts with
    // the operation's name ("md5file() fail, error:", "MD5Buffer() fail, error:").
    static std::string Md5file(const std::string& file);
    static std::string MD5Buffer(std::span<const std::uint8_t> buffer);
    // A string literal selects this overload, because char does not convert to a span of uint8_t.
    // The view leaves out the closing zero, so "abc" arrives as 3 bytes; a std::string keeps its
    // full length, inner zeros included.
    static std::string MD5Buffer(std::string_view buffer);

    // The screen diagonal in inches (dpi 100 when the engine reports none).
    static float GetDeviceScreenSize();

    // The flag stops the logging but not the evaluation of the arguments, which happens before the
    // call. Guard costly arguments at the call site.
    template <class... A>
    static void Iflog(bool flag, std::string_view content, const A&... args);
};

#include "foundation/qlog.h"

// Has to stay below the include of qlog.h: QLog does not depend on the template parameters, so it
// must be declared before this body is parsed.
template <class... A>
void CommonProxy::Iflog(bool flag, std::string_view content, const A&... args) {
    if (flag) QLog::Log(content, args...);
}
