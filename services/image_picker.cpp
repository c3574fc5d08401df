/*
 * Brings pictures in from the host's photo library and camera, from local files and from the web.
 * A pick only stores a Lua function and asks the host; the answer arrives later through
 * OnPickFinish, and Finish passes it to the stored function. ReadFileByPath and the task behind
 * ReadFileByWWW share ReadImageFile and DecodeImage, which return nothing on failure and leave the
 * reason in `why` for the log. The library and the camera share mCallback, so the function stored
 * last gets whichever answer comes next.
 */
#include "services/image_picker.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/util.h"
#include "engine/application.h"
#include "engine/image_decode.h"
#include "engine/lua/lua.h"
#include "engine/safe_path.h"
#include "engine/web/web_request.h"
#include "foundation/guard.h"
#include "foundation/log_redact.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "ui/ui_image.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileScheme = "file://";

// The bytes of a local image file, or nullopt with the reason.
std::optional<std::vector<std::uint8_t>> ReadImageFile(const std::string& path, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = "no such file";
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    // The length is tested before a byte is read, so an oversized file costs no memory. The limit
    // is 64 * 1024 * 1024 = 67108864 bytes, and a file of exactly that length passes. ec comes
    // first because size means nothing when file_size failed.
    if (ec || size > ImagePicker::kMaxImageBytes) {
        why = ec ? ec.message() : "file of " + std::to_string(size) + " bytes is too long for an image";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that did not open yields an empty vector above; this test tells it apart from an
    // empty file, which passes and is left to the decoder.
    if (!in.is_open() || in.bad()) {
        why = "cannot read the file";
        return std::nullopt;
    }
    return bytes;
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::shared_ptr<engine::Texture2D> DecodeImage(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                               std::string& why) {
    return engine::ImageDecoder::Decode(name, bytes, engine::TextureFormat::RGBA32, false, &why);
}

}  // namespace

// The function is stored before the host is asked, so an answer that comes during the call already
// finds it. True means only that the request was made; the host's reply is not looked at.
bool ImagePicker::OpenPhotoLibrary(engine::lua::LuaFunction callback) {
    QLog::Log(">>>>>>>>>>>>> OpenPhotoLibrary");
    mCallback = std::move(callback);
    platform::Host()->Call("openPhotoLibrary", {});
    return true;
}

bool ImagePicker::OpenCamera(engine::lua::LuaFunction callback) {
    QLog::Log(">>>>>>>>>>>>> OpenCamera");
    mCallback = std::move(callback);
    platform::Host()->Call("openCamera", {});
    return true;
}

// Common end of pick and resize results. With no live function stored it logs `failed` and stops;
// otherwise an empty name is passed with false and any other name with true. The member is not
// cleared, so a second result calls the same function again.
void ImagePicker::Finish(engine::lua::LuaFunction& callback, const std::string& fileName, const char* what,
                         const char* failed) {
    QLog::Log(">>>>>>>>>>>>> {0} -> {1}", what, fileName);
    if (!callback.IsAlive()) {
        QLog::Log(failed);
        return;
    }
    const engine::lua::LuaFunction keep = callback;  // the callback may store another one
    if (fileName.empty()) {
        QLog::Log(">>>> file_name is nil");
        GuardCall([&] { keep(false, fileName); }, "ImagePicker {0} callback failed: {1}", what);
    } else {
        QLog::Log(">>>> file_name is not nil");
        GuardCall([&] { keep(true, fileName); }, "ImagePicker {0} callback failed: {1}", what);
    }
}

void ImagePicker::OnPickFinish(const std::string& fileName) {
    Finish(mCallback, fileName, "OnPickFinish", ">>>>on pickfinish failed...");
}

void ImagePicker::OnResizeImageFinish(const std::string& fileName) {
    Finish(mResizeCallback, fileName, "OnResizeImageFinish", ">>>>on OnResizeImageFinish failed...");
}

// Both names are checked before either path is built, so one bad name keeps the host from being
// called: "a.jpg" with "../b.jpg" returns false.
bool ImagePicker::ResizeJpegImage(const std::string& srcName, const std::string& destName, int width, int height,
                                  int quality) {
    for (const std::string* name : {&srcName, &destName}) {
        const engine::SafePath::Problem p = engine::SafePath::Check(*name);
        if (p != engine::SafePath::Problem::None) {
            QLog::LogWarning("ResizeJpegImage-- refused the name {0}: {1}", *name, engine::SafePath::Describe(p));
            return false;
        }
    }
    const std::string src = getTempPath() + srcName;
    const std::string dest = getTempPath() + destName;
    QLog::Log("ResizeJpegImage-- src_file_path = {0}", src);
    QLog::Log("ResizeJpegImage-- dest_file_path = {0}", dest);
    return platform::HostActivity::AsBool(platform::Host()->Call(
        "resizeJpegImage", {src, dest, std::int64_t{width}, std::int64_t{height}, std::int64_t{quality}}));
}

bool ImagePicker::ResizeJpegImageBase64(const std::string&, const std::string&, int, int, int) { return false; }

void ImagePicker::ResizeJpegImageAsync(const std::string&, const std::string&, int, int, int,
                                       engine::lua::LuaFunction callback) {
    mResizeCallback = std::move(callback);
}

// A path that does not exist returns null without a log line; later failures are logged with the
// reason from the step that stopped, reading or decoding.
std::shared_ptr<engine::Texture2D> ImagePicker::ReadFileByPath(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return nullptr;
    std::string why;
    std::optional<std::vector<std::uint8_t>> bytes = ReadImageFile(path, why);
    std::shared_ptr<engine::Texture2D> texture;
    if (bytes) texture = DecodeImage(FileNameOf(path), *bytes, why);
    if (!texture) QLog::LogWarning("ReadFileByPath: {0} gives no picture: {1}", path, why);
    return texture;
}

void ImagePicker::ReadFileByWWW(const std::string& location, UILib::RawImage* widget,
                                engine::lua::LuaFunction callback) {
    // The task can outlive this call, so the widget goes in as a Ref that is looked up again at
    // the end, not as a bare pointer. If no task starts, neither widget nor callback is touched.
    if (!Util::StartCoroutine(Fetch(location, engine::Ref<UILib::RawImage>(widget), std::move(callback))))
        QLog::LogError("ReadFileByWWW: no main-loop component, {0} not fetched", RedactUrl(location));
}

engine::Task ImagePicker::Fetch(std::string location, engine::Ref<UILib::RawImage> widget,
                                engine::lua::LuaFunction callback) {
    std::string why;
    std::shared_ptr<engine::Texture2D> texture;
    if (location.rfind(kFileScheme, 0) == 0) {
        // Only the 7 characters of the scheme are cut and nothing is decoded: a "%20" in the rest
        // stays as it is.
        const std::string path = location.substr(kFileScheme.size());
        if (auto bytes = ReadImageFile(path, why)) texture = DecodeImage(FileNameOf(path), *bytes, why);
    } else {
        engine::WebRequest request = engine::WebRequest::Get(location);
        request.SetMaxBodyBytes(kMaxImageBytes);
        co_await request.SendWebRequest();
        // The query is cut off before the name is taken: "a/pic.png?v=2" is decoded under the name
        // "pic.png".
        if (request.result() != engine::WebResult::Success)
            why = request.error();
        else
            texture = DecodeImage(FileNameOf(location.substr(0, location.find('?'))),
                                  std::vector<std::uint8_t>(request.data().begin(), request.data().end()), why);
    }
    // On failure the widget keeps what it shows and the callback is not called.
    if (!texture) {
        QLog::Log("DownLoadFile error : {0} url : {1}", why, RedactUrl(location));
        co_return;
    }
    if (UILib::RawImage* w = widget.Get()) w->SetTexture(texture);
    if (callback.IsAlive()) {
        GuardCall([&] { callback(); }, "ReadFileByWWW callback failed: {0}");
        callback.Dispose();
    }
}

std::string ImagePicker::getTempPath() { return engine::Application::temporaryCachePath(); }
