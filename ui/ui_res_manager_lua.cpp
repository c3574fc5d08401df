/*
 * Exposes the UI asset service and its resource users to Lua. A script's call has its user
 * argument read by the Stack specialization for LuaUser, its integer priority limited by Priority
 * and its function wrapped by LuaAnswer, and then goes on to the C++ method of the same purpose.
 * The service receives the user as a raw pointer, so the wrapped answer also carries a shared
 * reference that keeps the user alive while the request is pending. BindUIResManagerLua has to
 * register the user base class before the class that names it as its base.
 */
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/lua/lua.h"
#include "resources/asset_pri.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_image.h"
#include "ui/ui_lua.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text.h"

namespace {

// A resource user handed over by a script: the service itself, or any bound user (a script's
// UIResourceUser, a view). A shared user is kept alive until its answer has arrived.
struct LuaUser {
    // This is what the service is called with; when keep is set, both refer to the same object.
    UI::IUIResourceUser* p = nullptr;
    // Empty when the user is the service itself, which is passed around as a raw pointer and has
    // no shared owner to hold.
    std::shared_ptr<UI::IUIResourceUser> keep;
};

// Limits a script's number to the range from 0 to DownloadPRI_Max before the cast, so -5 becomes 0
// and a number above the maximum becomes the maximum. Without it the cast could give a priority
// beyond the last one.
AssetPRI Priority(int value) {
    return static_cast<AssetPRI>(std::clamp(value, 0, ToInt(AssetPRI::DownloadPRI_Max)));
}

// Lua's answer: called while the function is valid; the service does not release it.
template <class T>
UI::UIResManager::AssetRequestCallback<T> LuaAnswer(engine::lua::LuaFunction fn, std::shared_ptr<UI::IUIResourceUser> keep) {
    // The body does not read keep; capturing it is its whole purpose. The reference goes away with
    // the last copy of this callback, so the user outlives a pending request even when the script
    // has dropped it.
    return [fn = std::move(fn), keep = std::move(keep)](bool ok, std::shared_ptr<T> asset) {
        // The answer may come many frames after the request, and a function that has died
        // meanwhile is passed over without a call.
        if (!fn.IsAlive()) return;
        try {
            // On failure the asset is null and the script receives false with it. An exception
            // stops here because the caller is the service, which may have other waiters of the
            // same load to answer.
            fn(ok, asset);
        } catch (const std::exception&) {
            // The Lua host has reported the script's error.
        }
    };
}

}  // namespace

namespace engine::lua {
// Lets a bound function simply declare a LuaUser parameter: the argument is checked and converted
// before the function's body runs.
template <>
struct Stack<LuaUser> {
    static constexpr const char* kLuaTypeName = "UIResourceUser";
    static LuaUser Check(lua_State* L, int idx) {
        // The service is tried first, as it is bound by raw pointer and would not be found as a
        // shared user.
        if (Stack<UI::UIResManager*>::Is(L, idx)) return {Stack<UI::UIResManager*>::Check(L, idx), nullptr};
        // Any other kind of value ends the call with a Lua type error, so the lambdas below run
        // with a user that passed one of the two tests.
        if (!Stack<std::shared_ptr<UI::IUIResourceUser>>::Is(L, idx)) detail::ThrowTypeError(L, idx, "IUIResourceUser");
        std::shared_ptr<UI::IUIResourceUser> shared = Stack<std::shared_ptr<UI::IUIResourceUser>>::Check(L, idx);
        return {shared.get(), shared};
    }
    // Accepts the same two forms as Check; a form added to one has to be added to the other.
    static bool Is(lua_State* L, int idx) {
        return Stack<UI::UIResManager*>::Is(L, idx) || Stack<std::shared_ptr<UI::IUIResourceUser>>::Is(L, idx);
    }
};
}  // namespace engine::lua

