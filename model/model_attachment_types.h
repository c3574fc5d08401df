#pragma once
// The after-image and bone light-up components a model opens, as the model calls them. They live
// above the models and are made by name through the component registry ("MotionGhost2",
// "SkillGhost", "GenGuLightFx"); until a type is registered the registry's warning is all an Open
// gives. The model steps them from its own update.
//
// LuaAddableComponents: the component types scripts may add to a model's object by name, filled
// by the composition root. Engine types and anything unlisted are not reachable from scripts.
#include <string>
#include <vector>

#include "engine/math.h"

class ModelObject;

class IModelStepped {
public:
    virtual ~IModelStepped() = default;
    // Once per model update, while the model lives.
    virtual void ModelUpdate() {}
};

class IMotionGhost : public IModelStepped {
public:
    // The count arrives as scripts give it and is truncated by the ghost.
    virtual void SetArg(ModelObject* model, bool useSoulModel, engine::Color color, float sampleTime, float maxCount,
                        float closeDelay) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
};

class ISkillGhost : public IModelStepped {
public:
    virtual void SetArg(ModelObject* model, float alpha, int maxCount, float lifeTime, float fadeOutTime,
                        float intervalTime, float intervalDis) = 0;
    virtual void Open() = 0;
};

class IGenGuLightFx : public IModelStepped {
public:
    virtual void SetArg(ModelObject* model, const std::string& boneNameStr, const std::string& unactiveFx,
                        const std::string& activeFx, const std::string& prepareFx, const std::string& lightFx,
                        const std::string& lineFx, float lineWidth, int level, int maxLevel) = 0;
    virtual void LightenByLevel(int level) = 0;
};

struct LuaAddableComponents {
    // Registered component type names; a listed name the registry does not know adds nothing.
    static std::vector<std::string>& Names();
    static bool Contains(const std::string& name);
};
