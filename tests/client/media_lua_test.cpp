// Photos, location, notifications and video as the running client has them: Lua drives them
// through the client's own registrations against the recording host; pick results arrive as the
// host's messages to "GameMain", and Util plays a "test:" video into a raw image.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/common_proxy.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/lua/lua.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "services/image_picker.h"
#include "services/location_service.h"
#include "services/platform_msg_handler.h"
#include "services/video_behaviour.h"
#include "tests/support/temp_dir.h"
#include "ui/ui_image.h"

namespace {

using platform::HostValue;

// An empty component whose sole use here is to own coroutines: SetUp attaches one to the "tasks"
// object and starts tasks on it.
class TaskHost : public engine::Component {};

class ClientMedia : public ::testing::Test {
protected:
    // Paths, log and host are in place before the Lua manager starts. ClearCalls comes last, so
    // that the call lists a test reads hold its own calls and none from start-up.
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        engine::Application::SetPersistentDataPath(dir.str());
        std::filesystem::create_directories(dir / "cache");
        engine::Application::SetTemporaryCachePath((dir / "cache").string());
        QLog::OpenLog(0);
        platform::SetHost(host);
        player.emplace(engine::ClockKind::Manual);
        lua = LuaScriptMgr::Instance();
        lua->Start();
        CommonProxy::SetDelegate();
        tasks = engine::SceneObject::Create("tasks")->AddComponent<TaskHost>();
        // The delegate keeps a Ref, not the raw pointer, because it can be called after the
        // component is gone. The Ref then tests false and the caller gets an empty TaskHandle.
        engine::Ref<TaskHost> h(tasks);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) {
            return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
        PlatformMsgHandler::Init();
        host->ClearCalls();
    }
    // Undoes the process-wide state that SetUp and the tests leave behind. Preloaded videos and
    // the Lua manager go while the player still exists.
    void TearDown() override {
        VideoBehaviour::ClearPreloaded();
        if (LuaScriptMgr::Current() != nullptr) LuaScriptMgr::Current()->Destroy();
        player.reset();
        platform::SetHost(nullptr);
        CommonProxy::ClearDelegates();
        PlatformMsgHandler::call_back = {};
        QLog::QuitGame();
        engine::Application::SetPersistentDataPath("");
        engine::Application::SetTemporaryCachePath("");
        PathRoots::m_persistent_data_path.clear();
    }
    // Results travel as text through the global __r, so a boolean compares as "true" and a missing
    // value as "nil". If the expression yields several values, tostring looks at the first. The
    // string is copied before the pop, as Lua's pointer is good only while the value stays on the
    // stack.
    std::string Eval(const std::string& expr) {
        lua->DoString("__r = tostring(" + expr + ")");
        lua_getglobal(lua->lua->L(), "__r");
        std::string s = lua_tostring(lua->lua->L(), -1);
        lua_pop(lua->lua->L(), 1);
        return s;
    }
    // The clock is manual, so time passes only through these ticks: 30 frames are half a second.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) player->Tick(1.0 / 60.0);
    }
    bool Logged(const std::string& text) const {
        return testing_support::ReadFile(dir / "client.log").find(text) != std::string::npos;
    }
    // True when the script raises an error. A call that merely returns false still makes pcall
    // return true, so a refused request and a wrong argument type stay distinct.
    bool LuaFails(const std::string& script) {
        return Eval("pcall(function() " + script + " end)") == "false";
    }

    // Members are destroyed in reverse order, so the directory outlasts the host and player
    // declared after it.
    testing_support::TempDir dir;
    std::shared_ptr<platform::RecordingHost> host = std::make_shared<platform::RecordingHost>();
    std::optional<engine::Player> player;
    LuaScriptMgr* lua = nullptr;
    TaskHost* tasks = nullptr;
};

