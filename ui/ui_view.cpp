/*
 * Takes a screen from its Lua table to a scene object and back. LoadPrefab reaches TakeObject
 * directly when the path is empty, otherwise through OnPrefabLoaded once the asset service
 * answers; TakeObject then fills the table, asks for the named assets and reports to the UI
 * manager. Requests are made in the view's own name, so one ReturnAllRequestedAssets covers them.
 * Once closed_ is set it stays set: new requests are dropped and late answers are given back.
 */
#include "ui/ui_view.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/graphic_raycaster.h"
#include "engine/lua/lua.h"
#include "engine/rect_transform.h"
#include "engine/text.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/asset_pri.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_view_components.h"

namespace UI {

using engine::lua::LuaFunction;
using engine::lua::LuaTable;
using engine::lua::LuaValue;

namespace {

// An empty text passes, which matters for assetPath: LoadPrefab reads "" as a view without a
// template. A missing key or a value of another kind throws.
std::string RequiredText(const LuaTable& t, const char* key) {
    const LuaValue v = t.Get(key);
    if (const std::string* s = v.AsStringPtr()) return *s;
    throw std::invalid_argument(std::string("UIView: the view table needs the text \"") + key + "\"");
}

// Text is compared in lower case, so "TRUE" gives true, while "yes" or "1" throws instead of
// counting as false. A number ends at the last throw.
bool ReadIsRoot(const LuaTable& t) {
    const LuaValue v = t.Get("isRootUI");
    if (v.type() == LuaValue::Type::Boolean) return v.AsBool();
    if (const std::string* s = v.AsStringPtr()) {
        std::string lower = *s;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower == "true") return true;
        if (lower == "false") return false;
        throw std::invalid_argument("UIView: \"isRootUI\" " + *s + " does not read as a boolean");
    }
    throw std::invalid_argument("UIView: the view table needs \"isRootUI\" (a boolean)");
}

template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string(what) + ": " + e.what());
    }
}

}  // namespace

// One list serves all views. As a function-local static it is built on first use, so filling it
// doesn't depend on the order in which globals are initialised.
std::vector<UIView::CloseStep>& UIView::CloseSteps() {
    static std::vector<CloseStep> steps;
    return steps;
}

std::shared_ptr<UIView> UIView::Create(LuaTable luaData) { return std::make_shared<UIView>(std::move(luaData)); }

// The handle is moved into luaData last because the reads before it still need it. An
// "autoBindFields" that isn't a table is passed over without a message.
UIView::UIView(LuaTable table) {
    if (!table.IsAlive()) throw std::invalid_argument("UIView: a view needs its Lua table");
    assetPath = RequiredText(table, "assetPath");
    uiName = RequiredText(table, "uiName");
    isRootUI = ReadIsRoot(table);
    const LuaValue binds = table.Get("autoBindFields");
    if (const LuaTable* t = binds.AsTable()) autoBindFields = *t;
    luaData = std::move(table);
}

// ---- loading ----

void UIView::LoadPrefab() {
    if (closed_) {
        engine::Debug::LogWarning("UIView " + uiName + " is closed and loads nothing");
        return;
    }
    // A second open would make a second object the view cannot give back.
    if (isLoading || gameObject) {
        engine::Debug::LogWarning("UIView " + uiName + " is already open");
        return;
    }
    // Until the answer comes gameObject is still empty, so this flag alone stops a second
    // LoadPrefab from asking again.
    isLoading = true;
    if (assetPath.empty()) {
        // The made object is the view's object itself, not a template left behind in the scene.
        engine::SceneObject* go = engine::SceneObject::Create(uiName);
        go->AddComponent<engine::RectTransform>();
        isLoading = false;
        TakeObject(go);
        return;
    }
    UIResManager* res = UIResManager::Instance();
    // A missing service takes the ordinary failure path: OnPrefabLoaded clears isLoading and stops
    // for want of a template, so a later LoadPrefab can try again.
    if (res == nullptr) {
        OnPrefabLoaded(false, nullptr);
        return;
    }
    // The answer may come after the scripts let go of the view; it still has to be given back.
    std::shared_ptr<UIView> self = shared_from_this();
    loadStartTime_ = engine::Time::realtimeSinceStartup();
    res->RequestUIPrefab(
        this, assetPath,
        [self](bool ok, std::shared_ptr<engine::GameObjectTemplate> prefab) { self->OnPrefabLoaded(ok, prefab); },
        AssetPRI::DownloadPRI_UIPrefab);
}

