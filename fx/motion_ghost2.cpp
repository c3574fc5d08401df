/*
 * Drops copies of the model at a fixed interval and fades them by lowering their materials' alpha.
 * SetArg comes first, then Open, and the owner's update drives OnUpdate, which fades, recycles and
 * then makes a copy. mGhostRender is a flat list of the renderers of all live copies in the same
 * order as the live list, so both must be shortened together. Close keeps the model for a delay;
 * after Shut it is gone, and SetArg is needed before the next Open.
 */
#include "fx/motion_ghost2.h"

#include <cmath>

#include "engine/animator.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_object.h"
#include "resources/shader_manager.h"

namespace {
const engine::Vector3 kParkPlace{-10000, -10000, -10000};

}  // namespace

MotionGhost2::MotionGhost2() {
    mGhostRender.reserve(8);
    mTranspartShader = ShaderManager::Instance()->FindShader("Z9/ModelEffect/SoulModel", true);
}

MotionGhost2::~MotionGhost2() = default;

void MotionGhost2::SetArg(ModelObject* model, bool useSoulModel, engine::Color color, float sampleTime,
                          float maxCount, float closeDelay) {
    mModel = Systool::PooledRef<ModelObject>::Of(model);
    mUseSoulModel = useSoulModel;
    mColor = color;
    mSampleInterval = sampleTime;
    // A count below 0 would divide by zero or turn the fall-off negative.
    const int whole = std::isfinite(maxCount) && maxCount < 1e6f ? static_cast<int>(maxCount) : 0;
    mMaxCntGhostObj = whole < 0 ? 0 : whole;
    // A maximum of 3 gives 0.25 a step and a maximum of 0 gives 1, which takes a whole alpha at
    // once.
    mFalloffFactor = 1.0f / static_cast<float>(mMaxCntGhostObj + 1);
    mDelayCloseTime = closeDelay;
    mPerObjRenderCnt = 0;
}

void MotionGhost2::Open() {
    ParkAll();
    if (mModel.Peek() == nullptr) {
        Shut();
        return;
    }
    SetEnabled(true);
    mOpen = true;
    // Starting one interval below zero delays the first copy to two intervals after opening: with
    // 0.03 it comes once 0.06 seconds have passed.
    mCurSampleTime = -mSampleInterval;
}

// The copies vanish at once, but the component stays enabled and keeps its model until OnUpdate
// has counted the close delay. An Open within that time works without a new SetArg.
void MotionGhost2::Close() {
    ParkAll();
    mCurDelayTime = 0;
    mOpen = false;
}

void MotionGhost2::RealClose() { Shut(); }

void MotionGhost2::Shut() {
    ParkAll();
    SetEnabled(false);
    mModel = {};
}

void MotionGhost2::ParkAll() {
    mCopies.ParkAll(&kParkPlace);
    mGhostRender.clear();
}

void MotionGhost2::RecycleOldest(std::size_t n) {
    if (n == 0) return;
    mCopies.ParkOldest(n, &kParkPlace);
    // With 4 renderers a copy, parking 2 copies drops the first 8 entries. This relies on the
    // copies having equally many renderers.
    const std::size_t entries = n * static_cast<std::size_t>(mPerObjRenderCnt);
    if (mGhostRender.size() >= entries)
        mGhostRender.erase(mGhostRender.begin(), mGhostRender.begin() + static_cast<std::ptrdiff_t>(entries));
}

