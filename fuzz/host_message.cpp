// deps: services
// Input: one byte choosing a host message, then its argument, as the phone's host activity
// delivers it to "GameMain": an HTTP answer, a login result, a file name to decode, a folder to
// empty, picked and resized images. Arguments naming files are held to the package and writable
// folders (a scratch folder here); whatever the argument, the handler returns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/debug.h"
#include "engine/player.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "services/platform_msg_handler.h"

namespace {

const char* const kMessages[] = {"HttpGetResponse", "LoginResult", "TeaDecodeOrvelStr", "DeleteDir",
                                 "ImagePicker_OnPickFinish", "ImagePicker_OnResizeImageFinish",
                                 "SoundRecorderHelper_VolumeChanged", "PrivacyConfirm"};

struct Host {
    engine::Player player{engine::ClockKind::Manual};
    engine::SceneObject* main = nullptr;
    Host() {
        const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "xc-fuzz-host-message";
        std::filesystem::create_directories(scratch / "data" / "sub");
        std::filesystem::create_directories(scratch / "cache");
        std::filesystem::create_directories(scratch / "package");
        PathRoots::m_persistent_data_path = (scratch / "data").string();
        PathRoots::m_temporary_cache_path = (scratch / "cache").string();
        PathRoots::m_streaming_assets_path = (scratch / "package").string();
        main = engine::SceneObject::Create("GameMain");
        main->AddComponent<PlatformMsgHandler>();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetLogEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host* host = new Host();
    if (size < 1) return 0;
    const char* message = kMessages[data[0] % (sizeof kMessages / sizeof kMessages[0])];
    const std::string arg(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!host->main->SendMessage(message, arg)) std::abort();
    host->player.Tick(0.02);
    return 0;
}
