/*
 * Answers, by method name, the calls the game makes to its phone, using the local machine and the
 * preset values in `facts`. A call enters through Call, which checks the argument kinds against a
 * table and throws HostError on a mismatch, then goes to Answer, a chain of name comparisons. A
 * result either comes back directly or reaches the game later as a message that SendToGameMain
 * posts to the "GameMain" object. RecordingHost logs the call and puts queued failures, messages
 * and values ahead of those default answers. Host and SetHost share one current host for the
 * process, and the clipboard, privacy and location state sits behind stateMutex_.
 */
#include "platform/host/host_activity.h"

#include <malloc.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "engine/application.h"
#include "engine/atomic_file.h"
#include "engine/debug.h"
#include "engine/image_decode.h"
#include "engine/image_encode.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/safe_path.h"
#include "engine/system_info.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Guards only the pointer below. What a host holds has locks of its own.
std::mutex gHostMutex;
std::shared_ptr<HostActivity> gHost;

// The methods the client calls and their argument kinds ('i' 32-bit integer, 'f' floating-point
// number, 's' text), as the phone's side declares them.
struct MethodSignature {
    // Both views point at string literals, so Signature can hand out `args` without any lifetime
    // concern.
    std::string_view name;
    // One letter per argument, in order, as KindOf writes them; besides the three above, 'b'
    // stands for a boolean. An empty text means the method takes no arguments, not that it goes
    // unchecked.
    std::string_view args;
};

// This table does two jobs: CheckArguments compares calls with it, and the end of Answer uses it
// to tell a known method with nothing to do from an unknown one. A method handled in Answer but
// absent here would run with its arguments unchecked; one listed here but not handled is silently
// accepted. The order of entries carries no meaning.
constexpr std::array kMethods = {
    // Platform channel and start-up.
    MethodSignature{"CallPlatformFunc", "sss"},
    MethodSignature{"exitDialog", ""},
    MethodSignature{"RebootApplication", ""},
    // Device facts and device actions.
    MethodSignature{"showProgress", "s"},
    MethodSignature{"closeProgress", ""},
    MethodSignature{"openCrashReport", ""},
    MethodSignature{"clearCache", "s"},
    MethodSignature{"getNumberOfCPUCores", ""},
    MethodSignature{"getCPUMaxFreqKHz", ""},
    MethodSignature{"getDeviceModel", ""},
    MethodSignature{"getOsType", ""},
    MethodSignature{"getOAId", ""},
    MethodSignature{"getPkgName", ""},
    MethodSignature{"getManufacturer", ""},
    MethodSignature{"copyToClipBoard", "s"},
    MethodSignature{"getTextFormClipBoard", ""},
    MethodSignature{"restartApp", ""},
    MethodSignature{"getNativeHeapAllocateSize", ""},
    MethodSignature{"getNativeHeapSize", ""},
    MethodSignature{"getNativeHeapFreeSize", ""},
    MethodSignature{"getSDCardAvailaleSize", ""},
    MethodSignature{"checkSDCardUsable", ""},
    MethodSignature{"getVailMemory", ""},
    MethodSignature{"getMacAddress", ""},
    MethodSignature{"getSdkVersion", ""},
    MethodSignature{"popUpdateAlertView", "sssss"},
    MethodSignature{"GetBatteryLevel", ""},
    MethodSignature{"OpenBowser", "s"},
    MethodSignature{"updatePhoto", "s"},
    MethodSignature{"GetBundleID", ""},
    MethodSignature{"readBytesFromAssets", "s"},
    MethodSignature{"getSdcardRootPath", ""},
    MethodSignature{"getScreenWidth", ""},
    MethodSignature{"getScreenHeight", ""},
    MethodSignature{"getScreenMetricsWidth", ""},
    MethodSignature{"getScreenMetricsHeight", ""},
    MethodSignature{"getAndroidVersion", ""},
    MethodSignature{"vibrate", "i"},
    // Account, payment and statistics.
    MethodSignature{"OpenLogin", ""},
    MethodSignature{"OpenYYBLogin", "i"},
    MethodSignature{"OpenPay", "siiiiissssfsssss"},
    MethodSignature{"setUserInfo", "iiissssis"},
    MethodSignature{"SendStatistic", "is"},
    MethodSignature{"OpenUserPanel", ""},
    MethodSignature{"Logout", "s"},
    // Photos, location and local notifications.
    MethodSignature{"openPhotoLibrary", ""},
    MethodSignature{"openCamera", ""},
    MethodSignature{"resizeJpegImage", "ssiii"},
    MethodSignature{"startUpdatingLocation", ""},
    MethodSignature{"stopUpdatingLocation", ""},
    MethodSignature{"getLatitude", ""},
    MethodSignature{"getLongitude", ""},
    MethodSignature{"isPendingUpdate", ""},
    MethodSignature{"setPendingUpdate", "b"},
    MethodSignature{"calcGPSDistance", "ffff"},
    MethodSignature{"scheduleNotification", "iissi"},
    MethodSignature{"unscheduleNotification", "i"},
    MethodSignature{"unscheduleAllNotifications", ""},
    MethodSignature{"readyForNotificationService", ""},
};

