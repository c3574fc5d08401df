// The loading panel on the client's registrations: its view from the demo's template bundle built
// by xpack, a real Lua host with the client's classes, the UI root, a recording host and, for the
// log upload, a loopback HTTPS platform. The bar's pace, the background fit and carousel, the
// bottom gradient, the questions and entries, the loading script's digest check, and the binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/client_info.h"
#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/graphic_raycaster.h"
#include "engine/input.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "engine/web/web_settings.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "resources/bundle_cache_manager.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "resources/www_loader.h"
#include "services/http_request.h"
#include "tests/client/package_parts.h"
#include "tests/support/app_folders.h"
#include "tests/support/http_server.h"
#include "tests/support/images.h"
#include "tests/support/player_loop.h"
#include "tests/support/temp_dir.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"
#include "ui/ui_widgets.h"
#include "update/ui_load_panel.h"

// Kept apart from the UI headers: the TLS headers of the test server name a type "UI".
namespace panel_view {
// The bundles the UI asset service has been asked for, sorted.
std::vector<std::string> RequestedBundles();
engine::SceneObject* LayerNode(int layer);
engine::Camera* UICamera();
void InitUI();
std::string Text(const engine::Ref<UILib::Text>& text);
engine::Color TextColor(const engine::Ref<UILib::Text>& text);
// Colour and distance of the text's outline; none without one.
std::optional<std::pair<engine::Color, engine::Vector2>> OutlineOf(const engine::Ref<UILib::Text>& text);
std::optional<std::pair<engine::Color, engine::Vector2>> ShadowOf(const engine::Ref<UILib::Text>& text);
std::shared_ptr<engine::Texture2D> Background(const UILoadPanel& panel);
std::shared_ptr<engine::Texture2D> RawTexture(engine::SceneObject* o);
float SliderValue(const UILoadPanel& panel);
bool ButtonShown(const engine::Ref<UILib::Button>& b);
engine::Ref<UILib::Text> TextAt(engine::SceneObject* root, const char* path);
}  // namespace panel_view