// Success is judged by prefab alone. isLoading is cleared before the early returns, so none of
// them leaves the view stuck as loading.
void UIView::OnPrefabLoaded(bool /*isSuccess*/, const std::shared_ptr<engine::GameObjectTemplate>& prefab) {
    isLoading = false;
    if (!prefab) engine::Debug::LogWarning("UIView:OnPrefabLoaded gameObject is null");
    if (closed_) {
        // Closed before the answer: the answer pinned the template for this view once more.
        if (UIResManager* res = UIResManager::Instance()) res->ReturnAllRequestedAssets(this);
        return;
    }
    // Without its table the view has nowhere to publish an object, so none is made; the template
    // stays on the view's account until CloseUI.
    if (!prefab || !luaData.IsAlive()) return;
    engine::SceneObject* go = engine::Instantiate(prefab);
    if (go == nullptr) {
        engine::Debug::LogWarning("UIView:OnPrefabLoaded gameObject is null");
        return;
    }
    TakeObject(go);
    // From the request to the end of the scripts' "_OnLoadedUI": what opening the view cost.
    if (UIResManager::OnLoadedUIUseTime)
        UIResManager::OnLoadedUIUseTime(ResourceUserIdentifier(),
                                        static_cast<float>(engine::Time::realtimeSinceStartup() - loadStartTime_));
}

// The order counts: gameObject and the table are filled first so that scripts find them in the
// loaded call, and the template's own asset requests go out before that call. allGraphic is a
// snapshot; graphics added to the object afterwards aren't picked up here.
void UIView::TakeObject(engine::SceneObject* go) {
    InitLuaView(go);
    allGraphic.clear();
    for (engine::Graphic* g : go->GetComponentsInChildren<engine::Graphic>(true)) allGraphic.emplace_back(g);
    RestoreAssets(go);
    UIManager::Instance()->OnLoadedUI(shared_from_this());
}

void UIView::InitLuaView(engine::SceneObject* go) {
    gameObject = go;
    engine::DontDestroyOnLoad(go);
    uiViewer = go->GetComponent<UILib::UIViewer>();
    luaData.Set("uiView", LuaValue::Object(shared_from_this()));
    luaData.Set("gameObject", LuaValue::Object(go));
    if (auto* rtf = go->GetComponent<engine::RectTransform>())
        luaData.Set("rectTransform", LuaValue::Object(rtf));
    else
        luaData.Set("rectTransform", LuaValue());
}

// Fonts the engine carries need no request; the rest in the order fonts, sprites, textures,
// static fonts, each applied as its answer arrives.
void UIView::RestoreAssets(engine::SceneObject* go) {
    if (go == nullptr) return;
    for (auto* r : go->GetComponentsInChildren<UILib::DynamicFontReference>(true))
        if (r->fontName != "LegacyRuntime") SetDynamicsFont(r->text.Get(), r->fontName, {});
    for (auto* r : go->GetComponentsInChildren<UILib::SpriteReference>(true))
        SetSprite(r->image.Get(), r->atlasName, r->spriteName, {});
    for (auto* r : go->GetComponentsInChildren<UILib::TextureReference>(true))
        SetTexture(r->rawImage.Get(), r->dirName, r->textureName, {});
    // Collects the texts with a font request made above, static or dynamic, so that the final
    // check doesn't report one merely because its answer hasn't arrived.
    std::vector<const engine::Text*> fontComing;
    for (auto* r : go->GetComponentsInChildren<UILib::StaticFontReference>(true)) {
        fontComing.push_back(r->text.Get());
        SetStaticFont(r->text.Get(), r->fontName, {});
    }
    // The built-in font is never asked for: a text that names only it must have it already.
    for (auto* r : go->GetComponentsInChildren<UILib::DynamicFontReference>(true))
        if (r->fontName != "LegacyRuntime") fontComing.push_back(r->text.Get());
    WarnTextsWithoutFont(go, fontComing);
}

