#include "services/platform_win_virtual.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/asset_bundle_config.h"
#include "core/core_files.h"
#include "core/util.h"
#include "engine/atomic_file.h"
#include "engine/safe_path.h"
#include "engine/web/http_client.h"
#include "engine/web/url.h"
#include "foundation/guard.h"
#include "foundation/log_redact.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "foundation/sha256.h"
#include "services/process_helper.h"

namespace {

namespace fs = std::filesystem;
using engine::lua::LuaValue;

constexpr const char* kPlatformFolder = "platform/";
constexpr const char* kDefaultPlatformLua = "platform.lua";

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

PlatformWinVirtual::Bytes ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string PackagePath(const std::string& name) {
    return PathRoots::m_streaming_assets_path + "/" + kPlatformFolder + name;
}

// Rounds a count of microseconds to whole seconds, halves to the even second.
std::int64_t RoundHalfEven(std::int64_t micros) {
    constexpr std::int64_t kPerSecond = 1000000;
    std::int64_t q = micros / kPerSecond;
    std::int64_t r = micros % kPerSecond;
    if (r < 0) {
        r += kPerSecond;
        --q;
    }
    if (r * 2 > kPerSecond || (r * 2 == kPerSecond && (q & 1) != 0)) ++q;
    return q;
}

}  // namespace

// ---- Lua ----

std::optional<PlatformWinVirtual::LuaValues> PlatformWinVirtual::CallLuaFunction(const std::string& name,
                                                                                 const LuaValues& args) {
    if (!callLuaFunctionDelegate) return std::nullopt;
    return callLuaFunctionDelegate(name, args);
}

// ---- window polling ----

void PlatformWinVirtual::CheckGameWindowVisibleChange(HWND gameWnd) {
    if (gameWnd == 0) {
        QLog::LogWarning("CheckGameWindowVisibleChange: Game wnd init fail");
        return;
    }
    const bool visible = !IsWindowHiddenInHierarchy(gameWnd);
    if (visible == isGameWindowVisible) return;
    isGameWindowVisible = visible;
    QLog::Log("OnGameWindowVisibleChange :{0}", visible);
    OnGameWindowVisibleChange(visible);
}

void PlatformWinVirtual::CheckGameWindowIconicChange(HWND gameWnd) {
    if (gameWnd == 0) {
        QLog::LogWarning("CheckGameWindowIconicChange: Game wnd init fail");
        return;
    }
    const bool iconic = IsWindowIconicInHierarchy(gameWnd);
    if (iconic == isGameWindowIconic) return;
    isGameWindowIconic = iconic;
    QLog::Log("OnGameWindowIconicChange :{0}", iconic);
    OnGameWindowIconicChange(iconic);
}

void PlatformWinVirtual::CheckGameWindowFocusChange(HWND gameWnd) {
    if (gameWnd == 0) {
        QLog::LogWarning("CheckGameWindowFocusChange: Game wnd init fail");
        return;
    }
    const bool focus = IsWindowFocusInHierarchy(gameWnd);
    if (focus == isGameWindowFocus) return;
    isGameWindowFocus = focus;
    QLog::Log("OnGameWindowFocusChange :{0}", focus);
    OnGameWindowFocusChange(focus);
}

void PlatformWinVirtual::OnGameWindowVisibleChange(bool visible) {
    if (!lua_init) return;
    QLog::Log("CallLuaFunction OnGameWindowVisibleChange :{0}", visible);
    CallLuaFunction("OnGameWindowVisibleChange", {LuaValue(visible)});
}

void PlatformWinVirtual::OnGameWindowIconicChange(bool iconic) {
    if (!lua_init) return;
    QLog::Log("CallLuaFunction OnGameWindowIconicChange :{0}", iconic);
    CallLuaFunction("OnGameWindowIconicChange", {LuaValue(iconic)});
}

void PlatformWinVirtual::OnGameWindowFocusChange(bool focus) {
    if (!lua_init) return;
    QLog::Log("CallLuaFunction OnGameWindowFocusChange :{0}", focus);
    CallLuaFunction("OnGameWindowFocusChange", {LuaValue(focus)});
}

bool PlatformWinVirtual::IsWindowHiddenInHierarchy(HWND wnd) {
    const HWND desktop = win32::GetDesktopWindow();
    for (HWND cur = wnd; win32::IsWindowVisible(cur); cur = win32::GetAncestor(cur, GA_PARENT))
        if (cur == desktop || cur == 0) return false;
    return true;
}

