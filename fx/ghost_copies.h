#pragma once
// What the two after-image components share: the live and parked model copies, how a copy is got
// (a parked one, a clone of the oldest live one, or a fresh copy of the model), stripped of what
// hangs on the live model, and how a copy's skinned renderers are switched on and off. A copy
// keeps the list of its skinned renderers with it, so reusing a parked copy finds them again
// without searching its hierarchy.
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/rendering.h"

class ModelObject;

namespace ghost {

struct Copy {
    engine::Ref<engine::SceneObject> object;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> renderers;
    // How its materials were last dressed (a parked copy taken back keeps its shaders).
    enum class Dress : unsigned char { None, Transparent, Soul } dressed = Dress::None;
};

enum class CopyKind { None, Parked, Clone, FreshClean, FreshSwapped };

class CopySet {
public:
    explicit CopySet(std::size_t capacity);
    ~CopySet();
    CopySet(const CopySet&) = delete;
    CopySet& operator=(const CopySet&) = delete;

    // A copy at a place (kind None: none could be had). A fresh copy is scaled to `freshScale`
    // (1 leaves it) and stripped when it copies a model whose elements were swapped.
    CopyKind Get(ModelObject& model, engine::Vector3 position, engine::Quaternion rotation, float freshScale,
                 Copy& out);
    void MakeLive(Copy&& copy) { live_.push_back(std::move(copy)); }

    // Renderers off and onto the parked list; `parkAt` set also moves them there.
    void ParkAll(const engine::Vector3* parkAt);
    void ParkOldest(std::size_t n, const engine::Vector3* parkAt);
    void DestroyAll();

    const std::vector<Copy>& live() const { return live_; }
    const std::vector<Copy>& parked() const { return parked_; }

private:
    void Park(Copy& copy, const engine::Vector3* parkAt);

    std::vector<Copy> live_;
    std::vector<Copy> parked_;
};

void SetRenderersOn(const Copy& copy, bool on);
// Every material of the renderers loses `delta` alpha; true when one is at 0.01 or below. A
// failing entry is logged with `warning` ("... {0}") and the others go on.
bool LowerAlpha(const std::vector<engine::Ref<engine::SkinnedMeshRenderer>>& renderers, float delta,
                const char* warning);
int ColorId();
// The bind bones and the objects of the model's bone- and follow-mode effects, destroyed at once.
void Strip(engine::SceneObject& copy, const ModelObject& model);

}  // namespace ghost