namespace {

namespace fs = std::filesystem;
using Kind = UILoadPanel::ConfirmKind;
using testing_support::HttpRoute;
using testing_support::HttpServer;

// An empty component whose one job is to own coroutines: the player advances them while it lives
// in the scene.
class TaskHost : public engine::Component {};

// Turns encoded image bytes into the string that WriteFile takes here.
std::string Text(const testing_support::Bytes& b) { return std::string(b.begin(), b.end()); }

// Fixture that sets up the client services the panel uses, writes a small package to temporary
// folders and drives time by hand. Tests open the panel, advance it with Frame or Tap, and look at
// the view, the host calls and client.log.
class LoadPanel : public ::testing::Test {
protected:
    void SetUp() override {
        const char* names[] = {"UILowest", "UIBottom", "UITop", "UIFullScreen", "UIHighest", "UIPopup", "UILoading", "UITips",
                               "UI_3D", "AttachEffect"};
        // Names take consecutive layers from 8, so UILowest is 8 and AttachEffect is 17. The order
        // of the array therefore matters.
        int layer = 8;
        for (const char* n : names) engine::LayerMask::SetLayerName(layer++, n);
        // List order is drawing order. UINormal has to be present because the panel's canvas sorts
        // in it.
        engine::SortingLayer::SetLayers({"UILowest", "UIBottom", "UINormal", "UITop", "UIFullScreen", "UIPopup", "UIHighest",
                                         "UILoading", "UITips", "UISystem", "Default"});
        engine::Screen::SetSize(1440, 720);
        host = std::make_shared<platform::RecordingHost>();
        // The recorder is in place before the services start, so host calls made while the panel
        // opens are counted too.
        platform::SetHost(host);
        Util::Initpath();
        QLog::OpenLog(5);
        CommonProxy::SetDelegate();
        tasks = engine::SceneObject::Create("tasks")->AddComponent<TaskHost>();
        // A Ref rather than the raw pointer goes into the runners below. Once the component is
        // destroyed it tests false, and a late request gets an empty handle instead of a call on a
        // dead object.
        engine::Ref<TaskHost> h(tasks);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) {
            return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
        // The loader and the resource service get the same pair of start and stop functions, so
        // their coroutines run on the one task object and advance with the player.
        WWWLoader::SetTaskRunner({[h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                  [h](const engine::TaskHandle& t) {
                                      if (h) h->StopCoroutine(t);
                                  }});
        CommonConst::Init();
        BundleCacheManager::Instance()->Init();
        panel_view::InitUI();
        LuaScriptMgr::GetInstance()->Start();
        // The files must be there before a test opens the panel, which reads its template,
        // background and loading script from the package.
        WritePackage(folders.package());
        ResService::Instance()->Reset();
        ResService::Instance()->SetTaskRunner({[h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                               [h](const engine::TaskHandle& t) {
                                                   if (h) h->StopCoroutine(t);
                                               }});
    }
    void TearDown() override {
        // The player shuts down first, while Lua, the log and the delegates its components may use
        // still exist.
        player.Shutdown();
        // Guarded because there may be no current Lua host left to destroy.
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        QLog::QuitGame();
        CommonProxy::ClearDelegates();
        platform::SetHost(nullptr);
        // From here on, process-wide settings return to their defaults, so that the time scale,
        // layers and carousel of one test do not reach the next.
        engine::web::Settings::SetCaFile("");
        engine::Time::SetTimeScale(1.0);
        engine::LayerMask::ResetToBuiltIn();
        engine::SortingLayer::SetLayers({"Default"});
        ClientInfo::loadingBackgroundImages.clear();
        ClientInfo::loadingBackgroundSwitchInterval = 5;
        ClientInfo::PlatUrl.clear();
        ClientInfo::PlatName.clear();
        // A test that stops in the middle of the clear cache question would otherwise leave the
        // main loop paused.
        xClientProxy::mPaused = false;
    }

    // Writes what the panel reads from a package: the template bundle, three pictures and the
    // loading script. With withBundle false the loose files are written without the template.
    void WritePackage(const fs::path& package, bool withBundle = true) {
        if (withBundle) package_parts::BuildPanelBundle(package, package / "assetbundle/android" / UILoadPanel::kBundle);
        // Square on purpose: on a 2:1 screen the fit has to enlarge it until the width is covered,
        // which the first test works out.
        testing_support::WriteFile(package / "platform/textures/loading_bg.png", Text(testing_support::EncodePng(1024, 1024, 90)));
        testing_support::WriteFile(package / "platform/textures/second.png", Text(testing_support::EncodePng(64, 32, 150)));
        testing_support::WriteFile(package / "platform/textures/third.png", Text(testing_support::EncodePng(32, 64, 210)));
        // The key is spelled as the panel looks it up; the scripts in these tests must use the
        // same spelling.
        testing_support::WriteFile(package / "misc/loading.lua", "LoadingModule = { loading_tips_defalut = 'packaged tip' }");
    }

    // Advances engine time and then calls the manager ticks directly from the step table. They run
    // whether or not xClientProxy::mPaused is set, so the pause shows up as a flag and not as
    // stopped requests.
    void Frame(double seconds = 1.0 / 60.0) {
        player.Tick(seconds);
        // The main loop's manager ticks, which the panel's requests go through.
        for (const ClientTick& t : xClientProxy::Steps().ticks) t.tick(static_cast<float>(seconds));
    }
    // Opens the panel in the order the client needs: OpenView loads the view hidden, then Init
    // fills it in and shows it. The instance is shared, so a second call in one test returns the
    // same panel unless it was destroyed in between.
    UILoadPanel* Opened() {
        UILoadPanel* panel = UILoadPanel::Instance();
        panel->OpenView();
        panel->Init();
        return panel;
    }
    // A finger down and up on the middle of the object, as a player taps it once it is drawn.
    void Tap(engine::SceneObject* o) {
        // A frame before measuring lets layout and newly shown objects settle, so that the corners
        // are current.
        Frame();
        const auto corners = o->rectTransform()->GetWorldCorners();
        // Corners 0 and 2 are diagonally opposite, so their average is the middle whatever the
        // pivot.
        const engine::Vector3 mid = (corners[0] + corners[2]) * 0.5f;
        const engine::Vector2 at = engine::RectTransformUtility::WorldToScreenPoint(panel_view::UICamera(), mid);
        // Down and up in separate frames, so that the button sees a full press and release at the
        // same point.
        engine::Input::InjectTouchDown(0, at);
        Frame();
        engine::Input::InjectTouchUp(0, at);
        Frame();
    }
    // Reads the file anew on each call, so it includes lines written since the last look.
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }
    // Counts occurrences over the whole log of the test, not since the last call. Later
    // expectations therefore include earlier lines.
    int Count(const std::string& line) const {
        const std::string log = ClientLog();
        int n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }

    // Declared first and so destroyed last: the temporary folders outlive the player and the host.
    testing_support::AppFolders folders;
    // A manual clock: time moves only by the seconds given to Tick, which makes the step and
    // notice timings exact.
    engine::Player player{engine::ClockKind::Manual};
    std::shared_ptr<platform::RecordingHost> host;
    TaskHost* tasks = nullptr;
};

TEST_F(LoadPanel, TheViewCoversTheScreenUnderLayerTwoOnItsOwnCanvasWithTheGradientAndTheContrastStyle) {
    UILoadPanel* panel = UILoadPanel::Instance();
    panel->OpenView();
    EXPECT_TRUE(panel->IsShowComplete());
    ASSERT_TRUE(panel->uiObj) << ClientLog();
    // Loaded hidden, shown by Init.
    EXPECT_FALSE(panel->uiObj->activeSelf());
    panel->Init();
    EXPECT_TRUE(panel->uiObj->activeInHierarchy());
    EXPECT_EQ(panel->sceneObject()->parent(), panel_view::LayerNode(2));
    EXPECT_EQ(panel->uiObj->parent(), panel->sceneObject());
    // Anchors at 0,0 and 1,1 stretch both the panel object and the view over their parent.
    for (engine::SceneObject* o : {panel->sceneObject(), panel->uiObj.Get()}) {
        EXPECT_EQ(o->rectTransform()->anchorMin(), engine::Vector2(0, 0));
        EXPECT_EQ(o->rectTransform()->anchorMax(), engine::Vector2(1, 1));
    }
    auto* canvas = panel->uiObj->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    // Without the override the view would sort with its parent canvas, and the layer name and
    // order below would have no effect.
    EXPECT_TRUE(canvas->overrideSorting());
    EXPECT_EQ(canvas->sortingLayerName(), "UINormal");
    EXPECT_EQ(canvas->sortingOrder(), 201);
    auto* raycaster = panel->uiObj->GetComponent<engine::GraphicRaycaster>();
    ASSERT_NE(raycaster, nullptr);
    EXPECT_TRUE(raycaster->ignoreReversedGraphics);
    EXPECT_EQ(raycaster->blockingObjects, engine::GraphicRaycaster::BlockingObjects::All);

    // A 1024 x 1024 picture on a 1440 x 720 canvas covers it: 1440 x 1440, centred.
    auto bg = panel->bgRImg->sceneObject()->rectTransform();
    EXPECT_EQ(panel_view::Background(*panel)->name(), UILoadPanel::kBackground);
    EXPECT_EQ(bg->anchorMin(), engine::Vector2(0.5f, 0.5f));
    // Covering takes the larger of 1440/1024 and 720/1024, which is 1.40625, and 1024 times that
    // is 1440. The height overflows by 360 above and below.
    EXPECT_EQ(bg->sizeDelta(), engine::Vector2(1440, 1440));

    // The gradient: right above the background, 110 tall over the full width, black fading up.
    ASSERT_TRUE(panel->bottomInfoPanel);
    // The next sibling draws directly over the background and under whatever follows it, so the
    // gradient darkens the picture but not the texts.
    EXPECT_EQ(panel->bottomInfoPanel->GetSiblingIndex(), panel->bgRImg->sceneObject()->GetSiblingIndex() + 1);
    EXPECT_EQ(panel->bottomInfoPanel->rectTransform()->sizeDelta(), engine::Vector2(0, 110));
    // With the pivot at the bottom edge, the 110 units extend upwards from there.
    EXPECT_EQ(panel->bottomInfoPanel->rectTransform()->pivot(), engine::Vector2(0.5f, 0));
    auto gradient = panel_view::RawTexture(panel->bottomInfoPanel.Get());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->name(), "loading_bottom_gradient");
    EXPECT_EQ(gradient->width(), 4);
    EXPECT_EQ(gradient->height(), 128);
    EXPECT_EQ(gradient->wrapMode(), engine::TextureWrapMode::Clamp);
    EXPECT_EQ(gradient->filterMode(), engine::FilterMode::Bilinear);
    // Samples the fade along its height. Alpha follows 0.42 * (1 - s) with s = 3t² - 2t³, so row 0
    // has 0.42, row 64 about 0.208 and row 127 none. The tolerance is one step of an 8-bit
    // channel.
    for (int y : {0, 40, 64, 100, 127}) {
        const double t = y / 127.0, s = 3 * t * t - 2 * t * t * t;
        const engine::Color c = gradient->GetPixel(2, y);
        EXPECT_NEAR(c.a, 0.42 * (1 - s), 1.0 / 255 + 1e-6) << y;
        // Channels cannot be negative, so a sum of zero means that each of them is zero.
        EXPECT_EQ(c.r + c.g + c.b, 0.0f) << y;
    }

