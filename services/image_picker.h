#pragma once
// Photos through the host activity: the photo library and the camera answer later with the name
// of the picture they stored in the temporary cache folder ("ImagePicker_OnPickFinish"), JPEG
// pictures are shrunk by the host, and image files become textures.
//
// Pictures come from outside: they are decoded only within the image decoder's limits, and a
// local file is read from disk (never requested as a "file://" address). Names given to the
// resize are joined to the cache folder as given (no separator added) and must not climb out of
// it: "..", "." and empty segments, backslashes and drive letters are refused.
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "engine/task.h"
#include "foundation/singleton.h"

namespace UILib {
class RawImage;
}

class ImagePicker : public Singleton<ImagePicker> {
public:
    // Longest image file read or downloaded.
    static constexpr std::uint64_t kMaxImageBytes = 64ull * 1024 * 1024;

    // Lua functions receiving pick and resize results; kept after use, replaced by the next store.
    engine::lua::LuaFunction mCallback;
    engine::lua::LuaFunction mResizeCallback;

    void Free() {}
    bool OpenPhotoLibrary(engine::lua::LuaFunction callback);
    bool OpenCamera(engine::lua::LuaFunction callback);
    // Results from the host's messages (or from Lua): the callback gets (true, name), or
    // (false, "") for an empty name.
    void OnPickFinish(const std::string& fileName);
    void OnResizeImageFinish(const std::string& fileName);

    bool ResizeJpegImage(const std::string& srcName, const std::string& destName, int width, int height, int quality);
    // Asks the host for nothing: false.
    bool ResizeJpegImageBase64(const std::string& base64, const std::string& destName, int width, int height,
                               int quality);
    // Only stores the callback for OnResizeImageFinish; asks the host for nothing.
    void ResizeJpegImageAsync(const std::string& srcName, const std::string& destName, int width, int height,
                              int quality, engine::lua::LuaFunction callback);

    // A new RGBA texture of the image's size; null (logged) when the file is missing, too long,
    // not a PNG or JPEG, damaged or beyond the decoder's limits.
    static std::shared_ptr<engine::Texture2D> ReadFileByPath(const std::string& path);
    // Fetches `location` in a task on the main-loop component: a "file://" location is read from
    // disk, anything else is requested over the web. On success the widget (when given) shows
    // the picture and the callback (when given) is called without arguments, then released.
    void ReadFileByWWW(const std::string& location, UILib::RawImage* widget, engine::lua::LuaFunction callback);

    static std::string getTempPath();

private:
    static engine::Task Fetch(std::string location, engine::Ref<UILib::RawImage> widget,
                              engine::lua::LuaFunction callback);
    void Finish(engine::lua::LuaFunction& callback, const std::string& fileName, const char* what,
                const char* failed);
};