bool PlatformWinVirtual::IsWindowIconicInHierarchy(HWND wnd) {
    const HWND desktop = win32::GetDesktopWindow();
    for (HWND cur = wnd; !win32::IsIconic(cur); cur = win32::GetAncestor(cur, GA_PARENT))
        if (cur == desktop || cur == 0) return false;
    return true;
}

bool PlatformWinVirtual::IsWindowFocusInHierarchy(HWND wnd) {
    const HWND desktop = win32::GetDesktopWindow();
    const HWND active = win32::GetActiveWindow();
    // The end of the chain is tested first: with no active window (0), a chain that ran out (0)
    // is no focused window.
    for (HWND cur = wnd;; cur = win32::GetAncestor(cur, GA_PARENT)) {
        if (cur == 0) return false;
        if (active == cur) return true;
        if (cur == desktop) return false;
    }
}

// ---- the window ----

PlatformWinVirtual::HWND PlatformWinVirtual::GetProcessWnd() {
    game_wnd = GetProcessWnd(win32::GetCurrentProcessId());
    return game_wnd;
}

PlatformWinVirtual::HWND PlatformWinVirtual::GetProcessWnd(std::uint32_t pid) {
    HWND wnd = 0;
    if (auto kept = wnd_dict.find(pid); kept != wnd_dict.end()) {
        wnd = kept->second;
    } else if (!win32::EnumWindows(&StaticEnumProc, pid) && win32::GetLastError() == 0) {
        if (auto found = wnd_dict.find(pid); found != wnd_dict.end()) wnd = found->second;
    }
    QLog::Log("GetProcessWnd: {0} => {1}", pid, static_cast<long long>(wnd));
    return wnd;
}

bool PlatformWinVirtual::StaticEnumProc(HWND hwnd, std::uint32_t lParam) {
    win32::DWORD pid = 0;
    win32::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != lParam) return true;
    wnd_dict[pid] = hwnd;
    win32::SetLastError(0);
    return false;
}

void PlatformWinVirtual::SetWindowMaximize() { win32::ShowWindowAsync(GetProcessWnd(), SW_MAXIMIZE); }
void PlatformWinVirtual::SetWindowMinimize() { win32::ShowWindowAsync(GetProcessWnd(), SW_MINIMIZE); }

bool PlatformWinVirtual::GetProcessByName(std::string_view processName, std::uint32_t& processId) {
    processId = 0;
    const win32::HANDLE snapshot = ProcessHelper::CreateToolhelp32Snapshot(win32::TH32CS_SNAPPROCESS, 0);
    // Windows answers INVALID_HANDLE_VALUE for a refused snapshot; null is refused as well.
    if (snapshot == 0 || snapshot == win32::INVALID_HANDLE_VALUE) return false;
    ProcessHelper::PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (bool more = ProcessHelper::Process32First(snapshot, &entry); more;
         more = ProcessHelper::Process32Next(snapshot, &entry)) {
        const std::string_view exe(entry.szExeFile, strnlen(entry.szExeFile, sizeof(entry.szExeFile)));
        if (SameIgnoringCase(exe, processName)) {
            processId = entry.th32ProcessID;
            found = true;
            break;
        }
    }
    ProcessHelper::CloseHandle(snapshot);
    return found;
}

std::string PlatformWinVirtual::GetBrowserPath() {
    QLog::Log("GetBrowserPath: {0}", browser_tool_path);
    return browser_tool_path;
}

// ---- time and JSON ----

std::int64_t PlatformWinVirtual::GetTimestamp() { return GetTimestamp(std::chrono::system_clock::now()); }

std::int64_t PlatformWinVirtual::GetTimestamp(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const std::int64_t micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    // The local wall clock runs ahead of UTC by the zone's offset at that moment.
    const std::time_t seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(now).time_since_epoch().count());
    std::tm local{};
    std::int64_t offset = 0;
    if (localtime_r(&seconds, &local) != nullptr) offset = local.tm_gmtoff;
    return RoundHalfEven(micros + offset * 1000000);
}

PlatformWinVirtual::Dictionary PlatformWinVirtual::ConvertJsonToDict(std::string_view json) {
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object())
        return Fail(Dictionary{}, "ConvertJsonToDict: {0}", doc.is_discarded() ? "malformed JSON" : "not a JSON object");
    Dictionary out;
    for (const auto& [key, value] : doc.items()) {
        if (value.is_structured()) return Fail(Dictionary{}, "ConvertJsonToDict: member {0} is not a plain value", key);
        out.emplace(key, value.is_string() ? value.get<std::string>() : value.is_null() ? std::string() : value.dump());
    }
    return out;
}

