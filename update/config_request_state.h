#pragma once
// The configuration request of the update. On entry the storage and the network are tested, the
// downloads are reset and one GET with the client's fourteen facts goes to the configuration URL;
// without a usable answer it is sent again every 15 s (three times to the first URL, then twice to
// the second) and 75 s after the first send the update stops with 103. Without network the state
// tests again every 3 s and stops with 301 after 60 tests.
//
// An answer is read as one guarded block (MobileConfigCallBackImpl): its JSON section gives the
// difference list and the download settings, its Lua section runs in a sandbox of its own
// (mobile_config.h) and only the plain table it leaves under MobileTable reaches the game's Lua
// state, its script-pack list names the packs to load. Anything unreadable is logged and changes
// nothing: the next resend follows. The first complete answer wins; a later one still updates
// the download settings but its Lua section is not run.
//
// From the answer the state decides: an error code, a skipped update, nothing to update, or the
// resource check (DoUpdateStaff): the difference list narrowed to the files whose local MD5
// differs, over as many frames as a slow device needs, then the download decision (GoToDownload):
// free storage, the mobile-data question, and the switch to FileDownload, FileExtract or
// UpdateFinish.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/task.h"
#include "update/mobile_config.h"
#include "update/update_state.h"

class ConfigRequestState : public UpdateState, public std::enable_shared_from_this<ConfigRequestState> {
public:
    ConfigRequestState() : UpdateState("ConfigRequest") {}

    // The request URL for a configuration URL, every value percent-encoded.
    static std::string MobileConfigUrl(const std::string& configUrl);
    void StartMobileConfigReqGet(const std::string& configUrl);
    // The HTTP completion of a request of this state.
    void MobileConfigCallBack(const std::string& url, long status, const std::string& content);
    void MobileConfigCallBackImpl(const std::string& response);

    // Prepares the extract list of a zip-mode update and starts the resource check.
    void DoUpdateStaff(MobileJsonTable table);
    static engine::Task ResourceCheck(std::shared_ptr<ConfigRequestState> self, MobileJsonTable table, FileType fileType);
    void GoToDownload(MobileJsonTable table, FileType fileType);

    bool _bConfigResponsed = false;
    std::string _tipsConfig;
    float _processTime = 0;
    float _requestTime = 0;
    std::int32_t _pointCount = 0;
    bool _isConfirmingUpdate = false;
    std::int32_t _requestCount = 0;
    bool _networkStatus = false;
    std::int32_t _checkNetworkCount = 0;
    float _checkNetworkTime = 0;

protected:
    void Enter() override;
    void Quit() override;
    void Tick(float elapseTime) override;

private:
    void StartRequest();
    // The request's answer, once the guarded block has read it whole.
    void ApplyAnswer(const MobileJsonTable& json, const PlainValue& mobileTable);

    // Answers to the requests of an earlier entry are not this entry's business.
    std::uint64_t mEntry = 0;
    engine::TaskHandle mCheckTask;
};
