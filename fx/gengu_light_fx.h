#pragma once
// A chain of points on a character's bones lit level by level: every point carries the effect of
// its state (unlit, next, lit), consecutive points are joined by line effects drawn between the
// bones every frame, and raising the level bursts on each newly lit point. The model opens it on
// its object, raises its level and destroys it.
#include <map>
#include <string>

#include "engine/object.h"
#include "engine/rendering.h"
#include "foundation/object_pool.h"
#include "model/model_attachment_types.h"

class AttachedFX;

class GenGuLightFx : public engine::Component, public IGenGuLightFx {
public:
    enum class GenguPointState { unactive = 0, prepare = 1, active = 2 };

    struct GenguPoint {
        engine::Ref<engine::SceneObject> transform;
        std::string boneName;
        GenguPointState state = GenguPointState::unactive;
        Systool::PooledRef<AttachedFX> fx;
        // The line that ends at this point; none for the first point.
        engine::Ref<engine::LineRenderer> lineRender;
    };

    std::string m_unactiveFxName, m_prepareFxname, m_activeFxName, m_lightFxname, m_lineFx;
    float m_lineWidth = 0.5f;
    int m_maxLevel = 0;
    int m_currentLevel = 0;
    int m_unInitLineder = 0;
    std::map<std::string, int> BoneIndexDic;
    std::map<int, GenguPoint> GenguDic;

    void SetArg(ModelObject* model, const std::string& boneNameStr, const std::string& unactiveFx,
                const std::string& activeFx, const std::string& prepareFx, const std::string& lightFx,
                const std::string& lineFx, float lineWidth, int level, int maxLevel) override;
    void LightenByLevel(int level) override;
    // Every attached effect of the model goes, and the chain forgets everything.
    void Destroy();

    ModelObject* Model() const { return modelData.Peek(); }

protected:
    void Update() override;

private:
    bool InitGenGuSystem(const std::string& boneNameStr);
    AttachedFX* Attach(const std::string& bone, const std::string& fxName, int fxType, float delay);
    AttachedFX* InitPointFx(const GenguPoint& point, float delay);
    void InitLineFxSuccessCallback(AttachedFX* fx);
    void ChangeFx(GenguPoint& point, GenguPointState state);

    Systool::PooledRef<ModelObject> modelData;
};

// "MotionGhost2", "SkillGhost" and "GenGuLightFx", made by name when a model opens them.
void RegisterModelCompanionComponents();
