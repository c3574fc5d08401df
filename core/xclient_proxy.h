#pragma once
// The one main-loop component: brings every service up in a fixed order, spreads the rest of the
// start-up over the first frames, then steps the Lua host and ticks the managers every frame. The
// services and their order come from the tables of Steps(), which the composition root fills.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/client_steps.h"
#include "engine/debug.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "engine/task.h"

class xClientProxy : public engine::Component {
public:
    // What the component walks; filled before the first scene starts (tests may swap entries).
    static ClientSteps& Steps();

    static inline xClientProxy* instance = nullptr;
    static inline bool mPaused = false;
    static inline bool m_upload_csharp_error = false;
    static inline bool IsReConnect = false;
    static inline bool mLoadMainLua = false;

    // Deferred unload and memory policy.
    static inline double mGCDelayTime = 3600.0;
    static inline int mNeedUnloadUnusedAssetsThreshold = 100000;
    static inline int mNeedUnloadUnusedAssetsWeight = 0;
    static inline bool mNeedUnloadUnusedAssets = false;
    static inline float mLastGcTime = 0.0f;
    static inline engine::lua::LuaFunction mOnMemoryWarningCallBack;
    static inline int mOnMemoryWarningCounter = 0;
    static inline bool mClearCacheHalfConsted = false;

    bool mAllConfigInit = false;
    bool mBInit = false;
    int mFrameCount = 0;
    std::size_t mConfigWaitsPassed = 0;  // entries of Steps().configWaits that have answered
    float lastUpdateScriptTime = 0.0f;

    static void Pause() { mPaused = true; }
    static void Resume() { mPaused = false; }

    static engine::TaskHandle StartCoroutineFunc(engine::Task task);
    static void StopCoroutineFunc(const engine::TaskHandle& handle);

    // The quit teardown; the argument is not read.
    static void OnQuitGame(std::string_view param = {});
    static void OnCancleGameStart() { OnQuitGame(); }
    // Asks the host activity to reboot the application (through Steps().restart).
    static void Restart();
    static bool IsSetForceCancelQuit() { return false; }
    static void SetDelegate();

    void Setting();
    void ReadAllConfig();
    void ReadAllConfigCallback(bool succ);
    void FirstInit();
    void Init();
    static void InitLuaScriptPath();

    // The component's own steps, which the composition root places in the tables.
    static void LogDebugBuild();         // creation step
    static void LogEngineVersion();      // second counted update
    static void KeepAcrossScenes();      // second counted update
    static void InstallErrorUpload();    // third: forwards engine errors when the switch is on
    static void StartGcClock();          // third: the unload delay counts from here
    static void StopLua();               // quit: Lua "Stop", then the host goes
    static void ReadConfig();            // "upload_csharp_error"
    static void ReadGcConfig();          // "EngineModule.gc_time"
    static void HandleLog(const std::string& logString, const std::string& stackTrace, engine::LogType type);

    // Carries out collected unload requests once their delay has passed.
    static void CheckUnloadUnusedAssets();
    // Asks for a deferred unload of unused assets; dropped while a scene loads.
    static void UnloadUnusedAssets(int weight);
    // Unloads now, or with OnlyDoGcCollect only collects; either way the delay starts again.
    static void DoUnloadUnusedAssets(bool OnlyDoGcCollect);
    static void DoGCCollect();
    static void DoLuaGCCollect();
    static void SetGCDelayTime(double time);
    static void SetGCWeightThreshold(int threshold);
    // Releases unused template factories and model caches now; the first call also halves
    // their cache times.
    static void ImmediateClearCache();
    // The host's memory warning: counted, logged and passed to the Lua callback.
    static void OnMemoryWarning();
    static void SetOnMemoryWarningCallback(engine::lua::LuaFunction callback);
    // Whole MB.
    static void GetMemoryStatus(int& totalHeapMemoryInMB, int& unallocatedHeapMemoryInMB, int& luaMemoryInMB);
    static void GetMemoryReserved(int& monoHeapReservedInMB, int& nativeReservedInMB);
    static void LogMemoryStatus(bool detailed);

    // The Lua start after the start-up update, and the reload after a reconnect.
    // Started by the update's finish: loads the script packs, preloads the UI fonts, queues the
    // model and scene manifests, then starts Lua (first start) or re-runs "reload" (reconnect).
    static engine::Task Reload(bool hasUpdate);
    // Waits, one frame per check, for every dependency of the scripts, then runs "main.lua" and
    // "start".
    static engine::Task StartLuaAfterDependencyComplete();
    // Logs a dependency wait, once until another one was reported.
    static void _CheckDependencyComplete(std::string& wait, const std::string& expect);
    // Runs "main.lua" once per process.
    // False when "main.lua" is not in the script packs (a Lua error throws).
    static bool LoadMainLua();
    // "start", the per-frame functions and the game-server receiver.
    static void StartLua();
    // The flag that tells the scripts which generation of the binding layer they run on.
    static constexpr const char* kBindingGenerationFlag = "XC_LUA_BINDING_V1";

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool OnMessage(std::string_view method, std::string_view arg) override;

private:
    bool Ready() const { return !mPaused && mAllConfigInit && mBInit; }
    static inline int sLogHandlerId = -1;
    static inline bool sQuitDone = false;
};