TEST_F(ClientMedia, LuaPicksLocatesAndSchedulesThroughTheHost) {
    // The answer is queued before Lua asks, and the callback's result is checked after a frame has
    // run.
    host->QueueMessageAnswer("openPhotoLibrary", "ImagePicker_OnPickFinish", "shot.jpg");
    lua->DoString("ImagePicker.GetInstance():OpenPhotoLibrary(function(ok, name) picked = tostring(ok) .. ' ' .. name end)");
    Frame();
    EXPECT_EQ(Eval("picked"), "true shot.jpg");
    EXPECT_TRUE(Logged(">>>> file_name is not nil"));
    EXPECT_TRUE(Logged(">>>>><<<<< ImagePicker_OnPickFinish -> shot.jpg"));
    host->QueueAnswer("resizeJpegImage", true);
    EXPECT_EQ(Eval("ImagePicker.GetInstance():ResizeJpegImage('/shot.jpg', '/small.jpg', 64, 64, 80)"), "true");
    // The Lua path is taken relative to the temporary cache folder: '/shot.jpg' reaches the host
    // as <dir>/cache/shot.jpg.
    EXPECT_EQ(HostValue(dir.str() + "/cache/shot.jpg"), host->CallsTo("resizeJpegImage").at(0).args.at(0));
    // A source path that climbs out with ".." returns false; it doesn't raise a Lua error.
    EXPECT_EQ(Eval("ImagePicker.GetInstance():ResizeJpegImage('/../shot.jpg', '/small.jpg', 64, 64, 80)"), "false");

    // One _update takes all three answers. Latitude is the callback's first argument and longitude
    // its second, giving "10.5/20.25".
    host->QueueAnswer("isPendingUpdate", true);
    host->QueueAnswer("getLatitude", 10.5);
    host->QueueAnswer("getLongitude", 20.25);
    lua->DoString("local loc = LocationService.GetInstance() loc:SetCallBack(function(a, b) fix = a .. '/' .. b end) loc:_update()");
    EXPECT_EQ(Eval("fix"), "10.5/20.25");

    lua->DoString("NoticePush.New():scheduleNotification(1, 60, 'Title', 'Body', 0)");
    ASSERT_EQ(host->CallsTo("scheduleNotification").size(), 1u);
    EXPECT_EQ(host->CallsTo("scheduleNotification")[0].args.at(3), HostValue(std::string("Body")));

    // A table as path, text as number and a number as function each raise an error in Lua.
    EXPECT_TRUE(LuaFails("ImagePicker.GetInstance():ResizeJpegImage({}, '/b.jpg', 1, 1, 1)"));
    EXPECT_TRUE(LuaFails("NoticePush.New():unscheduleNotification('one')"));
    EXPECT_TRUE(LuaFails("LocationService.GetInstance():SetCallBack(12)"));
}

TEST_F(ClientMedia, UtilPlaysATestVideoIntoARawImage) {
    for (const char* name : {"PlayVideo", "PlayVideoMisc", "PreloadVideo", "ClearPreloadedVideo", "SetVideoStand"})
        EXPECT_TRUE(Util::IsFunExist(lua->lua->L(), name)) << name;
    engine::SceneObject* screen = engine::SceneObject::Create("screen");
    auto* raw = screen->AddComponent<UILib::RawImage>();
    engine::lua::Push(lua->lua->L(), screen);
    lua_setglobal(lua->lua->L(), "screen");
    EXPECT_EQ(Eval("Util.PlayVideo(screen, 'test:320x180?prepare=0.1', false, true)"), "true");
    EXPECT_EQ(Eval("Util.SetVideoStand(screen, 'test:320x180', false)"), "true");
    // Waits at most 30 frames for the texture and stops at the first one that has it. The ASSERT
    // below then guards the width() call.
    for (int i = 0; i < 30 && raw->texture() == nullptr; ++i) Frame();
    ASSERT_NE(raw->texture(), nullptr);
    EXPECT_EQ(raw->texture()->width(), 320);
    EXPECT_TRUE(LuaFails("Util.PlayVideo(screen, {}, false, false)"));
    EXPECT_TRUE(LuaFails("Util.PreloadVideo('test:1x1', 'wide', 1, false)"));

    EXPECT_EQ(Eval("Util.PlayVideoMisc(screen, 'clip.mp4', false, false)"), "true");
    // A bare name is resolved against the persistent data folder.
    EXPECT_EQ(screen->GetComponents<VideoBehaviour>().back()->videoUrl, dir.str() + "/clip.mp4");
    // A name that leaves the writable folder plays nothing.
    const std::size_t videos = screen->GetComponents<VideoBehaviour>().size();
    // The second name goes down one folder and up two, so it ends outside. "./clip.mp4" and the
    // empty name are refused too, although neither climbs out. The unchanged component count shows
    // that a refused call adds no VideoBehaviour.
    for (const char* name : {"../clip.mp4", "a/../../clip.mp4", "./clip.mp4", ""})
        EXPECT_EQ(Eval(std::string("Util.PlayVideoMisc(screen, '") + name + "', false, false)"), "false") << name;
    EXPECT_EQ(screen->GetComponents<VideoBehaviour>().size(), videos);
    // The destroyed screen gets one more frame before the check that no temporary render texture
    // is still in use.
    engine::Destroy(screen);
    Frame();
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
}

}  // namespace
