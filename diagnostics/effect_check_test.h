#pragma once
// The artists' effect check: plays the effects of file_list one after another and lists those
// whose renderers lack a material or a texture, and those holding inactive objects, in two files
// of "effect_check_file" in the writable folder. Nothing in the client fills the list or ticks
// OnUpdate: a tool to drive from a debugging build.
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "foundation/singleton.h"

class SceneFx;

class EffectCheckTest : public Singleton<EffectCheckTest> {
public:
    static inline std::vector<std::string> file_list;
    static inline std::vector<std::string> miss_mat_template_list;
    static inline std::vector<std::string> active_template_list;
    static inline bool mIsUpdate = false;

    bool mIsCreateSucc = true;
    engine::Ref<engine::SceneObject> obj;
    std::function<void(SceneFx*)> mSuccCallBack;

    // After each checked effect has loaded: the next name of file_list, or the two files once
    // the list is empty.
    void OnUpdate();
    void FXCreateSuccess(SceneFx* fx);
    void process(engine::SceneObject* o, engine::SceneObject* root);
    void checkMissEffect() {}

private:
    void WriteResults();
};