// The letter follows the type actually held, with no widening: an integer given where a method
// declares 'f' is a mismatch. Bytes ('y') and the empty value ('-') occur in no signature of the
// table, so a listed method refuses them.
char KindOf(const HostValue& v) {
    if (std::holds_alternative<std::int64_t>(v)) return 'i';
    if (std::holds_alternative<double>(v)) return 'f';
    if (std::holds_alternative<std::string>(v)) return 's';
    if (std::holds_alternative<bool>(v)) return 'b';
    if (std::holds_alternative<Bytes>(v)) return 'y';
    return '-';
}

// Builds the signature of the actual call and compares it whole, so a wrong count and a wrong kind
// are caught by the same test. Calling vibrate with a text gives "s" against "i" and throws
// "vibrate takes (i), called with (s)". A method without a table entry passes, which leaves it to
// Answer to warn about it.
void CheckArguments(std::string_view method, const std::vector<HostValue>& args) {
    const std::optional<std::string_view> expected = HostActivity::Signature(method);
    if (!expected) return;
    std::string got;
    for (const HostValue& v : args) got.push_back(KindOf(v));
    if (got != *expected)
        throw HostError("HostActivity: " + std::string(method) + " takes (" + std::string(*expected) +
                        "), called with (" + got + ")");
}

// A phone's asset store only knows names inside the package: relative, "/"-separated, no "." or
// ".." steps. Anything else names no asset.
bool IsPackageName(std::string_view name) {
    // The empty test has to come first, since front() on an empty view is undefined.
    return !name.empty() && name.front() != '/' && engine::SafePath::Check(name) == engine::SafePath::Problem::None;
}

// The bytes of a file of the installed package, by its stored name; nothing when it is missing.
HostValue ReadPackageAsset(const std::string& name) {
    if (!IsPackageName(name)) return {};
    const std::string& root = engine::Application::streamingAssetsPath();
    // With an empty root the joined path would start at "/" and name a file of the machine instead
    // of the package.
    if (root.empty()) return {};
    const std::string path = root + "/" + name;
    std::error_code ec;
    // Keeps directories out: on Linux a stream can open one and only fails when reading.
    if (!fs::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // A file of zero length still gives a Bytes value, just an empty one, so the caller can tell
    // it from a missing file.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    return bytes;
}

// The phone's cache clearing: the contents of one of the application's own folders go; the folder
// stays. The count of entries removed, -1 for a folder that is not the application's.
std::int64_t ClearFolder(const std::string& path) {
    const fs::path folder(path);
    // The folder test runs before anything on disk is touched, because what follows deletes
    // recursively.
    if (!engine::SafePath::IsWithin(path, engine::Application::persistentDataPath()) &&
        !engine::SafePath::IsWithin(path, engine::Application::temporaryCachePath())) {
        engine::Debug::LogWarning("HostActivity: clearCache refused outside the application's folders");
        return -1;
    }
    std::error_code ec;
    // A folder that belongs to the application but does not exist counts as already clear: 0, not
    // -1.
    if (!fs::is_directory(folder, ec)) return 0;
    std::int64_t removed = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        // Each entry gets its own error code, so one that cannot be removed is logged and the rest
        // still go.
        std::error_code rm;
        // A whole subtree counts as one entry: a folder holding one file and one directory of
        // twenty files returns 2. A symbolic link is removed itself, not what it points to.
        fs::remove_all(e.path(), rm);
        if (rm)
            engine::Debug::LogWarning("HostActivity: clearCache could not remove an entry: " + rm.message());
        else
            ++removed;
    }
    return removed;
}

