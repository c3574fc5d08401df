#pragma once
// A trail of frozen, fading copies of a moving character: every sample interval a copy of the
// posed model is dropped where the character stands and every copy already there loses alpha, so
// the oldest fades out and is parked for reuse. The model opens and closes it and steps it from
// its own update.
#include <memory>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "fx/ghost_copies.h"
#include "model/model_attachment_types.h"

class MotionGhost2 : public engine::Component, public IMotionGhost {
public:
    static constexpr float kFreshScale = 0.667f;

    MotionGhost2();
    ~MotionGhost2() override;

    bool mUseSoulModel = false;
    engine::Color mColor{1, 1, 1, 1};
    float mSampleInterval = 0.03f;
    float mCurSampleTime = 0;
    int mMaxCntGhostObj = 3;
    float mFalloffFactor = 0.2f;
    float mDelayCloseTime = 1.5f;
    float mCurDelayTime = 0;
    bool mOpen = false;
    int mPerObjRenderCnt = 0;
    std::shared_ptr<engine::Shader> mTranspartShader;

    // A count of -1 or less is taken as 0 (one live copy at a time, fading at once).
    void SetArg(ModelObject* model, bool useSoulModel, engine::Color color, float sampleTime, float maxCount,
                float closeDelay) override;
    void Open() override;
    void Close() override;
    void OnUpdate();
    void RealClose();
    void ModelUpdate() override { OnUpdate(); }

    ModelObject* Model() const { return mModel.Peek(); }
    const ghost::CopySet& Copies() const { return mCopies; }
    // One entry per skinned renderer of each live copy, in copy order.
    const std::vector<engine::Ref<engine::SkinnedMeshRenderer>>& GhostRenders() const { return mGhostRender; }

protected:
    void OnDestroy() override;

private:
    void ParkAll();
    void RecycleOldest(std::size_t n);
    void MakeCopy(ModelObject& model);
    void Dress(ghost::Copy& copy);
    void Shut();

    Systool::PooledRef<ModelObject> mModel;
    ghost::CopySet mCopies{8};
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> mGhostRender;
};