// ---- the platform configuration ----

std::optional<PlatformWinVirtual::Bytes> PlatformWinVirtual::ReadPackaged(const std::string& name) {
    std::optional<CoreFiles::Bytes> bytes = CoreFiles::ReadAllBytesInStreamingAsset(kPlatformFolder + name);
    if (!bytes) return std::nullopt;
    // Packaged texts are stored scrambled.
    return ToBytes(AssetBundleConfig::DecryptData(*bytes));
}

std::optional<PlatformWinVirtual::Bytes> PlatformWinVirtual::ReadKept(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || in.bad()) return Fail(std::optional<Bytes>{}, "GetPlatformConfig: cannot read {0}", path);
    // A kept copy is as good as the digest that admitted it: a changed setting or file retires it.
    if (!Sha256::Same(Sha256::OfBuffer(bytes), platformConfigSha256)) {
        QLog::LogWarning("GetPlatformConfig: {0} does not match the expected SHA-256, fetched again", path);
        return std::nullopt;
    }
    return bytes;
}

std::optional<PlatformWinVirtual::Bytes> PlatformWinVirtual::LocalPlatformConfig() {
    const std::string name = GetPlatformLuaName();
    QLog::Log("GetPlatformConfig()：GetPlatformLuaName: {0}", name);
    if (!engine::SafePath::IsPlainFileName(name)) {
        QLog::LogError("GetPlatformConfig: {0} is not a plain file name", name);
        return SettlePlatformConfig({});
    }
    const std::string packaged = PackagePath(name);
    if (std::optional<Bytes> bytes = ReadPackaged(name)) {
        QLog::Log("GetPlatformConfig()：ReadFileFrom:{0}", packaged);
        return bytes;
    }
    const std::string kept = Util::GetWritablePath(kPlatformFolder + name);
    if (std::optional<Bytes> bytes = ReadKept(kept)) {
        QLog::Log("GetPlatformConfig()：ReadFileFrom:{0}", kept);
        return bytes;
    }
    return std::nullopt;
}

PlatformWinVirtual::Bytes PlatformWinVirtual::SettlePlatformConfig(Bytes fetched) {
    if (!fetched.empty()) {
        const std::string kept = Util::GetWritablePath(kPlatformFolder + GetPlatformLuaName());
        std::error_code ec;
        fs::create_directories(fs::path(kept).parent_path(), ec);
        const engine::AtomicWriteResult written = engine::WriteFileAtomic(kept, fetched);
        if (written)
            QLog::Log("GetPlatformConfig()：WriteFileTo:{0}", kept);
        else
            QLog::LogError("GetPlatformConfig: cannot keep {0}: {1}", kept, written.Describe());
        return fetched;
    }
    QLog::Log("DownloadPlatform failed, use default platform.lua");
    std::optional<Bytes> fallback = ReadPackaged(kDefaultPlatformLua);
    if (!fallback) return Fail(Bytes{}, "GetPlatformConfig: the packaged {0} is missing", PackagePath(kDefaultPlatformLua));
    return *fallback;
}

PlatformWinVirtual::Bytes PlatformWinVirtual::GetPlatformConfig() {
    if (std::optional<Bytes> local = LocalPlatformConfig()) return *local;
    return SettlePlatformConfig(GetPlatformConfigFromUrl());
}

