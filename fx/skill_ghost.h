#pragma once
// A skill's after-images: a short row of copies of the character laid ahead of it along its
// facing, each frozen at a later moment of the animation it plays, which live for a while and fade
// out together. The model opens it and steps it from its own update.
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "fx/ghost_copies.h"
#include "model/model_attachment_types.h"

class SkillGhost : public engine::Component, public ISkillGhost {
public:
    SkillGhost();
    ~SkillGhost() override;

    float mAlpha = 0.75f;
    int mMaxCntGhostObj = 3;
    float mLifeTime = 2;
    float mFadeOutTime = 1;
    float mFadeOutDeltaAlpha = 0;
    float mCreateIntervalTime = 0.2f;
    float mDeltaDis = 5;
    float mCurLifeTime = 0;
    int mCurIndex = 0;
    std::string mAniName;
    engine::Vector3 mRawForward{};
    engine::Vector3 mRawPosition{};
    engine::Quaternion mRawRotation = engine::Quaternion::identity();
    bool mOpen = false;

    // The per-frame fade is worked out from this frame's time; a fade-out of 0 or less (or a
    // frame of no time) fades at once.
    void SetArg(ModelObject* model, float alpha, int maxCount, float lifeTime, float fadeOutTime, float intervalTime,
                float intervalDis) override;
    void Open() override;
    void Close();
    void OnUpdate();
    void ModelUpdate() override { OnUpdate(); }

    ModelObject* Model() const { return mModel.Peek(); }
    const ghost::CopySet& Copies() const { return mCopies; }
    const std::vector<engine::Ref<engine::SkinnedMeshRenderer>>& GhostRenders() const { return mGhostRender; }

protected:
    void OnDestroy() override;

private:
    void ParkAll();
    void MakeCopy();

    Systool::PooledRef<ModelObject> mModel;
    ghost::CopySet mCopies{3};
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> mGhostRender;
};