// Used by ResizeJpeg for both its source and its destination: lying in either of the two folders
// is enough.
bool InAppFolders(const std::string& path) {
    return engine::SafePath::IsWithin(path, engine::Application::temporaryCachePath()) ||
           engine::SafePath::IsWithin(path, engine::Application::persistentDataPath());
}

// The phone's picker: the chosen picture is stored in the temporary cache folder under `name`.
// The name reported, or "" when there is nothing to choose (as a cancelled pick reports).
std::string StorePickedPhoto(const std::string& sample, const std::string& name) {
    const HostValue bytes = ReadPackageAsset(sample);
    // Points into `bytes`, which therefore has to live until the write below is done.
    const Bytes* data = std::get_if<Bytes>(&bytes);
    const std::string& cache = engine::Application::temporaryCachePath();
    // Null comes before the emptiness test because `data` is null when the asset was not found.
    // The name must be a plain file name since it is appended to the cache folder, and a step such
    // as ".." would lead out of it.
    if (!data || data->empty() || cache.empty() || !engine::SafePath::IsPlainFileName(name)) {
        engine::Debug::LogWarning("HostActivity: no picture to pick (" + sample + " is not in the package)");
        return {};
    }
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, the write fails and
    // reports it.
    fs::create_directories(cache, ec);
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(cache + "/" + name, *data);
    if (!r) {
        engine::Debug::LogWarning("HostActivity: the picked picture could not be stored: " + r.Describe());
        return {};
    }
    return name;
}

