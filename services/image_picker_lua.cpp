/*
 * Exposes ImagePicker to Lua as a class whose instance scripts get from GetInstance. Most entries
 * bind the member function directly; lambdas adapt the static functions, the moved callback
 * argument and the two callback properties.
 */
#include <string>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "services/image_picker.h"
#include "services/services_lua.h"
#include "ui/ui_image.h"

// Has to stand before the binding code below, because a specialization must be declared before its
// first use.
template <>
struct LuaSingletonHandle<ImagePicker> : std::true_type {};

void BindImagePickerLua(lua_State* L) {
    using P = ImagePicker;
    using engine::lua::LuaFunction;
    // ReadFileByPath and getTempPath are static in C++; their lambdas take an instance and ignore
    // it, so that Lua calls them like the other methods. Assigning mCallback or mResizeCallback
    // replaces the function that the next result goes to.
    engine::lua::ClassBuilder<P>(L, "ImagePicker")
        .StaticFunction("GetInstance", [] { return P::GetInstance(); })
        .Method("Free", &P::Free)
        .Method("OpenPhotoLibrary", &P::OpenPhotoLibrary)
        .Method("OpenCamera", &P::OpenCamera)
        .Method("OnPickFinish", &P::OnPickFinish)
        .Method("OnResizeImageFinish", &P::OnResizeImageFinish)
        .Method("ResizeJpegImage", &P::ResizeJpegImage)
        .Method("ResizeJpegImageBase64", &P::ResizeJpegImageBase64)
        .Method("ResizeJpegImageAsync", &P::ResizeJpegImageAsync)
        .Method("ReadFileByPath", [](P&, const std::string& path) { return P::ReadFileByPath(path); })
        .Method("ReadFileByWWW", [](P& p, const std::string& location, UILib::RawImage* widget, LuaFunction callback) {
            p.ReadFileByWWW(location, widget, std::move(callback));
        })
        .Method("getTempPath", [](P&) { return P::getTempPath(); })
        .Property("mCallback", [](P& p) { return p.mCallback; }, [](P& p, LuaFunction f) { p.mCallback = std::move(f); })
        .Property("mResizeCallback", [](P& p) { return p.mResizeCallback; },
                  [](P& p, LuaFunction f) { p.mResizeCallback = std::move(f); });
}