    // The contrast style: white outlined lines; the template's shadow on the total label is set too.
    for (const auto* text : {&panel->tipTxt, &panel->jinduTxt, &panel->totalTxt}) {
        EXPECT_EQ(panel_view::TextColor(*text), (engine::Color{1, 1, 1, 1}));
        auto outline = panel_view::OutlineOf(*text);
        // Stops here if there is no outline, because the next lines read through the optional.
        ASSERT_TRUE(outline);
        EXPECT_FLOAT_EQ(outline->first.a, 0.85f);
        EXPECT_EQ(outline->second, engine::Vector2(1.2f, -1.2f));
    }
    auto shadow = panel_view::ShadowOf(panel->totalTxt);
    ASSERT_TRUE(shadow);
    EXPECT_FLOAT_EQ(shadow->first.a, 0.7f);
    EXPECT_EQ(shadow->second, engine::Vector2(1, -1));
    // The packaged loading script gave the tip; the total label keeps its default.
    EXPECT_EQ(panel_view::Text(panel->tipTxt), "packaged tip");
    EXPECT_EQ(panel_view::Text(panel->totalTxt), "总进度");
    // Init tells the host about the progress display once, not again for each step of the opening.
    EXPECT_TRUE(host->CallsTo("showProgress").size() == 1u);

