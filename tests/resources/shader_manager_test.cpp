// The shader registry on real shader bundles: the four loads through loader batches, registration
// a few per frame, look-ups with the default and transparent twins, level of detail, and what a
// reload of the bundles leaves in the registry.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/assets/bundle_writer.h"
#include "engine/lua/state.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/shader_manager.h"
#include "resources/www_loader.h"
#include "tests/resources/res_test_support.h"

using namespace res_test;

namespace {

// Builds a bundle in memory and returns its bytes. The flag passed with each shader is false when
// its name contains "Unsupported", so "Z9/Scene/Unsupported" goes in as a shader the card cannot
// run and the name alone decides it. withText adds one asset that is not a shader, to show that
// registration passes over it.
Bytes ShaderBundle(const std::string& name, const std::vector<std::string>& shaders, bool withText = false) {
    engine::BundleWriter w(name);
    for (const std::string& s : shaders) w.AddShader(s, s.find("Unsupported") == std::string::npos);
    if (withText) w.AddText("readme", ToBytes("not a shader"));
    return *w.ToBytes();
}

// Numbers start at 0: Names("Z9/A", 12) gives Z9/A0 to Z9/A11.
std::vector<std::string> Names(const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// Gives each test a fresh shader registry and bundle cache on top of ResEnv, with the loaders'
// tasks run by the env's task host. Frames drive the loading; registration moves on when a test
// calls OnUpdate or EnsureAllShaderLoaded itself, which lets the tests look at the state between
// the two.
class ShaderManagerTest : public testing::Test {
protected:
    // The members are built before this body runs, so env.host and the temp folders already exist.
    // Instances left over from an earlier test are destroyed first, and the cache is initialised
    // before the registry that pins bundles in it.
    ShaderManagerTest() {
        ShaderManager::DestroyInstance();
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        ClientInfo::bPlayResDownload = false;
        // The lambdas hold a Ref and test it on every call, so a task started after the host has
        // gone yields an empty handle instead of reaching a dead component.
        engine::Ref<TaskHost> host(env.host);
        WWWLoader::SetTaskRunner({[host](engine::Task t) { return host ? host->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                  [host](const engine::TaskHandle& h) {
                                      if (host) host->StopCoroutine(h);
                                  }});
        // Opened after env has redirected the storage path, because Log() reads client.log from
        // the writable folder.
        QLog::OpenLog();
        sm = ShaderManager::Instance();
        sm->Init();
    }
    // This body runs before env is destroyed, so the loaders let go of the task host while the
    // player still exists.
    ~ShaderManagerTest() override {
        WWWLoader::SetTaskRunner({});
        ShaderManager::DestroyInstance();
        BundleCacheManager::DestroyInstance();
    }

    // The four bundles in the package (a missing resource name is left out).
    void Package(const std::map<std::string, std::vector<std::string>>& bundles) {
        std::map<std::string, PathInfo> list;
        for (const auto& [res, shaders] : bundles) {
            const std::string path = "/assetbundle/android/" + res;
            const Bytes b = ShaderBundle(path, shaders);
            // The leading slash has to go: joining a folder with an absolute path in
            // std::filesystem drops the folder, and the file would land outside the package.
            env.PackageBytes(path.substr(1), b);
            // The md5 is taken from the very bytes just written, so the list entry and the
            // packaged file agree.
            list.emplace(path, PathInfo(1, Md5::OfBuffer(b)));
        }
        env.PackagedList(list);
        env.Service()->Reset();
    }
    // Holds 2 + 3 + 1 + 2 = 8 shaders, the total the tests count on. With a budget of five per
    // update that takes more than one update. Z9/Default sits in the shaderex bundle and becomes
    // the default shader.
    std::map<std::string, std::vector<std::string>> FourBundles() {
        return {{ShaderManager::kShaderExRes, {"Z9/Default", "Z9/UI/Gray"}},
                {ShaderManager::kShaderModelRes,
                 {"Z9/ModelEffect/FlowLightCutout", "Z9/ModelEffect/FlowLightTransparent", "Z9/Character/Unlit/Texture"}},
                {ShaderManager::kShaderEffectRes, {"Z9/Effect/Add"}},
                {ShaderManager::kShaderSceneRes, {"Z9/Scene/Lightmap", "Z9/Scene/Unsupported"}}};
    }

    // Unlike ResEnv::Frame, this ticks the player and then the batch manager, and leaves the
    // download manager and the service alone. It does not call sm->OnUpdate either, so bundles can
    // finish loading while every shader is still pending.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            env.player->Tick(ResEnv::kFrame);
            if (BatchManager* m = BatchManager::Existing()) m->OnLateUpdate();
        }
    }
    // The condition is tested before each frame, so one that already holds costs no frame, and
    // once more at the end, so the last frame's effect counts. It must bear repeated calls. The
    // default of 30 frames is 3 seconds on the manual clock.
    bool FrameUntil(const std::function<bool()>& cond, int max = 30) {
        for (int i = 0; i < max && !cond(); ++i) Frame();
        return cond();
    }
    // The log is closed before the file is read and opened again afterwards, so a test can go on
    // logging.
    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog();
        return text;
    }
    // Counts matches that do not overlap, since the search resumes behind the last match: "aa"
    // occurs once in "aaa". The text searched for must not be empty, or the position would never
    // advance.
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
        return n;
    }

    ResEnv env;
    // Not owned: it points at the singleton, which the destructor releases through
    // DestroyInstance.
    ShaderManager* sm = nullptr;
};