// Bilinear resampling of 8-bit RGBA, texel centres aligned.
std::vector<std::uint8_t> Resample(const std::vector<std::uint8_t>& src, int sw, int sh, int dw, int dh) {
    // The target sizes must be above zero, as they are divisors below; ResizeJpeg has checked
    // that. Four bytes per pixel, rows packed without padding.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4);
    // Source pixels per target pixel. Halving a width of 4 gives sx = 2: target x = 0 maps to (0 +
    // 0.5) * 2 - 0.5 = 0.5, an even mix of source pixels 0 and 1, and x = 1 maps to 2.5, a mix of
    // 2 and 3.
    const float sx = static_cast<float>(sw) / static_cast<float>(dw);
    const float sy = static_cast<float>(sh) / static_cast<float>(dh);
    for (int y = 0; y < dh; ++y) {
        // Enlarging pushes the edge positions outside the source: from 2 rows to 4, y = 0 gives
        // -0.25 and y = 3 gives 1.25. The clamp brings them to 0 and 1, so edge rows are repeated
        // rather than read out of bounds.
        const float fy = std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(sh - 1));
        // On the last row y0 + 1 would lie past the image, so y1 stays on the same row; the weight
        // ty is 0 there anyway.
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, sh - 1);
        const float ty = fy - static_cast<float>(y0);
        for (int x = 0; x < dw; ++x) {
            const float fx = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(sw - 1));
            const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, sw - 1);
            const float tx = fx - static_cast<float>(x0);
            auto at = [&](int xx, int yy, int c) {
                return static_cast<float>(src[(static_cast<std::size_t>(yy) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(xx)) * 4 + static_cast<std::size_t>(c)]);
            };
            for (int c = 0; c < 4; ++c) {
                const float top = at(x0, y0, c) * (1 - tx) + at(x1, y0, c) * tx;
                const float bottom = at(x0, y1, c) * (1 - tx) + at(x1, y1, c) * tx;
                // The weights add up to 1, so the mix stays within 0 to 255 and the narrowing cast
                // cannot wrap.
                out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(dw) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

// The phone's JPEG resize: both files must lie in the application's own folders; the source is
// decoded within the decoder's limits and the result replaces the destination whole.
bool ResizeJpeg(const std::string& src, const std::string& dst, std::int64_t width, std::int64_t height,
                std::int64_t quality) {
    auto fail = [](const std::string& why) {
        engine::Debug::LogWarning("HostActivity: resizeJpegImage " + why);
        return false;
    };
    if (!InAppFolders(src) || !InAppFolders(dst)) return fail("refused outside the application's folders");
    // The sizes come from the caller as 64-bit numbers. Testing the sign first makes the unsigned
    // casts meaningful, and testing each side before the product keeps a huge request from
    // reaching the allocation in Resample. Past this point both fit the int casts below.
    if (width <= 0 || height <= 0 || width > engine::ImageDecoder::kMaxDimension ||
        height > engine::ImageDecoder::kMaxDimension ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > engine::ImageDecoder::kMaxPixels)
        return fail("cannot make a picture of " + std::to_string(width) + "x" + std::to_string(height));
    std::ifstream in(src, std::ios::binary);
    if (!in) return fail("finds no file " + src);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    std::string why;
    if (!engine::ImageDecoder::DecodeRgba(bytes, w, h, rgba, &why)) return fail("cannot read " + src + ": " + why);
    const int dw = static_cast<int>(width), dh = static_cast<int>(height);
    const std::vector<std::uint8_t> scaled = Resample(rgba, w, h, dw, dh);
    Bytes jpeg;
    // Quality is clamped while still 64 bits wide, so 0 becomes 1 and 150 becomes 100, and no
    // large value is cut off by the cast to int.
    if (!engine::ImageEncoder::EncodeJpeg(dw, dh, scaled, static_cast<int>(std::clamp<std::int64_t>(quality, 1, 100)), jpeg, &why))
        return fail("cannot encode: " + why);
    // Source and destination may be the same file: the source has been read completely by now.
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(dst, jpeg);
    if (!r) return fail("cannot write " + dst + ": " + r.Describe());
    return true;
}

// Great-circle distance in metres between two points given as (latitude, longitude) degrees.
double GpsDistance(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double dlat = (lat2 - lat1) * kRad, dlon = (lon2 - lon1) * kRad;
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Bytes the machine could still give this process, as the phone reports its available memory.
std::int64_t AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        // 13 is the length of "MemAvailable:". The kernel gives the figure in kB, so a line with
        // 2048 returns 2097152 bytes.
        std::istringstream fields(line.substr(13));
        std::int64_t kb = 0;
        if (fields >> kb) return kb * 1024;
    }
    // Reached when /proc/meminfo is absent or has no such line. freeram leaves out memory the
    // kernel could reclaim from its caches, so this fallback reads lower. It is counted in units
    // of mem_unit, hence the product.
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<std::int64_t>(info.freeram) * static_cast<std::int64_t>(info.mem_unit);
}

std::int64_t FreeStorage() {
    struct statvfs st {};
    const std::string& root = engine::Application::persistentDataPath();
    if (root.empty() || statvfs(root.c_str(), &st) != 0) return 0;
    // f_bavail counts the blocks an unprivileged process may use, leaving out those reserved for
    // root, and its unit is f_frsize rather than f_bsize.
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

bool StorageUsable() {
    const std::string& root = engine::Application::persistentDataPath();
    std::error_code ec;
    return !root.empty() && fs::is_directory(root, ec) && access(root.c_str(), W_OK) == 0;
}

}  // namespace

HostActivity::~HostActivity() = default;