    // The pictures the template names are asked of the UI asset service (the demo shows them
    // arrive); the background is the package's own, whatever the template names for it.
    EXPECT_EQ(panel_view::RequestedBundles(),
              std::vector<std::string>{"/assetbundle/android/ugui/uitexture/first_loading_tex____title"});
    EXPECT_EQ(panel_view::Background(*panel)->name(), UILoadPanel::kBackground);
}

// Bar steps at 1/60 s frames of unscaled time, with the game's clock stopped.
TEST_F(LoadPanel, TheBarEasesInStepsEveryTwentiethOfASecondOfUnscaledTimeAndJumpsBackAtOnce) {
    UILoadPanel* panel = Opened();
    // Stops scaled time. If the bar used it instead of unscaled time, it would stand still in the
    // loop below.
    engine::Time::SetTimeScale(0.0);
    // SetProcessValue places the bar at once, while SetProcess sets a goal that the bar then
    // approaches frame by frame.
    panel->SetProcessValue(0.3f);
    EXPECT_EQ(panel->ProgressText(), "30%");
    panel->SetProcess(0.8f);
    std::vector<float> steps;
    // The limit of 200 frames ends the loop if the bar stalls; the size check below then fails
    // instead of hanging.
    for (int i = 0; i < 200 && panel->BarValue() < 0.8f - 1e-4f; ++i) {
        const float before = panel->BarValue();
        Frame();
        // Rounded to hundredths so that float noise from repeated adding does not show up in the
        // comparison.
        if (panel->BarValue() != before) steps.push_back(std::round((panel->BarValue() - before) * 100.0f) / 100.0f);
    }
    // From 0.3, nine steps of 0.05 lead to 0.75. With 0.05 left the bar slows down and takes five
    // steps of 0.01 to reach 0.8, which makes fourteen in all.
    const std::vector<float> expected = {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f};
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_FLOAT_EQ(steps[i], expected[i]) << i;
    EXPECT_NEAR(panel->BarValue(), 0.8f, 1e-4f);
    EXPECT_EQ(panel->ProgressText(), "80%");
    EXPECT_EQ(panel_view::Text(panel->jinduTxt), "80%");
    EXPECT_NEAR(panel_view::SliderValue(*panel), 0.8f, 1e-4f);

    // A step needs more than 0.05 s since the last one: two frames of 1/60 s are not enough.
    panel->SetProcess(0.3f);
    // A goal below the current value is taken at once, without easing and without a frame.
    EXPECT_FLOAT_EQ(panel->BarValue(), 0.3f);
    EXPECT_EQ(panel->ProgressText(), "30%");
    panel->SetProcess(0.9f);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(panel->BarValue(), 0.3f);
    // Three frames come to 0.05 s, right on the limit, so the test looks after two and again after
    // four. By then exactly one step has been made.
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(panel->BarValue(), 0.35f);

    // The end: logged once, and every per-frame step stops.
    panel->SetProcess(1.5f);
    // A goal above 1 is held to 1, so the text cannot pass 100%.
    EXPECT_FLOAT_EQ(panel->Percentage(), 1.0f);
    for (int i = 0; i < 200 && !panel->IsProcessEnd(); ++i) Frame();
    ASSERT_TRUE(panel->IsProcessEnd());
    EXPECT_EQ(panel->ProgressText(), "100%");
    // Setting the end again changes nothing and must not log a second time, which the count below
    // confirms.
    panel->SetProcess(1.5f);
    EXPECT_TRUE(panel->IsProcessEnd());
    Frame();
    EXPECT_EQ(Count("[KeyPath] Loading Process 100% Finish!"), 1);

    // A negative value is held to 0, and it also takes the panel out of its finished state so that
    // it can run again.
    panel->SetProcessValue(-1.0f);
    EXPECT_FALSE(panel->IsProcessEnd());
    EXPECT_EQ(panel->BarValue(), 0.0f);
    EXPECT_EQ(panel->ProgressText(), "0%");

    // Once the update has its own text there, the bar moves on without it.
    panel->ShowUpdateTips("downloading 3/7");
    panel->SetProcess(0.5f);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_GT(panel->BarValue(), 0.0f);
    EXPECT_EQ(panel_view::Text(panel->jinduTxt), "downloading 3/7");
    // Placing the bar directly brings the percentage back over the update's own text, whereas
    // easing with SetProcess left that text alone.
    panel->SetProcessValue(0.7f);
    EXPECT_EQ(panel_view::Text(panel->jinduTxt), "70%");

    panel->ResetProcessbar();
    // The reset leaves a sliver of 0.01 on the bar although the goal is 0.
    EXPECT_FLOAT_EQ(panel->BarValue(), 0.01f);
    EXPECT_EQ(panel->Percentage(), 0.0f);
    EXPECT_EQ(Count("[KeyPath]ResetProcessbar reset process bar to 0%"), 1);
}

TEST_F(LoadPanel, TheCarouselSkipsMissingPicturesSwitchesAtLeastEverySecondAndKeepsTheDefaultAlone) {
    // One setting of the picture list, with the entries that must survive and the time until the
    // second one appears.
    struct Case {
        std::string images;
        int interval;
        std::vector<std::string> entries;
        float switchAfter;  // seconds; 0: never
    };
    const Case cases[] = {
        {" second.png, gone.png ,, /platform/textures/third.png ", 0, {"/platform/textures/second.png", "/platform/textures/third.png"}, 1.0f},
        {"second.png,third.png", 3, {"/platform/textures/second.png", "/platform/textures/third.png"}, 3.0f},
        {"gone.png", 2, {UILoadPanel::kBackground}, 0.0f},
        {"", 2, {UILoadPanel::kBackground}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.images);
        ClientInfo::loadingBackgroundImages = c.images;
        ClientInfo::loadingBackgroundSwitchInterval = c.interval;
        // A new panel for each case, because the last one was destroyed at the end of the loop;
        // this is how the changed settings are read again.
        UILoadPanel* panel = Opened();
        EXPECT_EQ(panel->backgroundImages, c.entries);
        EXPECT_EQ(panel_view::Background(*panel)->name(), c.entries[0]);
        EXPECT_EQ(panel->backgroundSwitchInterval, std::max(1, c.interval));
        // 1/20 s frames: the bar is still running, so the carousel steps with it.
        panel->SetProcess(0.99f);
        // At 20 frames a second, an interval of 1 s gives 20 frames and 3 s gives 60. A case that
        // must never switch is watched for 4 s.
        const int frames = static_cast<int>((c.switchAfter > 0 ? c.switchAfter : 4.0f) * 20);
        // One frame short of the interval, so at 0.95 s of 1 s the first picture must still be
        // showing.
        for (int i = 0; i + 1 < frames; ++i) Frame(0.05);
        EXPECT_EQ(panel_view::Background(*panel)->name(), c.entries[0]);
        Frame(0.05);
        // A millisecond more carries the sum past the interval even if adding 0.05 repeatedly came
        // out slightly low.
        Frame(0.001);
        EXPECT_EQ(panel_view::Background(*panel)->name(), c.entries[c.switchAfter > 0 ? 1 : 0]);
        if (c.images.find("gone.png") != std::string::npos) {
            // At least one, since the log keeps the lines of earlier cases.
            EXPECT_GE(Count("[KeyPath] loading background texture missing: /platform/textures/gone.png"), 1);
        }
        // Destroying the panel is needed for the next case to start from a new instance.
        panel->Destroy();
    }
}

TEST_F(LoadPanel, QuestionsAnswerFromTheViewsButtonsWithTheirTexts) {
    UILoadPanel* panel = Opened();
    std::vector<bool> answers;
    // Keeps the answers in order, so a second or absent answer shows up as a wrong length.
    auto record = [&](bool sure) { answers.push_back(sure); };

    // 5 * 1024 * 1024 bytes shows as 5.00MB: the text divides by 1048576 and keeps two decimals.
    panel->ShowConfirmUpdateButton(true, 5 * 1024 * 1024, record);
    EXPECT_TRUE(panel->confirmPanel->activeSelf());
    EXPECT_EQ(panel_view::Text(panel->confirmTxt), "你当前未使用Wifi，是否使用手机流量下载资源? (约5.00MB)");
    EXPECT_EQ(panel_view::Text(panel->confirmBtnTxt), "确 定");
    EXPECT_EQ(panel_view::Text(panel->cancelBtnTxt), "取 消");
    Tap(panel->cancelBtn->sceneObject());
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(panel->confirmPanel->activeSelf());

    panel->ShowConfirmUpdateButton(true, 1234567890, record);
    // 1234567890 / 1048576 is about 1177.376, rounded to two decimals and grouped by thousands.
    EXPECT_EQ(panel->ConfirmText(), "你当前未使用Wifi，是否使用手机流量下载资源? (约1,177.38MB)");
    Tap(panel->confirmBtn->sceneObject());
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    // A batch over 2 GiB is named whole.
    panel->ShowConfirmUpdateButton(true, 5000000000, record);
    // 5000000000 / 1048576 is about 4768.37. A size cut to 32 bits would give a much smaller
    // figure.
    EXPECT_EQ(panel->ConfirmText(), "你当前未使用Wifi，是否使用手机流量下载资源? (约4,768.37MB)");
    Tap(panel->confirmBtn->sceneObject());
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true}));

    // The restart question: cancel hides the panel and answers false, nothing restarts.
    answers.clear();
    panel->ShowConfirmRestartButton(true, record);
    EXPECT_EQ(panel->ConfirmText(), "游戏已更新，请重启游戏体验最新功能");
    EXPECT_TRUE(panel_view::ButtonShown(panel->cancelBtn));
    EXPECT_EQ(panel->confirmBtn->sceneObject()->localPosition(), engine::Vector3(0, -80, 0));
    Tap(panel->cancelBtn->sceneObject());
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(panel->confirmPanel->activeSelf());
    EXPECT_TRUE(host->CallsTo("restartApp").empty());
    // Pressing again after the answer gives no second one.
    panel->OnCancelClicked();
    panel->OnConfirmClicked();
    EXPECT_EQ(answers, std::vector<bool>{false});

    // A question opened from inside an answer stays open.
    answers.clear();
    // Works because the restart question is already hidden and its callback taken when the answer
    // runs. If hiding came afterwards, it would close the question opened here.
    panel->ShowConfirmRestartButton(true, [&](bool sure) {
        answers.push_back(sure);
        panel->ShowConfirmClearCacheButton(true, record);
    });
    Tap(panel->confirmBtn->sceneObject());
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(panel->ShownConfirmKind(), Kind::ClearCache);
    EXPECT_TRUE(panel->confirmPanel->activeSelf());
    // This confirm belongs to the second question, and its answer goes to record, giving the
    // second true.
    Tap(panel->confirmBtn->sceneObject());
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));

    // The retry question after an update that could not finish: its own label and both answers.
    answers.clear();
    // The question is shown anew each round, since any answer closes it; cancel goes first, which
    // gives false and then true.
    for (const char* button : {"cancel", "confirm"}) {
        panel->ShowConfirmRetryButton(true, record);
        EXPECT_EQ(panel->ShownConfirmKind(), Kind::Retry);
        EXPECT_EQ(panel_view::Text(panel->confirmTxt), "更新未能完成，是否重新更新？");
        EXPECT_EQ(panel_view::Text(panel->confirmBtnTxt), "重 试");
        EXPECT_EQ(panel_view::Text(panel->cancelBtnTxt), "取 消");
        Tap((std::string(button) == "cancel" ? panel->cancelBtn : panel->confirmBtn)->sceneObject());
    }
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_FALSE(panel->confirmPanel->activeSelf());

    panel->popUpdateAlertView(true);
    auto alert = host->CallsTo("popUpdateAlertView");
    ASSERT_EQ(alert.size(), 1u);
    // The message is the second argument of the host call.
    EXPECT_EQ(platform::HostActivity::AsString(alert[0].args[1]), "当前客户端版本过低，请先更新客户端");

    panel->ShowSimpleTipsPanel("tips text");
    EXPECT_EQ(panel_view::Text(panel->simpleTipsTxt), "tips text");
    // The text is set, but the call leaves the simple tips panel hidden.
    EXPECT_FALSE(panel->simpleTipsPanel->activeSelf());
}