TEST_F(ShaderManagerTest, TheFourBundlesLoadAndTheirShadersRegisterAFewPerFrame) {
    Package(FourBundles());
    sm->ReadAllShader();
    // The loads run as tasks over frames, so nothing can be complete straight after the call.
    EXPECT_FALSE(sm->CheckDependencyLoadComplete());
    ASSERT_TRUE(FrameUntil([&] { return sm->CheckDependencyLoadComplete(); }));
    EXPECT_FALSE(sm->IsAllShadersLoaded());  // ready for the Lua start, registration still to come
    EXPECT_EQ(sm->pendingCount(), 8);
    while (sm->loadingBundleCount() > 0) sm->OnUpdate();
    EXPECT_TRUE(sm->IsAllShadersLoaded());
    // The unsupported shader is counted too: it is reported in the log below but still registered.
    EXPECT_EQ(sm->registeredCount(), 8);
    ASSERT_NE(sm->GetDefaultShader(), nullptr);
    EXPECT_EQ(sm->GetDefaultShader()->name(), "Z9/Default");
    // Bundles are pinned in the cache: the batch's loader hold and the registry's own.
    EXPECT_GE(BundleCacheManager::Instance()->ABCache()->Find("/assetbundle/android/map/sceneshader")->refCount, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("ShaderManager LoadShaderNecessaryComplete /assetbundle/android/shader/shaderex GetCache success"),
              std::string::npos);
    EXPECT_NE(log.find("ShaderManager LoadShaders mDefaultShader loaded"), std::string::npos);
    EXPECT_NE(log.find("Shader is not supported on this graphic card !!! shader = Z9/Scene/Unsupported"), std::string::npos);
    // One line for the whole set, not one per bundle.
    EXPECT_EQ(Count(log, "ShaderManager LoadShaders all done"), 1);
}

TEST_F(ShaderManagerTest, TwelveShadersLeftRegisterFiveFiveTwoAndTheNextBundleStartsAfter) {
    auto first = engine::AssetBundle::LoadFromMemory(ShaderBundle("first", Names("Z9/A", 12), /*withText=*/true));
    auto second = engine::AssetBundle::LoadFromMemory(ShaderBundle("second", Names("Z9/B", 3)));
    sm->LoadShaderAB(first);
    sm->LoadShaderAB(second);
    // Queuing it again must neither restart nor duplicate it: the bundle count below stays at 2
    // and the total ends at 12 + 3 = 15.
    sm->LoadShaderAB(first);  // already queued: keeps its queue
    std::vector<int> registered, bundles;
    for (int i = 0; i < 4; ++i) {
        sm->OnUpdate();
        registered.push_back(sm->registeredCount());
        bundles.push_back(sm->loadingBundleCount());
    }
    // The text asset costs a load but no budget.
    EXPECT_EQ(registered, (std::vector<int>{5, 10, 12, 15}));
    // The third update registers the last two shaders of the first bundle and drops that bundle
    // from the count. The three places left in its budget are not spent on the second bundle,
    // whose three shaders all come in the fourth update.
    EXPECT_EQ(bundles, (std::vector<int>{2, 2, 1, 0}));
    const std::string log = Log();
    EXPECT_NE(log.find("ShaderManager LoadShaders first done"), std::string::npos);
    EXPECT_LT(log.find("ShaderManager LoadShaders first done"), log.find("ShaderManager LoadShaders second done"));
    first->Unload(false);
    second->Unload(false);
}