void MotionGhost2::OnUpdate() {
    mCurSampleTime += static_cast<float>(engine::Time::deltaTime());
    // The timer is reset further down, so the fade and the new copy fall on the same tick.
    if (mCurSampleTime >= mSampleInterval) {
        if (ghost::LowerAlpha(mGhostRender, mFalloffFactor, "MotionGhost2 Update Exception: {0}")) RecycleOldest(1);
    }
    if (!mOpen) {
        mCurDelayTime += static_cast<float>(engine::Time::deltaTime());
        if (mCurDelayTime >= mDelayCloseTime) Shut();
        return;
    }
    if (mCurSampleTime < mSampleInterval) return;
    // Room for the copy made now: the live count never passes the maximum.
    const std::size_t keep = static_cast<std::size_t>(mMaxCntGhostObj > 0 ? mMaxCntGhostObj - 1 : 0);
    // With a maximum of 3, two may stay. A copy that starts at alpha 1 is seen at 1, 0.75 and 0.5,
    // and is parked on the third tick after its making to free its place; a lower starting alpha
    // can end it sooner through the fade.
    if (mCopies.live().size() > keep) RecycleOldest(mCopies.live().size() - keep);
    mCurSampleTime = 0;
    ModelObject* model = mModel.Peek();
    if (model == nullptr || model->GetInstanceObj() == nullptr) {
        QLog::LogWarning("MotionGhost2: the model has no object, the ghost closes");
        Shut();
        return;
    }
    MakeCopy(*model);
}

void MotionGhost2::MakeCopy(ModelObject& model) {
    engine::SceneObject* body = model.GetInstanceObj();
    ghost::Copy copy;
    const ghost::CopyKind kind = mCopies.Get(model, body->position(), body->rotation(), kFreshScale, copy);
    if (kind == ghost::CopyKind::None) return;
    if (kind != ghost::CopyKind::FreshSwapped) {
        const std::string& state = model.GetCurrentAnimationName();
        engine::Animator* animator = copy.object->GetComponent<engine::Animator>();
        if (animator != nullptr && !state.empty()) {
            // Play alone would show only at the animator's next evaluation; the zero-length Update
            // below applies the pose now without moving time on.
            animator->Play(state, 0, model.GetCurrentAnimationNormalizedTime());
            animator->SetCullingMode(engine::AnimatorCullingMode::CullUpdateTransforms);
            animator->Update(0);
        }
    }
    if (mPerObjRenderCnt == 0) mPerObjRenderCnt = static_cast<int>(copy.renderers.size());
    // Dress appends the renderers to mGhostRender and must run before the copy is moved away.
    Dress(copy);
    mCopies.MakeLive(std::move(copy));
}

void MotionGhost2::Dress(ghost::Copy& copy) {
    ShaderManager* shaders = ShaderManager::Instance();
    const auto wanted = mUseSoulModel ? ghost::Copy::Dress::Soul : ghost::Copy::Dress::Transparent;
    // A copy back from the parked list already wears these shaders and values: only its colour
    // is given back.
    const bool again = copy.dressed == wanted;
    copy.dressed = wanted;
    for (const auto& entry : copy.renderers) {
        engine::SkinnedMeshRenderer* renderer = entry.Get();
        if (renderer == nullptr) continue;
        // Parking switched the renderers off, so a reused copy would stay invisible without this.
        renderer->SetEnabled(true);
        for (const auto& material : renderer->materials()) {
            if (!material) continue;
            if (again) {
                material->SetColor(ghost::ColorId(), mColor);
                continue;
            }
            if (mUseSoulModel) {
                // Without a soul shader, or a transparent version in the other case, the material
                // keeps its shader and still gets the values below.
                if (mTranspartShader) material->SetShader(mTranspartShader);
            } else if (auto transparent = shaders->GetTransparentVersion(material->shader())) {
                material->SetShader(std::move(transparent));
            }
            if (material->HasProperty("_Cutoff")) material->SetFloat("_Cutoff", 0.05f);
            if (material->HasProperty("_intensity")) material->SetFloat("_intensity", 1.0f);
            material->SetColor(ghost::ColorId(), mColor);
        }
        mGhostRender.push_back(entry);
    }
}

void MotionGhost2::OnDestroy() {
    mCopies.DestroyAll();
    mGhostRender.clear();
    mModel = {};
}