TEST_F(LoadPanel, TheClearCacheEntryPausesTheMainLoopUntilAnsweredAndYesClearsBothFoldersAndRestarts) {
    UILoadPanel* panel = Opened();
    ASSERT_TRUE(panel->clearCacheTxt);
    EXPECT_EQ(panel_view::Text(panel->clearCacheTxt), "一键清理");
    EXPECT_EQ(panel->clearCacheTxt->sceneObject()->parent()->name(), "vBox");

    // Asking is what pauses the main loop; each of the two answers below has to lift the pause
    // again.
    Tap(panel->clearCacheTxt->sceneObject());
    EXPECT_TRUE(xClientProxy::mPaused);
    EXPECT_EQ(panel->ShownConfirmKind(), Kind::ClearCache);
    EXPECT_EQ(Count("[KeyPath]UpdateFinish request for comfirm clear cache"), 1);
    // The panel's own frame work goes on while the main loop waits.
    panel->SetProcess(0.5f);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_GT(panel->BarValue(), 0.0f);
    Tap(panel->cancelBtn->sceneObject());
    EXPECT_FALSE(xClientProxy::mPaused);
    // The result is logged with a capital letter, and the count matches on that exact text.
    EXPECT_EQ(Count("[KeyPath]UILoadPanel confirm clear cache result False"), 1);
    // Cancel must neither clear a folder nor restart.
    EXPECT_TRUE(host->CallsTo("clearCache").empty());
    EXPECT_TRUE(host->CallsTo("restartApp").empty());

    Tap(panel->clearCacheTxt->sceneObject());
    EXPECT_TRUE(xClientProxy::mPaused);
    Tap(panel->confirmBtn->sceneObject());
    EXPECT_FALSE(xClientProxy::mPaused);
    auto cleared = host->CallsTo("clearCache");
    // One call per folder, the persistent data first and the temporary cache second, followed by a
    // single restart.
    ASSERT_EQ(cleared.size(), 2u);
    EXPECT_EQ(platform::HostActivity::AsString(cleared[0].args[0]), engine::Application::persistentDataPath());
    EXPECT_EQ(platform::HostActivity::AsString(cleared[1].args[0]), engine::Application::temporaryCachePath());
    EXPECT_EQ(host->CallsTo("restartApp").size(), 1u);
}