namespace {

// What a fetch needs, taken on the main thread: the address, the digest and the time-out.
struct ConfigRequest {
    std::string url;
    std::string sha256;
    long timeoutMs = 0;
};

auto FetchFailed(std::string_view why) { return Fail(PlatformWinVirtual::Bytes{}, "GetPlatformConfigFromUrl failed:{0}", why); }

// The request of the shell's settings; nothing (the refusal logged) when no fetch may be made.
std::optional<ConfigRequest> RequestOf(const std::string& base, const std::string& name) {
    if (base.empty() || name.empty()) return std::nullopt;
    ConfigRequest r;
    r.url = base + "/api/customize_platform/get_platform_file.php?file=" + engine::web::EscapeUrlComponent(name);
    QLog::Log("GetPlatformConfigFromUrl()：GetRequestUrl: {0}", RedactUrl(r.url));
    // The answer is a script the client runs: only over verified https, only with the digest.
    if (r.url.rfind("https://", 0) != 0) {
        FetchFailed("only an https address is fetched");
        return std::nullopt;
    }
    if (!Sha256::IsDigest(PlatformWinVirtual::platformConfigSha256)) {
        FetchFailed("no expected SHA-256 is set");
        return std::nullopt;
    }
    r.sha256 = PlatformWinVirtual::platformConfigSha256;
    r.timeoutMs = PlatformWinVirtual::platformConfigTimeoutMs;
    return r;
}

// Any thread: the verified script, or no bytes (logged).
PlatformWinVirtual::Bytes Fetch(const ConfigRequest& request, engine::web::HttpClient& client) {
    client.SetHttpsOnly(true);
    client.SetTimeoutMs(request.timeoutMs);
    client.SetConnectTimeoutMs(request.timeoutMs);
    client.SetReadTimeoutMs(request.timeoutMs);
    client.SetRequestHeader("Content-Type", "text/html;charset=UTF-8");
    std::string body;
    bool tooLarge = false;
    const engine::web::HttpResult r = client.Get(request.url, [&](const char* data, std::size_t size) {
        if (body.size() + size > PlatformWinVirtual::kMaxPlatformConfigBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, size);
        return true;
    });
    if (tooLarge)
        return FetchFailed("the answer is larger than " + std::to_string(PlatformWinVirtual::kMaxPlatformConfigBytes) + " bytes");
    if (r.kind == engine::web::HttpErrorKind::Transport) return FetchFailed(r.message);
    // Any answer but 200 is no script.
    if (r.status != 200) return {};
    if (!Sha256::Same(Sha256::OfText(body), request.sha256)) return FetchFailed("the answer's SHA-256 does not match the expected one");
    return PlatformWinVirtual::Bytes(body.begin(), body.end());
}

}  // namespace

PlatformWinVirtual::Bytes PlatformWinVirtual::GetPlatformConfigFromUrl() {
    const std::optional<ConfigRequest> request = RequestOf(GetPlatUrl(), GetPlatformLuaName());
    if (!request) return {};
    engine::web::HttpClient client;
    return Fetch(*request, client);
}

struct PlatformWinVirtual::PlatformConfigFetch::State {
    engine::web::HttpClient client;
    mutable std::mutex mu;
    bool done = false;
    Bytes bytes;
};

PlatformWinVirtual::PlatformConfigFetch::PlatformConfigFetch(PlatformWinVirtual& shell)
    : shell_(shell), state_(std::make_shared<State>()) {
    std::optional<ConfigRequest> request = RequestOf(shell.GetPlatUrl(), shell.GetPlatformLuaName());
    if (request) {
        try {
            worker_ = std::thread([state = state_, request = std::move(*request)] {
                Bytes bytes;
                GuardCall([&] { bytes = Fetch(request, state->client); }, "GetPlatformConfigFromUrl failed:{0}{1}", "");
                std::lock_guard<std::mutex> lock(state->mu);
                state->bytes = std::move(bytes);
                state->done = true;
            });
            return;
        } catch (const std::exception& e) {
            QLog::LogError("GetPlatformConfigFromUrl failed:cannot start the fetch: {0}", e.what());
        }
    }
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->done = true;
}

PlatformWinVirtual::PlatformConfigFetch::~PlatformConfigFetch() {
    Cancel();
    if (worker_.joinable()) worker_.join();
}

bool PlatformWinVirtual::PlatformConfigFetch::Done() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->done;
}

void PlatformWinVirtual::PlatformConfigFetch::Cancel() { state_->client.Abort(); }

PlatformWinVirtual::Bytes PlatformWinVirtual::PlatformConfigFetch::Finish() {
    if (worker_.joinable()) worker_.join();
    Bytes bytes;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        bytes = std::move(state_->bytes);
    }
    return shell_.SettlePlatformConfig(std::move(bytes));
}

void PlatformWinVirtual::ResetStatics() {
    browser_tool_path.clear();
    browser_process_name = "WebBrowserTool.exe";
    parameters.clear();
    plat_extra.clear();
    wnd_dict.clear();
    game_wnd = 0;
    game_wnd_init = lua_init = isGameWindowVisible = isGameWindowIconic = isGameWindowFocus = false;
    platformConfigSha256.clear();
    platformConfigTimeoutMs = 10000;
}
