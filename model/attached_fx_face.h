#pragma once
// What a model knows of the effects hung on it: the request record it is handed, the kinds of
// list an effect goes to, and the face of an attached effect that the model's lists hold and
// drive. The effects themselves live above the models; the composition root fills the rent and
// give-back slot with the effects' pool.
#include <functional>
#include <memory>
#include <string>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "model/fx_stick_mode.h"
#include "model/fx_weight.h"
#include "engine/effect_package.h"
#include "resources/asset_pri.h"

class ModelObject;

// Which list of the model an effect joins: the current animation's, the lasting ones, or the
// one-shot ones released at their time-out. `StaticFx` also makes the effect loop.
enum class TAttachedFxType : int { AnimFx = 0, StaticFx = 1, DynamicFx = 2, PlayOnceFx = 3, None = 4 };

// The request of an attached effect. A record fresh from its constructor has every field zero;
// Reset gives the defaults scripts start from. Reset leaves a set callback alone: once an
// effect was created from the record the callback is the effect's.
class AttachFxBuildInfo {
public:
    void Reset();

    std::string PSName;
    // Its own record, which scripts edit in place.
    std::shared_ptr<FxStickMode> StickMode = std::make_shared<FxStickMode>();
    TAttachedFxType FxType = TAttachedFxType::AnimFx;
    float PlayDelay = 0.0f;
    float PlayForwardTime = 0.0f;
    float BreakTime = 0.0f;
    ::FxWeight FxWeight = ::FxWeight::DontDestroyOnLoad;
    engine::lua::LuaFunction SucCallBack;
    bool ForceCreate = false;
    // Carried for scripts; nothing reads them.
    bool IgnoreCount = false;
    engine::EffectHideMode HideFxStrategy = engine::EffectHideMode::HideHighLevel;
    int RepeatTimes = 0;
    bool IsMainRole = false;
    int LayerType = 0;
    AssetPRI pri = static_cast<AssetPRI>(0);
};

class IAttachedFx {
public:
    virtual ~IAttachedFx() = default;
    // False when nothing could be made for the request; the caller gives the effect back.
    virtual bool Create(ModelObject* model, const AttachFxBuildInfo& info) = 0;
    virtual void Update(ModelObject* model) = 0;
    virtual bool IsTimeOut() = 0;
    virtual void SetHideObject(bool hide) = 0;
    // Lets go of the effect's instance; the record itself goes back through the slot.
    virtual void Clear() = 0;
};

// The effects' pool, as the model sees it.
struct AttachedFxSlot {
    static inline std::function<IAttachedFx*()> Rent;
    static inline std::function<void(IAttachedFx*)> GiveBack;
};