TEST_F(LoadPanel, TheUploadEntryPostsBothLogsOverHttpsOnlyAndMovesItsNotice) {
    HttpServer platformServer(HttpServer::Mode::Https);
    platformServer.Route("/api/upload_clientlog.php", HttpRoute::Body("ok"));
    // The loopback server has its own certificate authority, which the client must be told about
    // or the TLS handshake would fail.
    engine::web::Settings::SetCaFile(platformServer.caFile());
    ClientInfo::PlatName = "demo_plat";
    ClientInfo::PlatUrl = "http://127.0.0.1:1";  // plain http: refused
    testing_support::WriteFile(folders.data() / "last_client.log", "the last run");

    // Before the view exists the entry cannot be set up.
    UILoadPanel::Instance()->InitUploadLog();
    EXPECT_EQ(Count("[KeyPath]UILoadPanel InitUploadLog fail"), 1);
    UILoadPanel* panel = Opened();
    // Still one: Opened sets the entry up on the same instance, this time with a view.
    EXPECT_EQ(Count("[KeyPath]UILoadPanel InitUploadLog fail"), 1);
    EXPECT_EQ(panel_view::Text(panel->uploadLogTxt), "上传日志");

    Tap(panel->uploadLogTxt->sceneObject());
    // One refusal for each of the two log files, and nothing is sent.
    EXPECT_EQ(Count("refused: the platform address is not https"), 2);

    // The address is read when the entry is tapped, so changing it now is enough for the second
    // try.
    ClientInfo::PlatUrl = platformServer.Url("");
    Tap(panel->uploadLogTxt->sceneObject());
    // At a standing clock: the uploads travel real sockets, and no time-out fires meanwhile.
    testing_support::FramesUntilInRealTime([&] { return platformServer.RequestCount() >= 2; }, [&] { Frame(0.0); });
    const auto requests = platformServer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> files;
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        std::map<std::string, std::string> fields;
        for (const auto& part : r.parts)
            if (part.fileName.empty()) fields[part.field] = part.content;
        // Before login the ids are all 0, and the user name is the platform name followed by
        // _unknown. Comparing the whole map also rejects extra fields.
        EXPECT_EQ(fields, (std::map<std::string, std::string>{{"s_id", "0"},
                                                              {"plat_id", "0"},
                                                              {"role_id", "0"},
                                                              {"role_name", "specialLoadPanel"},
                                                              {"plat_user_name", "demo_plat_unknown"}}));
        for (const auto& part : r.parts)
            if (part.field == "files[]") {
                // The current log is still growing, so its content is replaced by dots; the log of
                // the last run is fixed and compared in full.
                files.push_back(part.fileName + ":" + (part.fileName == "last_client.log" ? part.content : "..."));
            }
    }
    // The two uploads may arrive in either order, so they are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"client.log:...", "last_client.log:the last run"}));
    // One line for each tap, the refused one included: the line is written before the address is
    // turned down.
    EXPECT_EQ(Count("[KeyPath]UILoadPanel UploadLog1 client.log"), 2);
    EXPECT_EQ(Count("[KeyPath]UILoadPanel UploadLog3"), 2);

    // The notice rises from 130 to 160 in half a second, then goes; a second show restarts it.
    engine::SceneObject* notice = panel->uploadLogTipPanel.Get();
    // 40 frames are about 0.67 s, longer than the half second a notice lasts, so any notice from
    // the upload is gone before the timing starts.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_FALSE(notice->activeSelf());
    panel->ShowUploadLogTipPanel();
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(panel_view::Text(panel_view::TextAt(notice, "uploadLogTip")), "日志已上传");
    EXPECT_FLOAT_EQ(notice->rectTransform()->anchoredPosition().y, 130.0f);
    // 15 frames are 0.25 s, half the way up, so the height lies between both ends.
    for (int i = 0; i < 15; ++i) Frame();
    const float midway = notice->localPosition().y;
    EXPECT_GT(midway, 130.0f);
    EXPECT_LT(midway, 160.0f);
    // Showing it again in mid-flight must start a new run from 130, not finish the old one.
    panel->ShowUploadLogTipPanel();
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_FLOAT_EQ(notice->rectTransform()->anchoredPosition().y, 130.0f);
    // 29 frames are 0.483 s, just short of the end. If the first run's timer still counted, the
    // notice would already have gone.
    for (int i = 0; i < 29; ++i) Frame();
    EXPECT_TRUE(notice->activeSelf());
    // Two more frames make 31, or 0.517 s, which is past the half second.
    Frame();
    Frame();
    EXPECT_FALSE(notice->activeSelf());
    EXPECT_FLOAT_EQ(notice->localPosition().y, 160.0f);
}