// A linear search; nullopt means an unknown method, while an empty view is a known method without
// arguments.
std::optional<std::string_view> HostActivity::Signature(std::string_view method) {
    for (const MethodSignature& m : kMethods)
        if (m.name == method) return m.args;
    return std::nullopt;
}

// Goes through Call rather than straight to Answer, so it is checked and recorded like any other
// method. An answer that is not text comes back as "".
std::string HostActivity::CallPlatformFunc(const std::string& funcName, const std::string& data,
                                           const std::string& callbackName) {
    return AsString(Call("CallPlatformFunc", {funcName, data, callbackName}));
}

// The check comes before Answer, so a call with wrong arguments throws before RecordingHost could
// log it or use up a queued answer.
HostValue HostActivity::Call(std::string_view method, std::vector<HostValue> args) {
    CheckArguments(method, args);
    return Answer(method, args);
}

HostValue HostActivity::Answer(std::string_view method, const std::vector<HostValue>& args) {
    // A missing argument or one of another kind reads as "", so the branches below need no bounds
    // checks of their own.
    auto text = [&](std::size_t i) { return i < args.size() ? AsString(args[i]) : std::string(); };
    // What a phone without any platform service of the game installed answers.
    if (method == "CallPlatformFunc") {
        const std::string key = text(0);
        if (key == "getChannelId") return facts.channelId;
        // The game's own exit: the phone's shell closes the game, which hears it as "QuitGame".
        if (key == "exit_game") {
            // The message is only posted, so this call returns to the game before "QuitGame" is
            // delivered.
            SendToGameMain("QuitGame", "");
            return std::string();
        }
        if (key == "pre_loading" && facts.privacyAccepted) {
            // The privacy terms show once, over the first loading screen.
            bool first = false;
            {
                std::lock_guard<std::mutex> lock(stateMutex_);
                // Reading and setting the flag under one lock lets just one of several concurrent
                // callers see `first`. The message is sent after the lock is released, so the lock
                // is not held across the player's Post.
                first = !privacyShown_;
                privacyShown_ = true;
            }
            if (first) SendToGameMain("PrivacyConfirm", "true");
        }
        return std::string();
    }
    if (method == "readBytesFromAssets") return ReadPackageAsset(text(0));
    if (method == "GetBundleID") return engine::Application::identifier();
    if (method == "getPkgName") return engine::Application::identifier();
    // Device facts agree with what the engine reports of the device.
    if (method == "getNumberOfCPUCores") return std::int64_t{engine::SystemInfo::Current().processorCount};
    // The engine's figure is in MHz: 2400 becomes 2400000 kHz. The widening comes before the
    // multiplication.
    if (method == "getCPUMaxFreqKHz") return std::int64_t{engine::SystemInfo::Current().processorFrequency} * 1000;
    if (method == "getOsType") return facts.deviceId;
    if (method == "getOAId") return facts.advertisingId;
    if (method == "getDeviceModel") return facts.deviceModel;
    if (method == "getManufacturer") return facts.manufacturer;
    if (method == "getMacAddress") return facts.macAddress;
    if (method == "getSdkVersion") return facts.sdkVersion;
    if (method == "getAndroidVersion") return facts.androidVersion;
    if (method == "GetBatteryLevel") return std::int64_t{facts.batteryLevel};
    if (method == "copyToClipBoard") {
        std::lock_guard<std::mutex> lock(stateMutex_);
        clipboard_ = text(0);
        return {};
    }
    if (method == "getTextFormClipBoard") {
        std::lock_guard<std::mutex> lock(stateMutex_);
        return clipboard_;
    }
    // The process's own heap stands for the phone's native heap.
    if (method == "getNativeHeapSize" || method == "getNativeHeapAllocateSize" || method == "getNativeHeapFreeSize") {
        // glibc keeps large blocks in separate mappings (hblkhd), outside the arena figures, so
        // they are added to both size and allocated. With arena 1000, of which 700 are used and
        // 300 free, plus 500 mapped, the size is 1500, allocated 1200 and free 300, and the last
        // two add up to the first.
        const struct mallinfo2 mi = mallinfo2();
        if (method == "getNativeHeapSize") return static_cast<std::int64_t>(mi.arena + mi.hblkhd);
        if (method == "getNativeHeapAllocateSize") return static_cast<std::int64_t>(mi.uordblks + mi.hblkhd);
        return static_cast<std::int64_t>(mi.fordblks);
    }
    if (method == "getVailMemory") return AvailableMemory();
    if (method == "getSDCardAvailaleSize") return FreeStorage();
    if (method == "checkSDCardUsable") return StorageUsable();
    if (method == "getSdcardRootPath") return engine::Application::persistentDataPath();
    if (method == "getScreenWidth" || method == "getScreenMetricsWidth")
        return static_cast<double>(engine::Screen::width());
    if (method == "getScreenHeight" || method == "getScreenMetricsHeight")
        return static_cast<double>(engine::Screen::height());
    if (method == "clearCache") return ClearFolder(text(0));
    // The picker answers a frame later with the name of the picture it stored.
    if (method == "openPhotoLibrary" || method == "openCamera") {
        // The picture is stored during this call, as the argument is evaluated before the message
        // is posted; the file is therefore in place when the game hears its name. An empty name
        // tells it nothing was picked.
        SendToGameMain("ImagePicker_OnPickFinish",
                       StorePickedPhoto(facts.samplePhoto,
                                        method == "openCamera" ? facts.cameraPhotoName : facts.pickedPhotoName));
        return {};
    }
    // Like `text`: a missing argument counts as zero.
    auto number = [&](std::size_t i) { return i < args.size() ? AsInt(args[i]) : 0; };
    auto real = [&](std::size_t i) { return i < args.size() ? AsDouble(args[i]) : 0.0; };
    if (method == "resizeJpegImage") return ResizeJpeg(text(0), text(1), number(2), number(3), number(4));
    // The four share one branch so that both flags are read and changed under the same lock.
    if (method == "startUpdatingLocation" || method == "stopUpdatingLocation" || method == "isPendingUpdate" ||
        method == "setPendingUpdate") {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (method == "startUpdatingLocation") {
            locating_ = true;
            locationPending_ = true;  // the receiver has a fix at once
        } else if (method == "stopUpdatingLocation") {
            locating_ = false;
        } else if (method == "setPendingUpdate") {
            locationPending_ = !args.empty() && AsBool(args[0]);
        } else {
            // Both flags are needed: stopping leaves locationPending_ as it was, yet the answer is
            // false until the next start.
            return locating_ && locationPending_;
        }
        return {};
    }
    if (method == "getLatitude") return facts.latitude;
    if (method == "getLongitude") return facts.longitude;
    if (method == "calcGPSDistance") return GpsDistance(real(0), real(1), real(2), real(3));
    // The account service answers a login a frame later.
    if (method == "OpenLogin" || method == "OpenYYBLogin") {
        SendToGameMain("LoginResult", facts.loginResult);
        return {};
    }
    // Headless there is nothing to show, open, vibrate, pay or restart: these are accepted.
    if (Signature(method)) return {};
    engine::Debug::LogWarning("HostActivity: no method '" + std::string(method) + "'");
    return {};
}