TEST_F(ShaderManagerTest, FindShaderFallsBackToTheDefaultOnlyWhenAskedAndLogsTheMiss) {
    auto b = engine::AssetBundle::LoadFromMemory(ShaderBundle(
        "b", {"Z9/Default", "Z9/ModelEffect/FlowLightCutout", "Z9/ModelEffect/FlowLightTransparent",
              "Z9/ModelEffect/FlowLightOneMask", "Z9/Other"}));
    // Even with the fallback asked for, the result is null as long as no default shader has been
    // registered.
    EXPECT_EQ(sm->FindShader("Z9/Default", true), nullptr);  // nothing registered yet
    sm->LoadShaderAB(b);
    // Registers everything still queued in one call, without stepping through OnUpdate.
    sm->EnsureAllShaderLoaded();
    const auto def = sm->GetDefaultShader();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(sm->FindShader("Z9/Other", false)->name(), "Z9/Other");
    EXPECT_EQ(sm->FindShader("Z9/Nope", false), nullptr);
    EXPECT_EQ(sm->FindShader("Z9/Nope", true), def);
    EXPECT_EQ(sm->FindShader("", true), def);

    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Z9/ModelEffect/FlowLightCutout", "Z9/ModelEffect/FlowLightTransparent"},
        {"Z9/ModelEffect/FlowLightOneMask", "Z9/ModelEffect/FlowLightOneMask"},  // twin missing: no default
        {"Z9/Other", "Z9/Other"},                                                // no twin at all
    };
    // The input is looked up without the fallback, so a wrong name in the table cannot pass
    // unnoticed as the default shader.
    for (const Case& c : cases) EXPECT_EQ(sm->GetTransparentVersion(sm->FindShader(c.in, false))->name(), c.out) << c.in;
    EXPECT_EQ(sm->GetTransparentVersion(nullptr), nullptr);

    const std::string log = Log();
    EXPECT_NE(log.find("cann't find Z9/Nope ! use defaultshader !"), std::string::npos);
    // The empty name leaves two spaces in the message.
    EXPECT_NE(log.find("cann't find  ! use defaultshader !"), std::string::npos);
    b->Unload(false);
}

TEST_F(ShaderManagerTest, LevelOfDetailWarmUpAndTheGlobalIntegers) {
    auto b = engine::AssetBundle::LoadFromMemory(ShaderBundle("lod", {"Z9/Default", "Z9/Other"}));
    sm->LoadShaderAB(b);
    sm->EnsureAllShaderLoaded();
    sm->SetSingleShaderLOD("Z9/Other", 150);
    EXPECT_EQ(sm->FindShader("Z9/Other", false)->maximumLOD(), 150);
    // An unknown name changes nothing, not even the default shader.
    sm->SetSingleShaderLOD("Z9/Unknown", 100);
    // Still 600, so the failed look-up for Z9/Unknown did not fall back to the default and lower
    // it to 100.
    EXPECT_EQ(sm->GetDefaultShader()->maximumLOD(), 600);
    sm->SetGlobalShaderLOD(300);
    EXPECT_EQ(engine::Shader::globalMaximumLOD(), 300);
    EXPECT_TRUE(sm->WarmupShader("Z9/Other", 0, {"FOG_ON"}));
    EXPECT_FALSE(sm->WarmupShader("Z9/Unknown", 0, {}));
    sm->SetGlobalModelMipmapBias(2);
    EXPECT_EQ(ShaderManager::GetGlobalInt("_gModelMipmapBias"), 2);
    // Puts both bias integers at -10, replacing the 2 set above and covering the normal-map one
    // this test never touched.
    sm->OnDestroy();
    EXPECT_EQ(ShaderManager::GetGlobalInt("_gModelMipmapBias"), -10);
    EXPECT_EQ(ShaderManager::GetGlobalInt("_gNormalMipmapBias"), -10);
    EXPECT_EQ(ShaderManager::ColorId, engine::Shader::PropertyToID("_Color"));
    const std::string log = Log();
    EXPECT_NE(log.find("SetSingleShaderLOD Z9/Unknown failed, shader not found. Z9/Unknown"), std::string::npos);
    EXPECT_NE(log.find("SetGlobalShaderLOD 300"), std::string::npos);
    EXPECT_NE(log.find("ShaderManager WarmupShader Z9/Other "), std::string::npos);
    EXPECT_NE(log.find("[keypath] ShaderManager OnDestroy"), std::string::npos);
    // The global limit is static state of the engine and outlives the fixture, so the 300 set
    // above is taken back for later tests.
    engine::Shader::SetGlobalMaximumLOD(600);
    b->Unload(false);
}