TEST_F(LoadPanel, TheWritableLoadingScriptRunsOnlyWhenItMatchesItsVersionRecord) {
    const std::string writable = "LoadingModule = { loading_tips_defalut = 'downloaded tip' }";
    // Present through all the cases; what changes is the version record it is checked against.
    testing_support::WriteFile(folders.data() / "misc/loading.lua", writable);
    struct Case {
        const char* name;
        std::string recorded;  // the row's digest; empty: no row
        const char* tip;
    };
    // The cases build on each other: the row written by the second is replaced by the third.
    const Case cases[] = {
        {"no row", "", "packaged tip"},
        {"another digest", Md5::OfText("something else"), "packaged tip"},
        {"its digest", Md5::OfText(writable), "downloaded tip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.recorded.empty()) {
            // Records the digest for the script at version 2, which is what the panel compares
            // with the file's own digest.
            ASSERT_TRUE(ResService::Instance()->UpdateRes(UILoadPanel::kLoadingScript, 2, c.recorded));
        }
        // Clears the module in the shared Lua state. Otherwise the tip of an earlier case could be
        // read even if no script ran.
        LuaScriptMgr::Current()->DoString("LoadingModule = nil");
        UILoadPanel* panel = Opened();
        EXPECT_EQ(panel->TipText(), c.tip);
        panel->Destroy();
    }
    // One line each from the case without a row and the one with another digest; the matching case
    // adds none.
    EXPECT_EQ(Count("does not match its version record; the packaged copy runs"), 2);
}

TEST_F(LoadPanel, WithoutTheTemplateThePanelLogsAndStillCarriesTheFlow) {
    // Removes the template that SetUp wrote and leaves the pictures and the loading script in
    // place.
    fs::remove_all(folders.package() / "assetbundle");
    UILoadPanel* panel = Opened();
    EXPECT_FALSE(panel->uiObj);
    // Counts as shown even without a view, so that whatever waits for the panel does not wait
    // forever.
    EXPECT_TRUE(panel->IsShowComplete());
    EXPECT_EQ(Count("[KeyPath]UILoadPanel LoadView: the package has no template first_loading_view"), 1);
    EXPECT_EQ(Count("[KeyPath]UILoadPanel InitUploadLog fail"), 1);
    // The bar, the texts and the questions work on; only nothing is drawn.
    EXPECT_EQ(panel->TipText(), "packaged tip");
    panel->SetProcess(0.2f);
    // 60 frames are one second. At four frames a step that is room for fifteen steps, more than
    // 0.2 needs.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_FLOAT_EQ(panel->BarValue(), 0.2f);
    EXPECT_EQ(panel->ProgressText(), "20%");
    // Starts as true so that a false afterwards proves the callback ran.
    bool answer = true;
    panel->ShowConfirmRestartButton(true, [&](bool sure) { answer = sure; });
    // Called directly, as there is no button to tap without a view.
    panel->OnCancelClicked();
    EXPECT_FALSE(answer);
    // The background texture it loaded is not kept for a view that never came.
    EXPECT_TRUE(panel->textures.empty());
}

TEST_F(LoadPanel, AfterDestroyANewPanelLoadsTheTemplateAnewAndTheOldTexturesAreGone) {
    UILoadPanel* first = Opened();
    const int firstId = first->GetInstanceID();
    // A copy of the shared pointers keeps the texture objects in memory, so they can still be
    // asked whether they were destroyed.
    std::vector<std::shared_ptr<engine::Texture2D>> old = first->textures;
    ASSERT_GE(old.size(), 2u);  // the background and the gradient
    // Weak, so that the test itself does not keep the bundle alive.
    std::weak_ptr<engine::AssetBundle> oldBundle = first->uiAB;
    first->Destroy();
    // Existing looks without creating, whereas Instance would make a new panel here.
    EXPECT_EQ(UILoadPanel::Existing(), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("UpdateLoadUI"), nullptr);
    for (const auto& t : old) EXPECT_TRUE(t->destroyed()) << t->name();
    // Either outcome is accepted: the bundle object is gone, or someone still holds it and it has
    // been unloaded.
    if (auto b = oldBundle.lock()) {
        EXPECT_TRUE(b->isUnloaded());
    }

    UILoadPanel* second = Opened();
    // Ids are compared and not addresses, because a new panel may be given the memory of the old
    // one.
    EXPECT_NE(second->GetInstanceID(), firstId);
    ASSERT_TRUE(second->uiObj);
    ASSERT_TRUE(second->uiAB);
    EXPECT_FALSE(second->uiAB->isUnloaded());
    // If the old bundle is gone, lock gives null and the comparison holds because uiAB was just
    // checked to be set.
    EXPECT_NE(second->uiAB, oldBundle.lock());
    ASSERT_NE(panel_view::Background(*second), nullptr);
    EXPECT_FALSE(panel_view::Background(*second)->destroyed());
}