// Delivery is deferred: the caller gets control back first, and a message is dropped with a
// warning when there is no player, no target or no receiver.
void HostActivity::SendToGameMain(std::string method, std::string arg) {
    engine::Player* player = engine::Player::Current();
    if (!player) {
        engine::Debug::LogWarning("HostActivity: no player; message '" + method + "' to GameMain dropped");
        return;
    }
    // The strings are moved into the task because it outlives this call. It does not capture the
    // host, so the host may be replaced before the task runs.
    player->Post([method = std::move(method), arg = std::move(arg)] {
        // Looked up when the task runs, not when it is posted, so the message reaches the object
        // that exists at that moment.
        engine::SceneObject* target = engine::SceneObject::Find(kGameMainObject);
        if (!target) {
            engine::Debug::LogWarning("HostActivity: no active object \"GameMain\" for message '" + method + "'");
            return;
        }
        if (!target->SendMessage(method, arg))
            engine::Debug::LogWarning("HostActivity: message '" + method + "' has no receiver on \"GameMain\"");
    });
}

// No conversion: a number or boolean gives "", not its digits.
std::string HostActivity::AsString(const HostValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// A boolean counts as 1 or 0, but a floating-point value is not rounded and gives 0.
std::int64_t HostActivity::AsInt(const HostValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

// Integers are widened; a boolean gives 0.0, unlike in AsInt.
double HostActivity::AsDouble(const HostValue& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return 0.0;
}

bool HostActivity::AsBool(const HostValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
    return false;
}

// ---- RecordingHost ----

std::vector<HostCall> RecordingHost::calls() const {
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // calling.
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<HostCall> RecordingHost::CallsTo(std::string_view method) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HostCall> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

void RecordingHost::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// Used once, by the next call to the method that does not fail; several for one method are given
// out in the order they were queued.
void RecordingHost::QueueAnswer(std::string method, HostValue value) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back({std::move(method), std::move(value)});
}

// Used once like a queued value and kept in a separate list, so one call can take one of each: the
// message is sent and the value returned.
void RecordingHost::QueueMessageAnswer(std::string method, std::string message, std::string arg) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({std::move(method), std::move(message), std::move(arg)});
}

// Answer reads a failure without taking it off the list, so every later call to that method throws
// too, with the message registered first.
void RecordingHost::Fail(std::string method, std::string message) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back({std::move(method), std::move(message)});
}