// A text with no font and none on its way draws nothing, silently: named once for the view, where
// the developer looks (stderr too).
void UIView::WarnTextsWithoutFont(engine::SceneObject* go, const std::vector<const engine::Text*>& fontComing) const {
    std::string names;
    int count = 0;
    for (const engine::Text* t : go->GetComponentsInChildren<engine::Text>(true)) {
        // Being listed in fontComing is enough to pass, so a font request that fails later isn't
        // reported by this check.
        if (t->font() || std::find(fontComing.begin(), fontComing.end(), t) != fontComing.end()) continue;
        // The separator precedes each name but the first: for texts "Title" and "Price" count ends
        // at 2 and names reads "Title, Price".
        if (count++ > 0) names += ", ";
        names += t->sceneObject() != nullptr ? t->sceneObject()->name() : std::string("?");
    }
    if (count > 0)
        QLog::LogAttention("UIView {0}: {1} text(s) without a font draw nothing: {2}", uiName, count, names);
}

// ---- Lua ----

void UIView::CallLuaFunc(const std::string& funcName, const std::vector<LuaValue>& args) {
    // On a closed view the empty value stands in for the entry, so the call ends in the error
    // below. A std::exception from the function itself is swallowed, and the caller gets no sign
    // of it.
    const LuaValue entry = luaData.IsAlive() ? luaData.Get(funcName) : LuaValue();
    if (const LuaFunction* f = entry.AsFunction()) {
        try {
            f->Call(args);
        } catch (const std::exception&) {
            // The Lua host has reported the script's error.
        }
        return;
    }
    engine::Debug::LogError("UIView " + uiName + " call lua function: " + funcName + " failed.");
}

// ---- root views ----

void UIView::InitRootUI(int layer, engine::Canvas* canvas, engine::GraphicRaycaster* raycaster, int extraSortingOrder) {
    uiLayer = layer;
    uiCanvas = canvas;
    graphicRaycaster = raycaster;
    extraSortingOrderNum = extraSortingOrder;
}

int UIView::GetSortingOder() const { return uiCanvas ? uiCanvas->sortingOrder() : -1; }

void UIView::OnVisible() {
    engine::Canvas* canvas = uiCanvas.Get();
    // Switched on before the loop asks for canvas(), so that the view's graphics resolve to this
    // canvas and not to the one above.
    if (canvas != nullptr) canvas->SetEnabled(true);
    if (graphicRaycaster) graphicRaycaster->SetEnabled(true);
    if (canvas == nullptr) return;
    // Only raycast targets are tested; those taken off by OnInvisible come back.
    for (const auto& ref : allGraphic) {
        engine::Graphic* g = ref.Get();
        if (g == nullptr) continue;
        engine::Canvas* on = g->canvas();
        if (g->raycastTarget)
            engine::GraphicRegistry::RegisterGraphicForCanvas(on, g);
        else
            engine::GraphicRegistry::UnregisterGraphicForCanvas(on, g);
    }
}

// With the view's canvas off its graphics fall to the canvas above (the layer's), whose
// raycaster would still find them: they are taken off whichever list they are on now.
void UIView::OnInvisible() {
    engine::Canvas* canvas = uiCanvas.Get();
    // canvas() in the loop must be asked after this switch; before it, the answer would be the
    // view's own canvas and the graphics would stay listed with the one above.
    if (canvas != nullptr) canvas->SetEnabled(false);
    if (graphicRaycaster) graphicRaycaster->SetEnabled(false);
    if (canvas == nullptr) return;
    for (const auto& ref : allGraphic)
        if (engine::Graphic* g = ref.Get()) engine::GraphicRegistry::UnregisterGraphicForCanvas(g->canvas(), g);
}