// Scripts reach the panel through the client's own registrations.
TEST_F(LoadPanel, ScriptsDriveThePanelThroughItsBinding) {
    UILoadPanel* panel = Opened();
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    // Covers in one script the singleton, setters, properties read and written as fields, a Lua
    // function as callback, wrong argument types caught by pcall, and members that must not be
    // visible to scripts.
    lua->DoString(R"(
        local p = UILoadPanel.Instance
        same = p == UILoadPanel.Instance
        p:SetProcessValue(0.4)
        p:ShowTips("from lua")
        p:ShowUpdateTips("lua progress")
        shown = p.IsShowComplete
        p.IsProcessEnd = false
        labels = p.confirmBtnTxt ~= nil and p.cancelBtnTxt ~= nil and p.clearCacheTxt ~= nil
        text = p:ReadLoadingModuleString("loading_tips_defalut", "fallback")
        missing = p:ReadLoadingModuleString("no_such_key", "fallback")
        p:ShowConfirmRestartButton(true, function(sure) answer = sure end)
        badType = pcall(function() p:SetProcess("half") end)
        badShow = pcall(function() p:ShowConfirmClearCacheButton("yes", nil) end)
        private = p.UploadLog == nil and p.Update == nil and p.uiObj == nil
    )");
    // Reads a global by name through _G, since the script leaves its results there.
    auto global = [&](const char* name) { return lua->lua->GetTable("_G").Get(name); };
    EXPECT_TRUE(global("same").AsBool());
    EXPECT_TRUE(global("shown").AsBool());
    EXPECT_TRUE(global("labels").AsBool());
    EXPECT_EQ(global("text").ToString(), "packaged tip");
    EXPECT_EQ(global("missing").ToString(), "fallback");
    // False from pcall means that the binding raised an error for the wrong type instead of
    // converting it.
    EXPECT_FALSE(global("badType").AsBool());
    EXPECT_FALSE(global("badShow").AsBool());
    EXPECT_TRUE(global("private").AsBool());
    // Still 0.4: the rejected SetProcess call left the bar alone.
    EXPECT_FLOAT_EQ(panel->BarValue(), 0.4f);
    EXPECT_EQ(panel->TipText(), "from lua");
    EXPECT_EQ(panel_view::Text(panel->jinduTxt), "lua progress");
    // Still the restart question: the rejected clear cache call neither replaced nor closed it.
    EXPECT_EQ(panel->ShownConfirmKind(), Kind::Restart);
    Tap(panel->cancelBtn->sceneObject());
    // The type is checked first, so that an answer of false cannot be confused with a global that
    // was never set.
    EXPECT_EQ(global("answer").type(), engine::lua::LuaValue::Type::Boolean);
    EXPECT_FALSE(global("answer").AsBool());

    lua->DoString("UILoadPanel.Instance:Destroy()");
    EXPECT_EQ(UILoadPanel::Existing(), nullptr);
}

// Every question answers once, from the button pressed, and the panel is hidden before the answer
// so that the answer can open the next question.
TEST(LoadPanelQuestions, EachQuestionAnswersOnceFromItsButton) {
    // Runs without the fixture, so the panel has no view here; the questions are followed through
    // the panel's own state.
    testing_support::PlayerLoop loop;
    // One panel serves all six cases, so each question must leave it ready for the next.
    UILoadPanel* panel = UILoadPanel::Instance();
    struct Case {
        Kind kind;
        bool confirm;
    };
    for (const Case c : {Case{Kind::Update, true}, Case{Kind::Update, false}, Case{Kind::Restart, true},
                         Case{Kind::Restart, false}, Case{Kind::ClearCache, true}, Case{Kind::ClearCache, false}}) {
        std::vector<bool> answers;
        // Empty until the callback runs, which keeps "hidden during the answer" apart from "never
        // answered".
        std::optional<bool> shownInAnswer;
        auto callback = [&](bool sure) {
            answers.push_back(sure);
            // Read from inside the answer, at the very moment when a follow-up question could be
            // opened.
            shownInAnswer = panel->IsConfirmPanelShown();
        };
        if (c.kind == Kind::Update) panel->ShowConfirmUpdateButton(true, 1024, callback);
        if (c.kind == Kind::Restart) panel->ShowConfirmRestartButton(true, callback);
        if (c.kind == Kind::ClearCache) panel->ShowConfirmClearCacheButton(true, callback);
        ASSERT_TRUE(panel->IsConfirmPanelShown());
        EXPECT_EQ(panel->ShownConfirmKind(), c.kind);
        c.confirm ? panel->OnConfirmClicked() : panel->OnCancelClicked();
        // The second press finds no question open and must not add an answer.
        c.confirm ? panel->OnConfirmClicked() : panel->OnCancelClicked();
        EXPECT_EQ(answers, std::vector<bool>{c.confirm}) << static_cast<int>(c.kind);
        EXPECT_EQ(shownInAnswer, false);
        // Once answered, the kind is back to None, so nothing of this case carries over.
        EXPECT_EQ(panel->ShownConfirmKind(), Kind::None);
    }
}

TEST(LoadPanelQuestions, HidingAQuestionDropsItsAnswer) {
    testing_support::PlayerLoop loop;
    UILoadPanel* panel = UILoadPanel::Instance();
    int answered = 0;
    panel->ShowConfirmRestartButton(true, [&](bool) { ++answered; });
    // Passing false hides the question and drops the stored callback without calling it.
    panel->ShowConfirmRestartButton(false, nullptr);
    EXPECT_FALSE(panel->IsConfirmPanelShown());
    // Both handlers are pressed, and neither may reach the dropped callback.
    panel->OnConfirmClicked();
    panel->OnCancelClicked();
    EXPECT_EQ(answered, 0);
}

}  // namespace