HostValue RecordingHost::Answer(std::string_view method, const std::vector<HostValue>& args) {
    // The outcome is picked under the lock and carried out after it, so neither the throw nor the
    // sending happens while the mutex is held.
    std::optional<HostValue> value;
    std::optional<QueuedMessage> message;
    std::optional<std::string> failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Logged before anything else is decided, so failing calls appear in the log as well.
        calls_.push_back({std::string(method), args});
        auto f = std::find_if(failures_.begin(), failures_.end(), [&](const auto& q) { return q.method == method; });
        if (f != failures_.end()) failure = f->message;
        auto a = std::find_if(answers_.begin(), answers_.end(), [&](const auto& q) { return q.method == method; });
        // A failing call uses up nothing: queued values and messages for the method stay in place.
        if (!failure && a != answers_.end()) {
            value = std::move(a->value);
            answers_.erase(a);
        }
        auto m = std::find_if(messages_.begin(), messages_.end(), [&](const auto& q) { return q.method == method; });
        if (!failure && m != messages_.end()) {
            message = std::move(*m);
            messages_.erase(m);
        }
    }
    if (failure) throw HostError(*failure);
    // A queued message stands for what the phone reports of this call, in place of the default.
    if (message) SendToGameMain(std::move(message->message), std::move(message->arg));
    if (value) return std::move(*value);
    // Without a queued value the call returns nothing and the default is skipped. A message queued
    // for OpenLogin thus replaces the usual "LoginResult" instead of arriving beside it.
    if (message) return {};
    return HostActivity::Answer(method, args);
}

// ---- the current host ----

std::shared_ptr<HostActivity> Host() {
    // Made on first use, under the lock, so concurrent first callers get the same host. The
    // returned pointer shares ownership, so a caller can finish with its host even if SetHost
    // swaps it meanwhile.
    std::lock_guard<std::mutex> lock(gHostMutex);
    if (!gHost) gHost = std::make_shared<HostActivity>();
    return gHost;
}

// Passing null drops the current host, and the next Host() makes a fresh default one.
void SetHost(std::shared_ptr<HostActivity> host) {
    std::lock_guard<std::mutex> lock(gHostMutex);
    gHost = std::move(host);
}

}  // namespace platform
