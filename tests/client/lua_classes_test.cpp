// The classes scripts see in the running client: the client's own binder, in a real Lua state.
// A library whose bind call goes missing from the composition root fails here.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "client/client_lua.h"
#include "core/lua_script_mgr.h"
#include "engine/lua/lua.h"

namespace {

TEST(ClientLuaClasses, EveryLibrarysClassesAreBoundOnceByTheClientBinder) {
    engine::lua::LuaState lua;
    lua.Start();
    // It refuses a library whose binder runs a binding twice.
    ASSERT_NO_THROW(BindAllLua(lua.L()));
    EXPECT_EQ(engine::lua::RebindsOf(lua.L()), std::vector<std::string>{});
    const std::vector<std::string> classes = {
        // engine
        "SceneObject", "Component", "PointerEventData", "Asset", "Texture2D", "Shader", "Material", "AnimationClip",
        "AnimatorController", "GameObjectTemplate", "AssetBundle", "Animator", "Sprite", "Font",
        "RectTransform", "Camera", "Canvas", "CanvasScaler", "Graphic", "Image", "RawImage",
        "BaseEventData", "RaycastResult", "EventSystem", "GraphicRaycaster", "RenderMode",
        "CanvasRenderer", "Mask", "RectMask2D", "BaseMeshEffect", "Shadow", "Outline", "PositionAsUV1",
        "PolygonCollider2D", "TextureFormat", "TextureWrapMode", "FilterMode", "SpriteMeshType",
        "AnimationCurve",
        "Font", "Text", "FontStyle", "TextAnchor", "HorizontalWrapMode", "VerticalWrapMode",
        "Selectable", "Button", "Toggle", "ToggleGroup", "Slider", "Scrollbar", "InputField", "Dropdown", "ScrollRect",
        "SliderDirection", "UIEvent", "UIEventBool", "UIEventFloat", "UIEventInt", "UIEventString", "UIEventVector2",
        "LayoutGroup", "HorizontalLayoutGroup", "VerticalLayoutGroup", "GridLayoutGroup", "ContentSizeFitter",
        "AspectRatioFitter", "LayoutElement", "LayoutRebuilder", "LayoutUtility",
        // core
        "Bit", "QLog", "Debugger", "AuditManager", "AuditState", "ClientInfo", "CommonConst", "HardWareQuality",
        "LuaScriptMgr", "xClientProxy", "CookieManager", "Util",
        // resources
        "ShaderManager", "AsyncResLoader", "LevelZipManager", "SyncResLoader", "LuaCollector",
        // ui (UI.UIUtil, UILib.Image and the rest sit in the UI and UILib tables)
        "UI", "UILib", "UIAtlasHolder", "UIConfig", "ColorGraphic", "PolygonGraphic", "UISequenceFrame", "RawImageBorder",
        "GraphicColorGradientEffect", "GraphicFlipEffect", "GraphicMirrorEffect", "ImageMirror",
        "ToggleViewGovern",
        "TextBoldEffect", "TextColorGradientEffect", "TextSpaceEffect", "TextSpaceColorGradientEffect", "TextLink", "TextLink_2",
        "UIRichText", "UIMeshText", "HUDText", "UIFollowTarget", "UIVirtualList", "UIVirtualLisItem",
        // services
        "Protocal", "ProtocalAnalyze", "NetManager", "HeartbeatThread", "PlatformSDK", "XDevice", "PakxHelper", "HttpManager",
        "UploadFile",
        "AudioMixerManager", "soundManager", "SoundRecorder", "ImagePicker", "LocationService", "NoticePush",
        // model
        "PropertyManager", "PoolManager",
        // world
        "MapInstance", "AStarPoint", "FWMovement", "FWMoveType",
        // client
        "InputEventManager", "SmoothModule", "CSSleepManager", "ObjectEventRelay", "VisibilityReporter",
        // update
        "UILoadPanel"};
    for (const std::string& name : classes) {
        lua_getglobal(lua.L(), name.c_str());
        EXPECT_TRUE(lua_istable(lua.L(), -1)) << name << " is not bound";
        lua_pop(lua.L(), 1);
    }
    for (const char* name : {"UILib.Text", "UILib.Shadow", "UILib.ScrollRect", "UILib.ScrollRect.ScrollRectStateData",
                             "UILib.UIPrefab", "UILib.UIViewer", "UILib.UIViewBinder",
                             "UILib.SpriteReference", "UILib.TextureReference", "UILib.StaticFontReference",
                             "UILib.DynamicFontReference"}) {
        lua.DoString(std::string("probe = type(") + name + ")");
        lua_getglobal(lua.L(), "probe");
        EXPECT_STREQ(lua_tostring(lua.L(), -1), "table") << name;
        lua_pop(lua.L(), 1);
    }
    for (const char* name : {"UIRichText.RichElement", "UIRichText.RichElementText", "UIRichText.RichElementImage",
                             "UIRichText.RichElementNewline", "UIRichText.RichCacheElement", "UIRichText.AlignType"}) {
        lua.DoString(std::string("probe = type(") + name + ")");
        lua_getglobal(lua.L(), "probe");
        EXPECT_STREQ(lua_tostring(lua.L(), -1), "table") << name;
        lua_pop(lua.L(), 1);
    }
    // Classes inside the UI table.
    for (const char* cls : {"UIManager", "UIDepth", "UIResManager", "UIResourceUser", "IUIResourceUser",
                            "PenetrateClickEventer", "PenetratePointerEventer", "PenetrateDragEventer", "PenetrateEventer",
                            "PenetrateScrollRectEventer",
                            "TextOutline", "UIClipper", "PostUIDiscolorMaterial", "PostUIFrostedGlassMaterial",
                            "PostUIGrayMaterial", "PostUILinearDodgeMaterial", "PostUIDissolveMaterial", "UIProfiler",
                            "ButtonLuaListener", "ClickLuaListener", "DragLuaListener", "EventLuaListener",
                            "DropdownLuaListener", "InputFieldLuaListener", "ToggleLuaListener", "UIView",
                            "UILateFrameEvent"}) {
        lua.DoString(std::string("probe = type(UI.") + cls + ")");
        lua_getglobal(lua.L(), "probe");
        EXPECT_STREQ(lua_tostring(lua.L(), -1), "table") << "UI." << cls;
        lua_pop(lua.L(), 1);
    }
    // Members that each library adds to the shared Util table.
    for (const char* member : {"IsFunExist", "GetWritablePath", "DoLuaString", "GetPlatformTexture", "DownloadManagerPause"}) {
        lua.DoString(std::string("probe = type(Util.") + member + ")");
        lua_getglobal(lua.L(), "probe");
        EXPECT_STREQ(lua_tostring(lua.L(), -1), "function") << "Util." << member;
        lua_pop(lua.L(), 1);
    }
    EXPECT_EQ(lua_gettop(lua.L()), 0);
}

TEST(ClientLuaClasses, ABinderRunTwiceIsRefusedByName) {
    engine::lua::LuaState lua;
    lua.Start();
    BindAllLua(lua.L());
    try {
        BindAllLua(lua.L());
        ADD_FAILURE() << "a second run of every binder went unnoticed";
    } catch (const std::logic_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Lua bindings of engine bind these twice: "), std::string::npos) << what;
        EXPECT_NE(what.find("SceneObject."), std::string::npos) << what;
    }
}

TEST(ClientLuaClasses, TheHostBindsThroughTheInstalledBinder) {
    // client::Install (run before each test of the whole client) made the client binder the
    // host's, so a started host has the classes without any test-side registration.
    engine::lua::LuaState lua;
    lua.Start();
    ASSERT_NE(LuaScriptMgr::mBindClasses, nullptr);
    LuaScriptMgr::mBindClasses(lua.L());
    lua_getglobal(lua.L(), "InputEventManager");
    EXPECT_TRUE(lua_istable(lua.L(), -1));
}

}  // namespace
