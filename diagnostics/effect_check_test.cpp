/*
 * Checks queued effects one at a time, paced by mIsCreateSucc. OnUpdate lowers the flag, takes the
 * front name of file_list and starts its load; FXCreateSuccess, run by the load's callback,
 * inspects the result and raises the flag for the next tick. The inspection walks the whole object
 * tree and gathers root names in two static lists, which are not cleared here and so keep growing
 * over several runs. A tick that finds the queue empty writes both lists and leaves the flag down,
 * so later ticks do nothing.
 */
#include "diagnostics/effect_check_test.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/util.h"
#include "engine/assets/asset_types.h"
#include "engine/atomic_file.h"
#include "engine/particle_system.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "fx/scene_fx.h"

namespace {

// Keeps the order of first finding. The tree walk may report the same root for several renderers,
// and this holds it to one line.
void AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// A renderer whose material cannot draw: none, the engine's error shader, or a main texture the
// shader samples but nobody set (the rim shader draws without one).
bool LacksMaterial(const engine::Renderer& r) {
    const std::shared_ptr<engine::Material> m = r.sharedMaterial();
    if (m == nullptr) return true;
    const std::string shader = m->shader() != nullptr ? m->shader()->name() : std::string();
    if (shader.find("InternalErrorShader") != std::string::npos) return true;
    if (shader.find("Z9/Particles/TransparentRim") != std::string::npos) return false;
    return m->HasProperty("_MainTex") && m->mainTexture() == nullptr;
}

// The name as the check files list it: up to its first blank ("fx_a (clone)" is fx_a).
std::string ListedName(const std::string& name) { return name.substr(0, name.find(' ')); }

// The success line is logged only after the write went through; a refused path, a folder that
// cannot be made or a failed write returns without a message from here.
void WriteList(const std::vector<std::string>& names, const char* note, const std::string& rel) {
    std::string text;
    for (const std::string& n : names) text += ListedName(n) + note + "\n";
    const std::optional<std::string> path = Util::CheckedWritablePath(rel);
    if (!path) return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
    if (ec) return;
    if (!engine::WriteFileAtomic(*path, text)) return;
    QLog::Log("检测成功，文件生成在" + rel + "！！！");
}

}  // namespace

void EffectCheckTest::OnUpdate() {
    if (!mIsCreateSucc) return;
    mIsCreateSucc = false;
    if (file_list.empty()) {
        WriteResults();
        return;
    }
    // Copied, not referenced: the erase below would leave a reference to the front element
    // dangling.
    const std::string name = file_list.front();
    file_list.erase(file_list.begin());
    QLog::Log("{0}", name);
    SceneFx* fx = CSceneFxManager::Instance()->CreateSceneFx();
    if (fx == nullptr) return;
    std::shared_ptr<SceneFx::BuildInfo>& info = SceneFx::mSceneBuildInfo();
    info->Reset();
    info->fxName = name;
    mSuccCallBack = [](SceneFx* done) { EffectCheckTest::Instance()->FXCreateSuccess(done); };
    info->mSuccessCallBack = mSuccCallBack;
    fx->Create(*info);
}

// A null effect, or one without an object, adds nothing to the lists, yet the flag still rises so
// that the queue moves on.
void EffectCheckTest::FXCreateSuccess(SceneFx* fx) {
    engine::SceneObject* root = fx != nullptr ? fx->GetFxObject() : nullptr;
    if (root != nullptr) {
        if (obj) root->SetParent(obj.Get());
        process(root, root);
        // Looked up by name in the material list alone: an effect listed only for inactive objects
        // is destroyed like a faultless one.
        const bool faulty = std::find(miss_mat_template_list.begin(), miss_mat_template_list.end(), root->name()) !=
                            miss_mat_template_list.end();
        // Faulty effects stay on screen for the artist to look at.
        if (!faulty) fx->Destroy();
    }
    mIsCreateSucc = true;
}

// Depth first over o and its children, inactive ones included. Findings are filed under root's
// name, since the lists name effects and not their parts.
void EffectCheckTest::process(engine::SceneObject* o, engine::SceneObject* root) {
    if (o == nullptr || root == nullptr) return;
    if (!o->activeSelf()) AddOnce(active_template_list, root->name());
    for (engine::Renderer* r : o->GetComponents<engine::Renderer>()) {
        // A disabled particle renderer is passed over, while mesh, line and trail renderers are
        // checked whether enabled or not.
        const bool particles = dynamic_cast<engine::ParticleSystemRenderer*>(r) != nullptr;
        const bool checked = particles ? r->enabled()
                                       : dynamic_cast<engine::MeshRenderer*>(r) != nullptr ||
                                             dynamic_cast<engine::LineRenderer*>(r) != nullptr ||
                                             dynamic_cast<engine::TrailRenderer*>(r) != nullptr;
        if (!checked || !LacksMaterial(*r)) continue;
        if (particles && r->sharedMaterial() != nullptr) QLog::Log("particle main texture missing: {0}", o->name());
        AddOnce(miss_mat_template_list, root->name());
    }
    for (int i = 0; i < o->childCount(); ++i) process(o->GetChild(i), root);
}

void EffectCheckTest::WriteResults() {
    WriteList(miss_mat_template_list, "   丢失了材质或贴图", "effect_check_file/playing_miss_mat_prefab.log");
    WriteList(active_template_list, "   存在active为false", "effect_check_file/playing_active_prefab.log");
}