// ---- closing ----

void UIView::CloseUI() {
    if (closed_) return;
    // Set before the steps run, so a step that calls CloseUI again returns at once and asset
    // requests made during closing are dropped.
    closed_ = true;
    if (engine::SceneObject* go = gameObject.Get()) {
        // Guarded logs a std::exception from a step, so the later steps, the destruction and the
        // return of the assets still happen.
        for (const CloseStep& step : CloseSteps())
            if (step) Guarded("UIView.CloseUI", [&] { step(go); });
        engine::Destroy(go);
    }
    // Needed even without an object, since LoadUIPrefab or a setter may have been used before the
    // view's own template arrived.
    if (UIResManager* res = UIResManager::Instance()) res->ReturnAllRequestedAssets(this);
    Dispose();
}

// Empty tables replace the disposed ones, so later IsAlive checks answer false. uiName is kept
// because ResourceUserIdentifier and the log messages still use it.
void UIView::Dispose() {
    allGraphic.clear();
    autoBindFields.Dispose();
    autoBindFields = LuaTable();
    luaData.Dispose();
    luaData = LuaTable();
    gameObject.Reset();
    uiViewer.Reset();
    heldPrefabs_.clear();
}

// ---- assets for the view ----

void UIView::SetSprite(UILib::Image* image, const std::string& atlasName, const std::string& spriteName,
                       LuaFunction luaCallback) {
    // CloseUI gives the assets back only once, so a closed view must not ask for more. In that
    // case, or without a service, luaCallback is dropped uncalled; the three setters below do the
    // same.
    if (closed_) return;
    if (UIResManager* res = UIResManager::Instance()) res->SetSprite(this, image, atlasName, spriteName, std::move(luaCallback));
}

void UIView::SetTexture(UILib::RawImage* rawImage, const std::string& directoryName, const std::string& textureName,
                        LuaFunction luaCallback) {
    if (closed_) return;
    if (UIResManager* res = UIResManager::Instance())
        res->SetTexture(this, rawImage, directoryName, textureName, std::move(luaCallback));
}

void UIView::SetStaticFont(UILib::Text* text, const std::string& staticFontName, LuaFunction luaCallback) {
    if (closed_) return;
    if (UIResManager* res = UIResManager::Instance()) res->SetStaticFont(this, text, staticFontName, std::move(luaCallback));
}

void UIView::SetDynamicsFont(UILib::Text* text, const std::string& dynamicFontName, LuaFunction luaCallback) {
    if (closed_) return;
    if (UIResManager* res = UIResManager::Instance())
        res->SetDynamicsFont(this, text, dynamicFontName, std::move(luaCallback));
}

void UIView::LoadUIPrefab(const std::string& prefabPath, LuaFunction luaCallback, int /*priority*/) {
    if (closed_) return;
    UIResManager* res = UIResManager::Instance();
    if (res == nullptr) return;
    std::shared_ptr<UIView> self = shared_from_this();
    res->RequestUIPrefab(
        this, prefabPath,
        [self, fn = std::move(luaCallback)](bool ok, std::shared_ptr<engine::GameObjectTemplate> prefab) mutable {
            if (self->closed_) {
                // CloseUI has already made its own return by now, so this late answer needs
                // another one. The script's function isn't called for a closed view.
                if (UIResManager* r = UIResManager::Instance()) r->ReturnAllRequestedAssets(self.get());
                fn.Dispose();
                return;
            }
            if (prefab) self->heldPrefabs_.push_back(prefab);
            if (fn.IsAlive()) {
                try {
                    // Runs on failure too, possibly with no template. If the script closes the
                    // view in here, self still keeps it alive until the lambda ends.
                    fn(ok, prefab);
                } catch (const std::exception&) {
                    // The Lua host has reported the script's error.
                }
            }
            fn.Dispose();
        },
        AssetPRI::DownloadPRI_UIPrefab);
}

}  // namespace UI
