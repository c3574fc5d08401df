#pragma once
// A game entity's model as other subsystems use it: its kept position and, for per-model
// material effects, its one body renderer with the raw shared materials saved while per-model
// copies are on it. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "model/model_object_spawn.h"

class ModelObject {
public:
    // The x rotation of a 2D-view model; nothing changes it yet, so its rotations are zero.
    static inline float AdjustAngleFor2D = 0.0f;

    int mId = -1;
    std::string mResName;
    // The loader of the current request; none once the model was released.
    std::unique_ptr<ModelObjectSpawn> mObjectSpawn;
    float mPosition_x = 0.0f;
    float mPosition_y = 0.0f;
    float mPosition_z = 0.0f;

    engine::Renderer* GetRenderer() const { return mRenderer.Get(); }
    void SetRenderer(engine::Renderer* renderer) { mRenderer = renderer; }

    // Saves the raw shared materials (and property block) once, puts per-model copies on the
    // renderer, and answers the renderer's current materials, which the caller may change freely.
    // Empty without a renderer.
    std::vector<std::shared_ptr<engine::Material>> GetCopyMaterials() {
        engine::Renderer* r = mRenderer.Get();
        if (r == nullptr) return {};
        if (!mRawSaved) {
            mRawMaterials = r->sharedMaterials();
            if (r->HasPropertyBlock()) {
                mRawBlock.emplace();
                r->GetPropertyBlock(*mRawBlock);
            } else {
                mRawBlock.reset();
            }
            std::vector<std::shared_ptr<engine::Material>> copies;
            copies.reserve(mRawMaterials.size());
            for (const auto& m : mRawMaterials) copies.push_back(m ? std::make_shared<engine::Material>(*m) : nullptr);
            r->SetSharedMaterials(std::move(copies));
            mRawSaved = true;
        }
        return r->sharedMaterials();
    }

    // Back to the raw shared materials: the copies are destroyed. Nothing happens when nothing was
    // saved or the renderer is gone; a missing raw material is logged and changes nothing.
    void SetNormalEffect() {
        engine::Renderer* r = mRenderer.Get();
        if (!mRawSaved || r == nullptr) return;
        for (const auto& m : mRawMaterials) {
            if (!engine::IsAlive(m)) {
                QLog::LogError("Model SetNormalEffect failed. raw material is null. {0}", mResName);
                return;
            }
        }
        for (const auto& copy : r->sharedMaterials()) {
            bool raw = false;
            for (const auto& m : mRawMaterials) raw = raw || m == copy;
            if (copy && !raw) engine::DestroyAsset(copy.get());
        }
        r->SetSharedMaterials(mRawMaterials);
        if (mRawBlock) r->SetPropertyBlock(*mRawBlock);
        mRawMaterials.clear();
        mRawBlock.reset();
        mRawSaved = false;
    }

    bool HasRawMaterials() const { return mRawSaved; }
    ModelObjectSpawn* GetSpawner() const { return mObjectSpawn.get(); }

private:
    engine::Ref<engine::Renderer> mRenderer;
    bool mRawSaved = false;
    std::vector<std::shared_ptr<engine::Material>> mRawMaterials;
    std::optional<engine::MaterialPropertyBlock> mRawBlock;
};
