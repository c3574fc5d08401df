/*
 * Lays a row of frozen model copies and fades them out. SetArg stores the model and timings, Open
 * records the pose and animation name the copies are built from, and OnUpdate then adds at most
 * one copy a frame, lowers the alpha near the end and closes when the lifetime is over. Close
 * drops the model, so SetArg has to come before the next Open.
 */
#include "fx/skill_ghost.h"


#include "engine/animation.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_object.h"
#include "resources/shader_manager.h"

SkillGhost::SkillGhost() { mGhostRender.reserve(6); }

SkillGhost::~SkillGhost() = default;

void SkillGhost::SetArg(ModelObject* model, float alpha, int maxCount, float lifeTime, float fadeOutTime,
                        float intervalTime, float intervalDis) {
    mModel = Systool::PooledRef<ModelObject>::Of(model);
    mAlpha = alpha;
    mMaxCntGhostObj = maxCount;
    mLifeTime = lifeTime;
    mFadeOutTime = fadeOutTime;
    mCreateIntervalTime = intervalTime;
    mDeltaDis = intervalDis;
    // The step is fixed here for the whole run: a 1 s fade at 0.02 s a frame gives 1 / (1 / 0.02)
    // = 0.02 a frame.
    const float frame = static_cast<float>(engine::Time::deltaTime());
    // No fade time (or no frame time to spread it over): everything goes in the first fading frame.
    mFadeOutDeltaAlpha = fadeOutTime > 0 && frame > 0 ? 1.0f / (fadeOutTime / frame) : 1.0f;
}

void SkillGhost::Open() {
    ParkAll();
    ModelObject* model = mModel.Peek();
    if (model == nullptr) {
        Close();
        return;
    }
    SetEnabled(true);
    mOpen = true;
    mCurLifeTime = 0;
    mCurIndex = 0;
    mAniName = model->GetCurrentAnimationName();
    if (engine::SceneObject* body = model->GetInstanceObj()) {
        // The tilt is taken off only to read the facing, then put back before position and
        // rotation are read, so the copies get the body's tilted rotation.
        body->Rotate(engine::Vector3{1, 0, 0}, -ModelObject::AdjustAngleFor2D, engine::Space::World);
        mRawForward = body->forward();
        body->Rotate(engine::Vector3{1, 0, 0}, ModelObject::AdjustAngleFor2D, engine::Space::World);
        mRawPosition = body->position();
        mRawRotation = body->rotation();
    }
}

void SkillGhost::Close() {
    mOpen = false;
    SetEnabled(false);
    mModel = {};
    mAniName.clear();
    ParkAll();
}

void SkillGhost::ParkAll() {
    mCopies.ParkAll(nullptr);
    mGhostRender.clear();
}

void SkillGhost::OnUpdate() {
    if (!mOpen) return;
    mCurLifeTime += static_cast<float>(engine::Time::deltaTime());
    // With an interval of 0.2, copies fall due at 0, 0.2 and 0.4 s; after a long frame the overdue
    // ones follow one a frame.
    if (mCurIndex < mMaxCntGhostObj && mCurLifeTime >= mCreateIntervalTime * static_cast<float>(mCurIndex)) MakeCopy();
    if (mCurLifeTime >= mLifeTime) {
        Close();
        return;
    }
    if (mCurLifeTime < mLifeTime - mFadeOutTime) return;
    ghost::LowerAlpha(mGhostRender, mFadeOutDeltaAlpha, "SkillGhost Update Exception: {0}");
}

void SkillGhost::MakeCopy() {
    ModelObject* model = mModel.Peek();
    if (model == nullptr || model->GetInstanceObj() == nullptr || mAniName.empty()) return;
    const int k = mCurIndex + 1;
    // Counted before the copy is fetched: a result of None still uses up its place, while the
    // early return above leaves the index for another try next frame.
    mCurIndex = k;
    const engine::Vector3 place = mRawPosition + mRawForward * (mDeltaDis * static_cast<float>(k));
    ghost::Copy copy;
    if (mCopies.Get(*model, place, mRawRotation, 1.0f, copy) == ghost::CopyKind::None) return;
    if (auto* animation = copy.object->GetComponent<engine::Animation>()) {
        if (engine::AnimationState* state = animation->GetState(mAniName)) {
            // With a maximum of 3 the poses sit at 1/5, 2/5 and 3/5 of the clip.
            state->SetNormalizedTime(static_cast<float>(k) / static_cast<float>(mMaxCntGhostObj + 2));
            // The engine's clip states pose nothing of their own: the time set is the pose.
            state->enabled = true;
            state->weight = 1;
            state->enabled = false;
        }
    }
    ShaderManager* shaders = ShaderManager::Instance();
    for (const auto& entry : copy.renderers) {
        engine::SkinnedMeshRenderer* renderer = entry.Get();
        if (renderer == nullptr) continue;
        renderer->SetEnabled(true);
        for (const auto& material : renderer->materials()) {
            if (!material) continue;
            if (auto transparent = shaders->GetTransparentVersion(material->shader())) material->SetShader(std::move(transparent));
            engine::Color c = material->GetColor(ghost::ColorId());
            c.a = mAlpha;
            material->SetColor(ghost::ColorId(), c);
            if (material->HasProperty("_intensity")) material->SetFloat("_intensity", 1.0f);
        }
        mGhostRender.push_back(entry);
    }
    // Comes last, since the renderers are read from the copy before it is moved away.
    mCopies.MakeLive(std::move(copy));
}

void SkillGhost::OnDestroy() {
    mCopies.DestroyAll();
    mGhostRender.clear();
    mModel = {};
    mAniName.clear();
}