// Call once the Lua state exists and before a script uses one of these types. Methods that need
// argument conversion are bound through lambdas, the others directly.
void BindUIResManagerLua(lua_State* L) {
    using engine::lua::LuaFunction;
    using UI::IUIResourceUser;
    using UI::UIResManager;
    // Comes first because the next builder names this class as its base.
    engine::lua::ClassBuilder<IUIResourceUser>(L, "UI.IUIResourceUser")
        .Property("ResourceUserIdentifier", [](IUIResourceUser& u) { return u.ResourceUserIdentifier(); });
    engine::lua::ClassBuilder<UI::UIResourceUser, IUIResourceUser>(L, "UI.UIResourceUser")
        .Property("ResourceUserIdentifier", [](UI::UIResourceUser& u) { return u.ResourceUserIdentifier(); });

    // Instance and instanceDestroyed are read again at each access, so a script sees the current
    // state. The two font lists are handed out as copies: changing one in Lua does not reach the
    // service, and a script adds a font through RegisterRequireDynamicFont.
    engine::lua::ClassBuilder<UIResManager, engine::Component>(L, "UI.UIResManager")
        .StaticProperty("Instance", [] { return UIResManager::Instance(); })
        .StaticProperty("instanceDestroyed", [] { return UIResManager::instanceDestroyed; })
        .StaticProperty("PreloadDynamicFontNames",
                        [] { return std::vector<std::string>(std::begin(UIResManager::PreloadDynamicFontNames),
                                                             std::end(UIResManager::PreloadDynamicFontNames)); })
        .StaticProperty("AdditionDynamicFonts", [] { return UIResManager::AdditionDynamicFonts; })
        .StaticFunction("RegisterRequireDynamicFont", &UIResManager::RegisterRequireDynamicFont)
        .StaticFunction("CreateUIResourceUser",
                        [](std::optional<std::string> identifier) {
                            // A missing identifier is accepted here, and CreateUIResourceUser is
                            // left to judge the replacement.
                            return UIResManager::CreateUIResourceUser(identifier.value_or(""));
                        })
        .StaticFunction("GetUIPrefabABPath",
                        [](const std::string& d, const std::string& n) { return UIResManager::GetUIPrefabABPath(d, n); })
        .StaticFunction("GetUIAtlasABPath", [](const std::string& n) { return UIResManager::GetUIAtlasABPath(n); })
        .StaticFunction("GetUITextureABPath",
                        [](const std::string& d, const std::string& n) { return UIResManager::GetUITextureABPath(d, n); })
        .StaticFunction("GetStaticFontABPath", [](const std::string& n) { return UIResManager::GetStaticFontABPath(n); })
        .StaticFunction("GetDynamicsFontABPath", [](const std::string& n) { return UIResManager::GetDynamicsFontABPath(n); })
        .Property("ResourceUserIdentifier", [](UIResManager& m) { return m.ResourceUserIdentifier(); })
        .Method("Init", &UIResManager::Init)
        .Method("RequestUIPrefab",
                [](UIResManager& m, LuaUser u, const std::string& path, LuaFunction fn, int priority) {
                    // The raw pointer goes to the service and the shared reference into the
                    // answer. The other Request bindings follow the same pattern and differ in the
                    // asset type their answer is made for.
                    m.RequestUIPrefab(u.p, path, LuaAnswer<engine::GameObjectTemplate>(std::move(fn), u.keep), Priority(priority));
                })
        .Method("RequestUIAtlasHolder",
                [](UIResManager& m, LuaUser u, const std::string& atlas, LuaFunction fn, int priority) {
                    m.RequestUIAtlasHolder(u.p, atlas, LuaAnswer<UIAtlasHolder>(std::move(fn), u.keep), Priority(priority));
                })
        .Method("RequestSprite",
                [](UIResManager& m, LuaUser u, const std::string& atlas, const std::string& sprite, LuaFunction fn, int priority) {
                    m.RequestSprite(u.p, atlas, sprite, LuaAnswer<engine::Sprite>(std::move(fn), u.keep), Priority(priority));
                })
        .Method("RequestTexture",
                [](UIResManager& m, LuaUser u, const std::string& dir, const std::string& name, LuaFunction fn, int priority) {
                    m.RequestTexture(u.p, dir, name, LuaAnswer<engine::Texture2D>(std::move(fn), u.keep), Priority(priority));
                })
        .Method("RequestStaticFont",
                [](UIResManager& m, LuaUser u, const std::string& font, LuaFunction fn, int priority) {
                    m.RequestStaticFont(u.p, font, LuaAnswer<engine::Font>(std::move(fn), u.keep), Priority(priority));
                })
        .Method("RequestDynamicFont",
                [](UIResManager& m, LuaUser u, const std::string& font, LuaFunction fn, int priority) {
                    m.RequestDynamicFont(u.p, font, LuaAnswer<engine::Font>(std::move(fn), u.keep), Priority(priority));
                })
        .Method("RequestAB",
                [](UIResManager& m, LuaUser u, const std::string& path, LuaFunction fn, int priority) {
                    m.RequestAB(u.p, path, LuaAnswer<engine::AssetBundle>(std::move(fn), u.keep), Priority(priority));
                })
        .Method("ReturnAllRequestedAssets", [](UIResManager& m, LuaUser u) { m.ReturnAllRequestedAssets(u.p); })
        .Method("GetDynamicsFont", &UIResManager::GetDynamicsFont)
        .Method("PreLoad", &UIResManager::PreLoad)
        .Method("IsPreloadComplete", &UIResManager::IsPreloadComplete)
        .Method("PreloadAfterLuaLoaded", &UIResManager::PreloadAfterLuaLoaded)
        .Method("IsPreloadAfterLuaLoadedComplete", &UIResManager::IsPreloadAfterLuaLoadedComplete)
        .Method("PreloadAdditionDynamicFonts", &UIResManager::PreloadAdditionDynamicFonts)
        .Method("IsAdditionDynamicFontsPreloaded", &UIResManager::IsAdditionDynamicFontsPreloaded)
        .Method("BatchEnsureFileList",
                [](UIResManager& m, std::vector<std::string> files, int priority, LuaFunction onStart, LuaFunction onError,
                   LuaFunction onComplete) {
                    // This call takes no resource user, and its priority is a plain number that
                    // does not go through Priority. Each of the three functions is copied into its
                    // own callback and tested again when that callback runs.
                    m.BatchEnsureFileList(
                        files, priority,
                        [onStart](std::int32_t total, const std::vector<std::string>& toDownload) {
                            if (onStart.IsAlive()) onStart(total, toDownload);
                        },
                        [onError](const std::string& path, DownloadResult result) {
                            // The script gets the download result as its integer value.
                            if (onError.IsAlive()) onError(path, static_cast<int>(result));
                        },
                        [onComplete](const std::vector<std::string>* all, const std::vector<std::string>* none) {
                            if (!onComplete.IsAlive()) return;
                            // Either list may arrive as a null pointer; the script then gets an
                            // empty table, so it can loop over both without a test.
                            onComplete(all ? *all : std::vector<std::string>{}, none ? *none : std::vector<std::string>{});
                        });
                })
        .Method("SetSprite",
                [](UIResManager& m, LuaUser u, UILib::Image* image, const std::string& atlas, const std::string& sprite,
                   LuaFunction fn) { m.SetSprite(u.p, image, atlas, sprite, std::move(fn)); })
        .Method("SetTexture",
                [](UIResManager& m, LuaUser u, UILib::RawImage* raw, const std::string& dir, const std::string& name,
                   LuaFunction fn) { m.SetTexture(u.p, raw, dir, name, std::move(fn)); })
        .Method("SetStaticFont",
                [](UIResManager& m, LuaUser u, UILib::Text* text, const std::string& name, LuaFunction fn) {
                    // The setters take the Lua function as it is, without LuaAnswer, because it is
                    // called with the widget and not with a success flag and an asset.
                    m.SetStaticFont(u.p, text, name, std::move(fn));
                })
        .Method("SetDynamicsFont",
                [](UIResManager& m, LuaUser u, UILib::Text* text, const std::string& name, LuaFunction fn) {
                    m.SetDynamicsFont(u.p, text, name, std::move(fn));
                });
}
