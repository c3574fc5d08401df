#pragma once
// Receiver of the host activity's messages on the scene object "GameMain": login results, the
// privacy consent, HTTP answers the host obtained, script calls the host starts, the memory
// warning, quit and folder clearing; the application's pause and focus; the crash-reporter
// switches; the once-per-install device beacon and the client-log upload of the previous run.
// Messages arrive on the main thread at the start of a frame, never inside a host call.
#include <chrono>
#include <string>
#include <string_view>

#include "engine/lua/reference.h"
#include "engine/object.h"
#include "engine/web/web_request.h"

class PlatformMsgHandler : public engine::Component {
public:
    bool isPause = false;
    bool isFocus = false;

    static inline bool is_open_buggly = false;
    static inline bool is_open_TestinCrash = false;
    static inline bool is_open_vtcrash = false;
    static inline bool is_pop_window = true;
    static inline bool is_upload_last_log = false;
    static inline bool hasReadCrashConfig = false;
    // The user accepted the privacy terms; the device id waits for it.
    static inline bool privacyConfirm = false;
    // Receives the HTTP answers the host delivers.
    static inline engine::lua::LuaFunction call_back;
    static inline engine::Ref<PlatformMsgHandler> instance;
    static inline std::string BuglyAppID;

    // The handler on "GameMain", kept while it lives; null when there is none.
    static PlatformMsgHandler* GetInstance();
    // Puts the handler on "GameMain" (made, and kept across scenes, when missing) and switches the
    // crash reporters from the platform configuration.
    static void Init();

    // "open_buggly", "open_testin", "open_vtcrash", "pop_window" of the engine configuration.
    static void ReadConfig();
    // `flag` becomes whether PlatformTable.common[key] is a non-zero number (false when missing);
    // a read that fails is logged and leaves it.
    static void ReadPlatformConfigBool(const std::string& key, bool& flag);
    static void SetHttpCallBack(engine::lua::LuaFunction callBack) { call_back = std::move(callBack); }

    // The device beacon: at most once per installation, once the device id is known.
    static void WebLog();
    // The host's HTTP answer to call_back: (1, text, UTF-16 length, true), or (-1, "", 0, true)
    // for a missing, empty or "error" answer.
    static void HttpGetResponse(std::string_view response);
    // Uploads the previous run's client log, at most once per process, over https only.
    void StartPostUpload(const std::string& platUserName);
    // The text fields of that upload, in the order they are sent.
    static engine::WebFormFields ClientLogFields(const std::string& platUserName);

    // A crash report the crash reporter hands over.
    struct CrashReport {
        std::string text;
        std::chrono::system_clock::time_point time;
    };
    // Writes the report to "dump/dump<time>.plcrash" in the writable folder; never over an existing
    // file. A failure is logged.
    void BackUpDumpFile(const CrashReport& report);
    // Runs "platform/crashConfig.lua" (writable copy when its digest matches the version database,
    // else the packaged one).
    static void ReadCrashConfig();
    static void initData();
    // `value` becomes the text at `key` of the crash configuration; a failed read is logged and
    // leaves it.
    static void ReadConfigString(std::string key, std::string& value);
    // The table of the crash configuration that holds `key`; `key` becomes its last part.
    static std::string GetTableName(std::string& key);
    static void InitBugly() {}

    // The host's packaged-file request: the descrambled text of "../" + `filename` back to the
    // host through "TeaDecodeOrvelStr". Names that could leave the package are refused.
    static void TeaDecodeOrvelStr(std::string_view filename);
    // Empties the folder (its subfolders with their contents, then its files); the folder stays.
    // Only folders in the writable or the temporary cache folder; others are refused and logged.
    static void DeleteDir(std::string_view path);

    // The host's memory warning, passed on to the main loop's handler (installed by the
    // composition root).
    static void OnMemoryWarning();
    static inline void (*onMemoryWarning)() = nullptr;

protected:
    void OnEnable() override;
    void OnApplicationPause(bool pauseStatus) override;
    void OnApplicationFocus(bool focus) override;
    bool OnMessage(std::string_view method, std::string_view arg) override;
};