TEST_F(ShaderManagerTest, AReloadDropsTheShadersItsUnloadDestroyedUntilTheNewBundlesRegisterThem) {
    Package(FourBundles());
    sm->ReadAllShader();
    ASSERT_TRUE(FrameUntil([&] { return sm->CheckDependencyLoadComplete(); }));
    sm->EnsureAllShaderLoaded();
    // Kept across the reload so that the old object can be asked whether it was destroyed and
    // compared with its successor.
    const auto oldOne = sm->FindShader("Z9/Effect/Add", false);
    ASSERT_NE(oldOne, nullptr);

    // The second read unloads the old bundles within the call: the checks that follow hold before
    // any frame has run. Look-ups must then give null rather than a destroyed shader, and the
    // default is gone as well.
    sm->ReadAllShader();
    EXPECT_TRUE(oldOne->destroyed());
    EXPECT_FALSE(sm->CheckDependencyLoadComplete());
    EXPECT_EQ(sm->FindShader("Z9/Effect/Add", false), nullptr);
    EXPECT_EQ(sm->GetDefaultShader(), nullptr);
    ASSERT_TRUE(FrameUntil([&] { return sm->CheckDependencyLoadComplete(); }));
    sm->EnsureAllShaderLoaded();
    const auto newOne = sm->FindShader("Z9/Effect/Add", false);
    ASSERT_NE(newOne, nullptr);
    EXPECT_NE(newOne, oldOne);
    EXPECT_FALSE(newOne->destroyed());
    EXPECT_NE(sm->GetDefaultShader(), nullptr);
}

TEST_F(ShaderManagerTest, AMissingBundleKeepsTheRegistryNotReady) {
    auto bundles = FourBundles();
    // Removes the scene bundle from both the package and its list, as Package writes the two from
    // this map.
    bundles.erase(ShaderManager::kShaderSceneRes);
    Package(bundles);
    sm->ReadAllShader();
    // A fixed number of frames, because the test waits for something that must not happen.
    Frame(10);
    EXPECT_FALSE(sm->CheckDependencyLoadComplete());
    // The bundles that are present still arrive; one missing bundle is enough to hold back
    // readiness.
    EXPECT_NE(sm->mShaderExAB, nullptr);
    EXPECT_EQ(sm->mShaderSceneAB, nullptr);
}

TEST_F(ShaderManagerTest, TheAllLoadedCallbackRunsOnceWhenEverythingIsRegistered) {
    engine::lua::LuaState lua;
    lua.Start();
    // cb raises a global counter and getcalls reads it back, so the C++ side can see how often the
    // callback ran.
    lua.DoString("calls = 0 function cb() calls = calls + 1 end function getcalls() return calls end");
    auto calls = [&] { return lua.GetFunction("getcalls").Call({}).at(0).AsNumber(); };
    Package(FourBundles());
    sm->ReadAllShader();
    sm->RegisterAllShadersLoadedCallback(lua.GetFunction("cb"));  // early: waits
    ASSERT_TRUE(FrameUntil([&] { return sm->CheckDependencyLoadComplete(); }));
    // Loaded bundles are not enough: all eight shaders are still unregistered here.
    EXPECT_EQ(calls(), 0);
    sm->OnUpdate();  // 5 of 8
    EXPECT_EQ(calls(), 0);
    while (sm->loadingBundleCount() > 0) sm->OnUpdate();
    EXPECT_EQ(calls(), 1);
    // A further update with nothing left to register must not run the callback again.
    sm->OnUpdate();
    EXPECT_EQ(calls(), 1);
    sm->RegisterAllShadersLoadedCallback(lua.GetFunction("cb"));  // late: at once
    EXPECT_EQ(calls(), 2);
    // No Lua function may stay held after it has run: lua is local to this test and goes before
    // the fixture destroys the registry.
    EXPECT_FALSE(sm->AllShaderdsLoadedCallBack.IsAlive());
}

}  // namespace
