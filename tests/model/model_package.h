/*
 * Gathers serialised bundles in memory, writes them with a matching packaged list into the test
 * environment, and steps frames until loads finish. A test fills the file map through the bundle
 * helpers, may erase or overwrite entries, calls WritePackage, and then runs StartUp or its own
 * loads. The constructor points the proxy delegates at the environment's task host and the
 * destructor takes them down again, because the managers are singletons shared by the whole test
 * process. Loads advance only while a test calls one of the frame helpers.
 */
#pragma once
// A package folder of real model bundles loaded through the batch manager, with the frame steps
// and the start-up loads the models need first.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/util.h"
#include "engine/assets/bundle_writer.h"
#include "engine/layer_mask.h"
#include "engine/model_components.h"
#include "model/model_object_manager.h"
#include "model/model_object_spawn.h"
#include "model/template_factory.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/temp_dir.h"

namespace model_test {

using namespace res_test;
namespace bf = engine::bundle_format;

// The same string serves as the bundle's own name, its key in the file map and the key for finding
// its loader. For example, "model/monster" becomes
// "/assetbundle/android/model_and_effect/model/monster".
inline std::string BundlePath(const std::string& bundle) { return "/assetbundle/android/model_and_effect/" + bundle; }

// The parent is an index into the template's node list, with -1 for the root, so Node(0, ...)
// hangs under the first node.
inline engine::TemplateNode Node(int parent, std::string name, std::vector<engine::TemplateComponent> components = {}) {
    engine::TemplateNode n;
    n.parent = parent;
    n.name = std::move(name);
    n.components = std::move(components);
    return n;
}

// The layers the model kinds are put on, from 8 up.
inline void NameModelLayers() {
    // Numbers follow list order, User 8 to AttachEffect 13, so reordering the names renumbers the
    // layers.
    int layer = 8;
    for (const char* n : {"User", "Player", "Monster", "NPC", "ItemObject", "AttachEffect"})
        engine::LayerMask::SetLayerName(layer++, n);
    CommonConst::InitLayer();
}

class ModelPackageTest : public testing::Test {
protected:
    ModelPackageTest() {
        engine::RegisterModelComponents();
        env.RunBundleLoadsOnTheTaskHost();
        QLog::OpenLog(0);
        ModelObjectManager::DestroyInstance();
        ModelObjectSpawn::CircleShadowResPath = "model_and_effect/model/other/circleshadow";
        // The delegates copy this handle and test it at each call, so a start request without a
        // host returns an empty task handle.
        engine::Ref<TaskHost> host(env.host);
        CommonProxy::GetAssetPathFun = [](const std::string& s) -> CommonProxy::Text { return Util::GetAssetPath(s); };
        CommonProxy::StartCoroutineFuncFun = [host](engine::Task t) {
            return host ? host->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
        CommonProxy::StopCoroutineFuncFun = [host](const engine::TaskHandle& h) {
            if (host) host->StopCoroutine(h);
        };
    }
    // Members are destroyed after this body, so the singletons and delegates let go while env
    // still exists.
    ~ModelPackageTest() override {
        ModelObjectManager::DestroyInstance();
        CommonProxy::ClearDelegates();
        WWWLoader::SetTaskRunner({});
        BundleCacheManager::DestroyInstance();
    }

    // ---- the package ----

    void Bundle(const std::string& bundle, const std::function<void(engine::BundleWriter&)>& fill) {
        engine::BundleWriter w(BundlePath(bundle));
        fill(w);
        const Bytes bytes = *w.ToBytes();
        // A repeated bundle name replaces the earlier bytes.
        files[BundlePath(bundle)] = bytes;
    }
    void Template(const std::string& bundle, const std::string& name, std::vector<engine::TemplateNode> nodes) {
        // ASSERT_TRUE leaves only the lambda: a failed add is recorded, and Bundle still
        // serialises the writer.
        Bundle(bundle, [&](engine::BundleWriter& w) { ASSERT_TRUE(w.AddTemplate(name, nodes)) << w.error(); });
    }
    void Manifest(bf::ManifestData data) {
        Bundle("model_and_effect", [&](engine::BundleWriter& w) { ASSERT_TRUE(w.AddManifest("AssetBundleManifest", data)); });
    }
    void AnimSet(const std::string& bundle, const std::string& controller) {
        Bundle(bundle, [&](engine::BundleWriter& w) {
            w.AddAnimationClip("idle", 1.0f);
            w.AddAnimationClip("run", 0.8f);
            w.AddAnimatorController(controller, {"idle", "run"});
        });
    }
    // Each list entry carries the MD5 of the very bytes written, so change the file map before
    // this call, not after it.
    void WritePackage() {
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : files) {
            list.emplace(path, PathInfo(1, Md5::OfText(std::string(bytes.begin(), bytes.end()))));
            env.PackageBytes(Util::StripFirstSplash(path), bytes);
        }
        env.PackagedList(list);
        env.Service()->Reset();
    }

    // ---- frames and the start ----

    void Frame() {
        env.Frame();
        BatchManager::Instance()->OnLateUpdate();
    }
    // Frames until the condition holds (at most 200).
    bool FramesUntil(const std::function<bool()>& done) {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // again at the end, so success on the 200th frame counts.
        for (int i = 0; i < 200 && !done(); ++i) Frame();
        return done();
    }
    // One frame with the model managers' steps in the main loop's order.
    void ModelFrame() {
        env.Frame();
        ModelObjectManager::Instance()->OnUpdate();
        TemplateFactoryManager::GetInstance()->OnUpdate();
        ModelObjectManager::Instance()->OnLateUpdate();
        BatchManager::Instance()->OnLateUpdate();
    }
    // The registry's model of the scene key once its real object is bound (at most 300 frames);
    // null when there is no such model or it never gets its object.
    ModelObject* ReadyModelOfKey(int key) {
        // The search does not stop at a match, so the last model in map order wins if several
        // share the key.
        ModelObject* m = nullptr;
        for (const auto& [id, model] : ModelObjectManager::Instance()->GetModelMap())
            if (model->GetSceneKey() == key) m = model.get();
        for (int i = 0; i < 300 && m != nullptr && !m->IsCompleteCreateRealObject(); ++i) ModelFrame();
        return m != nullptr && m->IsCompleteCreateRealObject() ? m : nullptr;
    }
    // The client log so far.
    std::string ClientLog() {
        // The log is shut before its file is read and opened again so that the test can go on
        // logging.
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog(0);
        return text;
    }
    // The order matters: the shadow template is built from a bundle that the first wait brings in.
    void StartUp() {
        ModelObjectManager::Instance()->ReadModelManifest();
        ASSERT_TRUE(FramesUntil([] { return ModelObjectManager::Instance()->CheckDependencyLoadComplete(); }));
        ModelObjectManager::Instance()->InitCircleShadowTemplate();
        ASSERT_TRUE(ModelObjectSpawn::CheckDependencyLoadComplete());
    }

    ResEnv env;
    std::map<std::string, Bytes> files;
};

}  // namespace model_test
